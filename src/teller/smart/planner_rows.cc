/*
 * Builds the planner's JSON rows from detected income streams and recurring charges, and holds the
 * naming, subscription and sorting rules that go with them. Both builders turn an amount and its
 * frequency into a monthly figure, store it under "amount", and finish by sorting on that key.
 * Names and merchant traits are looked for in the merchant map first, with the merchant profile
 * filling in what the map lacks. Input JSON is read defensively: a member of the wrong type is
 * treated like a missing one, and an unusable charge is left out.
 */
#include "teller/smart/planner_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "common/money.h"
#include "common/text.h"
#include "teller/analytics/subcategory.h"
#include "teller/detectors/frequency.h"
#include "teller/merchant_intel/cascade.h"

namespace wexo::teller::smart {
namespace {

// Functional-group words of subscription-like services, tested in this order.
constexpr std::array<std::string_view, 11> kSubscriptionGroupWords = {
    "subscription", "membership", "stream", "saas", "hosting", "cloud", "storage", "music", "video", "gym", "fitness"};

// The pointer leads into `merchant_map` itself, so it must not be used after the map is changed or
// destroyed. A map that is not an object gives null, the same as an unknown name.
const json* map_member(const json& merchant_map, std::string_view name) {
  if (!merchant_map.is_object()) return nullptr;
  const auto it = merchant_map.find(name);
  return it != merchant_map.end() ? &*it : nullptr;
}

// Takes a null object so that a failed map_member can be passed straight in. The text is copied,
// so the result does not depend on the JSON value's lifetime.
std::optional<std::string> text_of(const json* object, std::string_view key) {
  if (!object) return std::nullopt;
  if (auto t = find_text(*object, key)) return std::string(*t);
  return std::nullopt;
}

// T is meant to be bool or std::string. Callers passing a literal fallback must name std::string,
// since deduction would otherwise pick a character pointer.
template <class T>
T member_or(const json& object, std::string_view key, T fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  if (it == object.end()) return fallback;
  if constexpr (std::is_same_v<T, bool>) {
    return it->is_boolean() ? it->get<bool>() : fallback;
  } else {
    return it->is_string() ? it->get<std::string>() : fallback;
  }
}

// The item's amount made absolute: money text by parse_money, a number as it is.
double base_amount_of(const json& item) {
  const auto it = item.find("amount");
  if (it == item.end()) return 0;
  if (it->is_string()) return std::fabs(parse_money(it->get_ref<const std::string&>()));
  if (it->is_number()) return std::fabs(it->get<double>());
  return 0;
}

// Spreads the yearly cost over twelve months, so a yearly cost of 120 gives 10. The sign is
// dropped first, so debits and credits both give their size.
double monthly_of(std::string_view frequency, double amount) {
  return analytics::annual_cost(frequency, std::fabs(amount)) / 12.0;
}

}  // namespace

double row_number(const json& row, std::string_view key) { return number_member(row, key, 0); }

void sort_rows_by_amount(std::vector<json>& rows, std::string_view key) {
  std::stable_sort(rows.begin(), rows.end(),
                   [key](const json& a, const json& b) { return row_number(a, key) > row_number(b, key); });
}

std::string planner_display_name(std::string_view name, const json& merchant_map) {
  std::optional<std::string> candidate = text_of(map_member(merchant_map, name), "display_name");
  if (!candidate) {
    // Reached only when the map gave no text, which spares the store lookup for merchants the map
    // already names.
    const auto profile = merchant_intel::lookup(name);
    if (!profile) return title_case_words(name);
    candidate = profile->display_name;
  }
  if (!trim(*candidate).empty()) return *candidate;
  return title_case_words(name);
}

std::vector<json> build_planner_income_sources(const std::vector<simulator::IncomeStream>& streams,
                                               const json& merchant_map) {
  std::vector<json> rows;
  rows.reserve(streams.size());
  for (const simulator::IncomeStream& s : streams) {
    // "amount" and "monthly_amount" both carry this figure; "base_amount" keeps the stream's own
    // amount, unconverted and with its sign.
    const double monthly = monthly_of(s.frequency, s.amount);
    rows.push_back(json{
        {"name", planner_display_name(s.merchant, merchant_map)},
        {"merchant", s.merchant},
        {"amount", monthly},
        {"monthly_amount", monthly},
        {"frequency", s.frequency},
        {"base_amount", s.amount},
        {"last_received", s.last_date},
        {"next_expected", s.next_expected},
        {"confidence", static_cast<double>(s.confidence)},
        {"category", "Income"},
        {"subcategory", std::string(analytics::infer_subcategory("Income", s.merchant, ""))},
        {"source", "detected"},
    });
  }
  sort_rows_by_amount(rows, "amount");
  return rows;
}

std::vector<json> build_planner_recurring_charges(const json& recurring, const json& merchant_map) {
  std::vector<json> rows;
  // The contains test must come first: operator[] on a const JSON object requires the key to
  // exist.
  const json* charges = recurring.is_object() && recurring.contains("recurring_charges")
                            ? &recurring["recurring_charges"]
                            : nullptr;
  if (!charges || !charges->is_array()) return rows;
  for (const json& item : *charges) {
    if (!item.is_object()) continue;
    // Only an explicit false drops the item. A missing or non-boolean "is_active" passes, and the
    // row is then written as active.
    if (const auto active = item.find("is_active"); active != item.end() && active->is_boolean() && !active->get<bool>()) {
      continue;
    }
    const auto merchant = find_text(item, "merchant");
    if (!merchant) continue;
    const double base = base_amount_of(item);
    // A charge without a frequency text is taken as monthly.
    const std::string frequency = member_or<std::string>(item, "frequency", "monthly");
    const double monthly = monthly_of(frequency, base);
    // Written as a negation so that NaN is dropped along with zero.
    if (!(monthly > 0)) continue;
    const std::string category = member_or<std::string>(item, "category", "");
    rows.push_back(json{
        {"name", planner_display_name(*merchant, merchant_map)},
        {"merchant", *merchant},
        {"amount", monthly},
        {"monthly_amount", monthly},
        {"base_amount", base},
        {"frequency", frequency},
        {"last_charged", member_or<std::string>(item, "last_charged", "")},
        {"next_expected", member_or<std::string>(item, "next_expected", "")},
        {"category", category},
        {"subcategory", std::string(analytics::infer_subcategory(category, *merchant, ""))},
        {"is_essential", member_or(item, "is_essential", false)},
        {"cancellable", member_or(item, "cancellable", true)},
        {"is_active", member_or(item, "is_active", true)},
        {"source", "detected"},
    });
  }
  sort_rows_by_amount(rows, "amount");
  return rows;
}

bool is_subscription_row(const json& row, const json& merchant_map) {
  const std::string category = ascii_lower(member_or<std::string>(row, "category", ""));
  const std::string merchant = member_or<std::string>(row, "merchant", "");
  const json* member = map_member(merchant_map, merchant);
  std::optional<std::string> type = text_of(member, "merchant_type");
  std::optional<std::string> group = text_of(member, "functional_group");
  // Type and group are filled independently: a map entry with only a type keeps it and takes the
  // group from the profile.
  if (!type || !group) {
    if (const auto profile = merchant_intel::lookup(merchant)) {
      if (!type) type = profile->merchant_type;
      if (!group) group = profile->functional_group;
    }
  }
  const std::string merchant_type = ascii_lower(type.value_or(""));
  const std::string functional_group = ascii_lower(group.value_or(""));
  // The type must match as a whole, while category and group match on a part: a group "Music
  // Streaming" passes through "stream". An empty group matches no word.
  if (merchant_type == "subscription") return true;
  if (category.find("subscription") != std::string::npos) return true;
  if (category.find("software") != std::string::npos) return true;
  return std::any_of(kSubscriptionGroupWords.begin(), kSubscriptionGroupWords.end(),
                     [&](std::string_view word) { return functional_group.find(word) != std::string::npos; });
}

}  // namespace wexo::teller::smart
