// Cron expressions: the validation texts, field matching, the next run in
// New York time across both clock changes, and malformed texts by the
// hundred (each a clear error, none a crash or a hang).
#include "schedules/cron.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "common/rfc3339.h"
#include "support/zone_guard.h"

namespace wexo::schedules {
namespace {

using std::chrono::system_clock;

system_clock::time_point at(const char* rfc3339) {
  const auto parsed = parse_rfc3339(rfc3339);
  EXPECT_TRUE(parsed.has_value()) << rfc3339;
  return parsed.value_or(system_clock::time_point{});
}

std::string error_of(std::string_view expression) {
  const Status valid = validate_cron(expression);
  return valid.ok() ? "ok" : valid.error();
}

struct ValidationCase {
  const char* expression;
  const char* expected;  // "ok" or the whole error text
};

TEST(CronValidation, ErrorTexts) {
  const ValidationCase cases[] = {
      {"* * * * *", "ok"},
      {"*/15 * * * *", "ok"},
      {"0 */5 * * *", "ok"},
      {"0 0 */2 * *", "ok"},
      {"0 0 */31 * *", "ok"},
      {"0 9 * * 0", "ok"},
      {"0 9 13 * 5", "ok"},
      {"0-30/45 * * * *", "ok"},
      {"+5 * * * *", "ok"},
      {"1,2,3 1-5 1-31/2 */3 1-5", "ok"},
      {"0 0 30 2 *", "ok"},
      {"  0\t9  * *   1 ", "ok"},
      {"0\u00a09 * * 1", "ok"},  // no-break space is white space too
      {"60 * * * *", "Invalid minute field '60': value 60 out of bounds 0-59"},
      {"0 24 * * *", "Invalid hour field '24': value 24 out of bounds 0-23"},
      {"0 0 0 * *", "Invalid day-of-month field '0': value 0 out of bounds 1-31"},
      {"0 0 1 13 *", "Invalid month field '13': value 13 out of bounds 1-12"},
      {"0 9 * * 7", "Invalid day-of-week field '7': value 7 out of bounds 0-6"},
      {"5/15 * * * *", "Invalid minute field '5/15': must be a number"},
      {"1,,2 * * * *", "Invalid minute field '1,,2': must be a number"},
      {"1,2, * * * *", "Invalid minute field '1,2,': must be a number"},
      {",1 * * * *", "Invalid minute field ',1': must be a number"},
      {"1,61 * * * *", "Invalid minute field '1,61': value 61 out of bounds 0-59"},
      {"10-5 * * * *", "Invalid minute field '10-5': range 10-5 out of bounds 0-59"},
      {"0 0 0-5 * *", "Invalid day-of-month field '0-5': range 0-5 out of bounds 1-31"},
      {"0-60 * * * *", "Invalid minute field '0-60': range 0-60 out of bounds 0-59"},
      {"1-2-3 * * * *", "Invalid minute field '1-2-3': invalid range syntax"},
      {"-5 * * * *", "Invalid minute field '-5': range start must be a number"},
      {"5- * * * *", "Invalid minute field '5-': range end must be a number"},
      {"0-59/0 * * * *", "Invalid minute field '0-59/0': step cannot be zero"},
      {"0-59/ * * * *", "Invalid minute field '0-59/': range step must be a number"},
      {"0-59/2/3 * * * *", "Invalid minute field '0-59/2/3': range step must be a number"},
      {"*/60 * * * *", "Invalid minute field '*/60': step 60 exceeds max 59"},
      {"*/0 * * * *", "Invalid minute field '*/0': step cannot be zero"},
      {"*/ * * * *", "Invalid minute field '*/': step must be a number"},
      {"*/x * * * *", "Invalid minute field '*/x': step must be a number"},
      {"0 0 * JAN *", "Invalid month field 'JAN': must be a number"},
      {"0 0 * * MON", "Invalid day-of-week field 'MON': must be a number"},
      {"++5 * * * *", "Invalid minute field '++5': must be a number"},
      {"+ * * * *", "Invalid minute field '+': must be a number"},
      {"4294967296 * * * *", "Invalid minute field '4294967296': must be a number"},
      {"4294967295 * * * *", "Invalid minute field '4294967295': value 4294967295 out of bounds 0-59"},
      {"60 99 * * *", "Invalid minute field '60': value 60 out of bounds 0-59"},  // the first field first
      {"", kWrongFieldCount.data()},
      {"   ", kWrongFieldCount.data()},
      {"* * * *", kWrongFieldCount.data()},
      {"* * * * * *", kWrongFieldCount.data()},
  };
  for (const ValidationCase& c : cases) EXPECT_EQ(error_of(c.expression), c.expected) << "'" << c.expression << "'";
}

TEST(CronValidation, TheFieldCountTextIsTheUsersOwn) {
  EXPECT_EQ(kWrongFieldCount, "Cron expression must have exactly 5 fields (minute hour day month weekday)");
}

struct MatchCase {
  const char* field;
  std::vector<std::uint32_t> selected;  // of the values 0 to 60
};

TEST(CronMatching, FieldsSelectTheirValues) {
  const MatchCase cases[] = {
      {"*", {}},  // every value: checked below
      {"*/15", {0, 15, 30, 45, 60}},
      {"*/2", {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52,
               54, 56, 58, 60}},
      {"*/31", {0, 31}},
      {"5", {5}},
      {"+5", {5}},
      {"05", {5}},
      {"1-3", {1, 2, 3}},
      {"1-10/3", {1, 4, 7, 10}},
      {"0-30/45", {0}},
      {"1,5-6, 9", {1, 5, 6, 9}},
      {"1-3/x", {1, 2, 3}},  // a step that is no number is ignored
      {"", {}},
      {"5-1", {}},
      {"5/15", {}},
      {"*/0", {}},
      {"*/x", {}},
      {"1-3/0", {}},
      {"1-2-3", {}},
      {"x", {}},
  };
  for (const MatchCase& c : cases) {
    std::vector<std::uint32_t> selected;
    for (std::uint32_t v = 0; v <= 60; ++v) {
      EXPECT_EQ(field_matches(c.field, v), field_matches_dow(c.field, v)) << c.field << " " << v;
      if (field_matches(c.field, v)) selected.push_back(v);
    }
    if (std::string_view(c.field) == "*") {
      EXPECT_EQ(selected.size(), 61u);
    } else {
      EXPECT_EQ(selected, c.selected) << "'" << c.field << "'";
    }
  }
}

struct NextRunCase {
  const char* name;
  const char* expression;
  const char* now;
  const char* expected;  // nullptr: no next run
};

TEST(CronNextRun, NewYorkTimeAcrossTheClockChanges) {
  const testing::ZoneGuard zone("America/New_York");
  const NextRunCase cases[] = {
      {"the next minute", "* * * * *", "2026-06-10T10:00:30-04:00", "2026-06-10T10:01:00-04:00"},
      {"the start of a minute", "* * * * *", "2026-06-10T10:00:00-04:00", "2026-06-10T10:01:00-04:00"},
      {"the end of a minute", "* * * * *", "2026-06-10T10:00:59.900-04:00", "2026-06-10T10:01:00-04:00"},
      {"over midnight", "* * * * *", "2026-06-10T23:59:10-04:00", "2026-06-11T00:00:00-04:00"},
      {"quarter hours", "*/15 * * * *", "2026-06-10T10:16:00-04:00", "2026-06-10T10:30:00-04:00"},
      {"every fifth hour", "0 */5 * * *", "2026-06-10T10:00:00-04:00", "2026-06-10T15:00:00-04:00"},
      {"even days", "0 0 */2 * *", "2026-06-10T10:00:00-04:00", "2026-06-12T00:00:00-04:00"},
      {"the 31st only", "0 0 */31 * *", "2026-04-01T00:00:00-04:00", "2026-05-31T00:00:00-04:00"},
      {"Sundays", "0 9 * * 0", "2026-03-18T12:00:00-04:00", "2026-03-22T09:00:00-04:00"},
      {"Friday the 13th", "0 9 13 * 5", "2026-01-01T00:00:00-05:00", "2026-02-13T09:00:00-05:00"},
      {"a Monday the 1st", "0 9 1 * 1", "2026-01-01T00:00:00-05:00", "2026-06-01T09:00:00-04:00"},
      {"a plus sign", "+5 * * * *", "2026-06-10T10:00:00-04:00", "2026-06-10T10:05:00-04:00"},
      {"in winter time", "0 18 * * 0", "2026-12-16T12:00:00-05:00", "2026-12-20T18:00:00-05:00"},
      {"30 February", "0 0 30 2 *", "2026-01-01T00:00:00-05:00", nullptr},
      {"31 April", "0 0 31 4 *", "2026-01-01T00:00:00-05:00", nullptr},
      {"29 February beyond the scan", "0 0 29 2 *", "2026-01-01T00:00:00-05:00", nullptr},
      {"29 February within the scan", "0 0 29 2 *", "2027-03-01T00:00:00-05:00", "2028-02-29T00:00:00-05:00"},
      {"a field validation refuses", "60 * * * *", "2026-06-10T10:00:00-04:00", nullptr},
      {"four fields", "* * * *", "2026-06-10T10:00:00-04:00", nullptr},
      // The clocks go forward on 8 March 2026 from 02:00 to 03:00: a time in
      // the gap does not run that day and is not moved past it.
      {"a time in the gap", "30 2 * * *", "2026-03-07T22:00:00-05:00", "2026-03-09T02:30:00-04:00"},
      {"every minute over the gap", "* * * * *", "2026-03-08T01:59:10-05:00", "2026-03-08T03:00:00-04:00"},
      {"just after the gap", "0 3 * * *", "2026-03-08T01:00:00-05:00", "2026-03-08T03:00:00-04:00"},
      // The clocks go back on 1 November 2026 from 02:00 to 01:00.
      {"a repeated time: its first moment", "30 1 * * *", "2026-11-01T00:50:00-04:00", "2026-11-01T01:30:00-04:00"},
      {"after the first run of a repeated time", "30 1 * * *", "2026-11-01T01:31:00-04:00",
       "2026-11-02T01:30:00-05:00"},
      // Within the repeated hour, before its second 01:30, the first 01:30
      // is past: the next run is the second one, later than now.
      {"within the repeated hour", "30 1 * * *", "2026-11-01T01:10:00-05:00", "2026-11-01T01:30:00-05:00"},
      {"every minute within the repeated hour", "* * * * *", "2026-11-01T01:20:00-05:00",
       "2026-11-01T01:21:00-05:00"},
      {"every minute at the end of summer time", "* * * * *", "2026-11-01T01:59:30-04:00",
       "2026-11-01T02:00:00-05:00"},
  };
  for (const NextRunCase& c : cases) {
    const std::optional<std::string> next = compute_next_run(c.expression, at(c.now));
    if (c.expected) {
      EXPECT_EQ(next.value_or("<none>"), c.expected) << c.name;
    } else {
      EXPECT_FALSE(next.has_value()) << c.name << ": " << next.value_or("");
    }
  }
}

TEST(CronNextRun, AlwaysLaterThanNowThroughTheNightTheClocksGoBack) {
  const testing::ZoneGuard zone("America/New_York");
  // Every ten seconds from 00:00 EDT to 03:00 EST: never a next run at or
  // before the moment it is computed. Once the first 01:30 has come, the
  // next run is the next day's until the clocks go back; within the
  // repeated hour it is the second 01:30, and after that the next day's.
  const system_clock::time_point start = at("2026-11-01T00:00:00-04:00");
  std::vector<std::string> seen;
  for (auto now = start; now < start + std::chrono::hours(4); now += std::chrono::seconds(10)) {
    const std::optional<std::string> next = compute_next_run("30 1 * * *", now);
    ASSERT_TRUE(next.has_value());
    EXPECT_GT(at(next->c_str()), now) << *next << " at " << rfc3339_local(now);
    if (seen.empty() || seen.back() != *next) seen.push_back(*next);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"2026-11-01T01:30:00-04:00", "2026-11-02T01:30:00-05:00",
                                            "2026-11-01T01:30:00-05:00", "2026-11-02T01:30:00-05:00"}));
}

