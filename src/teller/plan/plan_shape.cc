/*
 * Merges the model's plan over the rule-based one. The merge starts from a full copy of the base,
 * so a section that the model left out, or that fails its test, keeps the rule-based value;
 * sections are swapped whole and their fields are not mixed. A second pass then tests the merged
 * plan again and takes sections of the wrong kind from the base.
 */
#include "teller/plan/plan_shape.h"

#include <string>
#include <utility>

#include "common/text.h"

namespace wexo::teller::plan {
namespace {

bool is_nonblank_text(const json& value) {
  return value.is_string() && !trim(value.get_ref<const std::string&>()).empty();
}

bool is_nonempty_array(const json& value) { return value.is_array() && !value.empty(); }

// Two names are allowed so that a section can pass in the page's spelling or in that of the strict
// schema. A key that holds null counts as present.
bool has_either(const json& value, const char* key, const char* other = nullptr) {
  return value.is_object() && (value.contains(key) || (other && value.contains(other)));
}

using SectionTest = bool (*)(const json&);

struct Section {
  const char* key;
  // This is a plain function pointer, so the lambdas in the table cannot capture anything.
  SectionTest usable;  // whether the model's section may replace the base's
};

// The nine sections in the order in which they are merged.
constexpr Section kSections[] = {
    {"summary", is_nonblank_text},
    {"monthly_savings_target", [](const json& v) { return has_either(v, "total"); }},
    {"investment_allocation", is_nonempty_array},
    {"action_items", is_nonempty_array},
    {"debt_strategy", [](const json& v) { return has_either(v, "monthly_payment", "monthly_payment_recommended"); }},
    {"savings_plan", [](const json& v) { return has_either(v, "emergency_fund_monthly", "recommended_monthly_savings"); }},
    {"goal_funding", is_nonempty_array},
    {"retirement_projection",
     [](const json& v) { return has_either(v, "projected_balance", "projected_balance_at_retirement"); }},
    {"risk_assessment", [](const json& v) { return has_either(v, "score"); }},
};

// `plan[key]` replaced by the base's value when it fails `acceptable`; when
// the base has no such key, `otherwise` decides (nothing: left as it is).
void repair(json& plan, const json& base, const char* key, SectionTest acceptable, const json* otherwise = nullptr) {
  const auto it = plan.find(key);
  if (it != plan.end() && acceptable(*it)) return;
  // The base's value is copied without being tested, so an empty list in the base stays empty.
  if (base.contains(key)) {
    plan[key] = base[key];
  } else if (otherwise) {
    plan[key] = *otherwise;
  }
}

void repair_sections(json& plan, const json& base) {
  static const json kEmptyText = "";
  static const json kEmptyArray = json::array();
  const auto is_object = [](const json& v) { return v.is_object(); };
  const auto is_array = [](const json& v) { return v.is_array(); };
  repair(plan, base, "summary", is_nonblank_text, &kEmptyText);
  repair(plan, base, "investment_allocation", is_nonempty_array);
  repair(plan, base, "action_items", is_nonempty_array);
  // Being an object is enough here; the keys were tested during the merge.
  for (const char* key : {"monthly_savings_target", "debt_strategy", "savings_plan", "risk_assessment",
                          "retirement_projection"}) {
    repair(plan, base, key, is_object);
  }
  // An empty goal list is accepted, unlike the two lists above.
  repair(plan, base, "goal_funding", is_array, &kEmptyArray);
}

}  // namespace

json normalize_plan_for_ui(json model_plan, const json& base) {
  // When neither argument is an object, this test comes first and `base` is returned.
  if (!model_plan.is_object()) return base;
  if (!base.is_object()) return model_plan;
  json plan = base;
  // Looping over the table and not over the model's keys is what drops unknown keys. `model_plan`
  // is held by value, so its sections can be moved out.
  for (const Section& section : kSections) {
    const auto it = model_plan.find(section.key);
    if (it != model_plan.end() && section.usable(*it)) plan[section.key] = std::move(*it);
  }
  repair_sections(plan, base);
  return plan;
}

}  // namespace wexo::teller::plan
