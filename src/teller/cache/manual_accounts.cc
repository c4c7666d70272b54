/*
 * Keeps the accounts a user enters by hand and the history of their values. Accounts travel as
 * JSON objects whose members are tied to columns by the tables below, while valuations have a
 * mapper of their own. Adding a valuation also moves the account's current value, and deleting an
 * account takes its history along in one transaction.
 */
#include "teller/cache/manual_accounts.h"

#include <utility>

#include "teller/cache/record_columns.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// The account object as the listing's columns give it, in order.
constexpr Member kAccountRecord[] = {
    {"account_id"},       {"name"},        {"account_kind"}, {"current_value", Member::Real}, {"currency"},
    {"valuation_source"}, {"institution"}, {"notes"},        {"created_at"},                  {"updated_at"},
};

// ORDER BY uses the column's default collation, byte order.
constexpr const char* kSelectAccounts =
    "SELECT account_id, name, account_kind, current_value, currency, valuation_source, institution, notes, "
    "created_at, updated_at FROM manual_accounts ORDER BY name";

// The members of an upserted account with their defaults, bound as ?1 to ?8.
constexpr Member kAccountUpsertMembers[] = {
    {"account_id"},
    {"name"},
    {"account_kind", Member::Text, "asset_cash"},
    {"currency", Member::Text, "USD"},
    {"valuation_source", Member::Text, "manual"},
    {"institution"},
    {"notes"},
    {"current_value", Member::Real},
};

// The placeholders follow kAccountUpsertMembers, not the listing: current_value is eighth here and
// fourth there. On a conflict created_at is left out of the update, so the first saving time
// survives. All other details are overwritten, so a member the caller omits falls back to its
// default: an account saved without a currency becomes "USD" again.
constexpr const char* kUpsertAccount =
    "INSERT INTO manual_accounts (account_id, name, account_kind, currency, valuation_source, institution, notes, "
    "current_value, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, datetime('now'), datetime('now')) "
    "ON CONFLICT(account_id) DO UPDATE SET name = excluded.name, account_kind = excluded.account_kind, "
    "currency = excluded.currency, valuation_source = excluded.valuation_source, "
    "institution = excluded.institution, notes = excluded.notes, current_value = excluded.current_value, "
    "updated_at = datetime('now')";

// A statement whose one parameter, ?1, is the account id.
struct AccountStatement {
  const char* sql;
  // Put before the engine's message, so that a failed deletion tells which of the steps stopped
  // it.
  const char* error;
};

// History before the account, in one transaction (delete_manual_account).
constexpr AccountStatement kDeleteSteps[] = {
    {"DELETE FROM manual_account_history WHERE account_id = ?1", "Failed to delete account history: "},
    {"DELETE FROM manual_accounts WHERE account_id = ?1", "Failed to delete manual account: "},
};

constexpr const char* kInsertValuation =
    "INSERT INTO manual_account_history (id, account_id, effective_date, value, source) "
    "VALUES (?1, ?2, ?3, ?4, 'manual')";
// The account id is ?1 although it stands last in the text, so the parameters are given as id,
// then value.
constexpr const char* kUpdateValue =
    "UPDATE manual_accounts SET current_value = ?2, updated_at = datetime('now') WHERE account_id = ?1";

// Adjacent literals join at compile time, and the trailing space keeps the table name apart from
// the clause that follows. map_valuation relies on this column order: the value is column 2, the
// date column 3.
#define WEXO_VALUATION_COLUMNS "SELECT id, account_id, value, effective_date, source FROM manual_account_history "
constexpr const char* kSelectHistory = WEXO_VALUATION_COLUMNS "WHERE account_id = ?1 ORDER BY effective_date DESC";
// Sorted by date across all accounts; grouping the rows in reading order then leaves each
// account's list newest first without another sort.
constexpr const char* kSelectAllHistory = WEXO_VALUATION_COLUMNS "ORDER BY effective_date DESC";
#undef WEXO_VALUATION_COLUMNS

Result<json> map_manual_account(RowReader& row) { return map_members(row, kAccountRecord); }

// Callers read the date under both names: "effective_date" as stored and
// "date" for the timeline views.
Result<json> map_valuation(RowReader& row) {
  json valuation = json::object();
  valuation["id"] = row.text(0);
  valuation["account_id"] = row.text(1);
  valuation["value"] = row.real(2);
  valuation["effective_date"] = row.text(3);
  valuation["date"] = valuation["effective_date"];
  valuation["source"] = row.text(4);
  // A column that could not be read surfaces here, so a half-filled object is not passed on as a
  // valuation.
  return row.finish(std::move(valuation));
}

}  // namespace

Result<std::vector<json>> list_manual_accounts() { return db_read_all(kSelectAccounts, {}, map_manual_account); }

// An existing account_id is updated in place, so the same call serves for creating and for
// editing.
Status upsert_manual_account(const json& account) {
  return db_execute("Failed to upsert manual account: ", kUpsertAccount,
                    member_parameters(account, kAccountUpsertMembers));
}

// Both deletions commit together, so a failure in the second also brings the history back. An id
// without an account deletes nothing and still succeeds.
Status delete_manual_account(std::string_view account_id) {
  constexpr const char* kBeginError = "Failed to begin transaction: ";
  auto conn = db();
  if (!conn) return fail(kBeginError + conn.error());
  auto transaction = Transaction::begin(**conn);
  if (!transaction) return fail(kBeginError + transaction.error());
  for (const AccountStatement& step : kDeleteSteps) {
    // Leaving the scope early rolls the transaction back.
    if (Status done = execute(**conn, step.error, step.sql, {account_id}); !done) return done;
  }
  // Without this commit, the end of the scope would undo both deletions.
  if (Status committed = transaction->commit(); !committed) {
    return fail("Failed to commit account deletion: " + committed.error());
  }
  return {};
}

// Records a valuation and makes its value the account's current one. After 500 dated March, an
// entry of 300 dated January sets the current value to 300, while the history still lists the 500
// first.
Status add_manual_account_history(std::string_view id, std::string_view account_id, std::string_view effective_date,
                                  double value) {
  constexpr const char* kInsertError = "Failed to add account history: ";
  auto conn = db();
  if (!conn) return fail(kInsertError + conn.error());
  // The history row goes first, so a refused insert returns before the account's current value is
  // touched.
  if (Status inserted = execute(**conn, kInsertError, kInsertValuation, {id, account_id, effective_date, value});
      !inserted) {
    return inserted;
  }
  // The newest valuation written is the current value, even when an older
  // one is dated later: the user's latest entry is what they mean now.
  return execute(**conn, "Failed to update account value: ", kUpdateValue, {account_id, value});
}

Result<std::vector<json>> get_manual_account_history(std::string_view account_id) {
  return db_read_all(kSelectHistory, {account_id}, map_valuation);
}

// Reads all histories with one query instead of one per account. An account without valuations has
// no entry, so callers must expect a missing key.
Result<std::unordered_map<std::string, std::vector<json>>> get_all_manual_account_history() {
  std::unordered_map<std::string, std::vector<json>> by_account;
  Status read = db_read_each(kSelectAllHistory, {}, map_valuation, [&by_account](json valuation) {
    // The id is copied out before the next line moves the valuation into its list.
    std::string account_id = valuation["account_id"].get<std::string>();
    by_account[std::move(account_id)].push_back(std::move(valuation));
  });
  // A failed read drops the groups built so far instead of answering with part of the history.
  if (!read) return std::move(read).take_error();
  return by_account;
}

}  // namespace wexo::teller::cache
