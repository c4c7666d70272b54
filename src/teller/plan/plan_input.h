// What a plan request is made of: the page's four texts, checked; the cash
// and debt totals of the cached accounts; the bounded plan input that the
// model receives; and the text from which the plan cache's key is hashed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::plan {

// The four texts of a plan request, as the page sent them.
struct PlanRequest {
  std::string risk_tolerance;
  std::string goals_json;       // JSON text of an array of goal objects
  std::string additional_context;
  std::string retirement_json;  // JSON text of the retirement object
};

// The largest amount of money and the oldest age that goals and retirement
// data may name.
inline constexpr double kMaxPlanAmount = 1e12;
inline constexpr double kMaxPlanAge = 120;

// Checks the two JSON texts before any work: each must be blank (no data)
// or JSON nested at most 256 levels, and each figure the plan reads must,
// when it is a JSON number, lie in range: a goal's "target", "saved" and
// "monthly" and the retirement "savings", "monthly_contribution" and
// "employer_match" from 0 to kMaxPlanAmount, "current_age" and "target_age"
// from 0 to kMaxPlanAge. Fails with a text beginning "Invalid goals_json: "
// or "Invalid retirement_json: " that names the goal and the field. Pure.
Status validate_plan_request(const PlanRequest& request);

// True when the account type, trimmed and with ASCII letters lower-cased, is
// "cash", "savings", "checking" or "depository".
bool is_cash_account_type(std::string_view account_type);

// True when the account type, normalised the same way, is "credit", "loan",
// "mortgage" or "line_of_credit". (The store's own test in
// cache/balance_history.h is exact and knows no mortgage.)
bool is_debt_account_type(std::string_view account_type);

struct AccountTotals {
  double cash = 0;  // the sum of the cash accounts' balances above 0
  double debt = 0;  // the sum of the debt accounts' absolute balances
};

// The totals of cached account objects: an account's balance is its
// "balance_available" text when that reads wholly as a decimal number, else
// its "balance_ledger" text likewise, else 0; a type in neither family
// counts nowhere. Pure.
AccountTotals account_totals(const std::vector<json>& accounts);

// The model's input: the snapshot's monthly totals and its first 12 income
// streams, 20 recurring charges, 20 subscriptions and 10 spending
// categories, the account totals, the first 8 goals (none when the goals
// text is not an array), the retirement value ({} when its text does not
// parse), the risk tolerance and the first 400 characters of the context.
// Keys in sorted order. Pure.
json build_plan_input(const json& snapshot, const AccountTotals& totals, const PlanRequest& request);

// The text whose SHA-256 keys the plan cache: the transaction fingerprint,
// the merchant revision, the classification fingerprint, the four request
// texts as received, both account totals with two decimals, the provider,
// the model and the categoriser version, joined with "|". Pure.
std::string plan_cache_key_text(std::string_view tx_fingerprint, std::string_view merchant_revision,
                                std::string_view intelligence_fingerprint, const PlanRequest& request,
                                const AccountTotals& totals, std::string_view provider, std::string_view model);

}  // namespace wexo::teller::plan
