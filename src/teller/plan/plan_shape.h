// The page's financial plan: one JSON object of nine sections (keys sorted
// at every level, numbers that are not finite written as null):
//
//   "summary"                 text
//   "monthly_savings_target"  {"total", "emergency_portion", "goals_portion",
//                              "retirement_portion" (numbers), "rationale"}
//   "investment_allocation"   [{"vehicle", "percent", "monthly_amount", "rationale"}]
//   "action_items"            [{"priority" (integer, 1 first), "title", "details",
//                              "timeline": "This week" | "This month" |
//                              "Next 3 months" | "Next 6 months"}]
//   "debt_strategy"           {"approach": "Avalanche" | "Snowball" | "N/A",
//                              "monthly_payment", "details"}
//   "savings_plan"            {"emergency_fund_target", "emergency_fund_monthly",
//                              "emergency_fund_months_to_goal" (integer), "details"}
//   "goal_funding"            [{"goal", "monthly_allocation", "projected_completion"
//                              ("N months" or "Not scheduled"), "details"}]
//   "retirement_projection"   {"projected_balance", "projected_balance_low",
//                              "projected_balance_high", "monthly_retirement_income",
//                              "recommended_contribution", "readiness_score" (0 to 100),
//                              "details", "actions" (texts)}
//   "risk_assessment"         {"score" (integer 1 to 100), "label": "Excellent" |
//                              "Good" | "Fair" | "Needs Work" | "Critical",
//                              "factors" (texts)}
//
// The rule-based plan (fallback_plan.h) always has this shape; the model's
// plan has it once adapted (strict_schema.h), or, when the model answered in
// neither schema, whatever sections of its own pass the tests below.
#pragma once

#include "common/json.h"

namespace wexo::teller::plan {

// The plan for the page: a copy of `base` (the rule-based plan) with each
// section of `model_plan` in its place where that section is usable (a
// non-blank "summary"; a "monthly_savings_target" object with "total";
// non-empty "investment_allocation", "action_items" and "goal_funding"
// arrays; a "debt_strategy" with "monthly_payment" or
// "monthly_payment_recommended"; a "savings_plan" with
// "emergency_fund_monthly" or "recommended_monthly_savings"; a
// "retirement_projection" with "projected_balance" or
// "projected_balance_at_retirement"; a "risk_assessment" with "score"). Only
// the presence of those keys is tested. Other keys of `model_plan` are
// dropped. A `model_plan` that is not an object gives `base`; a `base` that
// is not an object gives `model_plan`. Sections of the wrong kind are then
// repaired from `base`. Pure; never fails.
json normalize_plan_for_ui(json model_plan, const json& base);

}  // namespace wexo::teller::plan
