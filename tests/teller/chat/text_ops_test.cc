// The chat's shared text and date operations: merchant keys, edit distance,
// the fuzzy merchant match and the month prefixes of the report clock.
#include "teller/chat/text_ops.h"

#include <gtest/gtest.h>

#include "teller/chat/chat_fixture.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {
namespace {

using testing::clock_at;

TEST(ChatTextOps, MerchantKey) {
  struct Case {
    const char* text;
    const char* key;
  };
  const Case cases[] = {
      {"Starbucks #1234 Seattle", "STARBUCKS 1234 SEATTLE"},
      {"Trader Joe's", "TRADER JOES"},
      {"  corner   cafe!  ", "CORNER CAFE"},
      {"CORNER CAFE!", "CORNER CAFE"},
      {"stra\xc3\x9f" "e caf\xc3\xa9", "STRASSE CAF\xc3\x89"},  // full upper-case mapping
      {"A\tB", "AB"},                                           // a tab is dropped, not a separator
      {"***", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(merchant_key(c.text), c.key) << c.text;
}

TEST(ChatTextOps, EditDistanceCountsCharacters) {
  EXPECT_EQ(edit_distance("flaw", "lawn"), 2u);
  EXPECT_EQ(edit_distance("", "abc"), 3u);
  EXPECT_EQ(edit_distance("caf\xc3\xa9", "cafe"), 1u);
  EXPECT_EQ(edit_distance("same", "same"), 0u);
}

TEST(ChatTextOps, FuzzyMerchantMatch) {
  struct Case {
    const char* query;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"strbcks", "STARBUCKS STORE 123", true},  // a subsequence
      {"amazn", "AMZN Mktp US", true},           // distance 1 to the word "amzn"
      {"sbux", "STARBUCKS STORE 123", false},
      {"", "STARBUCKS", false},
      {"?!", "STARBUCKS", false},
      {"starbuks", "STARBUCKS STORE 123", true},    // a subsequence after normalisation
      {"starbcuks", "STARBUCKS", true},             // distance 2 to the whole text, limit 3
      {"netflx", "netflix.com", true},              // subsequence after the punctuation is dropped
      {"uber", "", false},
      {"abc", "xyz", false},                        // distance 3 to the text, limit 2
      {"ab", "xy", true},                           // distance 2, the whole text's floor of 2
  };
  for (const Case& c : cases) EXPECT_EQ(fuzzy_merchant_match(c.query, c.text), c.match) << c.query << " / " << c.text;
}

TEST(ChatTextOps, HasAnyFindsPlainSubstrings) {
  EXPECT_TRUE(has_any("stop the small charges", {"top"}));
  EXPECT_TRUE(has_any("learn more", {"earn"}));
  EXPECT_FALSE(has_any("nothing here", {"top", "all"}));
}

class ChatClockTest : public testing::ChatTimeZone {};

TEST_F(ChatClockTest, MonthPrefixesFollowTheLocalDate) {
  struct Case {
    const char* name;
    ReportClock clock;
    const char* today;
    const char* this_month;
    const char* last_month;
  };
  const Case cases[] = {
      {"March", clock_at(2026, 3, 14), "2026-03-14", "2026-03", "2026-02"},
      {"January", clock_at(2027, 1, 20), "2027-01-20", "2027-01", "2026-12"},
      // 02:00 UTC on 1 April is still 31 March in Los Angeles.
      {"late evening", clock_at(2026, 4, 1, 2), "2026-03-31", "2026-03", "2026-02"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.clock.local_date(), c.today) << c.name;
    EXPECT_EQ(c.clock.this_month_prefix(), c.this_month) << c.name;
    EXPECT_EQ(c.clock.last_month_prefix(), c.last_month) << c.name;
  }
}

TEST(ChatClock, DaysInMonth) {
  EXPECT_EQ(days_in_month("2024-02"), 29u);
  EXPECT_EQ(days_in_month("2026-02"), 28u);
  EXPECT_EQ(days_in_month("2025-12"), 31u);
  EXPECT_EQ(days_in_month("2026-13"), std::nullopt);
  EXPECT_EQ(days_in_month("soon"), std::nullopt);
}

}  // namespace
}  // namespace wexo::teller::chat
