/*
 * Projects the total account balance day by day, starting tomorrow. The history is first read into
 * income streams, recurring charges and a spending profile; the loop then adds each day's income
 * and subtracts due bills, estimated everyday spending, outgoing signals and injected events. Days
 * must run in order because each balance builds on the one before. The timeline then goes to
 * finish_forecast, which makes the result. The building functions are overloads of one template,
 * while find_lowest_point reads a timeline already made.
 */
#include "teller/simulator/forecast.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <optional>
#include <string>

#include "common/calendar.h"
#include "teller/detectors/frequency.h"
#include "teller/detectors/income_streams.h"
#include "teller/simulator/due_dates.h"
#include "teller/simulator/forecast_summary.h"
#include "teller/simulator/profile.h"
#include "teller/simulator/readers.h"

namespace wexo::teller::simulator {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// A charge or income with its anchor read once, not on every day.
template <class Source>
struct Anchored {
  // Points into the vector given to anchored, which must outlive this and not be resized.
  const Source* source;
  // Empty when the date did not read; such a source is never due.
  std::optional<year_month_day> anchor;
};

template <class Source, class AnchorOf>
std::vector<Anchored<Source>> anchored(const std::vector<Source>& sources, AnchorOf anchor_of) {
  std::vector<Anchored<Source>> out;
  out.reserve(sources.size());
  for (const Source& s : sources) out.push_back({&s, parse_ymd_date(anchor_of(s))});
  return out;
}

template <class Source>
bool due(const Anchored<Source>& a, std::string_view frequency, year_month_day day) {
  return a.anchor && is_due_from(*a.anchor, frequency, day);
}

// The detector answers in JSON, so its list is read back into structs. A missing list means no
// charges, and an item the reader rejects is skipped without failing the forecast.
template <class Tx>
std::vector<ParsedRecurringCharge> running_charges(const std::vector<Tx>& transactions,
                                                   const SimulatorContext& context) {
  const json recurring = analytics::detect_recurring(transactions, context.lookup, context.today);
  std::vector<ParsedRecurringCharge> charges;
  const auto list = recurring.find("recurring_charges");
  if (list == recurring.end() || !list->is_array()) return charges;
  for (const json& item : *list) {
    if (auto charge = read_recurring_charge(item, context.lookup)) charges.push_back(std::move(*charge));
  }
  return charges;
}

RecurringEvent income_event(const IncomeStream& stream) {
  return {stream.merchant, stream.merchant, stream.amount, stream.frequency, "Income", true, false, false};
}

RecurringEvent charge_event(const ParsedRecurringCharge& charge) {
  return {charge.merchant,  charge.display_name, charge.amount,       charge.frequency,
          charge.category,  false,               charge.is_essential, charge.cancellable};
}

// The event's own date is matched first because is_due_from is never true on its anchor. A weekly
// event of 40 dated the 3rd gives 40 on the 3rd and the 10th and 0 between; without a frequency
// only the 3rd counts.
double event_amount_on(const InjectedEvent& event, year_month_day day) {
  if (sys_days(event.date) == sys_days(day)) return event.amount;
  if (event.frequency && sys_days(day) > sys_days(event.date) && is_due_from(event.date, *event.frequency, day)) {
    return event.amount;
  }
  return 0;
}

// The forecast of transaction values or of stored records.
template <class Tx>
ForecastResult forecast_of(const ForecastInputsOf<Tx>& inputs, std::uint32_t horizon_days,
                           const std::vector<InjectedEvent>& events, const SimulatorContext& context) {
  // A horizon of 0 becomes 1, so the timeline holds at least one day.
  const std::uint32_t horizon = std::clamp<std::uint32_t>(horizon_days, 1, kMaxHorizonDays);
  double start = 0;
  for (const AccountBalance& balance : inputs.balances) start += balance.second;

  // The three readings of the history are independent and each scans every
  // transaction, so the income streams and the recurring charges are found
  // on threads of their own beside the spending profile.
  auto streams_found = std::async(std::launch::async, [&inputs, &context] {
    return detect_income_streams(inputs.transactions, inputs.manual_income_tokens, context.lookup);
  });
  auto charges_found =
      std::async(std::launch::async, [&inputs, &context] { return running_charges(inputs.transactions, context); });
  const SpendingProfile profile = build_spending_profile(inputs.transactions, context.today);
  // get waits for the thread and rethrows what it threw. The threads hold references to inputs and
  // context, which stay valid because a future from std::async also waits in its destructor.
  const std::vector<IncomeStream> streams = streams_found.get();
  const std::vector<ParsedRecurringCharge> charges = charges_found.get();

  double monthly_recurring = 0;
  double yearly_recurring = 0;
  for (const ParsedRecurringCharge& charge : charges) {
    // Yearly cost puts charges of different frequencies on one scale: 3650 a year adds about 304
    // to the month and 10 to the day.
    const double yearly = analytics::annual_cost(charge.frequency, charge.amount);
    monthly_recurring += yearly / 12;
    yearly_recurring += yearly;
  }
  const double daily_recurring = yearly_recurring / 365;
  // The highest of three floors: with 300 of monthly charges and a start of 10000, 5 percent gives
  // 500, which wins over 300 and 200.
  const double threshold = std::max({monthly_recurring, 0.05 * start, 200.0});

  const auto incomes = anchored(streams, [](const IncomeStream& s) { return s.last_date; });
  const auto bills = anchored(charges, [](const ParsedRecurringCharge& c) { return c.last_charged; });

  std::vector<ForecastDay> timeline;
  timeline.reserve(horizon);
  double balance = start;
  const sys_days today(context.today);
  for (std::uint32_t i = 1; i <= horizon; ++i) {
    const year_month_day date(today + days(i));
    ForecastDay day;
    day.date = format_date(date).value_or("");

    double stream_income = 0;
    for (const auto& income : incomes) {
      if (!due(income, income.source->frequency, date)) continue;
      day.recurring_events.push_back(income_event(*income.source));
      stream_income += income.source->amount;
    }
    double charged = 0;
    for (const auto& bill : bills) {
      if (!due(bill, bill.source->frequency, date)) continue;
      day.recurring_events.push_back(charge_event(*bill.source));
      charged += bill.source->amount;
    }

    const double month_factor = profile.month_factors[static_cast<unsigned>(date.month()) - 1];
    const double weekday_factor = profile.weekday_factors[std::chrono::weekday(sys_days(date)).iso_encoding() - 1];

    double signal_spending = 0;
    double signal_income = 0;
    for (const FinancialSignal& signal : inputs.signals) {
      // Dates are compared as text, so a signal counts only when its date is written exactly as
      // format_date writes it.
      if (!signal.date || *signal.date != day.date) continue;
      day.signals.push_back(signal);
      if (!signal.amount) continue;
      // Uncertain amounts count in part: 200 at confidence 0.6 moves the balance by 120.
      const double weighted = *signal.amount * static_cast<double>(signal.confidence);
      (is_incoming(signal.signal_type) ? signal_income : signal_spending) += weighted;
    }

    double injected = 0;
    for (const InjectedEvent& event : events) injected += event_amount_on(event, date);

    const double half_base = 0.5 * profile.base_daily;
    // The trend may move the level by at most half the base: with a base of 60 and 0.5 a day, day
    // 100 would add 50 but is held to 30.
    const double trend = std::clamp(profile.trend_per_day * static_cast<double>(i), -half_base, half_base);
    const double level = std::max(profile.base_daily + trend, 0.0);
    // The charges' daily average comes off because bills are added in full on their due days: a
    // factored level of 60 less 10 leaves 50. A negative result becomes 0.
    const double discretionary = std::max(weekday_factor * level * month_factor - daily_recurring, 0.0);

    const double income = stream_income + signal_income;
    const double spending = charged + discretionary + signal_spending + injected;
    balance += income - spending;
    // The band widens with the square root of the distance: a deviation of 20 gives 20 on day 1,
    // 40 on day 4 and 60 on day 9.
    const double half_width = std::sqrt(static_cast<double>(i)) * profile.std_dev;
    const double lower = balance - half_width;
    const double upper = balance + half_width;

    // Only the stored copies are rounded; balance runs on unrounded, so rounding errors do not add
    // up.
    day.predicted_balance = round_cents(balance);
    day.upper_bound = round_cents(upper);
    day.lower_bound = round_cents(lower);
    day.predicted_income = round_cents(income);
    day.predicted_spending = round_cents(spending);
    // The lower bound is tested, so a day can be a pressure point while its predicted balance is
    // above the threshold.
    day.is_pressure_point = lower < threshold;
    timeline.push_back(std::move(day));
  }

  const ForecastBasis basis{horizon, start, charges, streams.size(), inputs.signals.size(), inputs.transactions,
                            context.local_now};
  return finish_forecast(std::move(timeline), basis);
}

}  // namespace

