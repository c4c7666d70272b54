/*
 * Moves the bank credentials between this device's vault and a VaultSyncPayload. Gathering undoes
 * the Base64 of the stored entries and, for the private key and the access tokens, the DPAPI
 * protection, so the payload holds plain texts that another device can use. Applying goes the
 * reverse way under this device's own protection and passes all four entries to a single
 * replace_credentials call. An error stops either direction at once, but while gathering, an
 * enrollment without a token is passed over with a warning.
 */
#include "cloud/vault_sync/local_credentials.h"

#include <utility>
#include <vector>

#include "cloud/dpapi.h"
#include "cloud/vault_sync/vault_entry.h"
#include "common/base64.h"
#include "common/json_depth.h"
#include "common/log.h"
#include "common/text.h"
#include "common/utf8.h"
#include "config/data_dir.h"
#include "teller/credentials.h"
#include "vault/vault.h"
#include "wexo_vault/files.h"

namespace wexo::cloud::vault_sync {
namespace {

// Gathering and applying share these names. sync.cc spells out "teller.app_id" again for its
// presence check, so a rename has to reach it too.
constexpr std::string_view kAppIdEntry = "teller.app_id";
constexpr std::string_view kCertEntry = "teller.cert_pem";
constexpr std::string_view kKeyEntry = "teller.key_pem";
constexpr std::string_view kEnrollmentsEntry = "teller.enrollments";

constexpr std::string_view kInvalidUtf8 = "invalid utf-8 sequence";

// A result that has already failed passes through unchanged. Bytes that are not UTF-8 are
// overwritten before the failure, as they may be a decrypted key or token. The check matters
// because JSON text cannot carry such bytes.
Result<std::string> utf8_text(Result<std::string> bytes) {
  if (bytes && !is_valid_utf8(*bytes)) {
    teller::wipe_secret(*bytes);
    return fail(std::string(kInvalidUtf8));
  }
  return bytes;
}

Result<std::string> unprotected_text(std::string_view blob) { return utf8_text(dpapi::unprotect(blob)); }

enum class EntryOutcome { Added, Skipped };

// One element of the stored enrollment list as a backup entry.
Result<EntryOutcome> add_entry(const json& element, std::vector<EnrollmentSyncEntry>& out) {
  EnrollmentSyncEntry entry{.enrollment_id = text_member(element, "enrollment_id"),
                            .institution_name = text_member(element, "institution_name"),
                            .access_token_plaintext = {},
                            .accounts = nullptr};
  // Logs the enrollment id and the reason, never the token, and returns the outcome so that each
  // skip is a single return.
  const auto skip = [&](std::string_view why) {
    log::warn("[VaultSync] Skipping enrollment '" + entry.enrollment_id + "' \u2014 " + std::string(why));
    return EntryOutcome::Skipped;
  };
  const std::string token_text = text_member(element, "access_token_encrypted");
  if (token_text.empty()) return skip("missing access token");
  Result<std::string> blob = base64::decode(token_text);
  // A token that is present but damaged fails the whole gathering, here and at the unprotection
  // below; only a missing or empty one is skipped. Otherwise a backup could quietly lose an
  // enrollment.
  if (!blob) return fail("Bad base64 in access_token for enrollment '" + entry.enrollment_id + "': " + blob.error());
  if (blob->empty()) return skip("empty encrypted token");
  Result<std::string> token = unprotected_text(*blob);
  if (!token) return std::move(token).take_error();
  if (token->empty()) return skip("empty decrypted token");
  entry.access_token_plaintext = std::move(*token);
  const auto accounts = element.is_object() ? element.find("accounts") : element.end();
  // A missing member becomes an explicit null, because parse_entry demands that "accounts" be
  // present but takes any value.
  entry.accounts = accounts != element.end() ? *accounts : json(nullptr);
  out.push_back(std::move(entry));
  return EntryOutcome::Added;
}

// The payee cache as one JSON value; nothing when the file is missing,
// unreadable or not JSON.
std::optional<json> read_payee_categories() {
  std::string text;
  if (!wexo_vault::read_file(config::data_dir() / "payee_categories.json", &text).ok()) return std::nullopt;
  json value = parse_or_null(text);
  // A file that holds just the JSON value null also counts as no cache.
  if (value.is_null()) return std::nullopt;
  return value;
}

}  // namespace

Result<VaultSyncPayload> build_sync_payload() {
  VaultSyncPayload payload;
  Result<std::string> app_id = required_vault_entry(kAppIdEntry, "No Teller app_id in vault");
  if (!app_id) return std::move(app_id).take_error();
  payload.app_id = std::move(*app_id);

  Result<std::string> cert = required_vault_entry(kCertEntry, "No Teller cert in vault");
  if (!cert) return std::move(cert).take_error();
  // The certificate is stored as plain Base64, while the key further down has DPAPI protection
  // beneath its Base64.
  Result<std::string> cert_pem = utf8_text(base64::decode(*cert));
  if (!cert_pem) return std::move(cert_pem).take_error();
  payload.cert_pem = std::move(*cert_pem);

  Result<std::string> key = required_vault_entry(kKeyEntry, "No Teller key in vault");
  if (!key) return std::move(key).take_error();
  Result<std::string> key_blob = base64::decode(*key);
  if (!key_blob) return std::move(key_blob).take_error();
  Result<std::string> key_pem = unprotected_text(*key_blob);
  if (!key_pem) return std::move(key_pem).take_error();
  payload.key_pem_plaintext = std::move(*key_pem);

  auto stored = vault::get(kEnrollmentsEntry);
  if (!stored) return std::move(stored).take_error();
  // A vault without the entry reads as an empty list, so a device with an application id,
  // certificate and key but no enrollments still gives a valid payload.
  Result<json> read = parse_json(stored->value_or("[]"));
  if (!read) return std::move(read).take_error();
  const json& list = *read;
  if (!list.is_array()) return fail("invalid type: expected a JSON array of enrollments");
  for (const json& element : list) {
    Result<EntryOutcome> added = add_entry(element, payload.enrollments);
    if (!added) return std::move(added).take_error();
  }
  payload.payee_categories = read_payee_categories();
  return payload;
}

Status apply_sync_payload(const VaultSyncPayload& payload) {
  // Everything that can fail in protecting or encoding happens before the vault is touched, so an
  // error up to the final save leaves the stored credentials as they were.
  Result<std::string> key_blob = dpapi::protect(payload.key_pem_plaintext);
  if (!key_blob) return std::move(key_blob).take_error();
  json enrollments = json::array();  // sorted keys: the alphabetical order of the stored format
  for (const EnrollmentSyncEntry& entry : payload.enrollments) {
    std::string token_text;
    // An empty token stays an empty text instead of becoming a protected blob of nothing;
    // add_entry then skips that enrollment as "missing access token" at the next backup.
    if (!entry.access_token_plaintext.empty()) {
      Result<std::string> token_blob = dpapi::protect(entry.access_token_plaintext);
      if (!token_blob) return std::move(token_blob).take_error();
      token_text = base64::encode(*token_blob);
    }
    // Each inner list is a pair that starts with a text, so the JSON library builds an object from
    // them, not an array.
    enrollments.push_back({{"access_token_encrypted", std::move(token_text)},
                           {"accounts", entry.accounts},
                           {"enrollment_id", entry.enrollment_id},
                           {"institution_name", entry.institution_name}});
  }
  Result<std::string> list_text = compact_text(enrollments);
  if (!list_text) return std::move(list_text).take_error();
  // The encodings must mirror build_sync_payload: application id as it is, certificate in Base64,
  // key protected and then in Base64, list as JSON text.
  const std::vector<std::pair<std::string, std::string>> entries = {
      {std::string(kAppIdEntry), payload.app_id},
      {std::string(kCertEntry), base64::encode(payload.cert_pem)},
      {std::string(kKeyEntry), base64::encode(*key_blob)},
      {std::string(kEnrollmentsEntry), std::move(*list_text)},
  };
  if (Status saved = teller::replace_credentials(entries); !saved) return saved;
  // Only the start of the application id and the number of enrollments reach the log.
  log::info("[VaultSync] Applied sync payload: app_id=" + payload.app_id.substr(0, offset_of_char(payload.app_id, 8)) +
            ", " + std::to_string(payload.enrollments.size()) + " enrollments");
  return {};
}

}  // namespace wexo::cloud::vault_sync
