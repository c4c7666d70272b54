#include "teller/simulator/input.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "teller/cache/manual_income.h"
#include "teller/cache/transactions.h"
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

std::vector<json> build_tx_values(const std::vector<CachedTransaction>& transactions,
                                  const std::vector<TellerEnrollment>& enrollments) {
  std::unordered_map<std::string_view, AccountInfo> accounts;
  for (const TellerEnrollment& enrollment : enrollments) {
    for (const TellerAccount& account : enrollment.accounts) {
      accounts.insert_or_assign(account.id, AccountInfo{&account, &enrollment.institution_name});
    }
  }
  static const std::string kNone;
  std::vector<json> values;
  values.reserve(transactions.size());
  for (const CachedTransaction& tx : transactions) {
    const auto found = accounts.find(tx.account_id);
    const bool known = found != accounts.end();
    values.push_back({{"id", tx.id},
                      {"amount", tx.amount},
                      {"date", tx.date},
                      {"description", tx.description},
                      {"category", tx.category.empty() ? std::string("Uncategorized") : tx.category},
                      {"counterparty_name", tx.counterparty},
                      {"tx_type", tx.tx_type},
                      {"status", tx.status},
                      {"account_id", tx.account_id},
                      {"account_type", known ? found->second.account->type : std::string("depository")},
                      {"account_name", known ? found->second.account->name : kNone},
                      {"account_last_four", known ? found->second.account->last_four : kNone},
                      {"institution", known ? *found->second.institution : kNone}});
  }
  return values;
}

Result<History> load_history() {
  auto stored = cache::ensure_cached_transactions();
  if (!stored) return std::move(stored).take_error();
  if (stored->empty()) return fail(kNoTransactions);
  History history;
  history.transactions = build_tx_values(*stored, stored_enrollments());
  auto tokens = cache::list_manual_income_tokens();
  if (!tokens) return std::move(tokens).take_error();
  history.manual_income_tokens = std::move(*tokens);
  return history;
}

Result<SimulatorInput> load_simulator_input(const std::optional<std::vector<std::string>>& account_ids) {
  auto history = load_history();
  if (!history) return std::move(history).take_error();
  auto balances = fetch_all_balances(account_ids);
  if (!balances) return std::move(balances).take_error();
  return SimulatorInput{std::move(*history), std::move(*balances)};
}

}  // namespace wexo::teller::simulator
