// The bills calendar's operations: the refusals of create and edit in their
// order, what a create stores and answers, edits of generated events, and
// skipping and paying.
#include <gtest/gtest.h>

#include <string>

#include "teller/bills/calendar.h"
#include "teller/cache/bills.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

namespace bills = teller::bills_calendar;
using testing::store_count;
using testing::store_text;

// A valid event that tests change one field at a time. The blanks around the merchant key are
// there to show that it is trimmed.
bills::NewEvent rent(std::string_view due_date = "2024-03-15") {
  return {.merchant_key = "  RENT CO ", .title = "Rent", .expected_amount = 1200, .due_date = due_date,
          .frequency_days = 30, .confidence = 0.8};
}

class BillsCalendarTest : public testing::StoreTest {};

TEST_F(BillsCalendarTest, CreateRefusesBadInputBeforeWriting) {
  // This stored event is what the last row of the table collides with, and it is the single row
  // counted at the end.
  ASSERT_TRUE(bills::create_event(rent()).ok());
  struct Case {
    const char* name;
    bills::NewEvent event;
    const char* error;
  };
  // The copy starts from a free due date, so the one changed field is the only reason for a
  // refusal.
  const auto with = [](auto change) {
    bills::NewEvent e = rent("2024-04-15");
    change(e);
    return e;
  };
  // The period limit is inclusive at 3660. INT64_MAX must meet the same refusal, so the limit has
  // to be applied before any date arithmetic that could overflow. 2024 is a leap year, but
  // February still ends on the 29th.
  const Case cases[] = {
      {"blank merchant", with([](auto& e) { e.merchant_key = " \t"; }), "merchant_key is required"},
      {"negative amount", with([](auto& e) { e.expected_amount = -0.01; }), "expected_amount must be >= 0"},
      {"negative period", with([](auto& e) { e.frequency_days = -1; }), "frequency_days must be >= 0"},
      {"period too long", with([](auto& e) { e.frequency_days = 3661; }), "frequency_days must be at most 3660"},
      {"huge period", with([](auto& e) { e.frequency_days = INT64_MAX; }), "frequency_days must be at most 3660"},
      {"February 30", with([](auto& e) { e.due_date = "2024-02-30"; }), "due_date must be YYYY-MM-DD"},
      {"same merchant and date", rent(), "bill event already exists for merchant and due date"},
  };
  for (const Case& c : cases) {
    auto created = bills::create_event(c.event);
    ASSERT_FALSE(created.ok()) << c.name;
    EXPECT_EQ(created.error(), c.error) << c.name;
  }
  EXPECT_EQ(store_count("bill_calendar_events"), 1);
}

TEST_F(BillsCalendarTest, CreateStoresTrimmedValuesAndAnswersTheLastDate) {
  auto created = bills::create_event(rent());
  ASSERT_TRUE(created.ok()) << created.error();
  const json& event = (*created)["event"];
  EXPECT_EQ(event["merchant_key"], "RENT CO");
  // The last date is the due date less the period: 30 days before 2024-03-15 is 2024-02-14,
  // counting February's 29 days.
  EXPECT_EQ(event["last_date"], "2024-02-14");
  EXPECT_EQ(event["frequency_days"], 30);
  EXPECT_EQ(event["source"], "manual");
  EXPECT_EQ(event["status"], "upcoming");
  // Eight stored keys plus last_date and frequency_days, which are added to the answer only.
  EXPECT_EQ(event.size(), 10u);

  bills::NewEvent blank_title = rent("2024-04-15");
  // A title of blanks is replaced by the trimmed merchant key, where an edit with a blank title is
  // refused.
  blank_title.title = "   ";
  // Period 0 is allowed and means there is no earlier date to work out, so last_date comes back
  // empty.
  blank_title.frequency_days = 0;
  blank_title.confidence = 1.7;
  auto second = bills::create_event(blank_title);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ((*second)["event"]["title"], "RENT CO");
  EXPECT_EQ((*second)["event"]["last_date"], "");
  EXPECT_EQ((*second)["event"]["confidence"], 1.0);

  bills::NewEvent other_case = rent();
  other_case.merchant_key = "rent co";
  EXPECT_TRUE(bills::create_event(other_case).ok()) << "merchant keys compare exactly";

  auto calendar = bills::get_calendar("2024-03-01", "2024-03-31");
  ASSERT_TRUE(calendar.ok());
  // The two spellings of the merchant on March 15 are counted. The blank-title event is due in
  // April and falls outside the range.
  EXPECT_EQ((*calendar)["count"], 2);
  EXPECT_FALSE((*calendar)["events"][0].contains("last_date")) << "the extra keys are not stored";
}

