// The last known state of every linked bank account (`cached_accounts`),
// written after each live dashboard refresh and read wherever the accounts
// are needed without asking the bank.
//
// A cached account is the JSON object {"id", "name", "last_four", "type",
// "subtype", "institution", "enrollment_id"} (strings; "type" is the
// `account_type` column) with "balance_available" and "balance_ledger"
// (decimal text, or null). Every operation takes the store's lock for its
// whole run. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::cache {

// How a balance of an account object is stored: a JSON string unchanged, a
// JSON number as its shortest decimal text without exponent (100 gives
// "100", 1234.5 gives "1234.5"), anything else (missing, null, boolean,
// array, object) as nothing, which the store keeps as NULL.
std::optional<std::string> balance_text(const json& balance);

// balance_text of member `key` of an account object, or nothing when it is
// missing (or `account` is not an object).
std::optional<std::string> balance_member(const json& account, std::string_view key);

// The string member `key` of an account object, or empty text when it is
// missing or not a string (or `account` is not an object): text_member
// under the name the account readers know.
std::string account_text(const json& account, const char* key);

// Writes each account object in list order, replacing the row with its
// "id" whole: the string keys of the cached account (a key that is missing
// or not a string is stored as empty text, so an object without "id" is
// stored under the empty id) and the balances by balance_text; further keys
// are ignored. Each row stands on its own, outside any database transaction:
// a row that fails, and an element that is not an object, is skipped. Reports
// nothing; when the statement cannot be prepared nothing is written.
void upsert_cached_accounts(const std::vector<json>& accounts);

// Every cached account, in the table's order. Fails with the engine's
// message when the statement cannot be prepared; a row that cannot be read
// is logged and left out.
Result<std::vector<json>> load_cached_accounts();

// The cached accounts whose "enrollment_id" equals `enrollment_id`; fails
// like load_cached_accounts.
Result<std::vector<json>> load_cached_accounts_for_enrollment(std::string_view enrollment_id);

// The account ids that stored transactions name but no cached account has:
// the accounts of the CSV import ("import", or the id a commit named). An
// id that holds a bank row (source_type "teller") is left out, as that is a
// linked account whose row the next live refresh writes. Each id once, in
// ascending byte order. Fails with the engine's message when the store
// cannot be opened or the statement cannot be prepared.
Result<std::vector<std::string>> account_ids_without_account_row();

}  // namespace wexo::teller::cache
