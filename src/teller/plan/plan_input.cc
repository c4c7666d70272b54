/*
 * Turns the page's four texts and the cached accounts into the two things a plan starts from: the
 * bounded JSON given to the model and the text hashed into the cache key. validate_plan_request is
 * the step that reports malformed JSON; build_plan_input reads the same texts again and puts an
 * empty value in place of an unreadable one, so validation has to come first for the user to see
 * an error. account_totals supplies the cash and debt sums that both the input and the key carry.
 * The functions share no state.
 */
#include "teller/plan/plan_input.h"

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "common/json_depth.h"
#include "common/money.h"
#include "common/text.h"
#include "teller/plan/plan_values.h"
#include "teller/smart/snapshot.h"

namespace wexo::teller::plan {
namespace {

// Entries past a limit are dropped without an error and the first ones are kept, so the order in
// which the snapshot or the page lists them decides what the model sees.
constexpr std::size_t kMaxGoals = 8;
constexpr std::size_t kMaxIncomeStreams = 12;
constexpr std::size_t kMaxRecurringCharges = 20;
constexpr std::size_t kMaxSubscriptions = 20;
constexpr std::size_t kMaxSpendingCategories = 10;
constexpr std::size_t kMaxContextChars = 400;

// A numeric member and its largest allowed value; the lower bound, 0 for each of them, is written
// in out_of_range.
struct Bounded {
  const char* key;
  double max;
};

constexpr Bounded kGoalFigures[] = {{"target", kMaxPlanAmount}, {"saved", kMaxPlanAmount}, {"monthly", kMaxPlanAmount}};
constexpr Bounded kRetirementFigures[] = {{"current_age", kMaxPlanAge},
                                          {"target_age", kMaxPlanAge},
                                          {"savings", kMaxPlanAmount},
                                          {"monthly_contribution", kMaxPlanAmount},
                                          {"employer_match", kMaxPlanAmount}};

// The parsed text, null for a blank one, or the reason it cannot be read.
Result<json> parse_argument(std::string_view text, std::string_view name) {
  // Blank text means that no data was given. The null passes validation, being neither an array of
  // goals nor an object with figures.
  if (trim(text).empty()) return json(nullptr);
  const std::string prefix = "Invalid " + std::string(name) + ": ";
  // Depth is tested on the raw text, so an over-nested one is refused before a tree is built from
  // it.
  if (exceeds_json_depth(text)) return fail(prefix + too_deep_reason());
  // With exceptions off, the parser reports a syntax error as a discarded value, which must be
  // tested for before the value is used.
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail(prefix + "not valid JSON");
  return value;
}

// The first figure of `object` that is a number outside 0 to its maximum,
// as "\"key\" must be from 0 to max", or nothing.
std::optional<std::string> out_of_range(const json& object, std::span<const Bounded> figures) {
  if (!object.is_object()) return std::nullopt;
  for (const Bounded& figure : figures) {
    const std::optional<double> value = find_number(object, figure.key);
    // The negated range would refuse a NaN too, since it fails both comparisons. A member without
    // a number passes. A "current_age" of 130 gives "current_age" must be from 0 to 120.
    if (value && !(*value >= 0 && *value <= figure.max)) {
      return "\"" + std::string(figure.key) + "\" must be from 0 to " + format_fixed(figure.max, 0);
    }
  }
  return std::nullopt;
}

std::string normalized_type(std::string_view account_type) { return ascii_lower(trim(account_type)); }

std::optional<double> balance_value(const json& account, std::string_view key) {
  // A missing text and one that does not read as a number both give nothing, which is what lets
  // account_totals move on to the other balance.
  const std::optional<std::string_view> text = find_text(account, key);
  return text ? read_decimal_number(*text) : std::nullopt;
}

// The first `limit` elements of `value` when it is an array, else [].
json first_elements(const json& value, std::size_t limit) {
  json out = json::array();
  if (!value.is_array()) return out;
  for (std::size_t i = 0; i < value.size() && i < limit; ++i) out.push_back(value[i]);
  return out;
}

}  // namespace

Status validate_plan_request(const PlanRequest& request) {
  Result<json> goals = parse_argument(request.goals_json, "goals_json");
  if (!goals) return std::move(goals).take_error();
  // Valid JSON of another kind passes; build_plan_input then sends an empty goal list.
  if (goals->is_array()) {
    for (std::size_t i = 0; i < goals->size(); ++i) {
      // Goals after the eighth are checked as well, although build_plan_input leaves them out. The
      // message counts from 1, so the element at index 0 is "goal 1".
      if (auto problem = out_of_range((*goals)[i], kGoalFigures)) {
        return fail("Invalid goals_json: goal " + std::to_string(i + 1) + " " + *problem);
      }
    }
  }
  Result<json> retirement = parse_argument(request.retirement_json, "retirement_json");
  if (!retirement) return std::move(retirement).take_error();
  if (auto problem = out_of_range(*retirement, kRetirementFigures)) return fail("Invalid retirement_json: " + *problem);
  return {};
}

bool is_cash_account_type(std::string_view account_type) {
  const std::string type = normalized_type(account_type);
  return type == "cash" || type == "savings" || type == "checking" || type == "depository";
}

bool is_debt_account_type(std::string_view account_type) {
  const std::string type = normalized_type(account_type);
  return type == "credit" || type == "loan" || type == "mortgage" || type == "line_of_credit";
}

AccountTotals account_totals(const std::vector<json>& accounts) {
  AccountTotals totals;
  for (const json& account : accounts) {
    // The ledger balance is read in place of the available one only when that has no readable
    // number; an available balance of 0 is used as it is.
    const double balance =
        balance_value(account, "balance_available").value_or(balance_value(account, "balance_ledger").value_or(0));
    const std::string type = text_member(account, "type");
    if (is_debt_account_type(type)) {
      // The sign is dropped so that debts stored as -500 and 500 add up to 1000 instead of
      // cancelling out.
      totals.debt += std::fabs(balance);
    } else if (is_cash_account_type(type)) {
      // An overdrawn account adds 0 and does not reduce the others: 300 and -50 give 300. fmax
      // also turns a NaN into 0.
      totals.cash += std::fmax(balance, 0);
    }
  }
  return totals;
}

json build_plan_input(const json& snapshot, const AccountTotals& totals, const PlanRequest& request) {
  // Both references point into `snapshot` or to a static null, so a snapshot without "groups"
  // gives empty lists.
  const json& groups = member_or_null(snapshot, "groups");
  const json& figures = member_or_null(snapshot, "totals");
  const json goals = parse_or_null(request.goals_json);
  Result<json> read_retirement = parse_json(request.retirement_json);
  json retirement = read_retirement ? std::move(*read_retirement) : json::object();
  return {
      {"accounts_summary", {{"cash_savings_total", totals.cash}, {"credit_debt_total", totals.debt}}},
      {"additional_context", snippet(request.additional_context, kMaxContextChars)},
      {"goals", first_elements(goals, kMaxGoals)},
      {"income_streams", first_elements(member_or_null(groups, "income_streams"), kMaxIncomeStreams)},
      {"monthly_snapshot",
       {{"estimated_free_cash", number_member(figures, "estimated_free_cash")},
        {"income_total", number_member(figures, "monthly_income_total")},
        {"recurring_total", number_member(figures, "monthly_recurring_total")},
        {"subscription_total", number_member(figures, "monthly_subscription_total")},
        {"variable_spend_total", number_member(figures, "variable_spend_total")}}},
      {"recurring_charges", first_elements(member_or_null(groups, "recurring_charges"), kMaxRecurringCharges)},
      {"retirement", std::move(retirement)},
      {"risk_tolerance", request.risk_tolerance},
      {"spending_categories", first_elements(member_or_null(snapshot, "spending_categories"), kMaxSpendingCategories)},
      {"subscriptions", first_elements(member_or_null(groups, "subscriptions"), kMaxSubscriptions)},
  };
}

std::string plan_cache_key_text(std::string_view tx_fingerprint, std::string_view merchant_revision,
                                std::string_view intelligence_fingerprint, const PlanRequest& request,
                                const AccountTotals& totals, std::string_view provider, std::string_view model) {
  std::string key;
  for (const std::string_view part :
       {tx_fingerprint, merchant_revision, intelligence_fingerprint, std::string_view(request.risk_tolerance),
        std::string_view(request.goals_json), std::string_view(request.retirement_json),
        std::string_view(request.additional_context)}) {
    // The texts go in as received, so goals that differ only in spacing get different keys.
    // Changing the order or the separator changes the keys, and plans cached before are no longer
    // found.
    key.append(part).push_back('|');
  }
  // Two decimals keep differences far below a cent out of the key: 100.001 and 100.004 both become
  // 100.00.
  key += format_fixed(totals.cash, 2) + '|' + format_fixed(totals.debt, 2) + '|';
  // With the provider and the model in the key, a plan cached from one model is not served after a
  // switch to another.
  key.append(provider).append("|").append(model).append("|").append(smart::kCategorizerVersion);
  return key;
}

}  // namespace wexo::teller::plan
