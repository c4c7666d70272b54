// RFC 3339 texts written in UTC and in local time, read back with any
// offset; and the instants of local wall-clock times in New York.
#include "common/rfc3339.h"

#include <gtest/gtest.h>

#include "common/local_time.h"
#include "support/zone_guard.h"

namespace wexo {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;

// Midnight UTC on 2 January 2026. In New York it is still the evening before, so a local text must
// change the date as well as the hour.
const system_clock::time_point kBase = std::chrono::sys_days(std::chrono::year(2026) / 1 / 2);

TEST(Rfc3339, FractionsTakeTheFewestDigitGroups) {
  struct Case {
    system_clock::duration after;
    const char* utc;
  };
  // The fraction has 0, 3, 6 or 9 digits, whichever is the fewest that loses nothing: 1500
  // microseconds need six, ".001500". The 7ns case compiles only where the system clock ticks in
  // nanoseconds.
  const Case cases[] = {
      {0ms, "2026-01-02T00:00:00+00:00"},
      {120ms, "2026-01-02T00:00:00.120+00:00"},
      {1500us, "2026-01-02T00:00:00.001500+00:00"},
      {7ns, "2026-01-02T00:00:00.000000007+00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(rfc3339_utc(kBase + c.after), c.utc);
}

TEST(Rfc3339, LocalTimeCarriesTheZonesOffsetThere) {
  testing::ZoneGuard zone("America/New_York");
  EXPECT_EQ(rfc3339_local(kBase + 250ms), "2026-01-01T19:00:00.250-05:00");
  // 180 days later is 1 July, 00:00 UTC, when New York is on summer time: the offset must be the
  // one in force at that instant, -04:00, not January's -05:00.
  EXPECT_EQ(rfc3339_local(kBase + std::chrono::days(180)), "2026-06-30T20:00:00-04:00");
  // An offset with a half hour shows that the minutes are written too.
  zone.set("Asia/Kolkata");
  EXPECT_EQ(rfc3339_local(kBase), "2026-01-02T05:30:00+05:30");
  zone.set("UTC");
  EXPECT_EQ(rfc3339_local(kBase), "2026-01-02T00:00:00+00:00");
}

TEST(Rfc3339, ReadsAnyOffsetAndRefusesEverythingElse) {
  struct Case {
    const char* text;
    std::optional<system_clock::duration> after;  // from kBase; nothing: refused
  };
  // The offset is taken off the written time: 05:30 at +05:30 is 00:00 UTC, which is kBase. A
  // fraction may have one to nine digits, and a tenth refuses the text rather than being cut.
  // Fields are checked against the calendar, so 29 February fails in 2026.
  const Case cases[] = {
      {"2026-01-02T00:00:00+00:00", 0s},
      {"2026-01-02T00:00:00Z", 0s},
      {"2026-01-02t00:00:00z", 0s},
      {"2026-01-02 00:00:00Z", 0s},
      {"2026-01-01T19:00:00-05:00", 0s},
      {"2026-01-02T05:30:00+05:30", 0s},
      {"2026-01-02T00:00:00.5Z", 500ms},
      {"2026-01-02T00:00:00.123456789Z", 123456789ns},
      {"2026-01-01T23:59:60Z", 0s},  // a leap second reads as the next second
      {"2026-01-02T00:00:00", std::nullopt},
      {"2026-01-02T00:00:00.Z", std::nullopt},
      {"2026-01-02T00:00:00.1234567891Z", std::nullopt},
      {"2026-01-02T00:00:00+0000", std::nullopt},
      {"2026-01-02T00:00:00+24:00", std::nullopt},
      {"2026-01-02T24:00:00Z", std::nullopt},
      {"2026-01-02T00:60:00Z", std::nullopt},
      {"2026-02-29T00:00:00Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-1-02T00:00:00Z", std::nullopt},
      {"2026-01-02T00:00:00Z ", std::nullopt},
      {" 2026-01-02T00:00:00Z", std::nullopt},
      {"", std::nullopt},
      {"soon", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<system_clock::time_point> read = parse_rfc3339(c.text);
    // Tests whether an instant is expected, not its value: an expected 0s still counts as present.
    if (c.after) {
      ASSERT_TRUE(read.has_value()) << c.text;
      EXPECT_EQ(*read - kBase, *c.after) << c.text;
    } else {
      EXPECT_FALSE(read.has_value()) << c.text;
    }
  }
}

TEST(LocalTime, WallClockTimesMapToNoneOneOrTwoInstants) {
  const testing::ZoneGuard zone("America/New_York");
  struct Case {
    const char* wall;  // read as UTC: the wall clock's fields
    std::vector<const char*> instants;
  };
  // On 8 March the clock jumps from 02:00 to 03:00, so 02:00 and 02:30 name no instant. On 1
  // November it falls back from 02:00 to 01:00, so 01:30 comes twice: first at -04:00 (05:30 UTC),
  // then at -05:00 (06:30 UTC). The earlier instant must come first.
  const Case cases[] = {
      {"2026-06-10T12:00:00Z", {"2026-06-10T12:00:00-04:00"}},
      {"2026-03-08T01:59:00Z", {"2026-03-08T01:59:00-05:00"}},
      {"2026-03-08T02:00:00Z", {}},
      {"2026-03-08T02:30:00Z", {}},
      {"2026-03-08T03:00:00Z", {"2026-03-08T03:00:00-04:00"}},
      {"2026-11-01T00:59:00Z", {"2026-11-01T00:59:00-04:00"}},
      {"2026-11-01T01:00:00Z", {"2026-11-01T01:00:00-04:00", "2026-11-01T01:00:00-05:00"}},
      {"2026-11-01T01:30:00Z", {"2026-11-01T01:30:00-04:00", "2026-11-01T01:30:00-05:00"}},
      {"2026-11-01T02:00:00Z", {"2026-11-01T02:00:00-05:00"}},
  };
  for (const Case& c : cases) {
    // The Z in the text serves just to get it parsed. The count of seconds since the epoch is then
    // relabelled as local time, with no zone conversion.
    const auto wall_as_utc = std::chrono::floor<std::chrono::seconds>(*parse_rfc3339(c.wall));
    const std::vector<std::chrono::sys_seconds> instants =
        instants_of_local_time(std::chrono::local_seconds(wall_as_utc.time_since_epoch()));
    std::vector<std::string> texts;
    // Written with their offsets, the two instants of a repeated hour give different texts.
    for (const auto instant : instants) texts.push_back(rfc3339_local(instant));
    EXPECT_EQ(texts, std::vector<std::string>(c.instants.begin(), c.instants.end())) << c.wall;
  }
}

}  // namespace
}  // namespace wexo
