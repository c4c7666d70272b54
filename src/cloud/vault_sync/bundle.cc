/*
 * Turns a credential payload into an encrypted bundle and back. On the way out, encrypt_payload
 * draws a salt, derives the AES key, serializes the payload and splits the sealed bytes into
 * separate Base64 fields. On the way in, decrypt_payload decodes and measures those fields, joins
 * nonce and ciphertext again and gives the opened text to parse_payload. Both JSON readers use the
 * strict helpers of record_json, so the first missing, mistyped or repeated member ends the read
 * with an error.
 */
#include "cloud/vault_sync/bundle.h"

#include <chrono>

#include "cloud/vault_sync/record_json.h"
#include "common/base64.h"
#include "teller/credentials.h"
#include "wexo_vault/crypto.h"

namespace wexo::cloud::vault_sync {
namespace {

constexpr std::size_t kSaltBytes = 16;

// Seconds since 1970 with their fraction; 0 for a clock before 1970.
double now_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  // Whole seconds and the remainder are converted apart because a present-day nanosecond count,
  // about 1.7e18, exceeds the 2^53 up to which a double holds every integer. For example,
  // 1700000000500000000 ns gives 1700000000 + 0.5.
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return static_cast<double>(nanos / 1000000000) + static_cast<double>(nanos % 1000000000) / 1e9;
}

Result<EnrollmentSyncEntry> parse_entry(const json& value) {
  // Checked first so that an array or a number is reported as the wrong type; the member lookup
  // alone would call it a missing field.
  Result<const json*> object = require_object(value, "an enrollment");
  if (!object) return std::move(object).take_error();
  EnrollmentSyncEntry entry;
  // Pairs each member name with the field it fills; the members are read in this order, so the
  // first bad one decides the error text.
  for (auto [key, field] :
       {std::pair{"enrollment_id", &entry.enrollment_id}, std::pair{"institution_name", &entry.institution_name},
        std::pair{"access_token_plaintext", &entry.access_token_plaintext}}) {
    Result<std::string> text = required_text_member(value, key);
    if (!text) return std::move(text).take_error();
    *field = std::move(*text);
  }
  Result<const json*> accounts = required_member(value, "accounts");
  if (!accounts) return std::move(accounts).take_error();
  // Any JSON value is accepted here, null included; only a missing member is an error. The value
  // is copied because the entry outlives the parsed tree.
  entry.accounts = **accounts;
  return entry;
}

Result<std::string> decoded(std::string_view text, std::string_view what) {
  Result<std::string> bytes = base64::decode(text);
  if (!bytes) return fail("Invalid " + std::string(what) + " base64: " + bytes.error());
  return bytes;
}

}  // namespace

VaultSyncPayload::~VaultSyncPayload() {
  // Also runs when a reader returns early with an error, so a half-filled payload has the key and
  // tokens it already holds overwritten too.
  teller::wipe_secret(key_pem_plaintext);
  for (EnrollmentSyncEntry& entry : enrollments) teller::wipe_secret(entry.access_token_plaintext);
}

std::string derive_aes_key(std::string_view vault_key, std::string_view salt, unsigned iterations) {
  std::string key;
  // OpenSSL's PBKDF2 fails only for parameters that these callers never
  // pass (no iterations, no digest); a failure leaves an empty key, which
  // no cipher accepts.
  (void)wexo_vault::pbkdf2_hmac_sha256(vault_key, salt, iterations, &key);
  return key;
}

