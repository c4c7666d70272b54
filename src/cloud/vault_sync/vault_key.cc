/*
 * Creates, stores and reads back the vault key, and converts it between raw bytes and the text the
 * user writes down. On the way in, the bytes are protected by dpapi, encoded as Base64 and written
 * as one vault entry; load_local_vault_key undoes these steps in reverse. Functions ending in
 * _unlocked take no lock themselves, so ensure_vault_key can look for a key and generate one under
 * a single hold of key_mutex. Raw key copies made here for display or generation are wiped once
 * their text form exists.
 */
#include "cloud/vault_sync/vault_key.h"

#include <mutex>
#include <vector>

#include "cloud/dpapi.h"
#include "cloud/vault_sync/vault_entry.h"
#include "common/base64.h"
#include "common/log.h"
#include "common/text.h"
#include "teller/credentials.h"
#include "vault/vault.h"
#include "wexo_vault/crypto.h"

namespace wexo::cloud::vault_sync {
namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Orders generate, store and ensure: without it two first calls of
// ensure_vault_key could each answer a new key while only one stays stored.
std::mutex& key_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::string text_form(std::string_view key) { return std::string(kVaultKeyPrefix) + bytes_to_base62(key); }

// The whole UTF-8 character that starts at `at`, for the error message.
std::string_view character_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte gives the length: 0xC3 starts a two-byte character, 0xE2 a three-byte one. A
  // stray continuation byte counts as one, and substr shortens a character cut off by the end of
  // the text.
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return text.substr(at, length);
}

// Both writers of the entry come through here, and both hold key_mutex.
Status store_unlocked(std::string_view key) {
  Result<std::string> blob = dpapi::protect(key);
  if (!blob) return std::move(blob).take_error();
  return vault::set(kVaultKeyEntry, base64::encode(*blob));
}

Result<std::string> generate_unlocked() {
  std::string key;
  if (wexo_vault::Status drawn = wexo_vault::random_bytes(kVaultKeyBytes, &key); !drawn.ok()) {
    return fail(drawn.message());
  }
  // Made before the wipe below, as the text cannot be derived afterwards.
  std::string shown = text_form(key);
  const Status stored = store_unlocked(key);
  // Wiped before the result is looked at, so that the failure path does not leave the raw key
  // behind either.
  teller::wipe_secret(key);
  if (!stored) return fail(stored.error());
  log::info("[VaultSync] Generated new vault key");
  return shown;
}

// A missing entry is an empty answer, but an entry that does not decode to a key is an error.
// ensure_vault_key relies on this difference.
Result<std::optional<std::string>> display_unlocked() {
  auto entry = vault::get(kVaultKeyEntry);
  if (!entry || !*entry) return std::optional<std::string>();
  Result<std::string> key = load_local_vault_key();
  if (!key) return std::move(key).take_error();
  std::optional<std::string> shown = text_form(*key);
  teller::wipe_secret(*key);
  return shown;
}

}  // namespace

// Long division in base 62: each byte multiplies the number so far by 256 and adds itself. For the
// bytes 1, 0 the digits go from [1] to 256 = 4 * 62 + 8, which gives "48".
std::string bytes_to_base62(std::string_view bytes) {
  std::vector<unsigned> digits;  // most significant first
  for (const char byte : bytes) {
    unsigned carry = static_cast<unsigned char>(byte);
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
      const unsigned value = *digit * 256 + carry;
      *digit = value % 62;
      carry = value / 62;
    }
    // The carry can reach 255, which needs two base62 digits, so one insertion would not be
    // enough.
    while (carry != 0) {
      digits.insert(digits.begin(), carry % 62);
      carry /= 62;
    }
  }
  std::string text;
  // Leading zero bytes add nothing to the number and would be lost, so each is written as one "0":
  // the bytes 0, 0, 1 give "001".
  for (const char byte : bytes) {
    if (byte != 0) break;
    text += '0';
  }
  for (const unsigned digit : digits) text += kAlphabet[digit];
  return text;
}

// Reverses bytes_to_base62 by multiplying by 62 and adding each digit: "48" starts as [4], then 4
// * 62 + 8 = 256 becomes the bytes [1, 0]. Letter case matters, since upper and lower case are
// different digits.
Result<std::string> parse_vault_key(std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (!trimmed.starts_with(kVaultKeyPrefix)) return fail("Vault key must start with 'wexo-vk-'");
  const std::string_view digits = trim(trimmed.substr(kVaultKeyPrefix.size()));

  std::vector<unsigned> bytes;  // big-endian
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const std::size_t value = kAlphabet.find(digits[i]);
    if (value == std::string_view::npos) {
      return fail("Invalid base62 character: '" + std::string(character_at(digits, i)) + "'");
    }
    unsigned carry = static_cast<unsigned>(value);
    for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
      const unsigned next = *byte * 62 + carry;
      *byte = next % 256;
      carry = next / 256;
    }
    // One insertion is enough here: the largest step is 255 * 62 + 61 = 15871, whose carry is 61
    // and fits in a byte.
    if (carry != 0) bytes.insert(bytes.begin(), carry);
  }
  std::string key;
  // Turns the leading "0" digits back into zero bytes, without which a key that starts with zero
  // would come out too short.
  for (const char digit : digits) {
    if (digit != '0') break;
    key += '\0';
  }
  for (const unsigned byte : bytes) key += static_cast<char>(byte);
  // Catches missing or extra digits; the prefix alone reaches this point with 0 bytes.
  if (key.size() != kVaultKeyBytes) {
    const std::size_t length = key.size();
    teller::wipe_secret(key);
    return fail("Invalid vault key length: expected 32 bytes, got " + std::to_string(length));
  }
  return key;
}

bool has_vault_key() { return vault_entry_present(kVaultKeyEntry); }

Result<std::string> generate_vault_key() {
  std::lock_guard lock(key_mutex());
  return generate_unlocked();
}

// The key must be 32 bytes long, because load_local_vault_key refuses any other length.
Status store_vault_key(std::string_view key) {
  std::lock_guard lock(key_mutex());
  return store_unlocked(key);
}

// Takes no lock, so display_unlocked can call it while ensure_vault_key already holds key_mutex.
Result<std::string> load_local_vault_key() {
  Result<std::string> entry =
      required_vault_entry(kVaultKeyEntry, "No vault key stored locally \u2014 generate one first");
  if (!entry) return entry;
  Result<std::string> blob = base64::decode(*entry);
  if (!blob) return std::move(blob).take_error();
  Result<std::string> key = dpapi::unprotect(*blob);
  if (!key) return std::move(key).take_error();
  if (key->size() != kVaultKeyBytes) {
    const std::size_t length = key->size();
    teller::wipe_secret(*key);
    return fail("Corrupt vault key: expected 32 bytes, got " + std::to_string(length));
  }
  return key;
}

Result<std::optional<std::string>> get_vault_key_display() { return display_unlocked(); }

Result<std::string> ensure_vault_key() {
  // From here on only the unlocked helpers may be called: generate_vault_key would lock the same
  // std::mutex again on this thread.
  std::lock_guard lock(key_mutex());
  auto shown = display_unlocked();
  // A stored key that cannot be decoded ends here with its error, so it is not overwritten by a
  // new one.
  if (!shown) return std::move(shown).take_error();
  if (*shown) return std::move(**shown);
  return generate_unlocked();
}

}  // namespace wexo::cloud::vault_sync
