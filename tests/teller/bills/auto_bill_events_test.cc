// Bill events generated from recurring-expense inputs on a fixed "today":
// the dates within the 60-day horizon (both ends included), the event ids,
// what is left alone, the defaults of an input, and the refresh's dedup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/calendar.h"
#include "teller/bills/auto_events.h"
#include "teller/cache/bills.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

namespace bills = teller::bills_calendar;
using std::chrono::year_month_day;

// Each date in these tests is an offset from this day, so results do not depend on the clock.
constexpr const char* kToday = "2024-06-15";

std::string day(int offset) { return *add_days(kToday, offset); }
year_month_day today() { return *parse_date(kToday); }

// A negative last_offset puts the last charge before today. The period is passed as json so that a
// test can give it any JSON type.
json series(const std::string& merchant, int last_offset, json frequency_days) {
  return {{"merchant_key", merchant},
          {"title", merchant + " bill"},
          {"expected_amount", 15.5},
          {"last_date", day(last_offset)},
          {"frequency_days", std::move(frequency_days)},
          {"confidence", 0.9}};
}

// The due dates of the merchant's stored events, in order.
std::vector<std::string> due_dates(const std::string& merchant) {
  std::vector<std::string> dates;
  // The bounds are wide enough to take in each date used here, so an event generated outside the
  // horizon would show up too.
  auto events = teller::cache::get_bill_calendar("0000", "9999");
  EXPECT_TRUE(events.ok());
  for (const json& e : *events) {
    // The cases of one test share a store, so events of other merchants have to be left out.
    if (e["merchant_key"] == merchant) dates.push_back(e["due_date"]);
  }
  return dates;
}

class AutoBillEventsTest : public testing::StoreTest {
 protected:
  // Returns how many events were generated. A refusal also returns 0, but it has then already
  // failed the test, so a caller expecting 0 cannot mistake an error for an empty result.
  static std::size_t generate(json data) {
    auto generated = bills::generate_from_recurring(data, today());
    EXPECT_TRUE(generated.ok()) << generated.error();
    if (!generated.ok()) return 0;
    EXPECT_EQ((*generated)["horizon_days"], 60);
    return (*generated)["generated_count"].get<std::size_t>();
  }
};

TEST_F(AutoBillEventsTest, DatesWithinTheHorizon) {
  struct Case {
    const char* name;
    int last_offset;
    int frequency;
    std::vector<int> due_offsets;
  };
  // Due dates step from the last date by the period, and those from offset 0 to 60 are kept. From
  // -5 by 30 that gives 25 and 55, and 85 is out. From -100 the steps -70, -40 and -10 are past,
  // which leaves 20 and 50. A last date ahead of today is not due itself: from 10 the first is 40.
  // From 0 a period of 60 lands on the last day allowed, and 61 misses it.
  const std::vector<Case> cases = {
      {"monthly, last 5 days ago", -5, 30, {25, 55}},
      {"weekly, last yesterday", -1, 7, {6, 13, 20, 27, 34, 41, 48, 55}},
      {"monthly, last 100 days ago", -100, 30, {20, 50}},
      {"last date ahead of today", 10, 30, {40}},
      {"a candidate on today", -30, 30, {0, 30, 60}},
      {"a candidate on the horizon's end", 0, 60, {60}},
      {"a candidate one past the end", 0, 61, {}},
  };
  for (const Case& c : cases) {
    // A merchant name of its own keeps each case's events apart from those of the cases before it.
    const std::string merchant = std::string("M ") + c.name;
    std::vector<std::string> expected;
    for (int offset : c.due_offsets) expected.push_back(day(offset));
    // The reported count and the stored rows are checked separately, so neither can drift from the
    // other.
    EXPECT_EQ(generate(json::array({series(merchant, c.last_offset, c.frequency)})), expected.size()) << c.name;
    EXPECT_EQ(due_dates(merchant), expected) << c.name;
  }
}

TEST_F(AutoBillEventsTest, EventCarriesTheInputUnderItsId) {
  generate(json::array({series("NETFLIX", -5, 30)}));
  // The id is made of source, merchant key and due date. Generating the same series again
  // therefore reaches the same rows.
  const auto event = teller::cache::get_bill_event("recurring_detect:NETFLIX:" + day(25));
  ASSERT_TRUE(event.has_value());
  // The whole object is compared, so the input's last_date and frequency_days must not appear in
  // the stored event.
  EXPECT_EQ(*event, (json{{"event_id", "recurring_detect:NETFLIX:" + day(25)},
                          {"merchant_key", "NETFLIX"},
                          {"title", "NETFLIX bill"},
                          {"expected_amount", 15.5},
                          {"due_date", day(25)},
                          {"confidence", 0.9},
                          {"source", "recurring_detect"},
                          {"status", "upcoming"}}));
}

