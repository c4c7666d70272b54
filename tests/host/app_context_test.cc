// The compiled-in application context and the version check it makes.
#include "host/app_context.h"

#include <gtest/gtest.h>

namespace wexo::host {
namespace {

// Feeds version texts to is_plain_semver, then checks that the context built into the program
// passes the same check and describes at least one window.
TEST(PlainSemver, TakesThreeNumbersWithoutLeadingZerosAndNothingElse) {
  struct Case {
    const char* text;
    bool plain;
  };
  // A lone 0 is accepted but 01, 02 and 03 are not. The last row has the right shape in non-ASCII
  // digits, so only 0 to 9 count as digits.
  const Case cases[] = {
      {"1.3.0", true},   {"0.0.0", true},       {"10.20.30", true},     {"1.0.1234567", true}, {"", false},
      {"1", false},      {"1.2", false},        {"1.2.3.4", false},     {"01.2.3", false},     {"1.02.3", false},
      {"1.2.03", false}, {"1.2.3-beta", false}, {"1.2.3+build", false}, {"v1.2.3", false},     {"1..3", false},
      {".1.2", false},   {"1.2.", false},       {" 1.2.3", false},      {"1.2.3 ", false},     {"1.a.3", false},
      {"1.2.-3", false}, {"١.٢.٣", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_plain_semver(c.text), c.plain) << "\"" << c.text << "\"";
}

TEST(ApplicationContext, TheCompiledInVersionIsPlain) {
  Result<ApplicationContext> context = build_application_context();
  // ASSERT ends the test on failure, since the lines below read through the result.
  ASSERT_TRUE(context.ok()) << context.error();
  EXPECT_TRUE(is_plain_semver(context->package.version)) << context->package.version;
  EXPECT_FALSE(context->config.windows.empty());
}

}  // namespace
}  // namespace wexo::host
