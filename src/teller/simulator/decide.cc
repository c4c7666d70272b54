/*
 * Judges a purchase by running the same forecast twice, without and with the purchase as an
 * injected event. The timeline with the purchase decides the verdict; the one without it is
 * searched for a better day. A date that does not read ends the work before a forecast is built.
 * The verdict must come before the better day, and the better day before the suggestion, since
 * each step reads the one before. Two thin overloads feed one template, so values and records pass
 * through the same rules.
 */
#include "teller/simulator/decide.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "common/calendar.h"
#include "common/money.h"

namespace wexo::teller::simulator {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Length asked of both forecasts, and also the runway reported when the balance never falls below
// zero.
constexpr std::uint32_t kHorizonDays = 90;
// Shared by the verdict and the better-day search, so a suggested day meets the same 500 that
// separates Tight from Comfortable.
constexpr double kCushion = 500;
// How many days before a candidate day may hold the payday that makes it preferred.
constexpr std::size_t kPaydayLookBack = 2;

Result<year_month_day> read_purchase_date(std::string_view text) {
  const auto date = parse_ymd_date(text);
  if (!date) return fail("Invalid date '" + std::string(text) + "': expected a valid date written YYYY-MM-DD");
  return *date;
}

// The first day of `days` with the lowest balance, or none.
const ForecastDay* lowest_day(const std::vector<ForecastDay>& timeline) {
  const ForecastDay* lowest = nullptr;
  for (const ForecastDay& day : timeline) {
    // The strict comparison keeps the earliest day when balances tie.
    if (!lowest || day.predicted_balance < lowest->predicted_balance) lowest = &day;
  }
  return lowest;
}

// Index 0 is tomorrow, so the result counts the forecast days before the first negative one:
// balances 50, 20, -5 give 2, and a negative first day gives 0.
std::uint32_t runway(const std::vector<ForecastDay>& timeline) {
  for (std::size_t i = 0; i < timeline.size(); ++i) {
    if (timeline[i].predicted_balance < 0) return static_cast<std::uint32_t>(i);
  }
  return kHorizonDays;
}

// The bands are tested from the bottom up, so each test can rely on the earlier ones having
// failed: -40 is CantAfford with a shortfall of 40, 99.99 is Risky, 100 is Tight and 500 is
// Comfortable. An empty timeline counts as Comfortable.
DecisionVerdict verdict_of(const std::vector<ForecastDay>& with) {
  const ForecastDay* lowest = lowest_day(with);
  if (!lowest) return Comfortable{};
  const double l = lowest->predicted_balance;
  if (l < 0) return CantAfford{lowest->date, round_cents(std::abs(l))};
  if (l < 100) return Risky{round_cents(l), lowest->date};
  if (l < kCushion) {
    Tight tight;
    for (const ForecastDay& day : with) {
      if (day.predicted_balance < kCushion) tight.tight_dates.push_back(day.date);
    }
    return tight;
  }
  return Comfortable{};
}

// The first day, in the forecast without the purchase, that keeps the
// cushion after paying, preferring one on or just after a payday.
const ForecastDay* better_day(const std::vector<ForecastDay>& without, double amount) {
  const auto keeps_cushion = [amount](const ForecastDay& day) { return day.predicted_balance - amount >= kCushion; };
  // With 300 to pay, a day needs 800. For balances 700, 750, 900 and income on the second day, the
  // third qualifies and the look-back over indexes 0 to 2 finds the payday, so the third is
  // returned.
  for (std::size_t i = 0; i < without.size(); ++i) {
    if (!keeps_cushion(without[i])) continue;
    // Held at 0 because the unsigned subtraction would wrap for the first two days.
    const std::size_t from = i >= kPaydayLookBack ? i - kPaydayLookBack : 0;
    for (std::size_t j = from; j <= i; ++j) {
      if (without[j].predicted_income > 0) return &without[i];
    }
  }
  // No qualifying day lies near a payday, so the earliest one that keeps the cushion is taken;
  // null means the forecast has none.
  const auto first = std::find_if(without.begin(), without.end(), keeps_cushion);
  return first == without.end() ? nullptr : &*first;
}

// Visiting the variant makes the compiler demand a text for each verdict. Writer keeps a reference
// to `better`, so it must not outlive this call.
std::string suggestion_for(const DecisionVerdict& verdict, double amount, const std::optional<std::string>& better) {
  struct Writer {
    double amount;
    const std::optional<std::string>& better;
    std::string operator()(const Comfortable&) const {
      return "You can comfortably afford this $" + format_whole(amount) +
             " purchase. Your balance stays healthy throughout the forecast period.";
    }
    std::string operator()(const Tight& v) const {
      const std::string first = "This $" + format_whole(amount) +
                                " purchase is doable but will leave your balance tight on " +
                                std::to_string(v.tight_dates.size()) + " day(s).";
      return better ? first + " Consider waiting until " + *better + " when your balance is stronger."
                    : first + " Keep discretionary spending low for the next few weeks.";
    }
    std::string operator()(const Risky& v) const {
      const std::string first = "This $" + format_whole(amount) +
                                " purchase is risky \u2014 your balance could drop to $" +
                                format_whole(v.lowest_balance) + " around " + v.lowest_date + ".";
      return better ? first + " A safer time would be " + *better + "."
                    : first + " Consider splitting the purchase or finding savings first.";
    }
    std::string operator()(const CantAfford& v) const {
      const std::string first = "This $" + format_whole(amount) + " purchase would put you $" +
                                format_whole(v.shortfall) + " in the red by " + v.negative_date + ".";
      return better ? first + " Wait until " + *better + " when you can afford it safely."
                    : first + " You'd need to free up $" + format_whole(v.shortfall) + " first or split the purchase.";
    }
  };
  return std::visit(Writer{amount, better}, verdict);
}

// The purchase as a forecast event: a payment dated today or earlier falls
// on the first forecast day (tomorrow), where it counts; a repeating one
// then runs its schedule from that day, so that the payment made on it is
// not followed by a second one less than a period later.
Result<std::vector<InjectedEvent>> purchase_events(const DecisionQuery& query, std::string_view date,
                                                   std::string_view description, year_month_day today) {
  auto event = query.recurring ? recurring_event(date, description, *query.recurring, query.amount)
                               : one_time_event(date, description, query.amount);
  if (!event) return std::move(event).take_error();
  if (sys_days(event->date) <= sys_days(today)) event->date = year_month_day(sys_days(today) + days(1));
  std::vector<InjectedEvent> events;
  events.push_back(std::move(*event));
  return events;
}

}  // namespace

