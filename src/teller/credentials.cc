#include "teller/credentials.h"

#include <openssl/crypto.h>

#include <mutex>

#include "cloud/dpapi.h"
#include "common/base64.h"
#include "common/utf8.h"
#include "teller/log.h"
#include "vault/vault.h"

namespace wexo::teller {
namespace {

constexpr std::string_view kEnrollmentsKey = "teller.enrollments";

// Orders every read-change-write of the enrollment list in this process.
std::mutex& enrollments_mutex() {
  static std::mutex mutex;
  return mutex;
}

TellerAccount stored_account(const json& value) {
  if (!value.is_object()) return {};
  return TellerAccount{text_member(value, "id"),   text_member(value, "name"),    text_member(value, "last_four"),
                       text_member(value, "type"), text_member(value, "subtype"), text_member(value, "institution")};
}

Result<json> parse_list(const std::string& text) {
  try {
    json list = json::parse(text);
    if (!list.is_array()) return fail("Invalid enrollments JSON: expected a JSON array, found " + std::string(list.type_name()));
    return list;
  } catch (const json::exception& e) {
    return fail("Invalid enrollments JSON: " + std::string(e.what()));
  }
}

// Reads a Base64 text and checks its UTF-8, for the two PEM values.
Result<std::string> decode_pem(std::string_view stored, const std::string& base64_prefix,
                               const std::string& utf8_prefix) {
  auto bytes = base64::decode(stored);
  if (!bytes) return fail(base64_prefix + bytes.error());
  if (!is_valid_utf8(*bytes)) return fail(utf8_prefix + "invalid utf-8 sequence");
  return std::move(*bytes);
}

}  // namespace

void wipe_secret(std::string& secret) {
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

TellerCreds::~TellerCreds() { wipe_secret(key_pem); }

json account_to_json(const TellerAccount& account) {
  return json{{"id", account.id},     {"name", account.name},       {"last_four", account.last_four},
              {"type", account.type}, {"subtype", account.subtype}, {"institution", account.institution}};
}

Result<std::optional<json>> read_enrollments_json() {
  std::lock_guard lock(enrollments_mutex());
  auto stored = vault::get(kEnrollmentsKey);
  if (!stored) return std::move(stored).take_error();
  if (!*stored) return std::optional<json>();
  auto list = parse_list(**stored);
  if (!list) return std::move(list).take_error();
  return std::optional<json>(std::move(*list));
}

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
    TellerEnrollment enrollment{id, text_member(element, "institution_name"), std::move(*token), {}};
    if (const auto accounts = element.find("accounts"); accounts != element.end() && accounts->is_array()) {
      for (const json& account : *accounts) enrollment.accounts.push_back(stored_account(account));
    }
    enrollments.push_back(std::move(enrollment));
  }
  return enrollments;
}

Status save_enrollments(const json& enrollments) {
  std::string text;
  try {
    text = enrollments.dump();
  } catch (const json::exception& e) {
    return fail("Failed to serialize enrollments: " + std::string(e.what()));
  }
  return vault::set(kEnrollmentsKey, text);
}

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
  auto blob = base64::decode(**key);
  if (!blob) return fail("Invalid key base64: " + blob.error());
  auto plain = cloud::dpapi::unprotect(*blob);
  if (!plain) return fail("DPAPI unprotect failed: " + plain.error());
  creds.key_pem = std::move(*plain);
  if (!is_valid_utf8(creds.key_pem)) return fail("Invalid key PEM: invalid utf-8 sequence");

  auto enrollments = load_enrollments();
  if (!enrollments) return std::move(enrollments).take_error();
  creds.enrollments = std::move(*enrollments);
  return creds;
}

Result<std::string> decrypt_token(std::string_view access_token_encrypted) {
  auto plain = cloud::dpapi::unprotect(access_token_encrypted);
  if (!plain) return fail("DPAPI unprotect failed: " + plain.error());
  if (!is_valid_utf8(*plain)) {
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
  if (enrollments.size() == 1) return decrypt_token(enrollments.front().access_token_encrypted);
  return fail("No enrollment found for account_id: " + std::string(account_id));
}

}  // namespace wexo::teller
