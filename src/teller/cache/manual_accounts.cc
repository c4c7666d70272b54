#include "teller/cache/manual_accounts.h"

#include <iterator>
#include <utility>

#include "teller/cache/connection.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::cache {
namespace {

// The account object's keys in the order of the listing's columns; column
// kValueColumn is the one number.
constexpr const char* kAccountKeys[] = {
    "account_id",       "name",        "account_kind", "current_value", "currency",
    "valuation_source", "institution", "notes",        "created_at",    "updated_at"};
constexpr int kValueColumn = 3;

// ORDER BY uses the column's default collation, byte order.
constexpr const char* kSelectAccounts =
    "SELECT account_id, name, account_kind, current_value, currency, valuation_source, institution, notes, "
    "created_at, updated_at FROM manual_accounts ORDER BY name";

// The text members of an upserted account with their defaults, bound as ?1
// to ?7; the value is ?8.
struct TextMember {
  const char* key;
  const char* fallback;
};
constexpr TextMember kUpsertTexts[] = {
    {"account_id", ""},
    {"name", ""},
    {"account_kind", "asset_cash"},
    {"currency", "USD"},
    {"valuation_source", "manual"},
    {"institution", ""},
    {"notes", ""},
};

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
constexpr const char* kUpdateValue =
    "UPDATE manual_accounts SET current_value = ?2, updated_at = datetime('now') WHERE account_id = ?1";

#define WEXO_VALUATION_COLUMNS "SELECT id, account_id, value, effective_date, source FROM manual_account_history "
constexpr const char* kSelectHistory = WEXO_VALUATION_COLUMNS "WHERE account_id = ?1 ORDER BY effective_date DESC";
constexpr const char* kSelectAllHistory = WEXO_VALUATION_COLUMNS "ORDER BY effective_date DESC";
#undef WEXO_VALUATION_COLUMNS

double number_or_zero(const json& object, const char* key) {
  if (!object.is_object()) return 0;
  const auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : 0;
}

Result<json> map_account(RowReader& row) {
  json account = json::object();
  for (int column = 0; column < static_cast<int>(std::size(kAccountKeys)); ++column) {
    account[kAccountKeys[column]] = column == kValueColumn ? json(row.real(column)) : json(row.text(column));
  }
  return row.finish(std::move(account));
}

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
  return row.finish(std::move(valuation));
}

// Runs `sql` with the account id as ?1; fails with the engine's message.
Status run_for_account(Connection& conn, const char* sql, std::string_view account_id) {
  auto stmt = conn.prepare(sql);
  if (!stmt) return std::move(stmt).take_error();
  if (Status bound = stmt->bind_text(1, account_id); !bound) return bound;
  return stmt->run();
}

Status insert_valuation(Connection& conn, std::string_view id, std::string_view account_id,
                        std::string_view effective_date, double value) {
  auto stmt = conn.prepare(kInsertValuation);
  if (!stmt) return std::move(stmt).take_error();
  Status done = stmt->bind_text(1, id);
  if (done) done = stmt->bind_text(2, account_id);
  if (done) done = stmt->bind_text(3, effective_date);
  if (done) done = stmt->bind_real(4, value);
  if (done) done = stmt->run();
  return done;
}

Status update_value(Connection& conn, std::string_view account_id, double value) {
  auto stmt = conn.prepare(kUpdateValue);
  if (!stmt) return std::move(stmt).take_error();
  Status done = stmt->bind_text(1, account_id);
  if (done) done = stmt->bind_real(2, value);
  if (done) done = stmt->run();
  return done;
}

}  // namespace

Result<std::vector<json>> list_manual_accounts() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(kSelectAccounts);
  if (!stmt) return std::move(stmt).take_error();
  std::vector<json> accounts;
  read_rows(*stmt, map_account, [&accounts](json account) { accounts.push_back(std::move(account)); });
  return accounts;
}

Status upsert_manual_account(const json& account) {
  constexpr const char* kError = "Failed to upsert manual account: ";
  auto conn = db();
  if (!conn) return fail(kError + conn.error());
  auto stmt = (*conn)->prepare(kUpsertAccount);
  if (!stmt) return fail(kError + stmt.error());
  Status done;
  int index = 1;
  for (const TextMember& member : kUpsertTexts) {
    if (done) done = stmt->bind_text(index, finance::tx_text(account, member.key).value_or(member.fallback));
    ++index;
  }
  if (done) done = stmt->bind_real(index, number_or_zero(account, "current_value"));
  if (done) done = stmt->run();
  if (!done) return fail(kError + done.error());
  return {};
}

Status delete_manual_account(std::string_view account_id) {
  constexpr const char* kBeginError = "Failed to begin transaction: ";
  auto conn = db();
  if (!conn) return fail(kBeginError + conn.error());
  auto transaction = Transaction::begin(**conn);
  if (!transaction) return fail(kBeginError + transaction.error());
  for (const AccountStatement& step : kDeleteSteps) {
    // Leaving the scope early rolls the transaction back.
    if (Status done = run_for_account(**conn, step.sql, account_id); !done) return fail(step.error + done.error());
  }
  if (Status committed = transaction->commit(); !committed) {
    return fail("Failed to commit account deletion: " + committed.error());
  }
  return {};
}

Status add_manual_account_history(std::string_view id, std::string_view account_id, std::string_view effective_date,
                                  double value) {
  constexpr const char* kInsertError = "Failed to add account history: ";
  auto conn = db();
  if (!conn) return fail(kInsertError + conn.error());
  if (Status inserted = insert_valuation(**conn, id, account_id, effective_date, value); !inserted) {
    return fail(kInsertError + inserted.error());
  }
  // The newest valuation written is the current value, even when an older
  // one is dated later: the user's latest entry is what they mean now.
  if (Status updated = update_value(**conn, account_id, value); !updated) {
    return fail("Failed to update account value: " + updated.error());
  }
  return {};
}

Result<std::vector<json>> get_manual_account_history(std::string_view account_id) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(kSelectHistory);
  if (!stmt) return std::move(stmt).take_error();
  if (Status bound = stmt->bind_text(1, account_id); !bound) return std::move(bound).take_error();
  std::vector<json> history;
  read_rows(*stmt, map_valuation, [&history](json valuation) { history.push_back(std::move(valuation)); });
  return history;
}

Result<std::unordered_map<std::string, std::vector<json>>> get_all_manual_account_history() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(kSelectAllHistory);
  if (!stmt) return std::move(stmt).take_error();
  std::unordered_map<std::string, std::vector<json>> by_account;
  read_rows(*stmt, map_valuation, [&by_account](json valuation) {
    std::string account_id = valuation["account_id"].get<std::string>();
    by_account[std::move(account_id)].push_back(std::move(valuation));
  });
  return by_account;
}

}  // namespace wexo::teller::cache
