// Floating-point to integer conversions: truncation, rounding halves away
// from zero, and clamping at the limits and for NaN.
#include "common/float_to_int.h"

#include <gtest/gtest.h>

#include <limits>

namespace wexo {
namespace {

TEST(FloatToIntTest, TruncatesAndRoundsWithinRange) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    std::int64_t truncated;
    std::int64_t rounded;
  } cases[] = {
      {0.0, 0, 0},
      {30.9, 30, 31},
      {-30.9, -30, -31},
      {2.5, 2, 3},
      {-2.5, -2, -3},
      {1998.4999, 1998, 1998},
      {1e300, kMax, kMax},
      {-1e300, kMin, kMin},
      {kInf, kMax, kMax},
      {-kInf, kMin, kMin},
      {9223372036854775808.0, kMax, kMax},
      {-9223372036854775808.0, kMin, kMin},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncate_to_int64(c.value), c.truncated) << c.value;
    EXPECT_EQ(round_to_int64(c.value), c.rounded) << c.value;
  }
}

}  // namespace
}  // namespace wexo