TEST_F(AutoBillEventsTest, PaidOrSkippedEventsStayAndUpcomingOnesAreRewritten) {
  // From -1 by 7 this gives eight events, at offsets 6 to 55.
  generate(json::array({series("GYM", -1, 7)}));
  ASSERT_TRUE(teller::cache::mark_bill_paid("recurring_detect:GYM:" + day(6)).ok());
  ASSERT_TRUE(teller::cache::mark_bill_skipped("recurring_detect:GYM:" + day(13)).ok());
  // Merchant, last date and period stay the same, so the eight ids do too. Only the title and
  // amount differ, which shows which rows are rewritten.
  json changed = series("GYM", -1, 7);
  changed["title"] = "Gym monthly";
  changed["expected_amount"] = 20;
  EXPECT_EQ(generate(json::array({changed})), 6u) << "two of eight dates are left alone";
  // The paid event keeps its old title. The skipped one keeps its status, where a rewrite would
  // have made it upcoming again.
  EXPECT_EQ(teller::cache::get_bill_event("recurring_detect:GYM:" + day(6)).value()["title"], "GYM bill");
  EXPECT_EQ(teller::cache::get_bill_event("recurring_detect:GYM:" + day(13)).value()["status"], "skipped");
  EXPECT_EQ(teller::cache::get_bill_event("recurring_detect:GYM:" + day(20)).value()["title"], "Gym monthly");
}

TEST_F(AutoBillEventsTest, ElementsThatGiveNoDatesAreSkipped) {
  struct Case {
    const char* name;
    json element;
  };
  json bad_month = series("A", 0, 30);
  bad_month["last_date"] = "2024-13-01";
  json no_date = series("B", 0, 30);
  no_date.erase("last_date");
  // The period must lie between 1 and 3660 days, so 0, -7 and 3661 each give nothing. The last
  // date must be present and a real date.
  const Case cases[] = {
      {"period 0", series("C", -5, 0)},
      {"negative period", series("D", -5, -7)},
      {"period beyond ten years", series("E", -5, 3661)},
      {"month 13", bad_month},
      {"no last date", no_date},
      {"not an object", json::array({1, 2})},
  };
  // generate also expects success, so an element that cannot be used is passed over and does not
  // fail the whole call.
  for (const Case& c : cases) EXPECT_EQ(generate(json::array({c.element})), 0u) << c.name;
  EXPECT_EQ(testing::store_count("bill_calendar_events"), 0);
}

TEST_F(AutoBillEventsTest, MissingKeysTakeTheirDefaults) {
  // Title, amount and confidence are left out. The title falls back to the merchant key, the
  // confidence to 0.5 and the amount to 0.
  json element = {{"merchant_key", "SPOTIFY"}, {"last_date", day(-5)}, {"frequency_days", 30.0}};
  EXPECT_EQ(generate(json::array({element})), 2u) << "a period written as a fraction counts as 30";
  const json event = teller::cache::get_bill_event("recurring_detect:SPOTIFY:" + day(25)).value();
  EXPECT_EQ(event["title"], "SPOTIFY");
  EXPECT_EQ(event["confidence"], 0.5);
  EXPECT_EQ(event["expected_amount"], 0.0);

  json high = series("HIGH", -5, 30);
  // Confidence is held to the range 0 to 1, so 1.7 is stored as 1.0 and -0.2 as 0.0.
  high["confidence"] = 1.7;
  json low = series("LOW", -5, 30);
  low["confidence"] = -0.2;
  generate(json::array({high, low}));
  EXPECT_EQ(teller::cache::get_bill_event("recurring_detect:HIGH:" + day(25)).value()["confidence"], 1.0);
  EXPECT_EQ(teller::cache::get_bill_event("recurring_detect:LOW:" + day(25)).value()["confidence"], 0.0);
}

TEST_F(AutoBillEventsTest, NonArrayIsRefusedAndEmptyArrayWritesNothing) {
  auto refused = bills::generate_from_recurring(json::object(), today());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "recurring_data must be an array");
  auto empty = bills::generate_from_recurring(json::array(), today());
  ASSERT_TRUE(empty.ok());
  // An empty array is a success with a count of zero, unlike the object above, which is an error.
  EXPECT_EQ(*empty, (json{{"generated_count", 0}, {"horizon_days", 60}, {"ok", true}}));
}

TEST_F(AutoBillEventsTest, RefreshWithoutChargesRemovesExactDuplicates) {
  // Both events agree in merchant, amount and due date. They differ in id and in the title's case
  // and outer blanks, which do not keep them from counting as duplicates.
  const auto manual = [](const std::string& id, const std::string& title) {
    return json{{"event_id", id},     {"merchant_key", "RENT"}, {"title", title},      {"expected_amount", 1200.001},
                {"due_date", day(3)}, {"confidence", 1},        {"source", "manual"}, {"status", "upcoming"}};
  };
  ASSERT_TRUE(teller::cache::upsert_bill_event(manual("first", "Rent")).ok());
  ASSERT_TRUE(teller::cache::upsert_bill_event(manual("second", "  RENT ")).ok());
  // With no charges in the ledger nothing is generated, hence the 0, but the duplicates are
  // removed all the same.
  auto refreshed = bills::refresh_auto_bill_events_from_seed(today());
  ASSERT_TRUE(refreshed.ok()) << refreshed.error();
  EXPECT_EQ(*refreshed, 0u);
  EXPECT_EQ(testing::store_count("bill_calendar_events"), 1);
  // Of the two, the event stored first is the one that stays.
  EXPECT_TRUE(teller::cache::get_bill_event("first").has_value());
}

}  // namespace
}  // namespace wexo