// Leaving the frequency empty marks the event as one-time: the forecast counts it on its date
// alone.
Result<InjectedEvent> one_time_event(std::string_view date, std::string_view description, double amount) {
  auto day = read_purchase_date(date);
  if (!day) return std::move(day).take_error();
  return InjectedEvent{std::string(description), std::nullopt, amount, *day};
}

// The frequency label is not checked here; one that is_due_from does not know is charged on the
// event's own date and never again.
Result<InjectedEvent> recurring_event(std::string_view date, std::string_view description,
                                      std::string_view frequency, double amount) {
  auto day = read_purchase_date(date);
  if (!day) return std::move(day).take_error();
  return InjectedEvent{std::string(description), std::string(frequency), amount, *day};
}

namespace {

// The decision over transaction values or stored records.
template <class Tx>
Result<DecisionResult> decision_of(const ForecastInputsOf<Tx>& inputs, const DecisionQuery& query,
                                   const SimulatorContext& context) {
  const std::string date = query.date.value_or(format_date(context.today).value_or(""));
  const std::string description = query.description.value_or("Purchase");
  auto events = purchase_events(query, date, description, context.today);
  if (!events) return std::move(events).take_error();
  const year_month_day purchase_day = *parse_ymd_date(date);  // read by purchase_events

  std::vector<ForecastDay> without = build_forecast(inputs, kHorizonDays, context).timeline;
  std::vector<ForecastDay> with = build_forecast_with_events(inputs, kHorizonDays, *events, context).timeline;

  double current = 0;
  for (const AccountBalance& balance : inputs.balances) current += balance.second;

  // Dates compared as dates: a purchase dated today or earlier counts from
  // the first forecast day on.
  double lowest_from_purchase = std::numeric_limits<double>::max();
  for (const ForecastDay& day : with) {
    const auto when = parse_ymd_date(day.date);
    if (when && sys_days(*when) >= sys_days(purchase_day)) {
      lowest_from_purchase = std::min(lowest_from_purchase, day.predicted_balance);
    }
  }

  DecisionResult result;
  result.verdict = verdict_of(with);
  result.current_balance = round_cents(current);
  // Takes the lower of the forecast minimum and the current balance less the price: 1000 now, 300
  // to pay and a forecast low of 650 give 650. A purchase dated past the horizon matches no day
  // above, so the 700 stands.
  result.balance_after_purchase = round_cents(std::min(lowest_from_purchase, current - query.amount));
  result.lowest_balance_before = find_lowest_point(without);
  result.lowest_balance_after = find_lowest_point(with);
  result.days_of_runway_before = runway(without);
  result.days_of_runway_after = runway(with);
  if (!std::holds_alternative<Comfortable>(result.verdict)) {
    if (const ForecastDay* better = better_day(without, query.amount)) {
      result.better_date = better->date;
      result.better_date_balance = round_cents(better->predicted_balance - query.amount);
    }
  }
  result.suggestion = suggestion_for(result.verdict, query.amount, result.better_date);
  // Moved only now, since the minimums, the runways and the better day were read from these
  // timelines.
  result.forecast_without = std::move(without);
  result.forecast_with = std::move(with);
  return result;
}

}  // namespace

Result<DecisionResult> run_decision(const ForecastInputs& inputs, const DecisionQuery& query,
                                    const SimulatorContext& context) {
  return decision_of(inputs, query, context);
}

Result<DecisionResult> run_decision(const RecordForecastInputs& inputs, const DecisionQuery& query,
                                    const SimulatorContext& context) {
  return decision_of(inputs, query, context);
}

}  // namespace wexo::teller::simulator
