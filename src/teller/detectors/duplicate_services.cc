/*
 * Finds recurring charges that share a functional group and reports each group of two or more with
 * its possible saving. The charges come from the caller's recurring result or are computed from
 * the transactions. Grouping stores pointers into that JSON instead of copies, and `record_of`
 * then copies the wanted members into the result. The source therefore has to stay alive and
 * unchanged until the records are built.
 */
#include "teller/detectors/duplicate_services.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/money.h"
#include "teller/detectors/recurring.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::analytics {
namespace {

// Lives at namespace scope so that `charges_of` can return a reference to an empty list.
const json kNoCharges = json::array();

// A charge's yearly cost; a missing or non-text "annual_cost" counts as 0.
double charge_annual_cost(const json& charge) {
  return parse_money(finance::tx_text(charge, "annual_cost").value_or("0"));
}

// False also for a missing or non-boolean member, so a charge without "is_active" still counts as
// running.
bool is_json_false(const json& charge, const char* key) {
  const auto it = charge.find(key);
  return it != charge.end() && it->is_boolean() && !it->get<bool>();
}

// The strict counterpart: a charge whose "cancellable" is missing or not a boolean is left out of
// the grouping.
bool is_json_true(const json& charge, const char* key) {
  const auto it = charge.find(key);
  return it != charge.end() && it->is_boolean() && it->get<bool>();
}

// The member `key` of `charge`, or null.
json member_or_null(const json& charge, const char* key) {
  const auto it = charge.find(key);
  return it == charge.end() ? json(nullptr) : *it;
}

// The pointers refer to elements of the array given to `group_charges` and dangle once it is
// destroyed or resized.
struct ServiceGroup {
  std::string functional_group;
  std::vector<const json*> charges;  // in the order of "recurring_charges"
};

// The running, cancellable charges with a functional group, grouped by it
// in the order in which each group first appears.
std::vector<ServiceGroup> group_charges(const json& charges) {
  std::vector<ServiceGroup> groups;
  std::unordered_map<std::string, std::size_t> index;
  for (const json& charge : charges) {
    if (!charge.is_object()) continue;
    if (is_json_false(charge, "is_active")) continue;
    if (!is_json_true(charge, "cancellable")) continue;
    const std::string_view group = finance::tx_text_or_empty(charge, "functional_group");
    if (group.empty()) continue;
    // The stored index is the position the next group will take, so the push must follow at once
    // when the key is new. For groups A, B, A the map holds A at 0 and B at 1, and the third
    // charge joins entry 0.
    auto [it, fresh] = index.try_emplace(std::string(group), groups.size());
    if (fresh) groups.push_back({std::string(group), {}});
    groups[it->second].charges.push_back(&charge);
  }
  return groups;
}

// The yearly saving of keeping only the dearest charge of `group`.
double saving_of(const ServiceGroup& group) {
  std::vector<double> costs;
  for (const json* charge : group.charges) costs.push_back(charge_annual_cost(*charge));
  std::sort(costs.begin(), costs.end(), std::greater<>());
  double saving = 0;
  // Starts at 1 to skip the dearest charge, which is the one kept. Yearly costs of 60, 180 and 120
  // sort to 180, 120, 60 and save 180.
  for (std::size_t i = 1; i < costs.size(); ++i) saving += costs[i];
  return saving;
}

json record_of(const ServiceGroup& group) {
  json services = json::array();
  for (const json* charge : group.charges) {
    services.push_back({{"merchant", member_or_null(*charge, "merchant")},
                        {"amount", member_or_null(*charge, "amount")},
                        {"frequency", member_or_null(*charge, "frequency")},
                        {"annual_cost", member_or_null(*charge, "annual_cost")}});
  }
  // A group is created together with its first charge, so `front` has an element to return.
  const json& first = *group.charges.front();
  const std::optional<std::string_view> category = finance::tx_text(first, "category");
  return {{"category", category ? std::string(*category) : std::string("Uncategorized")},
          {"functional_group", group.functional_group},
          {"services", std::move(services)},
          {"potential_savings", fmt_money(saving_of(group))}};
}

json duplicates_among(const json& charges) {
  std::vector<std::pair<double, json>> found;
  for (const ServiceGroup& group : group_charges(charges)) {
    if (group.charges.size() < 2) continue;
    json record = record_of(group);
    // Groups are ranked by the saving as shown, so two that differ only below a cent tie and keep
    // their order of first appearance.
    const double saving = parse_money(finance::tx_text(record, "potential_savings"));
    found.emplace_back(saving, std::move(record));
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  json groups = json::array();
  for (auto& entry : found) groups.push_back(std::move(entry.second));
  // Read before the move below, which leaves `groups` without its elements.
  const std::size_t count = groups.size();
  return {{"duplicate_groups", std::move(groups)}, {"count", count}};
}

const json& charges_of(const json& recurring) {
  if (!recurring.is_object()) return kNoCharges;
  const auto it = recurring.find("recurring_charges");
  return it != recurring.end() && it->is_array() ? *it : kNoCharges;
}

}  // namespace

json detect_duplicate_services_with(const std::vector<json>& transactions, const json* recurring) {
  if (recurring) return duplicates_among(charges_of(*recurring));
  // Held in a local because the groups point into it; the returned object has its own copies.
  const json computed = detect_recurring(transactions);
  return duplicates_among(charges_of(computed));
}

}  // namespace wexo::teller::analytics
