/*
 * Turns JSON into two simulator records, with a different policy for bad input in each. A what-if
 * scenario is read strictly: the object and the array form both pass through read_field, which
 * hands each value to a small typed reader, and the first failure ends the read with its error. A
 * recurring charge is read leniently: an unusable item gives none and unusable optional parts take
 * defaults. Nothing is kept between calls.
 */
#include "teller/simulator/readers.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "common/money.h"
#include "teller/simulator/records_json.h"

namespace wexo::teller::simulator {
namespace {

// The value as the reader's errors name it.
std::string described(const json& value) {
  // Scalars carry their value, so true gives "boolean `true`"; a string's quotes come from dump
  // itself. Lists and objects are named by kind alone, which keeps large input out of the message.
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      return "string " + value.dump();
    case json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

Error invalid_type(const json& value, std::string_view expected) {
  return fail("invalid type: " + described(value) + ", expected " + std::string(expected));
}

// The shape of direction_named and scenario_type_named, so that one read_variant serves both
// enums.
template <class Enum>
using NamedLookup = std::optional<Enum> (*)(std::string_view);

// A variant name, or {"<Variant>": null}.
template <class Enum>
Result<Enum> read_variant(const json& value, NamedLookup<Enum> named, const std::string& accepted) {
  const json* name = &value;
  if (value.is_object()) {
    // The size is tested first, so begin() is dereferenced only when there is an entry.
    // {"Forward": null} passes; {}, {"Forward": 1} and an object with two keys are type errors.
    if (value.size() != 1 || !value.begin().value().is_null()) return invalid_type(value, "string or map");
    const auto variant = named(value.begin().key());
    if (!variant) return fail("unknown variant `" + value.begin().key() + "`, expected one of " + accepted);
    return *variant;
  }
  if (!name->is_string()) return invalid_type(value, "string or map");
  const auto variant = named(name->get_ref<const std::string&>());
  if (!variant) return fail("unknown variant `" + name->get<std::string>() + "`, expected one of " + accepted);
  return *variant;
}

Status read_text(const json& value, std::optional<std::string>& field) {
  // Null counts as absent: the field stays unset and the read succeeds. read_number and read_u32
  // follow the same rule.
  if (value.is_null()) return {};
  if (!value.is_string()) return invalid_type(value, "a string");
  field = value.get<std::string>();
  return {};
}

Status read_number(const json& value, std::optional<double>& field) {
  if (value.is_null()) return {};
  // Integers pass too and are widened, so 25 is read as 25.0; the text "25" is refused.
  if (!value.is_number()) return invalid_type(value, "f64");
  field = value.get<double>();
  return {};
}

Status read_u32(const json& value, std::optional<std::uint32_t>& field) {
  if (value.is_null()) return {};
  // The parser stores non-negative integers as unsigned, so 90 comes this way. 4294967296 is one
  // past the limit and is refused here rather than wrapped to 0 by the cast.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > std::numeric_limits<std::uint32_t>::max()) return fail("invalid value: integer `" + value.dump() + "`, expected u32");
    field = static_cast<std::uint32_t>(n);
    return {};
  }
  // Negative integers such as -1 land here, as an invalid value. A fraction, and even 90.0, is a
  // floating-point number and falls through to the type error.
  if (value.is_number_integer()) return fail("invalid value: integer `" + value.dump() + "`, expected u32");
  return invalid_type(value, "u32");
}

// The position of a name is the case number in read_field and the element's place in the array
// form, so the order must change together with that switch. The length error below also spells out
// the count.
constexpr std::array<std::string_view, 9> kFields = {
    "direction", "scenario_type", "merchant",     "category",
    "amount",    "frequency",     "start_date",   "horizon_days",
    "investment_return_pct",
};

// Reads field `index` of the declared order from `value` into `scenario`;
// `seen` records the two required ones.
Status read_field(std::size_t index, const json& value, WhatIfScenario& scenario, std::array<bool, 2>& seen) {
  switch (index) {
    case 0: {
      auto direction = read_variant<WhatIfDirection>(value, direction_named, direction_names());
      if (!direction) return std::move(direction).take_error();
      scenario.direction = *direction;
      // Set only after a successful read. A null direction or scenario_type therefore never counts
      // as given: read_variant has already refused it as a type error.
      seen[0] = true;
      return {};
    }
    case 1: {
      auto type = read_variant<ScenarioType>(value, scenario_type_named, scenario_type_names());
      if (!type) return std::move(type).take_error();
      scenario.scenario_type = *type;
      seen[1] = true;
      return {};
    }
    case 2:
      return read_text(value, scenario.merchant);
    case 3:
      return read_text(value, scenario.category);
    case 4:
      return read_number(value, scenario.amount);
    case 5:
      return read_text(value, scenario.frequency);
    case 6:
      return read_text(value, scenario.start_date);
    case 7:
      return read_u32(value, scenario.horizon_days);
    // Index 8, the last name in kFields. Callers pass only positions within that table, so no
    // other index gets here.
    default:
      return read_number(value, scenario.investment_return_pct);
  }
}

std::optional<std::size_t> field_index(std::string_view key) {
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (kFields[i] == key) return i;
  }
  return std::nullopt;
}

}  // namespace

