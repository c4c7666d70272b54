/*
 * Writes the simulator's records as JSON and translates its enums to and from their names. The
 * to_json overloads nest: a result calls those of its parts, and floating-point members pass
 * through number_or_null. The what-if answer has two outputs, a JSON value and finished text; both
 * take their members from what_if_members and their long lists from for_each_what_if_list, so the
 * two stay in step. The text form builds the long lists' items one at a time instead of holding
 * them all as one JSON value.
 */
#include "teller/simulator/records_json.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace wexo::teller::simulator {
namespace {

// Entries stand in the order in which SignalType declares its values, since name_of uses the enum
// value as the index: RefundPending is 3 and finds the fourth name. A new enumerator needs its
// name at the same position.
constexpr std::array<std::string_view, 10> kSignalTypeNames = {
    "UpcomingBill", "PriceChange",   "TrialExpiring",    "RefundPending",    "LargeUpcomingCharge",
    "TravelEvent",  "SocialEvent",   "PaydayExpected",   "WarrantyExpiring", "SubscriptionRenewal",
};
// Used in both directions: name_of indexes it by enum value, and scenario_type_named turns a
// position back into the enum. A swap here would silently change which scenario an incoming name
// selects.
constexpr std::array<std::string_view, 7> kScenarioTypeNames = {
    "CancelSubscription", "CancelCategory", "AddExpense",    "InvestInstead",
    "ReduceSpending",     "IncomeChange",   "SwitchToAnnual",
};
constexpr std::array<std::string_view, 2> kDirectionNames = {"Backward", "Forward"};

// The inverse of name_of: the position of an exact, case-sensitive match is cast to the enum, so
// "AddExpense" at index 2 gives ScenarioType::AddExpense. This holds only while the enum's values
// count up from 0 without gaps.
template <class Enum, std::size_t N>
std::optional<Enum> named(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

// Builds the tail of the reader's "expected one of" message; the direction names give "`Backward`,
// `Forward`".
template <std::size_t N>
std::string listed(const std::array<std::string_view, N>& names) {
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += "`" + std::string(name) + "`";
  }
  return text;
}

// For text and integers. Optional doubles go through optional_number instead, since a value that
// is present may still be NaN or infinite.
template <class T>
json optional_or_null(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

json optional_number(const std::optional<double>& value) { return value ? number_or_null(*value) : json(nullptr); }

template <class T>
json list_of(const std::vector<T>& items) {
  // Starts as an explicit array because a default json is null: an empty vector must give [], not
  // null.
  json list = json::array();
  for (const T& item : items) list.push_back(to_json(item));
  return list;
}

}  // namespace

// The index is not range-checked, here or in the two below, so the argument must be one of the
// declared enumerators.
std::string_view name_of(SignalType type) { return kSignalTypeNames[static_cast<std::size_t>(type)]; }
std::string_view name_of(ScenarioType type) { return kScenarioTypeNames[static_cast<std::size_t>(type)]; }
std::string_view name_of(WhatIfDirection direction) { return kDirectionNames[static_cast<std::size_t>(direction)]; }

std::optional<ScenarioType> scenario_type_named(std::string_view name) {
  return named<ScenarioType>(kScenarioTypeNames, name);
}
std::optional<WhatIfDirection> direction_named(std::string_view name) {
  return named<WhatIfDirection>(kDirectionNames, name);
}
std::string scenario_type_names() { return listed(kScenarioTypeNames); }
std::string direction_names() { return listed(kDirectionNames); }

// JSON has no NaN or infinity. Turning them into null here means that a caller who inspects the
// value sees the same null as one who reads the dumped text.
json number_or_null(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

json to_json(const RecurringEvent& e) {
  // The json library makes an object of a braced list when each element is a pair that starts with
  // a string; otherwise it makes an array. One malformed pair would therefore change the shape of
  // the whole record without a compile error.
  return {{"merchant", e.merchant},         {"display_name", e.display_name}, {"amount", number_or_null(e.amount)},
          {"frequency", e.frequency},       {"category", e.category},         {"is_income", e.is_income},
          {"is_essential", e.is_essential}, {"cancellable", e.cancellable}};
}

json to_json(const FinancialSignal& s) {
  // Absent optionals are written as null rather than left out, so a reader finds the same keys in
  // every signal. The confidence is a float widened to double, so 0.1f is written as
  // 0.10000000149011612.
  return {{"signal_type", name_of(s.signal_type)},
          {"source", s.source},
          {"date", optional_or_null(s.date)},
          {"amount", optional_number(s.amount)},
          {"merchant", optional_or_null(s.merchant)},
          {"title", s.title},
          {"detail", s.detail},
          {"confidence", number_or_null(s.confidence)},
          {"raw_id", optional_or_null(s.raw_id)}};
}

json to_json(const ForecastDay& d) {
  return {{"date", d.date},
          {"predicted_balance", number_or_null(d.predicted_balance)},
          {"upper_bound", number_or_null(d.upper_bound)},
          {"lower_bound", number_or_null(d.lower_bound)},
          {"predicted_income", number_or_null(d.predicted_income)},
          {"predicted_spending", number_or_null(d.predicted_spending)},
          {"recurring_events", list_of(d.recurring_events)},
          {"signals", list_of(d.signals)},
          {"is_pressure_point", d.is_pressure_point}};
}

json to_json(std::span<const ForecastDay> days) {
  json list = json::array();
  for (const ForecastDay& day : days) list.push_back(to_json(day));
  return list;
}

json to_json(const PressurePoint& p) {
  return {{"date", p.date},
          {"predicted_balance", number_or_null(p.predicted_balance)},
          {"lower_bound", number_or_null(p.lower_bound)},
          {"converging_events", list_of(p.converging_events)},
          {"severity", p.severity},
          {"suggestion", p.suggestion}};
}

json to_json(const ForecastSummary& s) {
  return {{"total_predicted_income", number_or_null(s.total_predicted_income)},
          {"total_predicted_spending", number_or_null(s.total_predicted_spending)},
          {"total_recurring_committed", number_or_null(s.total_recurring_committed)},
          {"discretionary_budget", number_or_null(s.discretionary_budget)},
          {"biggest_expense_date", s.biggest_expense_date},
          {"biggest_expense_amount", number_or_null(s.biggest_expense_amount)},
          {"biggest_expense_merchant", s.biggest_expense_merchant},
          {"lowest_balance_date", s.lowest_balance_date},
          {"lowest_balance_amount", number_or_null(s.lowest_balance_amount)}};
}

json to_json(const ModelMetadata& m) {
  // The counts are integers and cannot be NaN or infinite, so they need no number_or_null.
  return {{"transaction_count", m.transaction_count},
          {"history_span_days", m.history_span_days},
          {"recurring_charges_detected", m.recurring_charges_detected},
          {"income_sources_detected", m.income_sources_detected},
          {"signal_count", m.signal_count},
          {"confidence_level", m.confidence_level},
          {"last_sync", m.last_sync}};
}

json to_json(const ForecastResult& r) {
  // days_until_zero is null when it is absent, which keeps that case distinct from a real 0.
  return {{"timeline", to_json(std::span<const ForecastDay>(r.timeline))},
          {"starting_balance", number_or_null(r.starting_balance)},
          {"ending_balance_predicted", number_or_null(r.ending_balance_predicted)},
          {"ending_balance_upper", number_or_null(r.ending_balance_upper)},
          {"ending_balance_lower", number_or_null(r.ending_balance_lower)},
          {"pressure_points", list_of(r.pressure_points)},
          {"monthly_burn_rate", number_or_null(r.monthly_burn_rate)},
          {"daily_burn_rate", number_or_null(r.daily_burn_rate)},
          {"safe_to_spend_today", number_or_null(r.safe_to_spend_today)},
          {"days_until_zero", optional_or_null(r.days_until_zero)},
          {"summary", to_json(r.summary)},
          {"model_metadata", to_json(r.model_metadata)}};
}

// A verdict without data is a bare string, "Comfortable"; the others are an object with one key
// that names the verdict, such as {"Tight": {"tight_dates": [...]}}. std::visit needs an operator
// for each alternative, so a verdict added to the variant without one here does not compile.
json to_json(const DecisionVerdict& verdict) {
  struct Writer {
    json operator()(const Comfortable&) const { return "Comfortable"; }
    // The doubled inner braces matter: with a single pair, {"tight_dates", dates} would become a
    // two-element array instead of an object.
    json operator()(const Tight& v) const { return {{"Tight", {{"tight_dates", v.tight_dates}}}}; }
    json operator()(const Risky& v) const {
      return {{"Risky", {{"lowest_balance", number_or_null(v.lowest_balance)}, {"lowest_date", v.lowest_date}}}};
    }
    json operator()(const CantAfford& v) const {
      return {{"CantAfford", {{"negative_date", v.negative_date}, {"shortfall", number_or_null(v.shortfall)}}}};
    }
  };
  return std::visit(Writer{}, verdict);
}

json to_json(const DecisionResult& r) {
  return {{"verdict", to_json(r.verdict)},
          {"current_balance", number_or_null(r.current_balance)},
          {"balance_after_purchase", number_or_null(r.balance_after_purchase)},
          {"lowest_balance_before", to_json(r.lowest_balance_before)},
          {"lowest_balance_after", to_json(r.lowest_balance_after)},
          {"days_of_runway_before", r.days_of_runway_before},
          {"days_of_runway_after", r.days_of_runway_after},
          {"forecast_without", to_json(std::span<const ForecastDay>(r.forecast_without))},
          {"forecast_with", to_json(std::span<const ForecastDay>(r.forecast_with))},
          {"suggestion", r.suggestion},
          {"better_date", optional_or_null(r.better_date)},
          {"better_date_balance", optional_number(r.better_date_balance)}};
}

json to_json(const WhatIfScenario& s) {
  // read_what_if_scenario accepts this form again: the names come from the tables it looks them up
  // in, and it takes null as absent. A non-finite amount or return does not survive the trip, as
  // it is written as null.
  return {{"direction", name_of(s.direction)},
          {"scenario_type", name_of(s.scenario_type)},
          {"merchant", optional_or_null(s.merchant)},
          {"category", optional_or_null(s.category)},
          {"amount", optional_number(s.amount)},
          {"frequency", optional_or_null(s.frequency)},
          {"start_date", optional_or_null(s.start_date)},
          {"horizon_days", optional_or_null(s.horizon_days)},
          {"investment_return_pct", optional_number(s.investment_return_pct)}};
}

json to_json(const SimpleTransaction& t) {
  return {{"merchant", t.merchant},
          {"amount", number_or_null(t.amount)},
          {"category", t.category},
          {"included", t.included}};
}

json to_json(const HistoricalDay& d) {
  return {{"date", d.date}, {"balance", number_or_null(d.balance)}, {"transactions", list_of(d.transactions)}};
}

json to_json(const SuggestedCut& c) {
  return {{"category", c.category},
          {"current_monthly", number_or_null(c.current_monthly)},
          {"suggested_monthly", number_or_null(c.suggested_monthly)},
          {"cut_amount", number_or_null(c.cut_amount)},
          {"cut_pct", number_or_null(c.cut_pct)}};
}

namespace {

// The what-if answer's lists, which grow with the window's days and
// transactions, each handed to `take` with its member's name.
template <class Take>
void for_each_what_if_list(const WhatIfResult& r, Take take) {
  // Each name must match a key in what_if_members. With a mismatch to_json would add a second
  // member, and what_if_text would write the empty placeholder in place of the data. `take` must
  // be generic, because the first two lists hold HistoricalDay and the last two ForecastDay.
  take("actual_timeline", r.actual_timeline);
  take("alternate_timeline", r.alternate_timeline);
  take("baseline_forecast", r.baseline_forecast);
  take("modified_forecast", r.modified_forecast);
}

// Every member of the what-if answer, its lists empty.
json what_if_members(const WhatIfResult& r) {
  // The four empty arrays are placeholders that fix the set of keys and their order; both callers
  // put the real lists in their place. suggested_cuts is not one of the four and is complete here.
  return {{"scenario", to_json(r.scenario)},
          {"direction", name_of(r.direction)},
          {"actual_timeline", json::array()},
          {"alternate_timeline", json::array()},
          {"baseline_forecast", json::array()},
          {"modified_forecast", json::array()},
          {"total_actual_spent", number_or_null(r.total_actual_spent)},
          {"total_alternate_spent", number_or_null(r.total_alternate_spent)},
          {"difference", number_or_null(r.difference)},
          {"investment_value", optional_number(r.investment_value)},
          {"annualized_impact", number_or_null(r.annualized_impact)},
          {"monthly_impact", number_or_null(r.monthly_impact)},
          {"months_in_window", r.months_in_window},
          {"goes_negative", optional_or_null(r.goes_negative)},
          {"suggested_cuts", list_of(r.suggested_cuts)},
          {"insight", r.insight}};
}

void append_text(std::string& out, const json& value) {
  // Compact output (-1) with non-ASCII text left as it is. The replace handler writes U+FFFD for
  // invalid UTF-8, where the default handler would throw and lose the whole answer over one bad
  // merchant name.
  out += value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Gives the same text as dumping list_of(items), but only one item's JSON exists at a time. An
// empty list gives [].
template <class T>
void append_list_text(std::string& out, const std::vector<T>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    append_text(out, to_json(items[i]));
  }
  out += ']';
}

// Room for the text of `r`, generous: what is reserved and never written is
// never touched, so it takes no resident memory.
std::size_t what_if_text_room(const WhatIfResult& r) {
  // 4096 for the fixed members, 64 per historical day plus 160 per transaction, and 1024 per
  // forecast day. With 90 days of two transactions in both timelines and two 90-day forecasts that
  // is 4096 + 180 * 384 + 180 * 1024 = 257,536. It is only an estimate: a longer text still fits,
  // because the string grows.
  std::size_t room = 4096;
  // The list holds pointers, so the timelines are walked without being copied.
  for (const auto* timeline : {&r.actual_timeline, &r.alternate_timeline}) {
    for (const HistoricalDay& day : *timeline) room += 64 + 160 * day.transactions.size();
  }
  return room + 1024 * (r.baseline_forecast.size() + r.modified_forecast.size());
}

}  // namespace

json to_json(const WhatIfResult& r) {
  json value = what_if_members(r);
  // Assigning by key overwrites the empty placeholder, so no member is added and each keeps its
  // place.
  for_each_what_if_list(r, [&value](const char* name, const auto& items) { value[name] = list_of(items); });
  return value;
}

std::string what_if_text(const WhatIfResult& r) {
  const json members = what_if_members(r);
  std::string out;
  out.reserve(what_if_text_room(r));
  out += '{';
  // Walks the members in the JSON object's own order, so the text equals to_json(r) dumped with
  // the options of append_text.
  for (auto member = members.begin(); member != members.end(); ++member) {
    if (member != members.begin()) out += ',';
    // The key goes through the same writer as the values, which supplies its quotes and any
    // escapes.
    append_text(out, json(member.key()));
    out += ':';
    bool listed = false;
    // Runs through the four names for each member and writes the list whose name matches the key.
    // `listed` then keeps the placeholder from being written after it, which would put two values
    // behind one key.
    for_each_what_if_list(r, [&](const char* name, const auto& items) {
      if (member.key() != name) return;
      append_list_text(out, items);
      listed = true;
    });
    if (!listed) append_text(out, member.value());
  }
  out += '}';
  return out;
}

}  // namespace wexo::teller::simulator
