// The day-by-day forecast: from tomorrow up to a horizon of 365 days, the
// expected balance of each day from the current balances, the income
// streams and running recurring charges of the history, the everyday
// spending of the spending profile and any injected events, with an
// uncertainty band that widens with the square root of the day number and a
// pressure flag where the band's bottom falls below a safety threshold.
//
// Pure functions of their arguments; thread-safe; nothing fails.
#pragma once

#include <cstdint>
#include <vector>

#include "common/json.h"
#include "teller/bank_queries.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_record.h"
#include "teller/simulator/context.h"
#include "teller/simulator/records.h"

namespace wexo::teller::simulator {

// The longest forecast, in days.
inline constexpr std::uint32_t kMaxHorizonDays = 365;

// The forecast's inputs besides its horizon and events. The history is
// either simulator transaction values (Tx = json) or the stored records
// that read as the same values (Tx = finance::TxRecord: every command,
// which thus builds no object per transaction).
template <class Tx>
struct ForecastInputsOf {
  const std::vector<Tx>& transactions;
  const std::vector<AccountBalance>& balances;  // the start is their sum
  const std::vector<FinancialSignal>& signals;
  const finance::IncomeOverrides& manual_income_tokens;  // handed to the income-stream detector
};

using ForecastInputs = ForecastInputsOf<json>;
using RecordForecastInputs = ForecastInputsOf<finance::TxRecord>;

// The complete forecast of `horizon_days` days (0 counts as 1, more than 365
// as 365) beginning tomorrow, with `events` counted on their days: a one-time
// event on its date, a repeating one on its date and on every later day that
// is_due finds for it. The history is read anew on every call (profile,
// income streams, recurring charges as of `context.today`).
// The same inputs as values or as records give the same forecast.
ForecastResult build_forecast_with_events(const ForecastInputs& inputs, std::uint32_t horizon_days,
                                          const std::vector<InjectedEvent>& events, const SimulatorContext& context);
ForecastResult build_forecast_with_events(const RecordForecastInputs& inputs, std::uint32_t horizon_days,
                                          const std::vector<InjectedEvent>& events, const SimulatorContext& context);

// build_forecast_with_events without events.
ForecastResult build_forecast(const ForecastInputs& inputs, std::uint32_t horizon_days,
                              const SimulatorContext& context);
ForecastResult build_forecast(const RecordForecastInputs& inputs, std::uint32_t horizon_days,
                              const SimulatorContext& context);

// The lowest day of `days` (the earliest of equal balances) as a pressure
// point with that day's events and a severity by its balance: below 0
// "critical", below 100 "danger", below 500 "warning", else "ok". No day
// gives an empty "ok" point.
PressurePoint find_lowest_point(const std::vector<ForecastDay>& days);

}  // namespace wexo::teller::simulator