TEST(CronNextRun, AZeroOffsetIsWrittenAsPlusZero) {
  const testing::ZoneGuard zone("UTC");
  EXPECT_EQ(compute_next_run("0 0 * * *", at("2026-06-10T10:00:00Z")).value_or(""), "2026-06-11T00:00:00+00:00");
}

// Texts a user or a hand-edited file could hold: each is refused with one
// of the known reasons, and the next-run scan of each ends.
bool is_known_error(const std::string& error) {
  static const std::array<std::string_view, 10> kReasons = {
      "must be a number",         "step must be a number",         "step cannot be zero",
      "step ",                    "value ",                        "invalid range syntax",
      "range start must be a number", "range end must be a number", "range ",
      "range step must be a number"};
  if (error == kWrongFieldCount) return true;
  if (!error.starts_with("Invalid ")) return false;
  const std::size_t reason = error.find("': ");
  if (reason == std::string::npos) return false;
  const std::string_view text = std::string_view(error).substr(reason + 3);
  for (std::string_view known : kReasons) {
    if (text.starts_with(known)) return true;
  }
  return false;
}

TEST(CronFuzz, MalformedTextsGiveClearErrors) {
  const std::vector<std::string> hand = {
      "-", "--", "/", "*/", "**", "*-*", "1-", "-1-", ",", ",,", "*,", "*/*", "1/", "/1", "1-5/", "1-5//",
      "*/-1", "-0", "+", "+-1", "1+", "0x10", "1e3", "1.5", "\xff", "\xc3\x28", "\u0663", "\uff11",
      "99999999999999999999", "1-99999999999999999999", "*/99999999999999999999", "1-2/99999999999999999999",
      std::string("1\0002", 3), "1-2,3-4,", "?", "L", "W", "#", "@daily"};
  std::vector<std::string> texts;
  for (const std::string& field : hand) {
    texts.push_back(field + " * * * *");
    texts.push_back("0 0 " + field + " * *");
    texts.push_back("0 0 * * " + field);
  }
  texts.push_back("@hourly");
  texts.push_back(std::string(100000, '*'));
  texts.push_back(std::string(5000, ','));

  // Random texts over the characters the language uses, and a few more.
  std::mt19937 random(31);
  const std::string alphabet = "0123456789*/-,+ \tx";
  std::uniform_int_distribution<std::size_t> length(0, 24);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    const std::size_t n = length(random);
    for (std::size_t j = 0; j < n; ++j) text.push_back(alphabet[pick(random)]);
    texts.push_back(text);
  }

  std::size_t scanned = 0;
  for (const std::string& text : texts) {
    const Status valid = validate_cron(text);
    if (!valid.ok()) {
      EXPECT_TRUE(is_known_error(valid.error())) << "'" << text << "': " << valid.error();
    }
    // The full scan is bounded; a sample of the texts shows it ends.
    if (scanned < 5 && text.size() < 200) {
      ++scanned;
      (void)compute_next_run(text, at("2026-06-10T10:00:00Z"));
    }
  }
}

}  // namespace
}  // namespace wexo::schedules
