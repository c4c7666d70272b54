// The two directions of run_what_if and what they share; private to the
// what-if files. Each direction runs over transaction values (Tx = json)
// or over the stored records that read as the same values
// (Tx = finance::TxRecord), with the same results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "teller/finance/tx_record.h"
#include "teller/simulator/context.h"
#include "teller/simulator/forecast.h"
#include "teller/simulator/records.h"

namespace wexo::teller::simulator::what_if_detail {

// The fields of the result that each direction fills: the timelines, the
// spending totals, the difference, the window's months, the money that the
// scenario takes out of the spending (for an investment), and, forward, the
// first negative day and the suggested cuts.
template <class Tx>
void replay_backward(const ForecastInputsOf<Tx>& inputs, const WhatIfScenario& scenario,
                     std::chrono::year_month_day start, const SimulatorContext& context, WhatIfResult& result,
                     double& saved);

template <class Tx>
Result<void> project_forward(const ForecastInputsOf<Tx>& inputs, const WhatIfScenario& scenario,
                             const SimulatorContext& context, WhatIfResult& result);

// A transaction's amount: its "amount" text read as a decimal number, a
// JSON number as it is, anything else 0.
double value_amount(const json& tx);
double value_amount(const finance::TxRecord& tx);

// The transaction's "category", or "Uncategorized" when it is not text.
std::string category_or_uncategorized(const json& tx);
std::string category_or_uncategorized(const finance::TxRecord& tx);

// The value of investing `monthly` for `months` months at the yearly
// percentage `return_pct` (10 when absent), compounded monthly.
double invested_value(double monthly, std::uint32_t months, const std::optional<double>& return_pct);

// months_in_window for a window of `days` days: a month is 30 days, rounded up.
std::uint32_t months_for_days(double days);

}  // namespace wexo::teller::simulator::what_if_detail
