/*
 * Checks that doubles are written as plain decimals, with no exponent and just enough digits to
 * read back as the same value.
 */
#include "common/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace wexo {
namespace {

TEST(DecimalText, ShortestRoundTripWithoutExponent) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {100, "100"},       {1234.5, "1234.5"}, {0.1, "0.1"},         {-40, "-40"},
      {1e21, "1000000000000000000000"},        {1.5e-7, "0.00000015"}, {0, "0"},
      {-0.0, "-0"},       {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    const std::string text = shortest_decimal_text(c.value);
    EXPECT_EQ(text, c.text) << c.value;
    // Zero and minus zero compare equal here, so only the text comparison above tells their signs
    // apart.
    EXPECT_EQ(std::stod(text), c.value) << c.text;
  }
}

TEST(DecimalText, LargestDoubleFitsWhole) {
  const std::string text = shortest_decimal_text(1.7976931348623157e308);
  // The value is about 1.8 times 10 to the 308th, hence 309 digits, of which the first 17 are
  // checked.
  EXPECT_EQ(text.size(), 309u);
  EXPECT_EQ(text.substr(0, 17), "17976931348623157");
}

}  // namespace
}  // namespace wexo
