// The simulator's input: the stored transactions as records that read as
// flat transaction values, the live balances of the linked accounts and the
// manual income tokens, prepared the same way for every simulator command.
//
// The loaders call the store (each call holding its lock only for itself)
// and, for the balances, the bank; no lock is held across the bank
// requests. Thread-safe.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/bank_queries.h"
#include "teller/cache/transaction_snapshot.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_record.h"
#include "teller/records.h"
#include "teller/types.h"

namespace wexo::teller::simulator {

// The error of every simulator command over an empty store.
inline constexpr const char* kNoTransactions = "No cached transactions. Connect a bank account first.";
inline constexpr const char* kNoKeptBalances =
    "No account balance to work from: link a bank, or add your cash accounts with their balances under Accounts > "
    "Manual Accounts.";

// The account of every account id that `enrollments` list (the later of
// two with one id), as transaction records read it.
using AccountsById = std::unordered_map<std::string, finance::TxAccount>;
AccountsById accounts_by_id(const std::vector<TellerEnrollment>& enrollments);

// One record per transaction, same order, each pointing into `transactions`
// and `accounts` (or, for an account that `accounts` lacks, at a shared
// unknown "depository" account), which must outlive the records.
std::vector<finance::TxRecord> tx_records(const std::vector<CachedTransaction>& transactions,
                                          const AccountsById& accounts);

// The transaction value of every record, same order: JSON strings "id",
// "amount" (the stored text), "date", "description", "category" (the
// stored classification's, as the loader joins it, "Uncategorized" when
// empty), "counterparty_name", "tx_type", "status", "account_id", and of
// the record's account "account_type", "account_name", "account_last_four"
// and "institution". Each member holds what tx_text of the record reads.
std::vector<json> tx_values(const std::vector<finance::TxRecord>& records);

// tx_values of the records of `transactions` with the accounts of
// `enrollments`; an account no enrollment lists is a "depository" with
// empty texts.
std::vector<json> build_tx_values(const std::vector<CachedTransaction>& transactions,
                                  const std::vector<TellerEnrollment>& enrollments);

// The history of a simulator command: every stored transaction as a record
// (from the store's kept list, transaction_snapshot.h; the accounts from
// the enrollments of the vault, and when they cannot be read every account
// is unknown) and the manual income tokens. The records point into `stored`
// and `accounts`, which the history holds; copies share them.
struct History {
  cache::SharedTransactions stored;
  std::shared_ptr<const AccountsById> accounts;
  std::vector<finance::TxRecord> transactions;
  finance::IncomeOverrides manual_income_tokens;
};

// Fails with kNoTransactions over an empty store, or with the store's text.
Result<History> load_history();

// The history and the live balances.
struct SimulatorInput {
  History history;
  std::vector<AccountBalance> balances;
};

// load_history, then fetch_all_balances of `account_ids` (every account
// when absent), whose failure is passed on unchanged; an empty store fails
// before any bank request. Without a linked bank (no enrollment) the
// balances are the current values of the manual accounts of kind
// "asset_cash" (those of `account_ids` when given), and with none of those
// it fails with kNoKeptBalances.
Result<SimulatorInput> load_simulator_input(const std::optional<std::vector<std::string>>& account_ids = std::nullopt);

}  // namespace wexo::teller::simulator
