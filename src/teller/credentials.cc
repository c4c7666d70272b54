/*
 * Keeps the bank credentials and the list of linked banks in the vault and hands them out decoded.
 * Reading goes from vault text through Base64 and, for the private key, machine-key decryption;
 * access tokens stay encrypted in the loaded enrollments until decrypt_token is called for one.
 * Changes to the list run through update_enrollments, which holds one process-wide mutex from the
 * read to the write. remove_enrollment builds on it and purges the cached account data before the
 * entry goes. Decrypted secrets are overwritten when the object that holds them is destroyed.
 */
#include "teller/credentials.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <mutex>

#include "cloud/dpapi.h"
#include "common/base64.h"
#include "common/json_depth.h"
#include "common/log.h"
#include "common/text.h"
#include "common/utf8.h"
#include "teller/cache/purge.h"
#include "vault/vault.h"

namespace wexo::teller {
namespace {

constexpr std::string_view kEnrollmentsKey = "teller.enrollments";

// Orders every read-change-write of the enrollment list in this process.
std::mutex& enrollments_mutex() {
  // A local static is constructed on first use, even when several threads arrive together. The
  // mutex is not recursive: code that holds it must not call a function that locks it again.
  static std::mutex mutex;
  return mutex;
}

TellerAccount stored_account(const json& value) {
  // An entry that is not an object becomes an empty account instead of failing the whole load.
  if (!value.is_object()) return {};
  return TellerAccount{text_member(value, "id"),   text_member(value, "name"),    text_member(value, "last_four"),
                       text_member(value, "type"), text_member(value, "subtype"), text_member(value, "institution")};
}

// Shared by the reader and the updater, so both refuse the same texts with the same message. The
// type name in the second error tells what was stored instead, such as "object".
Result<json> parse_list(const std::string& text) {
  Result<json> list = parse_json(text);
  if (!list) return fail("Invalid enrollments JSON: " + list.error());
  if (!list->is_array()) return fail("Invalid enrollments JSON: expected a JSON array, found " + std::string(list->type_name()));
  return list;
}

// Reads a Base64 text and checks its UTF-8, for the two PEM values.
Result<std::string> decode_pem(std::string_view stored, const std::string& base64_prefix,
                               const std::string& utf8_prefix) {
  auto bytes = base64::decode(stored);
  if (!bytes) return fail(base64_prefix + bytes.error());
  // Base64 can carry arbitrary bytes, so a successful decode does not yet prove that the result is
  // text.
  if (!is_valid_utf8(*bytes)) return fail(utf8_prefix + "invalid utf-8 sequence");
  return std::move(*bytes);
}

}  // namespace

void wipe_secret(std::string& secret) {
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

// Only the key is wiped: the certificate is no secret, and the tokens inside the enrollments are
// still encrypted.
TellerCreds::~TellerCreds() { wipe_secret(key_pem); }

DecryptedTokens::~DecryptedTokens() {
  // keep is the only method that adds entries and it stores no null pointer, so each one can be
  // dereferenced.
  for (auto& token : tokens_) wipe_secret(*token);
}

// Each token has its own heap allocation. When the vector grows it moves the pointers and not the
// strings, which keeps references handed out earlier valid.
const std::string& DecryptedTokens::keep(std::string token) {
  tokens_.push_back(std::make_unique<std::string>(std::move(token)));
  return *tokens_.back();
}

json account_to_json(const TellerAccount& account) {
  return json{{"id", account.id},     {"name", account.name},       {"last_four", account.last_four},
              {"type", account.type}, {"subtype", account.subtype}, {"institution", account.institution}};
}

// Three outcomes must be kept apart: an error, a successful result holding nullopt when the key is
// absent, and a list, which may be empty.
Result<std::optional<json>> read_enrollments_json() {
  std::lock_guard lock(enrollments_mutex());
  auto stored = vault::get(kEnrollmentsKey);
  if (!stored) return std::move(stored).take_error();
  if (!*stored) return std::optional<json>();
  auto list = parse_list(**stored);
  if (!list) return std::move(list).take_error();
  return std::optional<json>(std::move(*list));
}

// The lock is held only inside read_enrollments_json; the loop works on a list of its own. An
// entry without an id is skipped, but a token that is not valid Base64 fails the whole load,
// including the enrollments already converted.
Result<std::vector<TellerEnrollment>> load_enrollments() {
  auto list = read_enrollments_json();
  if (!list) return std::move(list).take_error();
  std::vector<TellerEnrollment> enrollments;
  if (!*list) return enrollments;
  for (const json& element : **list) {
    const std::string id = element.is_object() ? text_member(element, "enrollment_id") : std::string();
    if (id.empty()) {
      log::warn("[Teller] Skipping enrollment with empty enrollment_id");
      continue;
    }
    auto token = base64::decode(text_member(element, "access_token_encrypted"));
    if (!token) return fail("Invalid access token base64 for enrollment " + id + ": " + token.error());
    // The token stored here is the decoded but still encrypted blob, in the form decrypt_token
    // expects.
    TellerEnrollment enrollment{id, text_member(element, "institution_name"), std::move(*token), {}};
    if (const auto accounts = element.find("accounts"); accounts != element.end() && accounts->is_array()) {
      for (const json& account : *accounts) enrollment.accounts.push_back(stored_account(account));
    }
    enrollments.push_back(std::move(enrollment));
  }
  return enrollments;
}

// Takes no lock, because update_enrollments calls it while holding the mutex and a second lock
// would hang.
Status save_enrollments(const json& enrollments) {
  std::string text;
  try {
    // dump() throws when a string in the list is not valid UTF-8; the catch turns that into a
    // Status like the other failures.
    text = enrollments.dump();
  } catch (const json::exception& e) {
    return fail("Failed to serialize enrollments: " + std::string(e.what()));
  }
  return vault::set(kEnrollmentsKey, text);
}

// `change` runs with the mutex held, so it must not call update_enrollments,
// read_enrollments_json, load_enrollments or replace_credentials. It edits a parsed copy of the
// stored list, and nothing reaches the vault until it has succeeded.
Status update_enrollments(const std::function<Status(json& enrollments)>& change) {
  std::lock_guard lock(enrollments_mutex());
  auto stored = vault::get(kEnrollmentsKey);
  if (!stored) return std::move(stored).take_error();
  json list = json::array();
  if (*stored) {
    auto parsed = parse_list(**stored);
    if (!parsed) return std::move(parsed).take_error();
    list = std::move(*parsed);
  }
  if (Status changed = change(list); !changed) return changed;
  return save_enrollments(list);
}

Status replace_credentials(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::lock_guard lock(enrollments_mutex());
  return vault::set_all(entries);
}

// Reads certificate, key and enrollments in this order and stops at the first failure, so a
// missing certificate is reported even if the key is missing too.
Result<TellerCreds> load_teller_creds() {
  TellerCreds creds;
  auto cert = vault::get("teller.cert_pem");
  if (!cert) return std::move(cert).take_error();
  if (!*cert) return fail("Teller certificate not configured");
  auto cert_pem = decode_pem(**cert, "Invalid cert base64: ", "Invalid cert PEM: ");
  if (!cert_pem) return std::move(cert_pem).take_error();
  creds.certificate_pem = std::move(*cert_pem);

  auto key = vault::get("teller.key_pem");
  if (!key) return std::move(key).take_error();
  if (!*key) return fail("Teller key not configured");
  // The key was encrypted first and put into Base64 afterwards, so the layers come off in the
  // reverse order.
  auto blob = base64::decode(**key);
  if (!blob) return fail("Invalid key base64: " + blob.error());
  auto plain = cloud::dpapi::unprotect(*blob);
  if (!plain) return fail("DPAPI unprotect failed: " + plain.error());
  // Moved into `creds` before the check, so that its destructor wipes the key when this or a later
  // step returns an error.
  creds.key_pem = std::move(*plain);
  if (!is_valid_utf8(creds.key_pem)) return fail("Invalid key PEM: invalid utf-8 sequence");

  auto enrollments = load_enrollments();
  if (!enrollments) return std::move(enrollments).take_error();
  creds.enrollments = std::move(*enrollments);
  return creds;
}

// On success the plain token belongs to the caller, who has to wipe it; DecryptedTokens::keep is
// one way to do so.
Result<std::string> decrypt_token(std::string_view access_token_encrypted) {
  auto plain = cloud::dpapi::unprotect(access_token_encrypted);
  if (!plain) return fail("DPAPI unprotect failed: " + plain.error());
  if (!is_valid_utf8(*plain)) {
    // `plain` is not held by a type of this module that wipes itself, so the rejected bytes are
    // overwritten by hand.
    wipe_secret(*plain);
    return fail("Invalid token bytes: invalid utf-8 sequence");
  }
  return std::move(*plain);
}

Result<std::string> find_token_for_account(const std::vector<TellerEnrollment>& enrollments,
                                           std::string_view account_id) {
  for (const TellerEnrollment& enrollment : enrollments) {
    for (const TellerAccount& account : enrollment.accounts) {
      if (account.id == account_id) return decrypt_token(enrollment.access_token_encrypted);
    }
  }
  // Reached when no stored account matches. A single enrollment leaves only one possible token, so
  // an account missing from its stored list still works; with none or several the lookup fails
  // instead of guessing.
  if (enrollments.size() == 1) return decrypt_token(enrollments.front().access_token_encrypted);
  return fail("No enrollment found for account_id: " + std::string(account_id));
}

namespace {

// Writes the three credential keys in order; on a failure removes what this
// call wrote before it (the removals' own errors are ignored on purpose).
Status store_credential_keys(const std::string& app_id, const std::string& cert_b64, const std::string& key_b64) {
  if (Status s = vault::set("teller.app_id", app_id); !s) return fail("Failed to save app_id: " + s.error());
  if (Status s = vault::set("teller.cert_pem", cert_b64); !s) {
    (void)vault::delete_key("teller.app_id");
    return fail("Failed to save cert: " + s.error());
  }
  if (Status s = vault::set("teller.key_pem", key_b64); !s) {
    (void)vault::delete_key("teller.app_id");
    (void)vault::delete_key("teller.cert_pem");
    return fail("Failed to save key: " + s.error());
  }
  return {};
}

// The string test has to come before get_ref, which throws on another type. Entries that are not
// objects or have no text id simply do not match.
bool has_text_id(const json& element, std::string_view id) {
  if (!element.is_object()) return false;
  const auto it = element.find("enrollment_id");
  return it != element.end() && it->is_string() && it->get_ref<const std::string&>() == id;
}

// Collects the ids whose cached data is to be purged. Accounts without a text id are passed over,
// and a missing or malformed "accounts" member gives an empty list.
std::vector<std::string> account_ids_of(const json& enrollment) {
  std::vector<std::string> ids;
  const auto accounts = enrollment.find("accounts");
  if (accounts == enrollment.end() || !accounts->is_array()) return ids;
  for (const json& account : *accounts) {
    // contains() has to come first: operator[] on a const json must not be used with a key that is
    // absent.
    if (account.is_object() && account.contains("id") && account["id"].is_string()) {
      ids.push_back(account["id"].get<std::string>());
    }
  }
  return ids;
}

}  // namespace

// The encryption comes before the first vault write, so a bad id, an unreadable certificate or a
// failed protect leaves the stored credentials as they were.
Status save_credentials(std::string_view app_id, const std::function<Result<CertificatePems>()>& read_certificate) {
  const std::string id(trim(app_id));
  if (id.empty()) return fail("Application ID is required");
  Result<CertificatePems> pems = read_certificate();
  if (!pems) return std::move(pems).take_error();
  auto blob = cloud::dpapi::protect(pems->key_pem);
  if (!blob) return fail("DPAPI protect failed: " + blob.error());
  if (Status stored = store_credential_keys(id, base64::encode(pems->certificate_pem), base64::encode(*blob)); !stored) {
    return stored;
  }
  log::info("[Teller] Credentials saved for app_id: " + snippet(id, 8));
  return {};
}

Result<std::optional<std::string>> app_id_preview() {
  auto app_id = vault::get("teller.app_id");
  if (!app_id) return std::move(app_id).take_error();
  if (!*app_id) return std::optional<std::string>();
  constexpr std::size_t kShown = 4;
  // An id this short would be shown in full by the preview, so only the mask is answered: "abcd"
  // gives "****", while "abcdef" gives "abcd****".
  if (char_count(**app_id) <= kShown) return std::optional<std::string>("****");
  return std::optional<std::string>(snippet(**app_id, kShown) + "****");
}

// Goes on after a failed key, so that one error does not keep the others in the vault, and joins
// the reasons with "; ". The "teller.environment" setting is not touched.
Status clear_credentials() {
  std::string failures;
  for (const char* key : {"teller.app_id", "teller.cert_pem", "teller.key_pem", "teller.enrollments"}) {
    if (auto deleted = vault::delete_key(key); !deleted) {
      failures += (failures.empty() ? "" : "; ") + std::string(key) + ": " + deleted.error();
    }
  }
  if (!failures.empty()) {
    log::error("[Teller] " + failures);
    return fail("Failed to clear some credentials: " + failures);
  }
  log::info("[Teller] Credentials cleared");
  return {};
}

Result<std::optional<PurgeStats>> remove_enrollment(std::string_view enrollment_id) {
  auto stored = vault::get("teller.enrollments");
  if (!stored) return std::move(stored).take_error();
  // Tested here because update_enrollments turns an absent key into an empty array, which would
  // end in the "not found" error instead of nullopt.
  if (!*stored) return std::optional<PurgeStats>();
  std::optional<PurgeStats> purged;
  Status removed = update_enrollments([&](json& list) -> Status {
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const json& e) { return has_text_id(e, enrollment_id); });
    if (found == list.end()) return fail("Enrollment '" + std::string(enrollment_id) + "' not found");
    // The purge runs before the entry is dropped. If it fails, the error leaves the callback
    // before anything is saved, so the enrollment stays listed and the removal can be tried again.
    auto stats = cache::purge_account_data(account_ids_of(*found));
    if (!stats) return fail("Failed to purge cached data for enrollment: " + stats.error());
    // The callback can answer only a Status, so the counts leave it through this captured
    // variable.
    purged = *stats;
    json kept = json::array();
    for (json& element : list) {
      // The id is tested before the element is moved into `kept`; the entries that stay keep their
      // order.
      if (!has_text_id(element, enrollment_id)) kept.push_back(std::move(element));
    }
    list = std::move(kept);
    return {};
  });
  if (!removed) return std::move(removed).take_error();
  return purged;
}

}  // namespace wexo::teller
