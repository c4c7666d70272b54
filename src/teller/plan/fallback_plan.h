// The rule-based financial plan: a complete plan in the page's shape (see
// plan_shape.h) computed from the monthly totals of the classified
// snapshot, the cash and debt totals of the cached accounts and three texts
// of the plan request. It is the plan returned when no model answer can be
// used, and the base over which a model's plan is merged section by section.
#pragma once

#include <string_view>

#include "common/json.h"

namespace wexo::teller::plan {

// The figures the rule-based plan works from, all per month but the two
// account totals.
struct PlanFigures {
  double income = 0;     // the snapshot's "monthly_income_total"
  double recurring = 0;  // "monthly_recurring_total"
  double variable = 0;   // "variable_spend_total"
  double cash = 0;       // the cash total of the cached accounts
  double debt = 0;       // the debt total of the cached accounts
};

// The plan for `risk_tolerance` ("conservative", "aggressive", anything
// else moderate; trimmed, ASCII letter case ignored), the goals text (a JSON
// array of {"name", "target", "saved", "monthly"}; anything else means no
// goals) and the retirement text (a JSON object with "current_age",
// "target_age", "savings", "monthly_contribution", "employer_match";
// anything else means the defaults). Always an object with the nine
// sections; numbers that are not finite are written as null. Pure; never
// fails.
json build_financial_plan_fallback(std::string_view risk_tolerance, std::string_view goals_json,
                                   std::string_view retirement_json, const PlanFigures& figures);

}  // namespace wexo::teller::plan
