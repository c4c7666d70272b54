// Semantic versions: what parses and how versions are ordered.
#include "host/updater/version.h"

#include <gtest/gtest.h>

namespace wexo::host::updater {
namespace {

TEST(UpdateVersion, ParsesNumbersPreReleaseAndBuild) {
  const Result<SemanticVersion> version = parse_version("2.10.3-beta.11+linux.x86-64");
  ASSERT_TRUE(version.ok()) << version.error();
  EXPECT_EQ(version->major, 2u);
  EXPECT_EQ(version->minor, 10u);
  EXPECT_EQ(version->patch, 3u);
  EXPECT_EQ(version->pre_release, (std::vector<std::string>{"beta", "11"}));
}

TEST(UpdateVersion, RefusesWhatIsNotASemanticVersion) {
  for (const char* text : {"", "1", "1.3", "1.3.0.1", "01.3.0", "1.03.0", "1.3.00", "v1.3.0", "1.3.0-", "1.3.0-01",
                           "1.3.0-a..b", "1.3.0+", "1.3.0-a_b", " 1.3.0", "1.3.x", "-1.3.0",
                           "18446744073709551616.0.0"}) {
    const Result<SemanticVersion> version = parse_version(text);
    ASSERT_FALSE(version.ok()) << text;
    EXPECT_EQ(version.error(), "\"" + std::string(text) + "\" is not a semantic version");
  }
}

struct OrderCase {
  const char* lower;
  const char* higher;
};

TEST(UpdateVersion, OrdersByPrecedence) {
  const OrderCase cases[] = {
      {"1.3.0", "1.3.1"},          {"1.3.9", "1.4.0"},          {"1.9.0", "1.10.0"},
      {"1.99.99", "2.0.0"},        {"1.4.0-rc.1", "1.4.0"},     {"1.4.0-alpha", "1.4.0-alpha.1"},
      {"1.4.0-alpha.1", "1.4.0-alpha.beta"}, {"1.4.0-alpha.beta", "1.4.0-beta"},
      {"1.4.0-beta.2", "1.4.0-beta.11"},     {"1.4.0-beta.11", "1.4.0-rc.1"},
      {"1.3.0", "1.4.0-rc.1"},
  };
  for (const OrderCase& c : cases) {
    const auto lower = parse_version(c.lower);
    const auto higher = parse_version(c.higher);
    ASSERT_TRUE(lower.ok() && higher.ok()) << c.lower << " " << c.higher;
    EXPECT_LT(compare_versions(*lower, *higher), 0) << c.lower << " < " << c.higher;
    EXPECT_GT(compare_versions(*higher, *lower), 0) << c.higher << " > " << c.lower;
  }
}

TEST(UpdateVersion, BuildMetadataDoesNotCount) {
  for (const auto& [a, b] : {std::pair{"1.3.0", "1.3.0+build.7"}, std::pair{"1.4.0-rc.1+a", "1.4.0-rc.1+b"},
                             std::pair{"1.3.0", "1.3.0"}}) {
    EXPECT_EQ(compare_versions(*parse_version(a), *parse_version(b)), 0) << a << " = " << b;
  }
}

}  // namespace
}  // namespace wexo::host::updater
