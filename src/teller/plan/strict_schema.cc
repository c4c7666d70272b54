/*
 * Translates a reply in the prompt's strict schema into the page's plan shape, with one builder
 * per section. The reply is tested for the strict shape first and returned unchanged when it does
 * not have it. The builders do not reject anything: small readers turn missing or mistyped fields
 * into 0, empty text or an empty list, and default texts fill some of the gaps. The savings target
 * goes to two builders, because the savings plan may borrow its emergency portion.
 */
#include "teller/plan/strict_schema.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "common/money.h"
#include "common/text.h"
#include "teller/plan/plan_values.h"

namespace wexo::teller::plan {
namespace {

// A field of a section of the answer; null when either is missing.
const json& field(const json& section, std::string_view key) { return member_or_null(section, key); }

// A number of the answer: a JSON number as it is, a JSON string (trimmed)
// read by the decimal number rule ("inf" and "nan" included), 0 otherwise.
double v_f64(const json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return read_decimal_number(trim(value.get_ref<const std::string&>())).value_or(0);
  return 0;
}

// A text of the answer, trimmed; the empty text for anything but a string.
std::string v_str(const json& value) {
  return value.is_string() ? std::string(trim(value.get_ref<const std::string&>())) : std::string();
}

// Lets the row builders loop without a test of their own. The empty array is static because a
// reference to it is returned.
const json& array_or_empty(const json& value) {
  static const json kEmpty = json::array();
  return value.is_array() ? value : kEmpty;
}

// The timeline of an action by its priority.
const char* timeline(std::uint64_t priority) {
  // Values above the signed 64-bit maximum share the first band with 0 and 1. Below that, 2 gives
  // "This month", 3 and 4 give "Next 3 months", and 5 or more gives "Next 6 months".
  if (priority > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) || priority <= 1) {
    return "This week";
  }
  if (priority == 2) return "This month";
  if (priority <= 4) return "Next 3 months";
  return "Next 6 months";
}

json action_items(const json& items) {
  json rows = json::array();
  std::int64_t position = 0;
  for (const json& item : array_or_empty(items)) {
    ++position;
    const std::uint64_t priority = v_u64(field(item, "priority"));
    // v_u64 gives 0 for a missing, negative or fractional priority, and the page's priorities
    // start at 1.
    const std::uint64_t raised = std::max<std::uint64_t>(priority, 1);
    const bool fits = raised <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::string title = v_str(field(item, "action"));
    std::string details = v_str(field(item, "impact"));
    // A priority too large for a signed 64-bit integer is replaced by the item's place in the
    // list, 3 for the third item. The timeline gets the priority as read, before it was raised to
    // 1, and puts 0 in the same band as 1.
    rows.push_back({{"priority", fits ? static_cast<std::int64_t>(raised) : position},
                    {"title", title.empty() ? "Take the next highest-impact action" : std::move(title)},
                    {"details", details.empty() ? "Improves cash flow resilience." : std::move(details)},
                    {"timeline", timeline(priority)}});
  }
  return rows;
}

json allocation(const json& items) {
  json rows = json::array();
  for (const json& item : array_or_empty(items)) {
    // An element that is not an object still gives a row, with empty texts and zeros, because
    // field returns null for each of its members. The percents are passed on as the model gave
    // them.
    rows.push_back({{"vehicle", v_str(field(item, "vehicle"))},
                    {"percent", v_f64(field(item, "percent"))},
                    {"monthly_amount", v_f64(field(item, "monthly_amount"))},
                    {"rationale", v_str(field(item, "rationale"))}});
  }
  return rows;
}

json goal_rows(const json& items) {
  json rows = json::array();
  for (const json& item : array_or_empty(items)) {
    // A missing, negative or fractional count reads as 0 and is shown as "Not scheduled", while 18
    // becomes "18 months".
    const std::uint64_t months = v_u64(field(item, "months_to_goal"));
    const json& flag = field(item, "on_track");
    // The kind is tested first because get<bool> throws on any other kind. Only a JSON true
    // counts; the text "true" does not.
    const bool on_track = flag.is_boolean() && flag.get<bool>();
    rows.push_back({{"goal", v_str(field(item, "goal_name"))},
                    {"monthly_allocation", v_f64(field(item, "monthly_contribution_needed"))},
                    {"projected_completion", months > 0 ? std::to_string(months) + " months" : "Not scheduled"},
                    {"details", on_track ? "On track with current contributions."
                                         : "Below target pace; increase monthly contribution."}});
  }
  return rows;
}

json savings_target(const json& target) {
  const double total = v_f64(field(target, "total"));
  const double emergency = v_f64(field(target, "emergency_portion"));
  const double goals = v_f64(field(target, "goals_portion"));
  const double retirement = v_f64(field(target, "retirement_portion"));
  std::string rationale = v_str(field(target, "rationale"));
  // The sentence uses the figures as read, and the total is not recomputed from the portions. A
  // total of 900 with portions 300, 200 and 400 gives "Save $900/mo total: $300 to emergency fund,
  // $200 toward goals, $400 to retirement."
  if (rationale.empty()) {
    rationale = "Save " + dollars(total) + "/mo total: " + dollars(emergency) + " to emergency fund, " +
                dollars(goals) + " toward goals, " + dollars(retirement) + " to retirement.";
  }
  return {{"total", total},
          {"emergency_portion", emergency},
          {"goals_portion", goals},
          {"retirement_portion", retirement},
          {"rationale", std::move(rationale)}};
}

json debt_strategy(const json& debt) {
  // Lower-casing lets "Avalanche" match. Any method other than the two names, "none" included, is
  // shown as "N/A".
  const std::string method = ascii_lower(v_str(field(debt, "method")));
  const std::string notes = v_str(field(debt, "notes"));
  // This sentence is part of the details in either case. Notes of "Pay the card first." and 14
  // months give "Pay the card first. Estimated payoff timeline: 14 months."
  const std::string payoff =
      "Estimated payoff timeline: " + std::to_string(v_u64(field(debt, "payoff_months_estimated"))) + " months.";
  return {{"approach", method == "snowball" ? "Snowball" : method == "avalanche" ? "Avalanche" : "N/A"},
          {"monthly_payment", v_f64(field(debt, "monthly_payment_recommended"))},
          {"details", notes.empty() ? payoff : notes + " " + payoff}};
}

json savings_plan(const json& savings, const json& target) {
  // When this is missing, 0 or negative, the emergency portion of the savings target is used
  // instead: 0 with a portion of 250 gives 250 a month.
  const double recommended = v_f64(field(savings, "recommended_monthly_savings"));
  return {{"emergency_fund_target", v_f64(field(savings, "emergency_fund_target"))},
          {"emergency_fund_monthly", recommended > 0 ? recommended : v_f64(field(target, "emergency_portion"))},
          {"emergency_fund_months_to_goal", v_u64(field(savings, "emergency_fund_months_to_goal"))},
          {"details", "Build and maintain a six-month emergency reserve."}};
}

json retirement_projection(const json& retirement) {
  const double projected = v_f64(field(retirement, "projected_balance_at_retirement"));  // P
  const double need = v_f64(field(retirement, "estimated_need"));                       // N
  // A negative gap is a shortfall, and its sign is dropped because the wording carries it: -500
  // reads "Projected retirement shortfall is $500." A gap of 0, or a missing one, reads as a
  // surplus of $0.
  const double gap = v_f64(field(retirement, "shortfall_or_surplus"));                  // S
  // The share of the need that is covered, as a whole percentage: 750000 of 1000000 gives 75, and
  // 1200000 is held at 100. Testing the need first avoids a division by zero; without a positive
  // need the score is 0.
  const double readiness = need > 0 ? std::clamp(std::round(projected / need * 100), 0.0, 100.0) : 0.0;
  // The band is ten percent either way, and the income is 4 percent of the balance a year, split
  // over 12 months. A balance of 600000 gives 540000, 660000 and 2000 a month.
  return {{"projected_balance", projected},
          {"projected_balance_low", std::fmax(projected * 0.9, 0)},
          {"projected_balance_high", projected * 1.1},
          {"monthly_retirement_income", projected * 0.04 / 12},
          {"readiness_score", readiness},
          {"recommended_contribution", v_f64(field(retirement, "monthly_contribution_recommended"))},
          {"details", gap < 0 ? "Projected retirement shortfall is " + dollars(std::fabs(gap)) + "."
                              : "Projected retirement surplus is " + dollars(gap) + "."},
          {"actions", json::array({"Increase retirement contributions progressively.",
                                   "Review allocation and rebalance annually."})}};
}

json risk_assessment(const json& risk) {
  const std::uint64_t strict_score = v_u64(field(risk, "score"));  // on a 1 to 10 scale
  // The cap comes before the cast and the multiplication, so a huge score cannot overflow. A 7
  // becomes 70, "Good"; 15 is capped to 10 and becomes 100, "Excellent"; a missing, negative or
  // fractional score becomes 1, "Critical".
  const std::int64_t score = strict_score > 0 ? static_cast<std::int64_t>(std::min<std::uint64_t>(strict_score, 10)) * 10 : 1;
  const std::string profile = v_str(field(risk, "profile"));
  const std::string notes = v_str(field(risk, "notes"));
  return {{"score", score},
          {"label", score_label(score)},
          {"factors", json::array({profile.empty() ? "Risk profile not provided." : "Risk profile: " + profile,
                                   notes.empty() ? "Maintain disciplined savings and debt management." : notes})}};
}

// The "action" key in the first item is what tells the strict schema from the page's own shape,
// which has "title" there. The test for an empty list must stay ahead of actions[0], since
// indexing a const array past its end is undefined.
bool has_strict_shape(const json& reply) {
  const json& target = field(reply, "monthly_savings_target");
  const json& actions = field(reply, "action_items");
  return target.is_object() && actions.is_array() && !actions.empty() && actions[0].is_object() &&
         actions[0].contains("action");
}

}  // namespace

