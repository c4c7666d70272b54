/*
 * Turns passwords into self-describing PBKDF2 hashes and checks passwords against them.
 * hash_password draws a salt, derives a key and joins scheme, rounds, salt and key into one text;
 * password_matches parses that text, derives again with the salt and rounds found in it, and
 * compares the keys. Both go through derive, so storing and checking share one derivation.
 */
#include "server/passwords.h"

#include <openssl/crypto.h>

#include <charconv>

#include "common/base64.h"
#include "common/text.h"
#include "wexo_vault/crypto.h"

namespace wexo::server {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
// Applies to new hashes and to spend_password_check_time; password_matches uses the rounds in the
// stored text, so changing this leaves older hashes readable.
constexpr unsigned kRounds = 600'000;
constexpr std::size_t kSaltBytes = 16;

struct StoredHash {
  unsigned rounds = 0;
  std::string salt;
  std::string key;
};

std::optional<StoredHash> read_stored(std::string_view stored) {
  const auto parts = split_at(stored, "$");
  if (parts.size() != 4 || parts[0] != kScheme) return std::nullopt;
  StoredHash hash;
  const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), hash.rounds);
  // The number must fill its whole part: "600000x" stops from_chars early and is rejected, as are
  // an overflowing count and zero.
  if (error != std::errc() || end != parts[1].data() + parts[1].size() || hash.rounds == 0) return std::nullopt;
  auto salt = base64::decode(parts[2]);
  auto key = base64::decode(parts[3]);
  if (!salt || !key || key->size() != wexo_vault::kKeyBytes) return std::nullopt;
  hash.salt = std::move(*salt);
  hash.key = std::move(*key);
  return hash;
}

std::optional<std::string> derive(std::string_view password, std::string_view salt, unsigned rounds) {
  std::string key;
  if (!wexo_vault::pbkdf2_hmac_sha256(password, salt, rounds, &key).ok()) return std::nullopt;
  return key;
}

}  // namespace

std::optional<std::string> password_weakness(std::string_view password) {
  if (char_count(password) >= kMinPasswordCharacters) return std::nullopt;
  return "The password must be at least " + std::to_string(kMinPasswordCharacters) + " characters long.";
}

Result<std::string> hash_password(std::string_view password) {
  std::string salt;
  if (const auto drawn = wexo_vault::random_bytes(kSaltBytes, &salt); !drawn.ok()) {
    return fail("Cannot draw a salt: " + drawn.message());
  }
  const auto key = derive(password, salt, kRounds);
  if (!key) return fail("Cannot derive the password key");
  return std::string(kScheme) + "$" + std::to_string(kRounds) + "$" + base64::encode(salt) + "$" +
         base64::encode(*key);
}

bool password_matches(std::string_view password, std::string_view stored) {
  const auto hash = read_stored(stored);
  if (!hash) return false;
  const auto key = derive(password, hash->salt, hash->rounds);
  // The size check comes first because CRYPTO_memcmp reads the same length from both; its time
  // does not depend on where the keys differ.
  return key && key->size() == hash->key.size() &&
         CRYPTO_memcmp(key->data(), hash->key.data(), key->size()) == 0;
}

void spend_password_check_time(std::string_view password) {
  // The result is of no use: only the time it takes matters.
  (void)derive(password, std::string(kSaltBytes, '\0'), kRounds);
}

}  // namespace wexo::server
