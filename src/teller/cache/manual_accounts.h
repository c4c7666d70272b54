// Manual accounts (`manual_accounts`) and their dated valuations
// (`manual_account_history`): the assets and liabilities that the user
// tracks by hand beside the linked bank accounts.
//
// The store checks no values: the caller supplies the identifiers, names
// and dates. A valuation names its account only by id, so it may name an
// account that does not exist.
//
// Every operation takes the store's lock for its whole run. Thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::cache {

// Every account as {"account_id", "name", "account_kind", "current_value"
// (number), "currency", "valuation_source", "institution", "notes",
// "created_at", "updated_at"}, ordered by name in byte order (upper case
// before lower case). Fails with the engine's message when the statement
// cannot be prepared; unreadable rows are logged and left out.
Result<std::vector<json>> list_manual_accounts();

// Stores the account keyed by the object's "account_id". A key that is
// missing or of another JSON type takes its default: the empty text for
// "account_id", "name", "institution" and "notes", "asset_cash" for
// "account_kind", "USD" for "currency", "manual" for "valuation_source", and
// 0 for "current_value" (which must be a JSON number). An existing account
// keeps its `created_at`; every other column is replaced and `updated_at`
// is the database's current time. Writes no valuation. Fails with "Failed
// to upsert manual account: " and the engine's message.
Status upsert_manual_account(const json& account);

// Deletes the account and all its valuations in one database transaction:
// both go or neither does. An id without rows succeeds. Fails, after rolling
// back, with "Failed to begin transaction: ", "Failed to delete account
// history: ", "Failed to delete manual account: " or "Failed to commit
// account deletion: " and the engine's message.
Status delete_manual_account(std::string_view account_id);

// Stores valuation `id` (source "manual"), then makes `value` the account's
// current value and refreshes its `updated_at`, whatever the valuation's
// date; an id without an account keeps the valuation and changes no
// account. The two statements are not one transaction: fails with "Failed
// to add account history: " (nothing written) or "Failed to update account
// value: " (the valuation stays), each followed by the engine's message.
Status add_manual_account_history(std::string_view id, std::string_view account_id, std::string_view effective_date,
                                  double value);

// One account's valuations, newest `effective_date` first (equal dates in
// the database's order), as {"id", "account_id", "value" (number),
// "effective_date", "date" (the same text as "effective_date"), "source"}.
// Fails like list_manual_accounts.
Result<std::vector<json>> get_manual_account_history(std::string_view account_id);

// Every valuation, as get_manual_account_history gives them, grouped by
// account id; each list newest `effective_date` first. Accounts without
// valuations have no entry. Fails like list_manual_accounts.
Result<std::unordered_map<std::string, std::vector<json>>> get_all_manual_account_history();

}  // namespace wexo::teller::cache
