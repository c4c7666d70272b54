// The bank credentials and the linked banks (enrollments) in the vault.
//
// Vault keys and their formats, owned here for the whole program:
//   "teller.app_id"       the bank application id, plain text
//   "teller.cert_pem"     Base64 of the client certificate PEM text
//   "teller.key_pem"      Base64 of the machine-key blob of the private key PEM
//   "teller.environment"  the connect widget's environment ("development" when absent)
//   "teller.enrollments"  one compact JSON array of enrollment objects
//                         {"access_token_encrypted", "accounts", "enrollment_id",
//                          "institution_name"}; each account
//                         {"id", "institution", "last_four", "name", "subtype", "type"}
// Base64 is the strict standard alphabet with padding (common/base64.h).
// Every function reads the vault anew; failures are one text for the page.
// Thread-safe: each vault operation holds the vault's lock, and every
// read-change-write of the enrollment list goes through update_enrollments.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/cert_zip.h"
#include "teller/records.h"
#include "teller/types.h"

namespace wexo::teller {

// The stored enrollments in stored order; an absent key gives none. Entries
// without a non-empty text "enrollment_id" are skipped with a warning event.
// Fails with the vault's text, "Invalid enrollments JSON: <reason>" or
// "Invalid access token base64 for enrollment <id>: <reason>".
Result<std::vector<TellerEnrollment>> load_enrollments();

// Stores `enrollments` (JSON values in the format above) as the whole list.
// Fails with "Failed to serialize enrollments: <reason>" or the vault's text.
Status save_enrollments(const json& enrollments);

// Reads the stored list, hands it to `change` and stores what `change` made
// of it, all under one process-wide lock so that concurrent writers cannot
// lose each other's entries. An absent key gives `change` an empty array. A
// stored text that is not a JSON array fails with "Invalid enrollments JSON:
// <reason>" and nothing is written; so does a failure of `change`.
Status update_enrollments(const std::function<Status(json& enrollments)>& change);

// Stores `entries` (vault key, value) in one vault save under the same lock,
// for a restore that replaces the credentials and the whole list at once: a
// read-change-write of the list cannot run across it and write back the list
// it read before the restore.
Status replace_credentials(const std::vector<std::pair<std::string, std::string>>& entries);

// The stored enrollment list as JSON under the same lock, for readers that
// need the raw members; nullopt when the key is absent.
Result<std::optional<json>> read_enrollments_json();

struct TellerCreds {
  std::string certificate_pem;
  std::string key_pem;  // decrypted; wiped when the record goes
  std::vector<TellerEnrollment> enrollments;

  TellerCreds() = default;
  TellerCreds(TellerCreds&&) noexcept = default;
  TellerCreds& operator=(TellerCreds&&) noexcept = default;
  ~TellerCreds();
};

// The certificate, the decrypted key and the enrollments. Fails with "Teller
// certificate not configured", "Teller key not configured", "Invalid cert
// base64: ", "Invalid cert PEM: ", "Invalid key base64: ", "DPAPI unprotect
// failed: ", "Invalid key PEM: " (each with its reason), the vault's text or
// an error of load_enrollments.
Result<TellerCreds> load_teller_creds();

// The access token of one enrollment. Fails with "DPAPI unprotect failed:
// <reason>" or "Invalid token bytes: <reason>".
Result<std::string> decrypt_token(std::string_view access_token_encrypted);

// The token of the first enrollment that lists `account_id`; with exactly
// one enrollment, that one's token whatever the id. Fails with "No
// enrollment found for account_id: <id>" or an error of decrypt_token.
Result<std::string> find_token_for_account(const std::vector<TellerEnrollment>& enrollments,
                                           std::string_view account_id);

// Stores the application id (trimmed of Unicode white space) and the
// certificate pair that `read_certificate` answers, which is called only once
// the id is known to be usable: the key protected with the machine key, both
// PEM texts in Base64. The three keys are written in order; when one fails,
// those written before it are removed again. Fails with "Application ID is
// required", the error of `read_certificate`, "DPAPI protect failed:
// <reason>", "Failed to save app_id: ", "Failed to save cert: " or "Failed to
// save key: " with the vault's text.
Status save_credentials(std::string_view app_id, const std::function<Result<CertificatePems>()>& read_certificate);

// The preview of the stored application id: its first four characters and
// "****" ("****" alone for an id of four characters or fewer); nullopt
// when no id is stored. Fails with the vault's text.
Result<std::optional<std::string>> app_id_preview();

// Removes the credentials and every enrollment, trying every key. Fails with
// "Failed to clear some credentials: <key>: <reason>; ..." for those that
// could not be removed.
Status clear_credentials();

// Unlinks the enrollment `enrollment_id` and purges its accounts' stored
// data, answering the purge counts; nullopt when no enrollments are stored.
// Fails with "Enrollment '<id>' not found", "Failed to purge cached data for
// enrollment: <reason>" or the vault's text; the list is unchanged then.
Result<std::optional<PurgeStats>> remove_enrollment(std::string_view enrollment_id);

// The account object of the stored format.
json account_to_json(const TellerAccount& account);

// Overwrites the bytes of `secret` and empties it.
void wipe_secret(std::string& secret);

// The decrypted access tokens of one call, wiped when it goes. Not
// thread-safe to fill; the kept tokens may be read from any thread.
class DecryptedTokens {
 public:
  DecryptedTokens() = default;
  DecryptedTokens(const DecryptedTokens&) = delete;
  DecryptedTokens& operator=(const DecryptedTokens&) = delete;
  ~DecryptedTokens();

  // Takes `token` and answers where it lives from now on: the address stays
  // valid, whatever is kept later, until the object goes.
  const std::string& keep(std::string token);

 private:
  std::vector<std::unique_ptr<std::string>> tokens_;
};

}  // namespace wexo::teller
