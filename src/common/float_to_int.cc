#include "common/float_to_int.h"

#include <cmath>
#include <limits>

namespace wexo {
namespace {

// `value` (already integral or infinite) clamped into int64. 2^63 is exact
// as a double, so the comparisons below are exact too.
std::int64_t clamp_integral(double value) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (std::isnan(value)) return 0;
  if (value >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (value < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::int64_t truncate_to_int64(double value) { return clamp_integral(std::trunc(value)); }

std::int64_t round_to_int64(double value) { return clamp_integral(std::round(value)); }

}  // namespace wexo
