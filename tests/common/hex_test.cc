/*
 * Checks the lower-case hex writer on fixed bytes and the random hex generator on the shape and
 * difference of two results.
 */
#include "common/hex.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace wexo {
namespace {

TEST(Hex, LowerCaseTwoDigitsPerByte) {
  EXPECT_EQ(hex_lower(std::vector<unsigned char>{}), "");
  EXPECT_EQ(hex_lower(std::vector<unsigned char>{0x00, 0x0f, 0xa5, 0xff}), "000fa5ff");
}

TEST(Hex, RandomHexHasTheAskedLengthAndDiffers) {
  const auto first = random_hex(32);
  const auto second = random_hex(32);
  ASSERT_TRUE(first && second);
  // The argument counts bytes, so 32 gives 64 digits.
  EXPECT_TRUE(std::regex_match(*first, std::regex("^[0-9a-f]{64}$"))) << *first;
  EXPECT_NE(*first, *second);
}

}  // namespace
}  // namespace wexo
