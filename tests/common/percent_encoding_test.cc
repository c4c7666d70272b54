// Percent-encoding of one URL part and its decoding.
#include "common/percent_encoding.h"

#include <gtest/gtest.h>

namespace wexo {
namespace {

TEST(PercentEncoding, EncodesAllButTheUnreservedCharacters) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  // Encoding works byte by byte, so the two-byte "\xc3\xa9" gives two escapes. The last text needs
  // its length given, because a plain literal would end at the zero byte.
  const std::vector<Case> cases = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b+c", "a%20b%2Bc"},
      {"st&te=1?#/", "st%26te%3D1%3F%23%2F"},
      {"\xc3\xa9", "%C3%A9"},
      {std::string("\0x", 2), "%00x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_encode(c.text), c.encoded) << c.encoded;
    EXPECT_EQ(percent_decode(c.encoded), c.text) << c.encoded;
  }
}

TEST(PercentEncoding, APathSegmentCannotBeADotSegment) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  // Dots are escaped only when they are the whole segment. In "../b" the slash becomes %2F, so the
  // dots are no longer a segment of their own and stay.
  const std::vector<Case> cases = {
      {".", "%2E"},         {"..", "%2E%2E"},       {"...", "..."},     {"./a", ".%2Fa"},
      {"../b", "..%2Fb"},   {"a/b?c", "a%2Fb%3Fc"}, {"v1.2", "v1.2"},   {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_encode_segment(c.text), c.encoded) << c.text;
    EXPECT_EQ(percent_decode(c.encoded), c.text) << c.text;
  }
}

}  // namespace
}  // namespace wexo
