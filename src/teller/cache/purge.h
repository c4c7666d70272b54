// Bulk removal: the data of removed bank accounts, the global caches of
// computed results, and all user data when another cloud user signs in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "teller/types.h"

namespace wexo::teller::cache {

class Connection;

// The caches of computed results, in the order in which they are cleared.
inline constexpr std::array<std::string_view, 6> kGlobalCaches = {
    "cached_insights",       "cached_analysis",       "classified_snapshot",
    "cached_financial_plan", "financial_snapshot_v2", "cashflow_sankey_cache",
};

// The tables that the wipe of user data empties, in order; it spares the
// merchant logo cache and the category rules.
inline constexpr std::array<std::string_view, 27> kUserTables = {
    "transactions",          "transaction_intelligence", "transaction_edits",     "transaction_splits",
    "transaction_tag_map",   "transaction_notes",        "tags",                  "manual_accounts",
    "manual_account_history", "budget_months",           "budget_categories",     "bill_calendar_events",
    "notification_rules",    "notification_events",      "manual_income_sources", "import_jobs",
    "import_rows_staging",   "financial_snapshot_v2",    "cashflow_sankey_cache", "household_workspaces",
    "household_members",     "cached_accounts",          "balance_history",       "classified_snapshot",
    "cached_insights",       "cached_financial_plan",    "cached_analysis",
};

// Removes, in one database transaction, everything stored about the given
// bank accounts (their transactions with the classifications, edits, split
// lines, tag links and notes of those transactions, their daily balances
// and cached account rows) and clears the global caches. All or nothing:
// fails with a "Failed to ..." text and the engine's message, leaving the
// store as it was. An empty list only clears the global caches, outside any
// transaction. Takes the store's lock for its whole run.
Result<PurgeStats> purge_account_data(const std::vector<std::string>& account_ids);

// Empties the global caches on `connection`, which the caller has locked
// (inside its transaction, if it has one); takes no lock itself. Returns the
// number of rows deleted; fails with "Failed to clear <table>: " and the
// engine's message at the first table that cannot be emptied.
Result<std::int64_t> clear_global_caches(Connection& connection);

// Empties the user tables in one database transaction: either all of them
// are emptied or, on failure, none is, and the error ("Failed to wipe
// <table>: " and the engine's message) is returned after a warning.
// Takes the store's lock for its whole run.
Status wipe_all_user_data();

}  // namespace wexo::teller::cache