ForecastResult build_forecast_with_events(const ForecastInputs& inputs, std::uint32_t horizon_days,
                                          const std::vector<InjectedEvent>& events, const SimulatorContext& context) {
  return forecast_of(inputs, horizon_days, events, context);
}

ForecastResult build_forecast_with_events(const RecordForecastInputs& inputs, std::uint32_t horizon_days,
                                          const std::vector<InjectedEvent>& events, const SimulatorContext& context) {
  return forecast_of(inputs, horizon_days, events, context);
}

ForecastResult build_forecast(const ForecastInputs& inputs, std::uint32_t horizon_days,
                              const SimulatorContext& context) {
  return forecast_of(inputs, horizon_days, {}, context);
}

ForecastResult build_forecast(const RecordForecastInputs& inputs, std::uint32_t horizon_days,
                              const SimulatorContext& context) {
  return forecast_of(inputs, horizon_days, {}, context);
}

// The first day wins a tie, and an empty timeline returns early with severity "ok". The limits 0,
// 100 and 500 match the verdict bands of the purchase decision.
PressurePoint find_lowest_point(const std::vector<ForecastDay>& days) {
  PressurePoint point;
  point.severity = "ok";
  if (days.empty()) return point;
  const auto lowest = std::min_element(days.begin(), days.end(), [](const ForecastDay& a, const ForecastDay& b) {
    return a.predicted_balance < b.predicted_balance;
  });
  point.date = lowest->date;
  point.predicted_balance = lowest->predicted_balance;
  point.lower_bound = lowest->lower_bound;
  point.converging_events = lowest->recurring_events;
  const double b = lowest->predicted_balance;
  point.severity = b < 0 ? "critical" : b < 100 ? "danger" : b < 500 ? "warning" : "ok";
  return point;
}

}  // namespace wexo::teller::simulator
