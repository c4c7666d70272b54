#include "teller/cache/accounts.h"

#include <utility>

#include "common/decimal_text.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kUpsertCachedAccount =
    "INSERT OR REPLACE INTO cached_accounts (id, name, last_four, account_type, subtype, institution, "
    "enrollment_id, balance_available, balance_ledger, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, datetime('now'))";

constexpr const char* kSelect =
    "SELECT id, name, last_four, account_type, subtype, institution, enrollment_id, balance_available, "
    "balance_ledger FROM cached_accounts";

// The object's text keys in the order of columns 1 to 7 of kUpsertCachedAccount and of
// kSelect; the two balances follow.
constexpr const char* kTextKeys[] = {"id", "name", "last_four", "type", "subtype", "institution", "enrollment_id"};
constexpr const char* kBalanceKeys[] = {"balance_available", "balance_ledger"};

// Binds every parameter of kUpsertCachedAccount, a balance without a text as NULL.
Status bind_account(Statement& stmt, const json& account) {
  int index = 1;
  for (const char* key : kTextKeys) {
    if (Status bound = stmt.bind_text(index++, account_text(account, key)); !bound) return bound;
  }
  for (const char* key : kBalanceKeys) {
    if (Status bound = stmt.bind(index++, balance_member(account, key)); !bound) return bound;
  }
  return {};
}

Result<json> map_account(RowReader& row) {
  json account = json::object();
  int column = 0;
  for (const char* key : kTextKeys) account[key] = row.text(column++);
  for (const char* key : kBalanceKeys) {
    const auto balance = row.text_or_null(column++);
    account[key] = balance ? json(*balance) : json(nullptr);
  }
  return row.finish(std::move(account));
}

// The distinct account ids come from the account index one seek each (the
// next id above the last), so no row is read for them; an id with a cached
// account is then left out before any of its rows is looked at, and only
// the rows of an id without one are searched for a bank row.
constexpr const char* kAccountIdsWithoutRow =
    "WITH RECURSIVE ids(id) AS ("
    "SELECT (SELECT MIN(account_id) FROM transactions) "
    "UNION ALL SELECT (SELECT MIN(account_id) FROM transactions WHERE account_id > ids.id) FROM ids "
    "WHERE ids.id IS NOT NULL) "
    "SELECT id FROM ids WHERE id IS NOT NULL "
    "AND NOT EXISTS (SELECT 1 FROM cached_accounts a WHERE a.id = ids.id) "
    "AND NOT EXISTS (SELECT 1 FROM transactions t WHERE t.account_id = ids.id AND t.source_type = 'teller') "
    "ORDER BY id";

}  // namespace

std::optional<std::string> balance_text(const json& balance) {
  if (balance.is_string()) return balance.get<std::string>();
  if (balance.is_number()) return shortest_decimal_text(balance.get<double>());
  return std::nullopt;
}

std::optional<std::string> balance_member(const json& account, std::string_view key) {
  if (!account.is_object()) return std::nullopt;
  const auto it = account.find(key);
  return it == account.end() ? std::nullopt : balance_text(*it);
}

std::string account_text(const json& account, const char* key) { return text_member(account, key); }

void upsert_cached_accounts(const std::vector<json>& accounts) {
  auto conn = db();
  if (!conn) return;
  auto stmt = (*conn)->prepare(kUpsertCachedAccount);
  if (!stmt) return;
  for (const json& account : accounts) {
    if (!account.is_object()) continue;  // not an account at all
    stmt->reset();
    // A failed row is skipped on purpose: the next refresh writes it again.
    if (bind_account(*stmt, account)) (void)stmt->run();
  }
}

Result<std::vector<json>> load_cached_accounts() { return db_read_all(kSelect, {}, map_account); }

Result<std::vector<json>> load_cached_accounts_for_enrollment(std::string_view enrollment_id) {
  return db_read_all(std::string(kSelect) + " WHERE enrollment_id = ?1", {enrollment_id}, map_account);
}

Result<std::vector<std::string>> account_ids_without_account_row() {
  return db_read_all(kAccountIdsWithoutRow, {}, first_column_text);
}

}  // namespace wexo::teller::cache