Result<std::string> payload_text(const VaultSyncPayload& p) try {
  // ordered_json keeps insertion order, so the order of the assignments below is the key order of
  // the plaintext. Moving one changes the format.
  ordered_json enrollments = ordered_json::array();
  for (const EnrollmentSyncEntry& e : p.enrollments) {
    ordered_json entry;
    entry["enrollment_id"] = e.enrollment_id;
    entry["institution_name"] = e.institution_name;
    entry["access_token_plaintext"] = e.access_token_plaintext;
    // `accounts` is a json with sorted keys, a different type from ordered_json, so it is carried
    // across as text. Its dump throws on invalid UTF-8, as the final one does, and the handler at
    // the end of the function turns that into a failure.
    entry["accounts"] = ordered_json::parse(e.accounts.dump());
    enrollments.push_back(std::move(entry));
  }
  ordered_json record;
  record["app_id"] = p.app_id;
  record["cert_pem"] = p.cert_pem;
  record["key_pem_plaintext"] = p.key_pem_plaintext;
  record["enrollments"] = std::move(enrollments);
  // An absent value writes no member at all, not a null.
  if (p.payee_categories) record["payee_categories"] = ordered_json::parse(p.payee_categories->dump());
  std::string text = record.dump();
  // The ordered copy holds the secrets too: overwrite them before it goes.
  for (auto& entry : record["enrollments"])
    teller::wipe_secret(entry["access_token_plaintext"].get_ref<std::string&>());
  // get_ref reaches the string inside the tree; a get would return a copy and leave the original
  // text untouched.
  teller::wipe_secret(record["key_pem_plaintext"].get_ref<std::string&>());
  return text;
} catch (const ordered_json::exception& e) {
  return fail(e.what());
}

Result<VaultSyncPayload> parse_payload(std::string_view text) {
  Result<json> parsed = parse_strict(text);
  if (!parsed) return std::move(parsed).take_error();
  // Only the check matters here; the members are then read from `parsed` itself.
  Result<const json*> object = require_object(*parsed, "the vault payload");
  if (!object) return std::move(object).take_error();
  VaultSyncPayload payload;
  for (auto [key, field] : {std::pair{"app_id", &payload.app_id}, std::pair{"cert_pem", &payload.cert_pem},
                            std::pair{"key_pem_plaintext", &payload.key_pem_plaintext}}) {
    Result<std::string> value = required_text_member(*parsed, key);
    if (!value) return std::move(value).take_error();
    *field = std::move(*value);
  }
  Result<const json*> enrollments = required_member(*parsed, "enrollments");
  if (!enrollments) return std::move(enrollments).take_error();
  if (!(*enrollments)->is_array()) return fail("invalid type for `enrollments`: expected an array");
  for (const json& element : **enrollments) {
    // One bad enrollment fails the whole read, so a caller never restores a payload with some
    // entries silently dropped.
    Result<EnrollmentSyncEntry> entry = parse_entry(element);
    if (!entry) return std::move(entry).take_error();
    payload.enrollments.push_back(std::move(*entry));
  }
  // Null counts as absent, as an optional member of the format.
  if (const auto found = parsed->find("payee_categories"); found != parsed->end() && !found->is_null()) {
    payload.payee_categories = *found;
  }
  return payload;
}

ordered_json bundle_json(const EncryptedVaultBundle& b) {
  ordered_json record;
  record["ciphertext"] = b.ciphertext;
  record["nonce"] = b.nonce;
  record["salt"] = b.salt;
  record["synced_at"] = b.synced_at;
  record["version"] = b.version;
  return record;
}

Result<EncryptedVaultBundle> parse_bundle(std::string_view text) {
  Result<json> parsed = parse_strict(text);
  if (!parsed) return std::move(parsed).take_error();
  Result<const json*> object = require_object(*parsed, "the vault bundle");
  if (!object) return std::move(object).take_error();
  EncryptedVaultBundle bundle;
  for (auto [key, field] : {std::pair{"ciphertext", &bundle.ciphertext}, std::pair{"nonce", &bundle.nonce},
                            std::pair{"salt", &bundle.salt}}) {
    Result<std::string> value = required_text_member(*parsed, key);
    if (!value) return std::move(value).take_error();
    *field = std::move(*value);
  }
  Result<const json*> synced_at = required_member(*parsed, "synced_at");
  if (!synced_at) return std::move(synced_at).take_error();
  // Integers pass as well as fractions: 1700000000 is read as 1700000000.0.
  if (!(*synced_at)->is_number()) return fail("invalid type for `synced_at`: expected a number");
  bundle.synced_at = (*synced_at)->get<double>();
  Result<const json*> version = required_member(*parsed, "version");
  if (!version) return std::move(version).take_error();
  // The parser stores a non-negative integer as unsigned, so 1 passes while -1, 1.0 and "1" fail.
  // The range test comes before the narrowing below: 4294967296 is refused rather than wrapped to
  // 0. Whether the version is a supported one is left to the callers in sync.cc.
  if (!(*version)->is_number_unsigned() || (*version)->get<std::uint64_t>() > UINT32_MAX) {
    return fail("invalid type for `version`: expected an unsigned 32-bit integer");
  }
  bundle.version = (*version)->get<std::uint32_t>();
  return bundle;
}

