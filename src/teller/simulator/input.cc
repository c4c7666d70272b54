#include "teller/simulator/input.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "teller/cache/manual_income.h"
#include "teller/cache/transaction_snapshot.h"
#include "teller/credentials.h"

namespace wexo::teller::simulator {
namespace {

struct AccountInfo {
  const TellerAccount* account;
  const std::string* institution;
};

std::vector<TellerEnrollment> stored_enrollments() {
  auto loaded = load_enrollments();
  // Unreadable enrollments only cost the account details: every account then
  // counts as an unknown depository account.
  return loaded ? std::move(*loaded) : std::vector<TellerEnrollment>{};
}

}  // namespace

namespace {

// The value of one transaction. Its members are placed in the object's own
// key order, each one after the last (no search of the tree): a history of
// a hundred thousand transactions builds over a million members.
json tx_value(const CachedTransaction& tx, const std::unordered_map<std::string_view, AccountInfo>& accounts) {
  static const std::string kNone;
  static const std::string kDepository = "depository";
  static const std::string kUncategorized = "Uncategorized";
  const auto found = accounts.find(tx.account_id);
  const bool known = found != accounts.end();
  json value(json::value_t::object);
  json::object_t& members = value.get_ref<json::object_t&>();
  const auto add = [&members](const char* key, const std::string& text) {
    members.emplace_hint(members.end(), key, text);
  };
  // Sorted by key, as the object keeps them.
  add("account_id", tx.account_id);
  add("account_last_four", known ? found->second.account->last_four : kNone);
  add("account_name", known ? found->second.account->name : kNone);
  add("account_type", known ? found->second.account->type : kDepository);
  add("amount", tx.amount);
  add("category", tx.category.empty() ? kUncategorized : tx.category);
  add("counterparty_name", tx.counterparty);
  add("date", tx.date);
  add("description", tx.description);
  add("id", tx.id);
  add("institution", known ? *found->second.institution : kNone);
  add("status", tx.status);
  add("tx_type", tx.tx_type);
  return value;
}

std::unordered_map<std::string_view, AccountInfo> accounts_by_id(const std::vector<TellerEnrollment>& enrollments) {
  std::unordered_map<std::string_view, AccountInfo> accounts;
  for (const TellerEnrollment& enrollment : enrollments) {
    for (const TellerAccount& account : enrollment.accounts) {
      accounts.insert_or_assign(account.id, AccountInfo{&account, &enrollment.institution_name});
    }
  }
  return accounts;
}

}  // namespace

std::vector<json> build_tx_values(const std::vector<CachedTransaction>& transactions,
                                  const std::vector<TellerEnrollment>& enrollments) {
  const auto accounts = accounts_by_id(enrollments);
  std::vector<json> values;
  values.reserve(transactions.size());
  for (const CachedTransaction& tx : transactions) values.push_back(tx_value(tx, accounts));
  return values;
}

Result<History> load_history() {
  auto stored = cache::shared_cached_transactions();
  if (!stored) return std::move(stored).take_error();
  if ((*stored)->empty()) return fail(kNoTransactions);
  auto tokens = cache::list_manual_income_tokens();
  if (!tokens) return std::move(tokens).take_error();
  return History{build_tx_values(**stored, stored_enrollments()), std::move(*tokens)};
}

Result<SimulatorInput> load_simulator_input(const std::optional<std::vector<std::string>>& account_ids) {
  auto history = load_history();
  if (!history) return std::move(history).take_error();
  auto balances = fetch_all_balances(account_ids);
  if (!balances) return std::move(balances).take_error();
  return SimulatorInput{std::move(*history), std::move(*balances)};
}

}  // namespace wexo::teller::simulator
