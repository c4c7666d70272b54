#include "teller/simulator/input.h"

#include <utility>

#include "teller/cache/manual_income.h"
#include "teller/credentials.h"

namespace wexo::teller::simulator {
namespace {

std::vector<TellerEnrollment> stored_enrollments() {
  auto loaded = load_enrollments();
  // Unreadable enrollments only cost the account details: every account then
  // counts as an unknown depository account.
  return loaded ? std::move(*loaded) : std::vector<TellerEnrollment>{};
}

// The value of one record. Its members are placed in the object's own key
// order, each one after the last (no search of the tree): a history of a
// hundred thousand transactions builds over a million members.
json tx_value(const finance::TxRecord& record) {
  const CachedTransaction& tx = *record.tx;
  const finance::TxAccount& account = *record.account;
  json value(json::value_t::object);
  json::object_t& members = value.get_ref<json::object_t&>();
  const auto add = [&members](const char* key, std::string_view text) {
    members.emplace_hint(members.end(), key, text);
  };
  // Sorted by key, as the object keeps them.
  add("account_id", tx.account_id);
  add("account_last_four", account.last_four);
  add("account_name", account.name);
  add("account_type", account.type);
  add("amount", tx.amount);
  add("category", finance::tx_text_or_empty(record, "category"));
  add("counterparty_name", tx.counterparty);
  add("date", tx.date);
  add("description", tx.description);
  add("id", tx.id);
  add("institution", account.institution);
  add("status", tx.status);
  add("tx_type", tx.tx_type);
  return value;
}

}  // namespace

AccountsById accounts_by_id(const std::vector<TellerEnrollment>& enrollments) {
  AccountsById accounts;
  for (const TellerEnrollment& enrollment : enrollments) {
    for (const TellerAccount& account : enrollment.accounts) {
      accounts.insert_or_assign(account.id,
                                finance::TxAccount{account.type, account.name, account.last_four,
                                                   enrollment.institution_name});
    }
  }
  return accounts;
}

std::vector<finance::TxRecord> tx_records(const std::vector<CachedTransaction>& transactions,
                                          const AccountsById& accounts) {
  static const finance::TxAccount kUnknown;
  std::vector<finance::TxRecord> records;
  records.reserve(transactions.size());
  for (const CachedTransaction& tx : transactions) {
    const auto found = accounts.find(tx.account_id);
    records.push_back({&tx, found == accounts.end() ? &kUnknown : &found->second});
  }
  return records;
}

std::vector<json> tx_values(const std::vector<finance::TxRecord>& records) {
  std::vector<json> values;
  values.reserve(records.size());
  for (const finance::TxRecord& record : records) values.push_back(tx_value(record));
  return values;
}

std::vector<json> build_tx_values(const std::vector<CachedTransaction>& transactions,
                                  const std::vector<TellerEnrollment>& enrollments) {
  return tx_values(tx_records(transactions, accounts_by_id(enrollments)));
}

Result<History> load_history() {
  auto stored = cache::shared_cached_transactions();
  if (!stored) return std::move(stored).take_error();
  if ((*stored)->empty()) return fail(kNoTransactions);
  auto tokens = cache::list_manual_income_tokens();
  if (!tokens) return std::move(tokens).take_error();
  auto accounts = std::make_shared<const AccountsById>(accounts_by_id(stored_enrollments()));
  std::vector<finance::TxRecord> records = tx_records(**stored, *accounts);
  return History{std::move(*stored), std::move(accounts), std::move(records), std::move(*tokens)};
}

Result<SimulatorInput> load_simulator_input(const std::optional<std::vector<std::string>>& account_ids) {
  auto history = load_history();
  if (!history) return std::move(history).take_error();
  auto balances = fetch_all_balances(account_ids);
  if (!balances) return std::move(balances).take_error();
  return SimulatorInput{std::move(*history), std::move(*balances)};
}

}  // namespace wexo::teller::simulator
