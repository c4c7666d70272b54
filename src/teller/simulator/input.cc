#include "teller/simulator/input.h"

#include <algorithm>
#include <utility>

#include "common/log.h"
#include "teller/cache/accounts.h"
#include "teller/cache/manual_accounts.h"
#include "teller/cache/manual_income.h"
#include "teller/credentials.h"
#include "teller/imported_accounts.h"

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

// The imported accounts, typed by their names, beside the bank's.
void add_imported_accounts(AccountsById& accounts) {
  auto ids = cache::account_ids_without_account_row();
  if (!ids) {
    log::warn("[Simulator] imported accounts unreadable: " + ids.error());
    return;
  }
  for (const std::string& id : *ids) {
    ImportedAccount account = describe_imported_account(id);
    accounts.try_emplace(id, finance::TxAccount{std::move(account.type), std::move(account.name), "",
                                                kImportedInstitution});
  }
}

bool is_selected(const std::optional<std::vector<std::string>>& account_ids, const std::string& id) {
  return !account_ids || std::find(account_ids->begin(), account_ids->end(), id) != account_ids->end();
}

// The balances that Wexo keeps itself: the manual cash accounts' values (a
// file of transactions gives no balance). Fails with kNoKeptBalances when
// there is none.
Result<std::vector<AccountBalance>> kept_balances(const std::optional<std::vector<std::string>>& account_ids) {
  auto manual = cache::list_manual_accounts();
  if (!manual) return std::move(manual).take_error();
  std::vector<AccountBalance> balances;
  for (const json& account : *manual) {
    const std::string id = text_member(account, "account_id");
    if (text_member(account, "account_kind") != "asset_cash" || !is_selected(account_ids, id)) continue;
    const auto value = account.find("current_value");
    balances.emplace_back(id, value != account.end() && value->is_number() ? value->get<double>() : 0.0);
  }
  if (balances.empty()) return fail(kNoKeptBalances);
  return balances;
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
  AccountsById known = accounts_by_id(stored_enrollments());
  add_imported_accounts(known);
  auto accounts = std::make_shared<const AccountsById>(std::move(known));
  std::vector<finance::TxRecord> records = tx_records(**stored, *accounts);
  return History{std::move(*stored), std::move(accounts), std::move(records), std::move(*tokens)};
}

Result<SimulatorInput> load_simulator_input(const std::optional<std::vector<std::string>>& account_ids) {
  auto history = load_history();
  if (!history) return std::move(history).take_error();
  // Without a linked bank there is nothing to ask: the balances are Wexo's own.
  auto balances = stored_enrollments().empty() ? kept_balances(account_ids) : fetch_all_balances(account_ids);
  if (!balances) return std::move(balances).take_error();
  return SimulatorInput{std::move(*history), std::move(*balances)};
}

}  // namespace wexo::teller::simulator
