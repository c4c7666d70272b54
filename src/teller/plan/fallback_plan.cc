/*
 * Computes a complete financial plan by fixed rules, with no stored state and no calls to a model.
 * The free cash flow is split first, because the emergency and goal amounts feed the savings
 * target, the investment amounts and the goal rows. The retirement text is then read into ages and
 * amounts that drive the balance projections, and the risk class picks both the allocation column
 * and the assumed return. The last step writes these results into the sections of one JSON object.
 */
#include "teller/plan/fallback_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "common/float_to_int.h"
#include "common/text.h"
#include "teller/plan/plan_values.h"

namespace wexo::teller::plan {
namespace {

// std::fmax and std::fmin give the number when the other operand is NaN,
// which is the rule for every "the larger of" below.
using std::fmax;
using std::fmin;

// The values index Vehicle::percent, so their order must match its columns; a reordering would
// compile and quietly swap the allocations.
enum class RiskClass { Conservative, Moderate, Aggressive };

RiskClass risk_class(std::string_view risk_tolerance) {
  const std::string word = ascii_lower(trim(risk_tolerance));
  if (word == "conservative") return RiskClass::Conservative;
  if (word == "aggressive") return RiskClass::Aggressive;
  return RiskClass::Moderate;
}

// A yearly rate as a fraction. The low and high projections are taken two points either side of
// it.
double expected_return(RiskClass risk) {
  switch (risk) {
    case RiskClass::Conservative:
      return 0.05;
    case RiskClass::Aggressive:
      return 0.09;
    case RiskClass::Moderate:
      break;
  }
  return 0.07;
}

struct Vehicle {
  const char* name;
  const char* rationale;
  double percent[3];  // conservative, moderate, aggressive; each column sums to 100
};

constexpr Vehicle kVehicles[] = {
    {"High-Yield Savings (HYSA)", "FDIC-insured liquid reserve for short-term goals and overflow emergency funds.",
     {35, 15, 5}},
    {"Bond ETFs / Treasuries", "Lower-volatility ballast that smooths portfolio drawdowns.", {25, 15, 5}},
    {"Broad U.S. Index (e.g. VTI / VOO)", "Long-term equity growth via low-cost diversified index.", {25, 45, 55}},
    {"International Index (e.g. VXUS)", "Global diversification and currency exposure.", {5, 15, 25}},
    {"Employer 401(k) Match",
     "Always capture the full employer match \u2014 it is an immediate guaranteed return.", {10, 10, 10}},
};

constexpr const char* kRetirementActions[] = {
    "Increase monthly retirement contribution toward 15% of income.",
    "Rebalance portfolio annually.",
    "Maximize employer match contributions.",
};

// Limits the rows shown, not the number of goals that the money is divided by.
constexpr std::size_t kMaxGoalRows = 6;

// The ceiling of `value` as a whole number (NaN gives 0, beyond the range
// of int64 its nearest end).
std::int64_t ceil_count(double value) { return truncate_to_int64(std::ceil(value)); }

double number_or_zero(const json& object, std::string_view key) { return number_member(object, key, 0); }

// The monthly split of the free cash flow.
struct Split {
  double free_cash = 0;  // F
  double emergency = 0;  // E
  double debt_extra = 0;  // DA
  double goals = 0;      // G
};

// With income 5000, recurring 2500 and variable 1500, 1000 is free: with debt it splits into 500
// emergency, 300 debt and 200 goals; without debt the goals get 500. Zero, negative or NaN free
// cash takes the other branch, where the amounts come from income with fixed minimums: income 1500
// gives 100 for emergency (5% is only 75) and, with debt, 50 (3% is only 45).
Split split_free_cash(const PlanFigures& f) {
  Split s;
  s.free_cash = f.income - f.recurring - f.variable;
  if (s.free_cash > 0) {
    s.emergency = s.free_cash * 0.5;
    s.debt_extra = f.debt > 0 ? s.free_cash * 0.3 : 0;
    s.goals = fmax(s.free_cash - s.emergency - s.debt_extra, 0);
  } else {
    s.emergency = fmax(f.income * 0.05, 100);
    s.debt_extra = f.debt > 0 ? fmax(f.income * 0.03, 50) : 0;
    s.goals = 0;
  }
  return s;
}

json goal_rows(std::string_view goals_json, double goals_money) {
  json rows = json::array();
  const json goals = parse_or_null(goals_json);
  if (!goals.is_array() || goals.empty()) return rows;
  // Divided by every goal, even those past the row limit: 800 over eight goals is 100 each, though
  // six rows appear. A goal's own monthly amount replaces its share and leaves the others' shares
  // unchanged.
  const double share = goals_money > 0 ? goals_money / static_cast<double>(goals.size()) : 0;
  for (std::size_t i = 0; i < goals.size() && i < kMaxGoalRows; ++i) {
    const json& goal = goals[i];
    const std::string name = text_member(goal, "name", "Goal");
    const double remaining = fmax(number_or_zero(goal, "target") - number_or_zero(goal, "saved"), 0);
    const double stated = number_or_zero(goal, "monthly");
    const double monthly = stated > 0 ? stated : share;
    // Rounded up, since a part month still needs a payment: 1000 remaining at 300 a month takes 4
    // months. A goal already reached gives 0 and so reads "Not scheduled".
    const std::int64_t months = monthly > 0 ? ceil_count(remaining / monthly) : 0;
    rows.push_back({{"goal", name},
                    {"monthly_allocation", monthly},
                    {"projected_completion", months >= 1 ? std::to_string(months) + " months" : "Not scheduled"},
                    {"details", "Remaining " + dollars(remaining) + ". Allocate " + dollars(monthly) + "/mo."}});
  }
  return rows;
}

// The retirement data as the plan reads it.
struct Retirement {
  std::uint64_t retirement_age = 65;  // A
  std::uint64_t years = 1;
  double savings = 0;               // S
  double monthly_contribution = 0;  // K
  double employer_match = 0;        // EM
};

Retirement read_retirement(std::string_view retirement_json) {
  const json data = parse_or_null(retirement_json);
  // An age that is missing or not a non-negative integer takes its default.
  const auto age = [&](const char* key, std::uint64_t fallback) {
    return non_negative_integer(member_or_null(data, key)).value_or(fallback);
  };
  Retirement r;
  const std::uint64_t current_age = age("current_age", 40);
  r.retirement_age = age("target_age", 65);
  // Retirement must lie ahead: a current age of 70 with a target of 65 becomes 71, one year away.
  // The second test keeps the addition from wrapping to 0 at the largest uint64.
  if (r.retirement_age <= current_age && current_age < std::numeric_limits<std::uint64_t>::max()) {
    r.retirement_age = current_age + 1;
  }
  // The inner minimum stops the unsigned subtraction from wrapping when the current age is that
  // largest value and was not adjusted above; the outer maximum then makes the result one year.
  r.years = std::max<std::uint64_t>(r.retirement_age - std::min(current_age, r.retirement_age), 1);
  r.savings = number_or_zero(data, "savings");
  r.monthly_contribution = number_or_zero(data, "monthly_contribution");
  r.employer_match = number_or_zero(data, "employer_match");
  return r;
}

// The balance at retirement at the annual rate `rate`, growing the savings
// monthly and adding the stated contribution and the employer match.
double projected_balance(const Retirement& r, double rate) {
  // At 7% over one year, savings of 10000 grow to about 10723, and 100 a month adds about 1239,
  // for about 11962 together.
  const double months = fmax(static_cast<double>(r.years) * 12, 1);
  const double pace = r.monthly_contribution + r.employer_match;
  const double monthly_rate = rate / 12;
  const double growth = std::pow(1 + monthly_rate, months);
  // Written as a negation so that a NaN pace also ends here, as zero and negative ones do, leaving
  // growth of the savings alone.
  if (!(pace > 0)) return r.savings * growth;
  // What one unit paid at the end of each month grows to. A zero rate would divide by zero, so the
  // payments are simply counted.
  const double annuity = monthly_rate > 0 ? (growth - 1) / monthly_rate : months;
  return r.savings * growth + pace * annuity;
}

// Scores run from 1 to 100, so even an empty retirement balance shows 1 and not 0.
std::int64_t clamp_score(std::int64_t score) { return std::clamp<std::int64_t>(score, 1, 100); }

// Starts at 80, or 55 on a monthly deficit, and takes points off for each strain. With all of them
// present the result is 55 - 10 - 10 - 15 = 20. The income checks are skipped without income,
// where any charge or debt would exceed the limit. Debt is a total set against one month's income.
std::int64_t health_score(const PlanFigures& f, double free_cash) {
  std::int64_t score = free_cash < 0 ? 55 : 80;
  if (f.income > 0) {
    if (f.recurring > f.income * 0.6) score -= 10;
    if (f.debt > f.income) score -= 10;
  }
  if (f.cash < f.recurring && f.recurring > 0) score -= 15;
  return clamp_score(score);
}

json risk_factors(const PlanFigures& f, double free_cash) {
  return json::array({
      free_cash < 0 ? "Negative monthly free cash flow." : "Cash flow is positive.",
      f.debt > f.income ? "Debt level is elevated vs income." : "Debt level appears manageable.",
      f.cash < f.recurring ? "Emergency reserves are below one month of fixed costs."
                           : "Emergency reserves cover at least one month of fixed costs.",
  });
}

json action_item(int priority, const char* title, std::string details, const char* timeline) {
  return {{"priority", priority}, {"title", title}, {"details", std::move(details)}, {"timeline", timeline}};
}

}  // namespace

json build_financial_plan_fallback(std::string_view risk_tolerance, std::string_view goals_json,
                                   std::string_view retirement_json, const PlanFigures& f) {
  const Split s = split_free_cash(f);
  // Six months of recurring charges or three of income, whichever is larger, and at least 1000.
  // With recurring 2500 and income 5000 both give 15000; holding 3000 in cash and adding 500 a
  // month, the next line gives 24 months. Cash above the target gives 0.
  const double target = fmax(fmax(f.recurring * 6, f.income * 3), 1000);  // T
  const std::int64_t months_to_target = s.emergency > 0 ? ceil_count(fmax(target - f.cash, 0) / s.emergency) : 0;

  const Retirement r = read_retirement(retirement_json);
  // The default of a tenth of income serves the savings target and the allocation only; the
  // projection below reads the stated contribution.
  const double contribution = r.monthly_contribution > 0 ? r.monthly_contribution : fmax(f.income * 0.1, 0);  // RC
  // The extra debt payment is left out here and reported under the debt strategy, so the three
  // portions in the plan add up to this total.
  const double total = fmax(s.goals + s.emergency + contribution, 0);
  const double investable = fmax(s.goals + contribution, 0);  // X: the emergency money is not invested

  const RiskClass risk = risk_class(risk_tolerance);
  json allocation = json::array();
  for (const Vehicle& v : kVehicles) {
    const double percent = v.percent[static_cast<int>(risk)];
    allocation.push_back({{"vehicle", v.name},
                          {"percent", percent},
                          {"monthly_amount", fmax(investable * percent / 100, 0)},
                          {"rationale", v.rationale}});
  }

  const double rate = expected_return(risk);
  // Follows the stated contribution and match, as the "current contribution pace" text says: with
  // neither, only the savings grow.
  const double balance = projected_balance(r, rate);
  // Assumes 4% of the balance is drawn each year. A balance of 600000 gives 2000 a month; against
  // the need of 3500 for an income of 5000, readiness is 57.
  const double retirement_income = balance * 0.04 / 12;
  const double need = fmax(f.income * 0.7, 3500);
  const std::int64_t readiness = clamp_score(round_to_int64(retirement_income / need * 100));
  const std::int64_t score = health_score(f, s.free_cash);
  const bool has_debt = f.debt > 0;

  // Model replies are normalized against this object, and it is returned itself when none is
  // usable, so every section has to be filled whatever the input.
  json plan = json::object();
  plan["summary"] = "Monthly income is about " + dollars(f.income) + ", recurring charges are " + dollars(f.recurring) +
                    ", and variable spending is about " + dollars(f.variable) + ". Estimated free cash flow is " +
                    dollars(s.free_cash) + "/mo.";
  plan["monthly_savings_target"] = {
      {"total", total},
      {"emergency_portion", fmax(s.emergency, 0)},
      {"goals_portion", fmax(s.goals, 0)},
      {"retirement_portion", contribution},
      {"rationale", "Save " + dollars(total) + "/mo total: " + dollars(s.emergency) + " to emergency fund, " +
                        dollars(s.goals) + " toward goals, " + dollars(contribution) + " to retirement."}};
  plan["investment_allocation"] = std::move(allocation);
  plan["action_items"] = json::array({
      action_item(1, "Set monthly spending caps",
                  "Keep variable spending near " + dollars(fmax(f.variable * 0.95, 0)) + "/mo.", "This week"),
      action_item(2, "Build emergency fund",
                  "Contribute around " + dollars(s.emergency) + "/mo until reserve reaches " + dollars(target) + ".",
                  "This month"),
      action_item(3, "Accelerate debt payoff",
                  "Add about " + dollars(fmax(s.debt_extra, 0)) + "/mo in extra principal payments.", "Next 3 months"),
  });
  plan["debt_strategy"] = {
      {"approach", has_debt ? "Avalanche" : "N/A"},
      {"monthly_payment", fmax(s.debt_extra, 0)},
      {"details", has_debt ? "Prioritize highest-interest debt first while maintaining minimum payments."
                           : "No significant debt strategy required."}};
  plan["savings_plan"] = {
      {"emergency_fund_target", target},
      {"emergency_fund_monthly", fmax(s.emergency, 0)},
      {"emergency_fund_months_to_goal", std::max<std::int64_t>(months_to_target, 0)},
      {"details", "Reach 3 months of essential recurring costs first, then extend to 6 months."}};
  plan["goal_funding"] = goal_rows(goals_json, s.goals);
  // The assumed returns give ranges of 3 to 7, 5 to 9 and 7 to 11 percent, so the 3% floor and 11%
  // cap matter only if those returns change. The recommended contribution never falls below the
  // stated one: at income 5000, a stated 900 stays 900 although 15% is 750.
  plan["retirement_projection"] = {
      {"projected_balance", balance},
      {"projected_balance_low", projected_balance(r, fmax(rate - 0.02, 0.03))},
      {"projected_balance_high", projected_balance(r, fmin(rate + 0.02, 0.11))},
      {"monthly_retirement_income", retirement_income},
      {"readiness_score", readiness},
      {"recommended_contribution", fmax(f.income * 0.15, r.monthly_contribution)},
      {"details", "At current contribution pace, projected retirement balance is about " + dollars(balance) +
                      " by age " + std::to_string(r.retirement_age) + "."},
      {"actions", kRetirementActions}};
  plan["risk_assessment"] = {
      {"score", score}, {"label", score_label(score)}, {"factors", risk_factors(f, s.free_cash)}};
  return plan;
}

}  // namespace wexo::teller::plan