// Reads a count and gives 0 for whatever is not a whole, non-negative number, so callers cannot
// tell a bad value from a real 0. The JSON number 12 and the text "+12" both give 12; 12.0, "-3"
// and "1.5" give 0.
std::uint64_t v_u64(const json& value) {
  if (value.is_number()) return non_negative_integer(value).value_or(0);
  if (!value.is_string()) return 0;
  std::string_view digits = trim(value.get_ref<const std::string&>());
  // from_chars does not accept a leading plus sign, so one is taken off here; in "++5" the second
  // one remains and the digit test below refuses it.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_ascii_digit)) return 0;
  std::uint64_t out = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  // Digits beyond the unsigned 64-bit range make from_chars report an error, and the result is 0,
  // not a wrapped or capped number.
  return error == std::errc() && end == digits.data() + digits.size() ? out : 0;
}

json adapt_strict_schema_to_legacy(json reply) {
  if (!has_strict_shape(reply)) return reply;
  // This refers into `reply`, which therefore must not be changed or moved from until the last
  // section is built.
  const json& target = field(reply, "monthly_savings_target");
  std::string summary = v_str(field(reply, "summary"));
  if (summary.empty()) {
    summary = "Save " + dollars(v_f64(field(target, "total"))) + "/mo across emergency fund, goals, and retirement.";
  }
  // Lists missing from the reply become empty arrays, for which normalize_plan_for_ui keeps the
  // base's rows. A missing object section is built from zeros and default texts and has the key
  // which that function's test looks for.
  json plan = json::object();
  plan["summary"] = std::move(summary);
  plan["monthly_savings_target"] = savings_target(target);
  plan["investment_allocation"] = allocation(field(reply, "investment_allocation"));
  plan["action_items"] = action_items(field(reply, "action_items"));
  plan["debt_strategy"] = debt_strategy(field(reply, "debt_strategy"));
  plan["savings_plan"] = savings_plan(field(reply, "savings_plan"), target);
  plan["goal_funding"] = goal_rows(field(reply, "goal_funding"));
  plan["retirement_projection"] = retirement_projection(field(reply, "retirement_projection"));
  plan["risk_assessment"] = risk_assessment(field(reply, "risk_assessment"));
  return plan;
}

}  // namespace wexo::teller::plan
