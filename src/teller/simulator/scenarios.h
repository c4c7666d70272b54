// Suggested scenarios: the money-saving levers that the stored history
// shows (cancellable subscriptions, duplicate services, small frequent
// charges, the largest spending categories, income sources) and up to
// twelve ready-made what-if scenarios built from them, largest yearly
// effect first.
//
// Pure function of its arguments; thread-safe; never fails.
#pragma once

#include <vector>

#include "common/json.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_record.h"
#include "teller/simulator/context.h"

namespace wexo::teller::simulator {

// {"cancellable_subscriptions", "duplicate_services", "drip_habits",
// "top_spending_categories", "income_sources", "suggested_scenarios"} of
// `transactions`. A category's monthly amount is its spending over the
// whole history divided by the months the history covers (its days from
// the first to the last date, over 30, at least one month).
json suggest_scenarios(const std::vector<json>& transactions, const finance::IncomeOverrides& manual_income_tokens,
                       const SimulatorContext& context);
// The same over stored records (tx_record.h), with the same answer.
json suggest_scenarios(const std::vector<finance::TxRecord>& transactions,
                       const finance::IncomeOverrides& manual_income_tokens, const SimulatorContext& context);

}  // namespace wexo::teller::simulator