Result<EncryptedVaultBundle> encrypt_payload(const VaultSyncPayload& payload, std::string_view vault_key,
                                             unsigned iterations) {
  std::string salt;
  // A new salt gives each bundle its own AES key even though the vault key stays the same. It
  // travels in the bundle in the clear, as decryption needs it to derive that key again.
  if (wexo_vault::Status drawn = wexo_vault::random_bytes(kSaltBytes, &salt); !drawn.ok()) {
    return fail("Encryption failed: " + drawn.message());
  }
  std::string key = derive_aes_key(vault_key, salt, iterations);
  Result<std::string> plaintext = payload_text(payload);
  if (!plaintext) {
    // A std::string does not clear its memory when it goes, so this early return has to overwrite
    // the key itself.
    teller::wipe_secret(key);
    return std::move(plaintext).take_error();
  }
  std::string sealed;  // nonce, ciphertext, tag
  const wexo_vault::Status encrypted = wexo_vault::aes_gcm_seal(key, *plaintext, &sealed);
  // Both secrets are overwritten before the status is looked at, so success and failure leave by
  // the same cleanup.
  teller::wipe_secret(key);
  teller::wipe_secret(*plaintext);
  if (!encrypted.ok()) return fail("Encryption failed: " + encrypted.message());
  const std::string_view bytes = sealed;
  // The sealed bytes start with the nonce, so the cut is at kNonceBytes. A 100-byte plaintext
  // seals to 12 + 100 + 16 = 128 bytes: the first 12 become `nonce`, the other 116 `ciphertext`,
  // with the tag at its end.
  return EncryptedVaultBundle{.ciphertext = base64::encode(bytes.substr(wexo_vault::kNonceBytes)),
                              .nonce = base64::encode(bytes.substr(0, wexo_vault::kNonceBytes)),
                              .salt = base64::encode(salt),
                              .synced_at = now_seconds(),
                              .version = kBundleVersion};
}

Result<VaultSyncPayload> decrypt_payload(const EncryptedVaultBundle& bundle, std::string_view vault_key,
                                         unsigned iterations) {
  Result<std::string> salt = decoded(bundle.salt, "salt");
  if (!salt) return std::move(salt).take_error();
  Result<std::string> nonce = decoded(bundle.nonce, "nonce");
  if (!nonce) return std::move(nonce).take_error();
  Result<std::string> ciphertext = decoded(bundle.ciphertext, "ciphertext");
  if (!ciphertext) return std::move(ciphertext).take_error();
  // The 16 in the text is written out, so it must be changed together with kSaltBytes.
  if (salt->size() != kSaltBytes) return fail("Invalid salt length: expected 16, got " + std::to_string(salt->size()));
  // The length must be exact because the two parts are joined below without a mark between them:
  // with an 11-byte nonce, the first ciphertext byte would be taken for the twelfth nonce byte.
  if (nonce->size() != wexo_vault::kNonceBytes) {
    return fail("Invalid nonce length: expected 12, got " + std::to_string(nonce->size()));
  }
  std::string key = derive_aes_key(vault_key, *salt, iterations);
  std::string plaintext;
  // Rebuilds the layout that aes_gcm_seal wrote: nonce, ciphertext, tag.
  const wexo_vault::Status opened = wexo_vault::aes_gcm_open(key, *nonce + *ciphertext, &plaintext);
  teller::wipe_secret(key);
  // GCM reports a wrong key and altered bytes alike, as a tag that does not match, so the message
  // has to name both causes.
  if (!opened.ok()) return fail("Decryption failed \u2014 wrong vault key or corrupted data");
  Result<VaultSyncPayload> payload = parse_payload(plaintext);
  // The payload holds its own copies by now, so the text is overwritten whether or not it parsed.
  teller::wipe_secret(plaintext);
  return payload;
}

}  // namespace wexo::cloud::vault_sync