TEST_F(BillsCalendarTest, EditOfGeneratedEventMakesItManual) {
  const json generated = {{"event_id", "recurring_detect:GYM:2024-03-01"}, {"merchant_key", "GYM"},
                          {"title", "Gym"},  {"expected_amount", 30},   {"due_date", "2024-03-01"},
                          {"confidence", 0.7}, {"source", "recurring_detect"}, {"status", "upcoming"}};
  // Written straight to the cache, since an event made through create_event would already have the
  // source manual.
  ASSERT_TRUE(teller::cache::upsert_bill_event(generated).ok());
  struct Case {
    const char* name;
    const char* id;
    const char* title;
    const char* error;
  };
  // The rows fix the order of the checks: a blank id first, then whether the event exists, then
  // the title. A leading blank is not trimmed from an id before the lookup, so such an id is
  // unknown and the message repeats it as given.
  const Case cases[] = {
      {"blank id", "  ", "Gym", "event_id is required"},
      {"unknown id before blank title", "nope", "  ", "bill event not found: nope"},
      {"leading blank in id", " recurring_detect:GYM:2024-03-01", "Gym",
       "bill event not found:  recurring_detect:GYM:2024-03-01"},
      {"blank title", "recurring_detect:GYM:2024-03-01", " ", "title is required"},
  };
  for (const Case& c : cases) {
    auto updated = bills::update_event(c.id, c.title, 10, "2024-03-02");
    ASSERT_FALSE(updated.ok()) << c.name;
    EXPECT_EQ(updated.error(), c.error) << c.name;
  }
  // The edit moves the due date, but the id keeps its old date. After an edit the date inside an
  // id can thus differ from the event's due_date.
  auto updated = bills::update_event("recurring_detect:GYM:2024-03-01", " Gym plus ", 35, "2024-03-05");
  ASSERT_TRUE(updated.ok()) << updated.error();
  EXPECT_EQ((*updated)["event"]["source"], "manual");
  EXPECT_EQ((*updated)["event"]["title"], "Gym plus");
  EXPECT_EQ((*updated)["event"]["due_date"], "2024-03-05");
  EXPECT_EQ((*updated)["event"]["event_id"], "recurring_detect:GYM:2024-03-01");
}

TEST_F(BillsCalendarTest, SkipHidesAndPayKeepsWithALedgerRow) {
  auto created = bills::create_event(rent());
  ASSERT_TRUE(created.ok());
  const std::string id = (*created)["event"]["event_id"];
  ASSERT_TRUE(bills::mark_paid(id, "").ok());
  // Paying adds one row to the edits table, with the event's id in the column for transaction ids.
  EXPECT_EQ(store_text("SELECT tx_id || ' ' || op_type FROM transaction_edits"), id + " bill_paid");
  EXPECT_EQ((*bills::get_calendar("2024-03-15", "2024-03-15"))["count"], 1) << "paid events stay listed";
  // An event already paid can still be skipped. Its status is replaced, and only then does it
  // leave the calendar.
  auto skipped = bills::mark_skipped(id);
  ASSERT_TRUE(skipped.ok());
  EXPECT_EQ((*skipped)["status"], "skipped");
  EXPECT_EQ((*bills::get_calendar("2024-03-15", "2024-03-15"))["count"], 0);
  // Skipping an unknown id succeeds, whereas deleting one is an error.
  EXPECT_TRUE(bills::mark_skipped("nope").ok());

  auto deleted = bills::delete_event("nope");
  ASSERT_FALSE(deleted.ok());
  EXPECT_EQ(deleted.error(), "bill event not found: nope");
  // Delete finds the event although it is skipped and hidden from the calendar, and removes its
  // row.
  EXPECT_TRUE(bills::delete_event(id).ok());
  EXPECT_EQ(store_count("bill_calendar_events"), 0);
}

}  // namespace
}  // namespace wexo
