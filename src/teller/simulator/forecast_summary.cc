/*
 * Turns a finished day-by-day timeline into the complete forecast result. finish_forecast is the
 * entry: it totals the timeline, prices the recurring charges over the horizon, then derives the
 * pressure points, the summary, the burn rates and the metadata from the same totals. Each
 * pressure point gathers the events around its date and words its advice from them. The helpers
 * only read the timeline by reference or pointer, so it is moved into the result after all of them
 * have run.
 */
#include "teller/simulator/forecast_summary.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <utility>

#include "common/calendar.h"
#include "common/money.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::simulator {
namespace {

using std::chrono::sys_days;

// How many days one occurrence of a charge covers, for the amount committed
// over the horizon; "monthly" and every other label take 30.
struct Period {
  std::string_view frequency;
  std::uint32_t days;
};
constexpr std::array<Period, 5> kPeriods = {{
    {"weekly", 7}, {"biweekly", 14}, {"quarterly", 91}, {"semiannual", 182}, {"annual", 365},
}};

// The match is exact, so a label in other letter case also takes 30 days.
std::uint32_t period_days(std::string_view frequency) {
  for (const Period& p : kPeriods) {
    if (p.frequency == frequency) return p.days;
  }
  return 30;
}

// The first text is the whole advice when no event is near; the tail closes the advice that names
// events.
struct SeverityText {
  std::string_view severity;
  std::string_view without_events;
  std::string_view tail;
};
// The last entry doubles as the fallback of texts_for, so "warning" must stay at the end.
constexpr std::array<SeverityText, 3> kSeverityTexts = {{
    {"danger", "Your balance will be very low. Avoid large purchases around this date.",
     "Consider moving a payment date or building a buffer."},
    {"critical", "Your balance may go negative. Consider deferring non-essential spending.",
     "This will push you into negative balance."},
    {"warning", "Your balance will be tight. Plan ahead to avoid overdraft.",
     "Keep an eye on spending around this date."},
}};

// Returns a reference into the static table, so callers may hold it freely. A severity without an
// entry of its own, such as "ok", gets the "warning" texts.
const SeverityText& texts_for(std::string_view severity) {
  for (const SeverityText& t : kSeverityTexts) {
    if (t.severity == severity) return t;
  }
  return kSeverityTexts.back();
}

// Judges the bottom of the uncertainty band, not the expected balance. It is called only for days
// already flagged as pressure, so everything from 100 up is a "warning" and there is no "ok".
std::string severity_of_pressure(double lower_bound) {
  if (lower_bound < 0) return "critical";
  if (lower_bound < 100) return "danger";
  return "warning";
}

// The events are collected over the whole timeline, so those of nearby days outside the pressure
// run count too. The suggestion is built last because it reads the events and severity set just
// before.
PressurePoint pressure_point(const std::vector<ForecastDay>& timeline, const ForecastDay& candidate) {
  PressurePoint point;
  point.date = candidate.date;
  point.predicted_balance = candidate.predicted_balance;
  point.lower_bound = candidate.lower_bound;
  point.severity = severity_of_pressure(candidate.lower_bound);
  point.converging_events = collect_converging_events(timeline, candidate.date);
  point.suggestion = generate_pressure_suggestion(point.converging_events, point.severity);
  return point;
}

// One point per run of consecutive pressure days: the run's lowest lower
// bound, the earliest of equal ones.
std::vector<PressurePoint> pressure_points(const std::vector<ForecastDay>& timeline) {
  std::vector<PressurePoint> points;
  // Points into the timeline, and is null between runs. Flagged days with lower bounds 80, 40 and
  // 60 followed by an unflagged day give one point, at 40.
  const ForecastDay* candidate = nullptr;
  for (const ForecastDay& day : timeline) {
    if (!day.is_pressure_point) {
      if (candidate) points.push_back(pressure_point(timeline, *candidate));
      candidate = nullptr;
      continue;
    }
    if (!candidate || day.lower_bound < candidate->lower_bound) candidate = &day;
  }
  // A run that lasts to the final day has no unflagged day after it to close it.
  if (candidate) points.push_back(pressure_point(timeline, *candidate));
  return points;
}

double committed_over(const std::vector<ParsedRecurringCharge>& charges, std::uint32_t horizon) {
  double committed = 0;
  for (const ParsedRecurringCharge& charge : charges) {
    // Whole periods only, but at least one occurrence: over 30 days a weekly charge counts 4 times
    // (30 / 7), a monthly one once, and an annual one still once at its full amount.
    committed += charge.amount * std::max<std::uint32_t>(1, horizon / period_days(charge.frequency));
  }
  return committed;
}

// The limits belong to the higher level: 90 days is already "medium" and 180 "high".
std::string confidence_for_span(std::uint32_t span) {
  if (span < 90) return "low";
  if (span < 180) return "medium";
  return "high";
}

// The budget is income less spending; the committed charges are reported beside it and not
// subtracted. Sums are rounded only here, so the difference is taken from unrounded values.
ForecastSummary summarise(const std::vector<ForecastDay>& timeline, double committed, double income,
                          double spending) {
  ForecastSummary summary;
  summary.total_predicted_income = round_cents(income);
  summary.total_predicted_spending = round_cents(spending);
  summary.total_recurring_committed = round_cents(committed);
  summary.discretionary_budget = round_cents(income - spending);
  const ForecastDay* biggest = nullptr;
  const ForecastDay* lowest = nullptr;
  for (const ForecastDay& day : timeline) {
    // Ties go opposite ways: of equal spending the latest day wins, of equal balances the
    // earliest.
    if (!biggest || day.predicted_spending >= biggest->predicted_spending) biggest = &day;
    if (!lowest || day.predicted_balance < lowest->predicted_balance) lowest = &day;
  }
  if (biggest) {
    summary.biggest_expense_date = biggest->date;
    summary.biggest_expense_amount = round_cents(biggest->predicted_spending);
    // The day's first event gives the merchant, whatever its amount; a day without events leaves
    // the field at its default.
    if (!biggest->recurring_events.empty()) summary.biggest_expense_merchant = biggest->recurring_events.front().merchant;
  }
  if (lowest) {
    summary.lowest_balance_date = lowest->date;
    summary.lowest_balance_amount = round_cents(lowest->predicted_balance);
  }
  return summary;
}

// The span of transaction values or of stored records.
// The days from the earliest to the latest date, compared as dates: "2026-12-9"
// is a later date than "2026-12-10", though not a later text. With fewer
// than two dated transactions, or a date text that does not read, 0.
template <class Tx>
std::uint32_t span_of(const std::vector<Tx>& transactions) {
  std::optional<sys_days> earliest;
  std::optional<sys_days> latest;
  std::size_t dated = 0;
  for (const Tx& tx : transactions) {
    const auto text = finance::tx_text(tx, "date");
    if (!text) continue;
    ++dated;
    const auto date = parse_ymd_date(*text);
    // One unreadable date makes the whole span 0, which then reads as "low" confidence.
    if (!date) return 0;
    if (!earliest || sys_days(*date) < *earliest) earliest = sys_days(*date);
    if (!latest || sys_days(*date) > *latest) latest = sys_days(*date);
  }
  // Both ends are set once anything dated was read, so the subtraction below is sound. From
  // 2026-01-01 to 2026-03-02 gives 60.
  if (dated < 2) return 0;
  return static_cast<std::uint32_t>((*latest - *earliest).count());
}

}  // namespace

