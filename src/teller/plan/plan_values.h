// What the plan's parts share: money written as whole dollars, the
// health-score labels, and the readers of members and whole numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/money.h"

namespace wexo::teller::plan {

// "$" and `amount` with no decimals, an exact half going to the even
// neighbour and a negative amount keeping its minus sign after the "$"
// ("$-250"); "$NaN", "$inf" and "$-inf" for values that are not finite.
inline std::string dollars(double amount) { return "$" + format_fixed(amount, 0); }

// The label of a health score from 1 to 100: 80 or more "Excellent", 65 to
// 79 "Good", 45 to 64 "Fair", 25 to 44 "Needs Work", below 25 "Critical".
inline std::string_view score_label(std::int64_t score) {
  if (score >= 80) return "Excellent";
  if (score >= 65) return "Good";
  if (score >= 45) return "Fair";
  if (score >= 25) return "Needs Work";
  return "Critical";
}

// `value` when it is a JSON integer that is not negative; nothing for any
// other value, floats with a whole value (2.0, 1e3) included.
inline std::optional<std::uint64_t> non_negative_integer(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return std::nullopt;
}

// Member `key` of `object`, or JSON null when it is missing or `object` is
// not an object. The reference points into `object` or to a static null.
inline const json& member_or_null(const json& object, std::string_view key) {
  static const json kNull;
  if (!object.is_object()) return kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

}  // namespace wexo::teller::plan
