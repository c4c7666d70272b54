#include "teller/cache/schema.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/log.h"
#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

// The tables that hold at most one row, the row whose id is 1.
#define WEXO_SINGLE_ROW_TABLE(name, key_column)                                              \
  "CREATE TABLE IF NOT EXISTS " name " (id INTEGER PRIMARY KEY CHECK (id = 1), " key_column \
  " TEXT NOT NULL, payload_json TEXT NOT NULL, computed_at TEXT NOT NULL DEFAULT (datetime('now')));"

// Shared by the batch and by the statement that recreates the table, so a rebuilt table cannot
// differ from a fresh one. An edit here reaches new or rebuilt tables only, because IF NOT EXISTS
// leaves an existing table as it is. UNIQUE (month, category) allows a category once in each
// month, whatever the ids are.
#define WEXO_BUDGET_CATEGORIES_COLUMNS                                \
  "(id TEXT PRIMARY KEY, month TEXT NOT NULL, category TEXT NOT NULL, " \
  "budgeted REAL NOT NULL, spent REAL NOT NULL DEFAULT 0, "           \
  "rollover_mode TEXT NOT NULL DEFAULT 'carry_positive', "            \
  "rollover_amount REAL NOT NULL DEFAULT 0, UNIQUE (month, category))"

// A staged row is a block of a few thousand of a file's records, each with
// its number and its text as the file wrote it (see cache/imports.cc), keyed
// by its lowest record number; the later steps parse and map each record as
// they read it.
#define WEXO_IMPORT_STAGING_COLUMNS                                                                  \
  "(job_id TEXT NOT NULL, first_row_no INTEGER NOT NULL, row_count INTEGER NOT NULL, records BLOB " \
  "NOT NULL, PRIMARY KEY (job_id, first_row_no))"

// One long literal: each `)sql"` closes the raw string so that a macro's text can be joined in,
// and `R"sql(` opens it again. IF NOT EXISTS never alters an existing table, so a new column has
// to be written both here and in kMigrations; there SQLite accepts NOT NULL only with a constant
// default other than NULL, which rules out datetime('now'). The batch declares no foreign keys, so
// removing a transaction does not cascade to its splits, tags, notes or edits. As
// transactions.amount is TEXT, sorting by it without a cast puts '10' before '9'.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS transactions (
  id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL,
  amount TEXT NOT NULL,
  date TEXT NOT NULL,
  description TEXT NOT NULL,
  category TEXT NOT NULL DEFAULT '',
  counterparty TEXT NOT NULL DEFAULT '',
  tx_type TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT '',
  fetched_at TEXT NOT NULL DEFAULT (datetime('now')),
  source_type TEXT NOT NULL DEFAULT 'teller',
  import_job_id TEXT NOT NULL DEFAULT '',
  excluded INTEGER NOT NULL DEFAULT 0,
  merchant_override TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_txn_account ON transactions(account_id);