std::vector<RecurringEvent> collect_converging_events(const std::vector<ForecastDay>& timeline,
                                                      std::string_view date) {
  std::vector<RecurringEvent> events;
  const auto centre = parse_ymd_date(date);
  if (!centre) return events;
  for (const ForecastDay& day : timeline) {
    const auto when = parse_ymd_date(day.date);
    if (!when) continue;
    const auto apart = (sys_days(*when) - sys_days(*centre)).count();
    // Both ends are included, so the window covers seven calendar days around the date.
    if (apart < -3 || apart > 3) continue;
    events.insert(events.end(), day.recurring_events.begin(), day.recurring_events.end());
  }
  return events;
}

std::string generate_pressure_suggestion(const std::vector<RecurringEvent>& events, std::string_view severity) {
  const SeverityText& texts = texts_for(severity);
  if (events.empty()) return std::string(texts.without_events);
  std::string names;
  double total = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Only the first three names are listed, but the total covers every event: amounts of 50, 30,
    // 20 and 10 name three and show $110.
    if (i < 3) {
      if (i > 0) names += ", ";
      names += events[i].display_name;
    }
    total += events[i].amount;
  }
  return names + " converge here ($" + format_fixed(total, 0) + " total). " + std::string(texts.tail);
}

HistoryExtent::HistoryExtent(const std::vector<json>& transactions)
    : transactions(transactions.size()), span_days(span_of(transactions)) {}

HistoryExtent::HistoryExtent(const std::vector<finance::TxRecord>& transactions)
    : transactions(transactions.size()), span_days(span_of(transactions)) {}

ForecastResult finish_forecast(std::vector<ForecastDay> timeline, const ForecastBasis& basis) {
  ForecastResult result;
  double income = 0;
  double spending = 0;
  for (const ForecastDay& day : timeline) {
    income += day.predicted_income;
    spending += day.predicted_spending;
  }
  const double committed = committed_over(basis.charges, basis.horizon_days);
  // At least 1, because the burn rate divides by it.
  const double horizon = static_cast<double>(std::max<std::uint32_t>(basis.horizon_days, 1));

  result.pressure_points = pressure_points(timeline);
  result.summary = summarise(timeline, committed, income, spending);
  result.starting_balance = round_cents(basis.start);
  if (!timeline.empty()) {
    // The ending figures are copied as the last day holds them, and keep their defaults when the
    // timeline is empty.
    result.ending_balance_predicted = timeline.back().predicted_balance;
    result.ending_balance_upper = timeline.back().upper_bound;
    result.ending_balance_lower = timeline.back().lower_bound;
  }
  // Negative when more goes out than comes in, so a negative burn rate means a shrinking balance.
  const double daily_net = (income - spending) / horizon;
  result.daily_burn_rate = round_cents(daily_net);
  result.monthly_burn_rate = round_cents(30 * daily_net);
  // Set only when there is money and it shrinks, which also keeps the divisor above zero: a start
  // of 1000 at -40 a day gives 25.
  if (basis.start > 0 && daily_net < 0) result.days_until_zero = ceil_to_u32(basis.start / -daily_net);
  // Spread over the horizon's months, but never over less than one month:
  // a shorter horizon would otherwise offer more than the money there is.
  const double months = std::max(horizon / 30, 1.0);
  // A start of 3000 with 1200 committed over 90 days gives 1800 / 3 = 600. When the commitments
  // exceed the start the result is 0, not negative.
  result.safe_to_spend_today = round_cents(std::max((basis.start - committed) / months, 0.0));

  ModelMetadata& meta = result.model_metadata;
  meta.transaction_count = basis.history.transactions;
  meta.history_span_days = basis.history.span_days;
  meta.recurring_charges_detected = basis.charges.size();
  meta.income_sources_detected = basis.income_streams;
  meta.signal_count = basis.signals;
  meta.confidence_level = confidence_for_span(meta.history_span_days);
  meta.last_sync = basis.local_now;
  result.timeline = std::move(timeline);
  return result;
}

}  // namespace wexo::teller::simulator
