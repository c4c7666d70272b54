// The store's schema: 29 tables and 11 indexes, and the changes that bring an
// older file up to date. No schema version is stored; every opening runs all
// three steps again, each harmless when already applied.
#pragma once

#include <array>
#include <string_view>

#include "common/result.h"

namespace wexo::teller::cache {

class Connection;

// The tables in the order in which the schema batch creates them.
inline constexpr std::array<std::string_view, 29> kTables = {
    "transactions",         "classified_snapshot",    "cached_insights",        "cached_financial_plan",
    "transaction_intelligence", "cached_analysis",    "transaction_edits",      "transaction_splits",
    "tags",                 "transaction_tag_map",    "transaction_notes",      "manual_accounts",
    "manual_account_history", "budget_months",        "budget_categories",      "bill_calendar_events",
    "notification_rules",   "notification_events",    "manual_income_sources",  "import_jobs",
    "import_rows_staging",  "financial_snapshot_v2",  "cashflow_sankey_cache",  "household_workspaces",
    "household_members",    "cached_accounts",        "balance_history",        "merchant_logos",
    "category_rules",
};

// Runs the CREATE TABLE / CREATE INDEX IF NOT EXISTS batch, then adds the
// columns that files from before them lack (`source_type`, `import_job_id`,
// `excluded`, `merchant_override` of `transactions`; each failure, such as
// an existing column, is ignored), makes an `import_rows_staging` of an
// older form (without `records`) anew and empty, then the indexes over those
// columns. Fails with the engine's message (tables created before the
// failing statement remain).
Status create_schema(Connection& connection);

// Drops and recreates, empty, a `budget_categories` table without a
// `category` column, with a warning; does nothing when the columns cannot
// be read or the column is there.
void rebuild_budget_categories_if_old(Connection& connection);

}  // namespace wexo::teller::cache
