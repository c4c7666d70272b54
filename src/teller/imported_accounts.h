// The accounts of the CSV import. A file names each row's account in its
// account column; the import files the row under "import:" and that name,
// and rows without a name (and every row stored before rows had account
// names) under "import". Such an account has no row of its own in the
// store: its id says all there is to know, and its type follows from its
// name, so that the sign rules count its income and spending as they count
// a bank account's.
//
// Everything here but load_accounts_with_imported is pure and thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller {

// The id of the rows that the file names no account for.
inline constexpr std::string_view kUnnamedImportAccountId = "import";

// The names that an imported account shows besides its own.
inline constexpr const char* kImportedAccountName = "Imported transactions";
inline constexpr const char* kImportedInstitution = "CSV import";

// The account id of the imported rows whose account cell is `account_name`:
// "import:" and the name trimmed, its inner runs of white space made single
// blanks; kUnnamedImportAccountId when nothing is left.
std::string imported_account_id(std::string_view account_name);

// What an imported account id stands for. `name` is the file's account name
// (kImportedAccountName for "import" and for an id the import did not form);
// a name whose words say card ("card", "visa", "mastercard", "amex",
// "discover", "credit"; "debit card" excepted) gives type "credit" and
// subtype "credit_card", one that says "saving" type "depository" and
// subtype "savings", any other type "depository" and subtype "checking".
struct ImportedAccount {
  std::string id, name, type, subtype;
};
ImportedAccount describe_imported_account(std::string_view account_id);

// True when the rows of `account_id` take the credit account's sign: a
// charge positive. The import stores them so, as a bank does.
bool is_imported_credit_account(std::string_view account_id);

// The account row of an imported account, in the members of a stored bank
// account: {"balance_available": null, "balance_ledger": null,
// "enrollment_id": "", "id", "institution": kImportedInstitution,
// "last_four": "", "name", "subtype", "type"}. A file of transactions gives
// no balance, so balances and net worth never count it.
json imported_account_row(std::string_view account_id);

// The stored bank accounts (cache::load_cached_accounts) followed by the
// account rows of the imported accounts that have stored transactions
// (cache::account_ids_without_account_row), for every builder that types
// transactions by their account. Fails with the store's message when the
// stored accounts cannot be read; imported ids that cannot be read are
// logged and left out. Takes the store's lock once per query.
Result<std::vector<json>> load_accounts_with_imported();

}  // namespace wexo::teller