Result<WhatIfScenario> read_what_if_scenario(const json& value) {
  WhatIfScenario scenario;
  std::array<bool, 2> seen{false, false};
  if (value.is_array()) {
    if (value.size() != kFields.size()) {
      return fail("invalid length " + std::to_string(value.size()) +
                  ", expected struct WhatIfScenario with 9 elements");
    }
    // No check of `seen` is needed in this form: all nine elements are read, and the two required
    // ones fail on null. Optional ones must still hold their place as null.
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      if (Status read = read_field(i, value[i], scenario, seen); !read) return std::move(read).take_error();
    }
    return scenario;
  }
  if (!value.is_object()) return invalid_type(value, "struct WhatIfScenario");
  for (auto it = value.begin(); it != value.end(); ++it) {
    const auto index = field_index(it.key());
    if (!index) continue;
    if (Status read = read_field(*index, it.value(), scenario, seen); !read) return std::move(read).take_error();
  }
  // Reached only when all the known keys present were readable, so a bad value is reported before
  // a missing one. With both fields absent, `direction` is named.
  if (!seen[0]) return fail("missing field `direction`");
  if (!seen[1]) return fail("missing field `scenario_type`");
  return scenario;
}

std::optional<ParsedRecurringCharge> read_recurring_charge(const json& item, const analytics::ProfileLookup& lookup) {
  if (!item.is_object()) return std::nullopt;
  // Only a boolean false drops the item; a missing or non-boolean "is_active" counts as running.
  if (const auto active = item.find("is_active"); active != item.end() && active->is_boolean() && !active->get<bool>()) {
    return std::nullopt;
  }
  const std::optional<std::string_view> merchant = find_text(item, "merchant");
  if (!merchant) return std::nullopt;
  const std::optional<std::string_view> frequency = find_text(item, "frequency");
  if (!frequency) return std::nullopt;

  ParsedRecurringCharge charge;
  charge.merchant = std::string(*merchant);
  charge.frequency = std::string(*frequency);
  charge.amount = parse_money(find_text(item, "amount").value_or("0"));
  // Keeps NaN and infinity out of the record, where they would spread through any sum the amount
  // enters.
  if (!std::isfinite(charge.amount)) charge.amount = 0;
  charge.last_charged = text_member(item, "last_charged");
  charge.next_expected = text_member(item, "next_expected");
  charge.category = text_member(item, "category");
  // A flag of another type, such as the text "true" or the number 1, is treated like a missing one
  // and gives the fallback.
  const auto flag = [&item](std::string_view key, bool fallback) {
    const auto it = item.find(key);
    return it != item.end() && it->is_boolean() ? it->get<bool>() : fallback;
  };
  charge.is_essential = flag("is_essential", false);
  charge.cancellable = flag("cancellable", true);
  const auto profile = lookup(charge.merchant);
  charge.display_name = profile ? profile->display_name : charge.merchant;
  return charge;
}

}  // namespace wexo::teller::simulator