CREATE INDEX IF NOT EXISTS idx_txn_date ON transactions(date);

)sql" WEXO_SINGLE_ROW_TABLE("classified_snapshot", "tx_fingerprint") R"sql(

)sql" WEXO_SINGLE_ROW_TABLE("cached_insights", "cache_key") R"sql(

)sql" WEXO_SINGLE_ROW_TABLE("cached_financial_plan", "cache_key") R"sql(

CREATE TABLE IF NOT EXISTS transaction_intelligence (
  tx_id TEXT PRIMARY KEY,
  tx_type TEXT NOT NULL DEFAULT '',
  tx_subtype TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  subcategory TEXT NOT NULL DEFAULT '',
  classified_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_txint_category ON transaction_intelligence(category);

)sql" WEXO_SINGLE_ROW_TABLE("cached_analysis", "cache_key") R"sql(

CREATE TABLE IF NOT EXISTS transaction_edits (
  id TEXT PRIMARY KEY,
  tx_id TEXT NOT NULL,
  op_type TEXT NOT NULL,
  op_payload_json TEXT NOT NULL,
  actor_id TEXT NOT NULL DEFAULT 'local_user',
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_txedit_txid ON transaction_edits(tx_id, created_at);
CREATE INDEX IF NOT EXISTS idx_txedit_op ON transaction_edits(op_type, created_at);

CREATE TABLE IF NOT EXISTS transaction_splits (
  split_id TEXT PRIMARY KEY,
  tx_id TEXT NOT NULL,
  line_no INTEGER NOT NULL,
  amount REAL NOT NULL,
  category TEXT NOT NULL,
  subcategory TEXT NOT NULL DEFAULT '',
  memo TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (tx_id, line_no)
);

CREATE TABLE IF NOT EXISTS tags (
  tag_id TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  color TEXT NOT NULL DEFAULT '#6B7280',
  kind TEXT NOT NULL DEFAULT 'custom',
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS transaction_tag_map (
  tx_id TEXT NOT NULL,
  tag_id TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  PRIMARY KEY (tx_id, tag_id)
);
CREATE INDEX IF NOT EXISTS idx_tagmap_tag ON transaction_tag_map(tag_id, tx_id);

CREATE TABLE IF NOT EXISTS transaction_notes (
  tx_id TEXT PRIMARY KEY,
  note TEXT NOT NULL,
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_by TEXT NOT NULL DEFAULT 'local_user'
);

CREATE TABLE IF NOT EXISTS manual_accounts (
  account_id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  account_kind TEXT NOT NULL,
  current_value REAL NOT NULL,
  currency TEXT NOT NULL DEFAULT 'USD',
  valuation_source TEXT NOT NULL DEFAULT 'manual',
  institution TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS manual_account_history (
  id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL,
  value REAL NOT NULL,
  effective_date TEXT NOT NULL,
  source TEXT NOT NULL DEFAULT 'manual'
);
CREATE INDEX IF NOT EXISTS idx_mah_acct ON manual_account_history(account_id, effective_date DESC);

CREATE TABLE IF NOT EXISTS budget_months (
  month TEXT PRIMARY KEY,
  income_planned REAL NOT NULL DEFAULT 0,
  expense_planned REAL NOT NULL DEFAULT 0,
  rollover_in REAL NOT NULL DEFAULT 0,
  rollover_out REAL NOT NULL DEFAULT 0,
  closed INTEGER NOT NULL DEFAULT 0,
  closed_at TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS budget_categories )sql" WEXO_BUDGET_CATEGORIES_COLUMNS R"sql(;

CREATE TABLE IF NOT EXISTS bill_calendar_events (
  event_id TEXT PRIMARY KEY,
  merchant_key TEXT NOT NULL,
  title TEXT NOT NULL,
  expected_amount REAL NOT NULL,
  due_date TEXT NOT NULL,
  confidence REAL NOT NULL,
  source TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'upcoming'
);
CREATE INDEX IF NOT EXISTS idx_bill_due ON bill_calendar_events(due_date, status);

CREATE TABLE IF NOT EXISTS notification_rules (
  rule_id TEXT PRIMARY KEY,
  rule_type TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1,
  threshold_amount REAL NOT NULL DEFAULT 0,
  days_before_due INTEGER NOT NULL DEFAULT 3,
  quiet_hours_json TEXT NOT NULL DEFAULT '{"start":"22:00","end":"07:00"}',
  channel TEXT NOT NULL DEFAULT 'desktop'
);

CREATE TABLE IF NOT EXISTS notification_events (
  id TEXT PRIMARY KEY,
  rule_id TEXT NOT NULL,
  entity_key TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  sent_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (rule_id, entity_key)
);

CREATE TABLE IF NOT EXISTS manual_income_sources (
  source_id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  amount REAL NOT NULL,
  frequency TEXT NOT NULL DEFAULT 'monthly',
  category TEXT NOT NULL DEFAULT 'Income',
  subcategory TEXT NOT NULL DEFAULT '',
  normalized_token TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS import_jobs (
  job_id TEXT PRIMARY KEY,
  source_type TEXT NOT NULL,
  status TEXT NOT NULL,
  file_name TEXT NOT NULL,
  started_at TEXT NOT NULL DEFAULT (datetime('now')),
  finished_at TEXT NOT NULL DEFAULT '',
  stats_json TEXT NOT NULL DEFAULT '{}',
  layout_json TEXT NOT NULL DEFAULT '{}',
  mapping_json TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS import_rows_staging )sql" WEXO_IMPORT_STAGING_COLUMNS R"sql(;

)sql" WEXO_SINGLE_ROW_TABLE("financial_snapshot_v2", "snapshot_key") R"sql(

CREATE TABLE IF NOT EXISTS cashflow_sankey_cache (
  period_key TEXT PRIMARY KEY,
  snapshot_key TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  computed_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS household_workspaces (
  workspace_id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  owner_user_id TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS household_members (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  display_name TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT 'member',
  status TEXT NOT NULL DEFAULT 'pending',
  invited_at TEXT NOT NULL DEFAULT (datetime('now')),
  accepted_at TEXT,
  UNIQUE (workspace_id, user_id)
);

CREATE TABLE IF NOT EXISTS cached_accounts (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  last_four TEXT NOT NULL DEFAULT '',
  account_type TEXT NOT NULL DEFAULT '',
  subtype TEXT NOT NULL DEFAULT '',
  institution TEXT NOT NULL DEFAULT '',
  enrollment_id TEXT NOT NULL DEFAULT '',
  balance_available TEXT,
  balance_ledger TEXT,
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS balance_history (
  account_id TEXT NOT NULL,
  snapshot_date TEXT NOT NULL,
  balance_ledger TEXT,
  balance_available TEXT,
  account_type TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  PRIMARY KEY (account_id, snapshot_date)
);
CREATE INDEX IF NOT EXISTS idx_balhist_date ON balance_history(snapshot_date);

CREATE TABLE IF NOT EXISTS merchant_logos (
  domain TEXT PRIMARY KEY,
  logo_data BLOB,
  content_type TEXT NOT NULL DEFAULT 'image/png',
  fetched_at TEXT NOT NULL DEFAULT (datetime('now')),
  not_found INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS category_rules (
  id TEXT PRIMARY KEY,
  stage TEXT NOT NULL,
  conditions_json TEXT NOT NULL,
  actions_json TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1,
  sort_order INTEGER NOT NULL DEFAULT 0,
  source TEXT NOT NULL,
  match_count INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)sql";

// Each runs on its own; a column that exists already makes it fail harmlessly.
constexpr const char* kMigrations[] = {
    "ALTER TABLE transactions ADD COLUMN source_type TEXT NOT NULL DEFAULT 'teller'",
    "ALTER TABLE transactions ADD COLUMN import_job_id TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE transactions ADD COLUMN excluded INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE transactions ADD COLUMN merchant_override TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE import_jobs ADD COLUMN layout_json TEXT NOT NULL DEFAULT '{}'",
    // Nothing looks staged rows up by their key; the index only slowed every staging write.
    "DROP INDEX IF EXISTS idx_import_hash",
    "ALTER TABLE import_jobs ADD COLUMN mapping_json TEXT NOT NULL DEFAULT ''",
};

// Indexes over columns that the migrations add: an older file gains the
// column only in the migration, so its index can come only after it.
constexpr const char* kIndexesOfMigratedColumns =
    "CREATE INDEX IF NOT EXISTS idx_txn_excluded ON transactions(excluded)";

// Without IF NOT EXISTS on purpose of use after a drop: if the old table is still there, this
// statement fails and leaves it untouched instead of passing for a rebuild.
constexpr const char* kCreateBudgetCategories = "CREATE TABLE budget_categories " WEXO_BUDGET_CATEGORIES_COLUMNS;
// Has the same columns as the batch, through the shared macro, so staging code finds one form
// whether the table was created or replaced.
constexpr const char* kCreateImportStaging = "CREATE TABLE import_rows_staging " WEXO_IMPORT_STAGING_COLUMNS;

#undef WEXO_BUDGET_CATEGORIES_COLUMNS
#undef WEXO_IMPORT_STAGING_COLUMNS
#undef WEXO_SINGLE_ROW_TABLE

// The column names of `table`, or nothing when they cannot be read.
std::optional<std::vector<std::string>> table_columns(Connection& connection, const std::string& table) {
  auto stmt = connection.prepare("PRAGMA table_info(" + table + ")");
  if (!stmt) return std::nullopt;
  std::vector<std::string> names;
  int rc;
  // There is one row for each column of the table. A table that does not exist is no error to
  // table_info: it gives no rows, and the result is an empty list, not nothing. The two callers
  // treat that case differently.
  while ((rc = stmt->step()) == SQLITE_ROW) {
    RowReader row(stmt->get());
    names.push_back(row.text(1));  // columns: cid, name, type, notnull, dflt_value, pk
  }
  // A list cut short by an error must not be returned. A column missing from it would look like an
  // old table, and the callers answer that by dropping the table with its rows.
  if (rc != SQLITE_DONE) return std::nullopt;
  return names;
}

// Compares the names byte for byte, although SQLite ignores case in column names, so `name` must
// be spelled exactly as in the CREATE statement.
bool has_column(const std::vector<std::string>& columns, std::string_view name) {
  return std::find(columns.begin(), columns.end(), name) != columns.end();
}

// Rows staged in an older form (one record a row, or the JSON of its fields
// beside the mapped record) are of an import that never finished; the table
// is made anew in the current form.
Status rebuild_import_staging_if_old(Connection& connection) {
  const auto columns = table_columns(connection, "import_rows_staging");
  // Leaves the table alone in three cases: its columns could not be read, it has none because it
  // does not exist, or it already has `records`. Only a table that was read in full and lacks that
  // column goes on to the drop.
  if (!columns || columns->empty() || has_column(*columns, "records")) return {};
  log::warn("[TellerCache] import_rows_staging in the older form — recreating");
  // The drop takes the table's own indexes with it. If it fails, its error ends create_schema; if
  // the create after it fails, the next run of the batch finds no table and makes it.
  if (Status dropped = connection.exec("DROP TABLE import_rows_staging"); !dropped) return dropped;
  return connection.exec(kCreateImportStaging);
}

}  // namespace

// The order matters. The batch comes first, so that the ALTER statements find their tables; the
// migrations come before the index on `excluded`, which an older file lacks until then. Running it
// all again on a current file changes nothing.
Status create_schema(Connection& connection) {
  // On a new file this already creates every column in its current form, so the six ADD COLUMN
  // migrations below then fail as duplicates.
  if (Status created = connection.exec(kSchema); !created) return created;
  // The statements run one at a time because a batch would stop at its first failure: a file that
  // has `source_type` but not `excluded` would never get the second column.
  for (const char* migration : kMigrations) {
    (void)connection.exec(migration);  // failure ignored: the column is there already
  }
  if (Status rebuilt = rebuild_import_staging_if_old(connection); !rebuilt) return rebuilt;
  // This also exposes a migration failure that the loop passed over: if `excluded` could not be
  // added, the index has no column to cover, and the error is returned from here.
  return connection.exec(kIndexesOfMigratedColumns);
}

// Kept apart from create_schema, whose batch skips an existing budget table and whose migrations
// do not touch it; an old form therefore stays until this is called.
void rebuild_budget_categories_if_old(Connection& connection) {
  const auto columns = table_columns(connection, "budget_categories");
  // Unlike the staging check, an empty column list is not excluded here. A table that does not
  // exist counts as lacking `category`, the drop does nothing, and the create makes it.
  if (!columns || has_column(*columns, "category")) return;
  log::warn("[TellerCache] budget_categories missing `category` column — recreating");
  // The old rows are lost. Errors of either statement are ignored: the table
  // then stays as it was, and its readers report their own failures.
  (void)connection.exec("DROP TABLE IF EXISTS budget_categories");
  (void)connection.exec(kCreateBudgetCategories);
}

}  // namespace wexo::teller::cache
