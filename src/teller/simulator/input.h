// The simulator's input: the stored transactions as flat transaction
// values, the live balances of the linked accounts and the manual income
// tokens, prepared the same way for every simulator command.
//
// The loaders call the store (each call holding its lock only for itself)
// and, for the balances, the bank; no lock is held across the bank
// requests. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/bank_queries.h"
#include "teller/finance/sign_rules.h"
#include "teller/records.h"
#include "teller/types.h"

namespace wexo::teller::simulator {

// The error of every simulator command over an empty store.
inline constexpr const char* kNoTransactions = "No cached transactions. Connect a bank account first.";

// One transaction value per transaction, same order: JSON strings "id",
// "amount" (the stored text), "date", "description", "category" (the
// stored classification's, as the loader joins it), "counterparty_name",
// "tx_type", "status", "account_id", and of the account as `enrollments`
// list it (the later of two with one id) "account_type", "account_name",
// "account_last_four" and "institution" (its enrollment's institution
// name); an account no enrollment lists is a "depository" with empty texts.
std::vector<json> build_tx_values(const std::vector<CachedTransaction>& transactions,
                                  const std::vector<TellerEnrollment>& enrollments);

// The history of a simulator command: every stored transaction as a value
// (from the store's kept list, transaction_snapshot.h; the enrollments from
// the vault, and when they cannot be read every account is unknown) and the
// manual income tokens.
struct History {
  std::vector<json> transactions;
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
// before any bank request.
Result<SimulatorInput> load_simulator_input(const std::optional<std::vector<std::string>>& account_ids = std::nullopt);

}  // namespace wexo::teller::simulator
