#include "teller/cache/accounts.h"

#include <utility>

#include "common/decimal_text.h"
#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO cached_accounts (id, name, last_four, account_type, subtype, institution, "
    "enrollment_id, balance_available, balance_ledger, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, datetime('now'))";

constexpr const char* kSelect =
    "SELECT id, name, last_four, account_type, subtype, institution, enrollment_id, balance_available, "
    "balance_ledger FROM cached_accounts";

// The object's text keys in the order of columns 1 to 7 of kUpsert and of kSelect.
constexpr const char* kTextKeys[] = {"id", "name", "last_four", "type", "subtype", "institution", "enrollment_id"};

Status bind_balance(Statement& stmt, int index, const json& account, const char* key) {
  const auto it = account.find(key);
  const auto text = it == account.end() ? std::nullopt : balance_text(*it);
  if (!text) return {};  // left unbound: NULL (the caller clears the bindings after each row)
  return stmt.bind_text(index, *text);
}

Status bind_account(Statement& stmt, const json& account) {
  int index = 1;
  for (const char* key : kTextKeys) {
    if (Status bound = stmt.bind_text(index++, account_text(account, key)); !bound) return bound;
  }
  if (Status bound = bind_balance(stmt, index++, account, "balance_available"); !bound) return bound;
  return bind_balance(stmt, index, account, "balance_ledger");
}

Result<json> map_account(RowReader& row) {
  json account = json::object();
  int column = 0;
  for (const char* key : kTextKeys) account[key] = row.text(column++);
  for (const char* key : {"balance_available", "balance_ledger"}) {
    const auto balance = row.text_or_null(column++);
    account[key] = balance ? json(*balance) : json(nullptr);
  }
  return row.finish(std::move(account));
}

Result<std::vector<json>> read_accounts(std::optional<std::string_view> enrollment_id) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(enrollment_id ? std::string(kSelect) + " WHERE enrollment_id = ?1" : kSelect);
  if (!stmt) return std::move(stmt).take_error();
  if (enrollment_id) {
    if (Status bound = stmt->bind_text(1, *enrollment_id); !bound) return std::move(bound).take_error();
  }
  std::vector<json> accounts;
  read_rows(*stmt, map_account, [&accounts](json account) { accounts.push_back(std::move(account)); });
  return accounts;
}

}  // namespace

std::optional<std::string> balance_text(const json& balance) {
  if (balance.is_string()) return balance.get<std::string>();
  if (balance.is_number()) return shortest_decimal_text(balance.get<double>());
  return std::nullopt;
}

std::string account_text(const json& account, const char* key) {
  if (!account.is_object()) return {};
  const auto it = account.find(key);
  return it != account.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void upsert_cached_accounts(const std::vector<json>& accounts) {
  auto conn = db();
  if (!conn) return;
  auto stmt = (*conn)->prepare(kUpsert);
  if (!stmt) return;
  for (const json& account : accounts) {
    if (!account.is_object()) continue;  // not an account at all
    // A failed row is skipped on purpose: the next refresh writes it again.
    if (bind_account(*stmt, account)) (void)stmt->run();
    stmt->reset();
    sqlite3_clear_bindings(stmt->get());  // every parameter NULL again
  }
}

Result<std::vector<json>> load_cached_accounts() { return read_accounts(std::nullopt); }

Result<std::vector<json>> load_cached_accounts_for_enrollment(std::string_view enrollment_id) {
  return read_accounts(enrollment_id);
}

}  // namespace wexo::teller::cache
