/*
 * Collects the bank credentials for the phone and writes them as JSON. build_payload reads the
 * certificate, the private key and the app id from the vault, then decrypts the token of each
 * enrollment; one unreadable part fails the whole. payload_json turns the finished record into
 * text. The payload's destructor overwrites its secrets, while the text that payload_json returns
 * is the caller's to wipe.
 */
#include "cloud/pairing/payload.h"

#include <optional>

#include "cloud/dpapi.h"
#include "cloud/vault_sync/vault_entry.h"
#include "common/base64.h"
#include "common/json.h"
#include "common/log.h"
#include "common/utf8.h"
#include "teller/credentials.h"
#include "vault/vault.h"

namespace wexo::pairing {
namespace {

Result<std::string> read_cert() {
  Result<std::string> stored =
      cloud::vault_sync::required_vault_entry("teller.cert_pem", "Teller certificate not configured");
  if (!stored) return stored;
  Result<std::string> pem = base64::decode(*stored);
  if (!pem) return fail("Invalid cert base64");
  // Writing JSON fails on invalid UTF-8, so it is caught here, where the message can still name
  // the certificate.
  if (!is_valid_utf8(*pem)) return fail("Invalid cert PEM UTF-8");
  return pem;
}

Result<std::string> read_key() {
  Result<std::string> stored = cloud::vault_sync::required_vault_entry("teller.key_pem", "Teller key not configured");
  if (!stored) return stored;
  // Two layers come off in turn: Base64 gives the DPAPI blob, and unprotect gives the PEM text.
  Result<std::string> blob = base64::decode(*stored);
  if (!blob) return fail("Invalid key base64");
  Result<std::string> pem = cloud::dpapi::unprotect(*blob);
  if (!pem) return fail("DPAPI unprotect key failed");
  if (!is_valid_utf8(*pem)) {
    // The text is not in a PairingPayload yet, so no destructor of that type would overwrite it on
    // this way out.
    teller::wipe_secret(*pem);
    return fail("Invalid key PEM UTF-8");
  }
  return pem;
}

// The bank connection keeps the id under "teller.app_id"; a vault migrated
// from an older version may hold it only under "teller.application_id".
Result<std::string> read_app_id() {
  // The first key present wins, even with an empty value, and a read error ends the search instead
  // of moving on to the next key.
  for (const std::string_view key : {"teller.app_id", "teller.application_id"}) {
    auto value = vault::get(key);
    if (!value) return std::move(value).take_error();
    if (*value) return std::move(**value);
  }
  // No id under either key is not a failure; the payload then carries an empty one.
  return std::string();
}

PairingAccount pairing_account(const teller::TellerAccount& a) {
  // Filled by position, so the order must follow the fields of PairingAccount.
  return {a.id, a.name, a.last_four, a.type, a.subtype, a.institution};
}

}  // namespace

// Wipes the private key and the access tokens; the certificate, ids and names are just freed.
PairingPayload::~PairingPayload() {
  teller::wipe_secret(key_pem);
  for (PairingEnrollment& enrollment : enrollments) teller::wipe_secret(enrollment.access_token);
}

Result<PairingPayload> build_payload() {
  // Declared first and filled piece by piece, so that each early return below destroys it and
  // wipes what it already holds.
  PairingPayload payload;
  Result<std::string> cert = read_cert();
  if (!cert) return std::move(cert).take_error();
  payload.cert_pem = std::move(*cert);
  Result<std::string> key = read_key();
  if (!key) return std::move(key).take_error();
  payload.key_pem = std::move(*key);
  Result<std::string> app_id = read_app_id();
  if (!app_id) return std::move(app_id).take_error();
  payload.app_id = std::move(*app_id);

  auto enrollments = teller::load_enrollments();
  if (!enrollments) return std::move(enrollments).take_error();
  log::info("[Pairing] build_payload loaded " + std::to_string(enrollments->size()) + " enrollments from vault");

  // Failures are gathered instead of ending the loop, so that one message can name all the
  // institutions to reconnect.
  std::vector<std::string> failed;
  for (const teller::TellerEnrollment& e : *enrollments) {
    Result<std::string> token = teller::decrypt_token(e.access_token_encrypted);
    if (!token) {
      log::error("[Pairing] FAILED to decrypt token for enrollment " + e.enrollment_id + " (" + e.institution_name +
                 "): " + token.error());
      failed.push_back(e.institution_name + " (" + e.enrollment_id + ")");
      continue;
    }
    log::info("[Pairing] including enrollment " + e.enrollment_id + " (" + e.institution_name + ") with " +
              std::to_string(e.accounts.size()) + " accounts");
    // The empty braces are the account list, which the next loop fills. The token is moved in and
    // comes under the payload's wiping once the enrollment is pushed.
    PairingEnrollment enrollment{e.enrollment_id, std::move(*token), e.institution_name, {}};
    for (const teller::TellerAccount& account : e.accounts) enrollment.accounts.push_back(pairing_account(account));
    payload.enrollments.push_back(std::move(enrollment));
  }
  // One lost token fails the build, so the phone does not get a list with silent gaps. Two
  // failures read "2 enrollment(s): Bank A (e1), Bank B (e2)". A vault without enrollments has no
  // failures and passes with an empty list.
  if (!failed.empty()) {
    std::string names;
    for (const std::string& name : failed) names += (names.empty() ? "" : ", ") + name;
    return fail("Failed to decrypt access tokens for " + std::to_string(failed.size()) + " enrollment(s): " + names +
                ". Reconnect these institutions on desktop, then retry pairing.");
  }
  return payload;
}

Result<std::string> payload_json(const PairingPayload& p) try {
  // ordered_json keeps the order of insertion where json would sort its keys, so the order of the
  // assignments below is the order in the text.
  ordered_json enrollments = ordered_json::array();
  for (const PairingEnrollment& e : p.enrollments) {
    ordered_json accounts = ordered_json::array();
    for (const PairingAccount& a : e.accounts) {
      ordered_json account;
      account["id"] = a.id;
      account["name"] = a.name;
      account["last_four"] = a.last_four;
      account["account_type"] = a.account_type;
      account["subtype"] = a.subtype;
      account["institution"] = a.institution;
      accounts.push_back(std::move(account));
    }
    ordered_json enrollment;
    enrollment["enrollment_id"] = e.enrollment_id;
    enrollment["access_token"] = e.access_token;
    enrollment["institution_name"] = e.institution_name;
    enrollment["accounts"] = std::move(accounts);
    enrollments.push_back(std::move(enrollment));
  }
  ordered_json record;
  record["cert_pem"] = p.cert_pem;
  record["key_pem"] = p.key_pem;
  record["app_id"] = p.app_id;
  record["enrollments"] = std::move(enrollments);
  // The text must be made before the wiping, which destroys the values in record.
  std::string text = record.dump();
  // get_ref reaches the string inside record; get would return a copy and leave the record's own
  // untouched. The secrets remain in text, which generate_and_encrypt moves into a Secret.
  for (auto& enrollment : record["enrollments"])
    teller::wipe_secret(enrollment["access_token"].get_ref<std::string&>());
  teller::wipe_secret(record["key_pem"].get_ref<std::string&>());
  return text;
} catch (const ordered_json::exception&) {
  // One cause is a string that is not valid UTF-8, on which dump throws. build_payload checks the
  // certificate and the key for that, but not the names and ids.
  return fail("Failed to serialize payload");
}

}  // namespace wexo::pairing
