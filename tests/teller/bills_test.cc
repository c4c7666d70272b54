// The bill calendar: field defaults, upserts in place, the date range, the
// existence test, status marks, deletion, and the de-duplication keys.
#include "teller/cache/bills.h"

#include <gtest/gtest.h>

#include <string>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

// All tests here reach the store through the cache functions and the raw SQL helpers. The fixture
// adds nothing to its base, whose log_ lets a test check what the cache logged.
class BillsTest : public testing::StoreTest {};

// Two bills made with the same due date and status differ only in their id, which the
// de-duplication tests rely on. A test that needs another variation changes or erases keys on the
// returned object.
json bill(const char* id, const char* due_date, const char* status = "upcoming") {
  return json{{"event_id", id},       {"merchant_key", "netflix"}, {"title", "Netflix"},
              {"expected_amount", 15.99}, {"due_date", due_date}, {"confidence", 0.9},
              {"source", "recurring_detect"}, {"status", status}};
}

// ASSERT_TRUE returns from the function it stands in, so this helper must be void. A failed write
// ends only put and marks the test as failed; the calling test goes on to its next line.
void put(const json& event) {
  const Status written = upsert_bill_event(event);
  ASSERT_TRUE(written.ok()) << written.error();
}

// The ids keep the order of the events, so comparing the result with a list checks the sorting as
// well as the contents. An event without event_id makes at() throw.
std::vector<std::string> ids_of(const std::vector<json>& events) {
  std::vector<std::string> ids;
  for (const json& e : events) ids.push_back(e.at("event_id"));
  return ids;
}

// The whole object is compared, so a ninth key such as notes coming back would fail the test just
// as a missing one would.
TEST_F(BillsTest, AnEventComesBackWithItsEightKeys) {
  json event = bill("e1", "2024-05-03");
  event["expected_amount"] = 40;  // an integer is read back as a real
  event["notes"] = "not stored";
  put(event);
  const auto read = get_bill_event("e1");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (json{{"event_id", "e1"}, {"merchant_key", "netflix"}, {"title", "Netflix"},
                         {"expected_amount", 40.0}, {"due_date", "2024-05-03"}, {"confidence", 0.9},
                         {"source", "recurring_detect"}, {"status", "upcoming"}}));
  // JSON equality treats 40 and 40.0 as the same number, so the comparison above would pass for an
  // integer too. Only this line pins the stored type.
  EXPECT_TRUE(read->at("expected_amount").is_number_float());
  EXPECT_FALSE(get_bill_event("E1")) << "the id is matched exactly";
  EXPECT_FALSE(get_bill_event("nope"));
}

// Each case changes one key of a complete bill, so a wrong default points at a single field. Text
// is not parsed into numbers: "15.99" becomes 0.0, while the integer -3 is accepted and read back
// as -3.0.
TEST_F(BillsTest, MissingOrIllTypedFieldsTakeTheirDefaults) {
  struct Case {
    const char* name;
    const char* key;
    json value;  // null: the key is removed
    json stored;
  };
  const Case cases[] = {
      {"merchant_key missing", "merchant_key", nullptr, ""},
      {"merchant_key a number", "merchant_key", 5, ""},
      {"title missing", "title", nullptr, ""},
      {"title an array", "title", json::array({"Netflix"}), ""},
      {"expected_amount missing", "expected_amount", nullptr, 0.0},
      {"expected_amount as text", "expected_amount", "15.99", 0.0},
      {"expected_amount negative integer", "expected_amount", -3, -3.0},
      {"due_date missing", "due_date", nullptr, ""},
      {"due_date a boolean", "due_date", true, ""},
      {"confidence missing", "confidence", nullptr, 0.0},
      {"confidence as text", "confidence", "high", 0.0},
      {"confidence an integer", "confidence", 1, 1.0},
      {"source missing", "source", nullptr, "recurring_detect"},
      {"source a number", "source", 1, "recurring_detect"},
      {"source manual", "source", "manual", "manual"},
      {"status missing", "status", nullptr, "upcoming"},
      {"status an object", "status", json{{"s", "paid"}}, "upcoming"},
      {"status paid", "status", "paid", "paid"},
  };
  for (const Case& c : cases) {
    json event = bill("e1", "2024-05-03");
    // The null marker stands for an absent key, so the table does not try an explicit JSON null in
    // the event.
    if (c.value.is_null()) {
      event.erase(c.key);
    } else {
      event[c.key] = c.value;
    }
    put(event);
    const auto read = get_bill_event("e1");
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(read->at(c.key), c.stored) << c.name;
    // The last pass must leave the table empty, because the count at the end of the test expects
    // just the one row with the empty id.
    store_exec("DELETE FROM bill_calendar_events");
  }

  // Without an id, or as no object at all, the event is stored under the empty id.
  put(json{{"title", "No id"}});
  auto stored = get_bill_event("");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->at("title"), "No id");
  // The array has no keys to read, so every field takes its default. It lands on the same empty id
  // as the event before and replaces it: the title goes from "No id" to the empty string.
  put(json::array({1, 2}));
  stored = get_bill_event("");
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, (json{{"event_id", ""}, {"merchant_key", ""}, {"title", ""}, {"expected_amount", 0.0},
                                       {"due_date", ""}, {"confidence", 0.0}, {"source", "recurring_detect"},
                                       {"status", "upcoming"}}));
  EXPECT_EQ(store_count("bill_calendar_events"), 1);
}

// An upsert must update the existing row rather than delete and insert it, because de-duplication
// uses the rowid to tell which event came first.
TEST_F(BillsTest, WritingAnEventAgainReplacesItInPlace) {
  put(bill("e1", "2024-05-03"));
  // The second event makes the rowid check meaningful. With e1 alone, a delete followed by an
  // insert could get the same rowid back, since SQLite normally takes one more than the largest in
  // use; with e2 present the new row would land after it.
  put(bill("e2", "2024-05-04"));
  const std::string rowid = store_text("SELECT rowid FROM bill_calendar_events WHERE event_id = 'e1'");
  // The mark gives the later write a status to overwrite; without it, a status left untouched
  // would look the same as one reset to its default.
  ASSERT_TRUE(mark_bill_paid("e1").ok());
  EXPECT_EQ(get_bill_event("e1")->at("status"), "paid");

  json again = {{"event_id", "e1"}, {"merchant_key", "hulu"}, {"title", "Hulu"}, {"expected_amount", 7.5},
                {"due_date", "2024-06-01"}, {"confidence", 0.5}, {"source", "manual"}};  // no status: upcoming
  put(again);
  // The object was written without a status and now serves as the expected result, so the default
  // has to be added before comparing.
  again["status"] = "upcoming";
  EXPECT_EQ(*get_bill_event("e1"), again) << "all seven columns are replaced, the paid mark too";
  EXPECT_EQ(store_text("SELECT rowid FROM bill_calendar_events WHERE event_id = 'e1'"), rowid)
      << "the row keeps its rowid";
  EXPECT_EQ(store_count("bill_calendar_events"), 2);
}

// The rows go in out of date order, with "late" first, so the expected list also proves sorting by
// due date. "first" and "late" lie exactly on the two bounds and are included; "before" and
// "after" lie one day outside and are not.
TEST_F(BillsTest, TheCalendarGivesTheRangeWithoutSkippedEvents) {
  put(bill("late", "2024-05-31"));
  put(bill("before", "2024-04-30"));
  put(bill("first", "2024-05-01"));
  put(bill("paid", "2024-05-10", "paid"));
  put(bill("skipped", "2024-05-10", "skipped"));
  put(bill("after", "2024-06-01"));

  auto range = get_bill_calendar("2024-05-01", "2024-05-31");
  ASSERT_TRUE(range.ok()) << range.error();
  EXPECT_EQ(ids_of(*range), (std::vector<std::string>{"first", "paid", "late"}));

  range = get_bill_calendar("2024-05-10", "2024-05-10");
  ASSERT_TRUE(range.ok()) << range.error();
  EXPECT_EQ(ids_of(*range), std::vector<std::string>{"paid"}) << "one day: paid shows, skipped never";
  // The calendar and the single read must give an event in the same shape, so callers can treat
  // both results alike.
  EXPECT_EQ(range->at(0), *get_bill_event("paid"));

  range = get_bill_calendar("2024-06-02", "2024-05-01");
  ASSERT_TRUE(range.ok());
  EXPECT_TRUE(range->empty()) << "an inverted range holds nothing";
}

// Two kinds of trouble are kept apart: a row that cannot be read is logged and left out while the
// call still succeeds, but a query that cannot run makes the whole call fail with the database's
// message.
TEST_F(BillsTest, TheCalendarSkipsUnreadableRowsAndFailsWithoutItsTable) {
  put(bill("good", "2024-05-01"));
  put(bill("bad", "2024-05-02"));
  // SQLite keeps text that is not a number as text even in a numeric column, so this row holds a
  // confidence that cannot be read as a real.
  store_exec("UPDATE bill_calendar_events SET confidence = 'sure' WHERE event_id = 'bad'");
  auto range = get_bill_calendar("2024-05-01", "2024-05-31");
  ASSERT_TRUE(range.ok()) << range.error();
  EXPECT_EQ(ids_of(*range), std::vector<std::string>{"good"});
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), 1u);
  EXPECT_FALSE(get_bill_event("bad")) << "a single unreadable event reads as nothing";

  store_exec("ALTER TABLE bill_calendar_events RENAME TO bills_aside");
  // The three results are collected before the table gets its name back, and the assertions come
  // after that. An ASSERT between the two renames could return early and leave the table under the
  // wrong name.
  range = get_bill_calendar("2024-05-01", "2024-05-31");
  const bool exists = bill_event_exists("netflix", "2024-05-01");
  const auto one = get_bill_event("good");
  store_exec("ALTER TABLE bills_aside RENAME TO bill_calendar_events");
  ASSERT_FALSE(range.ok());
  EXPECT_EQ(range.error(), "no such table: bill_calendar_events");
  EXPECT_FALSE(exists) << "a failing query answers false";
  EXPECT_FALSE(one);
}

// Existence depends on the merchant key and the due date alone. A bill already paid or skipped
// still counts, so a caller that checks before adding a detected bill does not bring it back as
// upcoming.
TEST_F(BillsTest, ExistenceIgnoresStatusAndSource) {
  struct Case {
    const char* name;
    const char* status;
    const char* source;
  };
  const Case cases[] = {
      {"upcoming detected", "upcoming", "recurring_detect"},
      {"paid", "paid", "recurring_detect"},
      {"skipped", "skipped", "recurring_detect"},
      {"manual", "upcoming", "manual"},
  };
  for (const Case& c : cases) {
    json event = bill("e1", "2024-05-03", c.status);
    event["source"] = c.source;
    put(event);
    EXPECT_TRUE(bill_event_exists("netflix", "2024-05-03")) << c.name;
    EXPECT_FALSE(bill_event_exists("netflix", "2024-05-04")) << c.name;
    EXPECT_FALSE(bill_event_exists("Netflix", "2024-05-03")) << c.name << ": the merchant key is matched exactly";
    // With the row gone, the next case cannot be answered by the previous one, and the check after
    // the loop sees an empty table.
    store_exec("DELETE FROM bill_calendar_events");
  }
  EXPECT_FALSE(bill_event_exists("netflix", "2024-05-03"));
}

// A mark looks at the id and not at the current status, so skipped can become paid directly. An
// unknown id matches no row, which counts as success and creates nothing.
TEST_F(BillsTest, MarksSetTheStatusAndIgnoreUnknownIds) {
  put(bill("e1", "2024-05-03"));
  ASSERT_TRUE(mark_bill_skipped("e1").ok());
  EXPECT_EQ(get_bill_event("e1")->at("status"), "skipped");
  ASSERT_TRUE(mark_bill_paid("e1").ok());
  EXPECT_EQ(get_bill_event("e1")->at("status"), "paid") << "whatever the status was";
  EXPECT_TRUE(mark_bill_paid("nope").ok());
  EXPECT_TRUE(mark_bill_skipped("nope").ok());
  EXPECT_EQ(store_count("bill_calendar_events"), 1);
}

// Unlike the marks, deletion reports an id that matches no row. The second delete of e1 therefore
// fails with a message naming the id, and e2 shows that only the matching row went.
TEST_F(BillsTest, DeletionTellsAMissingEventFromAFailure) {
  put(bill("e1", "2024-05-03"));
  put(bill("e2", "2024-05-04"));
  ASSERT_TRUE(delete_bill_event("e1").ok());
  EXPECT_FALSE(get_bill_event("e1"));
  const Status again = delete_bill_event("e1");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "bill event not found: e1");
  EXPECT_TRUE(get_bill_event("e2"));
}

// A trigger makes the database refuse one kind of statement with the text "boom". Each writer must
// pass that text on behind its own prefix, so a caller can see which operation failed and why.
TEST_F(BillsTest, WritersReportTheirFailures) {
  struct Case {
    const char* name;
    const char* trigger_on;
    // A plain function pointer is enough because the lambdas capture nothing; a case that needs a
    // local variable would not convert to this type.
    Status (*write)();
    const char* error;
  };
  const Case cases[] = {
      {"upsert", "INSERT", [] { return upsert_bill_event(bill("new", "2024-05-05")); },
       "Failed to upsert bill event: boom"},
      {"paid", "UPDATE", [] { return mark_bill_paid("e1"); }, "Failed to mark bill paid: boom"},
      {"skipped", "UPDATE", [] { return mark_bill_skipped("e1"); }, "Failed to mark bill skipped: boom"},
      {"delete", "DELETE", [] { return delete_bill_event("e1"); }, "Failed to delete bill event: boom"},
  };
  // The row has to exist before the loop. SQLite triggers fire once per affected row, so without
  // e1 the two marks would match nothing and succeed instead of reaching the trigger.
  put(bill("e1", "2024-05-03"));
  for (const Case& c : cases) {
    // A temporary trigger belongs to the connection that created it, so this works only while the
    // helper and the cache use the same connection.
    store_exec(std::string("CREATE TEMP TRIGGER refuse BEFORE ") + c.trigger_on +
               " ON bill_calendar_events BEGIN SELECT RAISE(ABORT, 'boom'); END");
    const Status written = c.write();
    // The trigger is dropped before any assertion can return, and because the next case creates
    // one under the same name.
    store_exec("DROP TRIGGER temp.refuse");
    ASSERT_FALSE(written.ok()) << c.name;
    EXPECT_EQ(written.error(), c.error) << c.name;
  }
  // All four writes were refused, so e1 must be exactly as it was first written, with neither mark
  // applied.
  EXPECT_EQ(*get_bill_event("e1"), bill("e1", "2024-05-03"));
  EXPECT_FALSE(get_bill_event("new"));
}

// Two events are the same bill when merchant key, due date, source and status match exactly, the
// amounts round to the same cents, and the titles match after trimming spaces and folding ASCII
// case. For example, 15.9949 and 15.992 both round to 15.99, while 16.0 does not. A tab is not
// trimmed, and accented letters are not folded. Id and confidence play no part.
TEST_F(BillsTest, DedupKeysDecideWhichEventsAreTheSameBill) {
  struct Case {
    const char* name;
    const char* key;  // of the second event, which is otherwise a copy of the first
    json value;
    bool same_bill;
    // The default lets the cases leave this out; only the last one needs a first title that itself
    // holds a non-ASCII letter.
    const char* first_title = "Netflix";
  };
  const Case cases[] = {
      {"only the id differs", "event_id", "second", true},
      {"confidence differs", "confidence", 0.1, true},
      {"title in other ASCII case", "title", "NETFLIX", true},
      {"title with spaces around", "title", "  netflix ", true},
      {"amount rounds to the same cents", "expected_amount", 15.9949, true},
      {"amount a fraction of a cent above", "expected_amount", 15.992, true},
      {"merchant_key differs", "merchant_key", "hulu", false},
      {"merchant_key in other case", "merchant_key", "Netflix", false},
      {"due_date differs", "due_date", "2024-05-04", false},
      {"source differs", "source", "manual", false},
      {"status differs", "status", "paid", false},
      {"amount differs by a cent", "expected_amount", 16.0, false},
      {"title differs inside", "title", "Net flix", false},
      {"title ends in a tab", "title", "Netflix\t", false},
      {"title in other non-ASCII case", "title", "Netflix \xC3\x89", false, "Netflix \xC3\xA9"},
  };
  for (const Case& c : cases) {
    json first = bill("first", "2024-05-03");
    first["title"] = c.first_title;
    json second = first;
    // The id is set before the case's own key is applied, so the first case, whose key is
    // event_id, just writes the same id again.
    second["event_id"] = "second";
    second[c.key] = c.value;
    put(first);
    put(second);
    // This bill differs from the first by its due date, so it must survive each pass and shows
    // that nothing beyond the duplicate is removed.
    put(bill("other", "2024-05-20"));
    dedup_bill_events();
    EXPECT_TRUE(get_bill_event("first")) << c.name << ": the earlier event always stays";
    EXPECT_EQ(get_bill_event("second").has_value(), !c.same_bill) << c.name;
    EXPECT_TRUE(get_bill_event("other")) << c.name;
    store_exec("DELETE FROM bill_calendar_events");
  }
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(BillsTest, DedupKeepsTheEventTheTableReceivedFirstEvenAfterItIsRewritten) {
  // The ids sort against the insertion order, so that only the rowid can pick the survivor.
  put(bill("z-first", "2024-05-03"));
  put(bill("a-second", "2024-05-03"));
  put(bill("m-third", "2024-05-03"));
  put(bill("z-first", "2024-05-03"));  // rewritten in place: still the first row
  // Picking the smallest id would keep a-second, and picking the latest write would keep the
  // rewritten z-first only if the rewrite counted as new. Together with the rowid kept by the
  // upsert, the first inserted row wins.
  dedup_bill_events();
  auto range = get_bill_calendar("2024-05-01", "2024-05-31");
  ASSERT_TRUE(range.ok());
  EXPECT_EQ(ids_of(*range), std::vector<std::string>{"z-first"});
}

// Detected and manual events follow the same rule as long as both copies share the source. The
// call hands no error back here, so the log is where a failure shows.
TEST_F(BillsTest, DedupWorksOnManualEventsAndOnlyLogsItsFailure) {
  json manual = bill("m1", "2024-05-03");
  manual["source"] = "manual";
  put(manual);
  manual["event_id"] = "m2";
  put(manual);

  store_exec("CREATE TEMP TRIGGER refuse BEFORE DELETE ON bill_calendar_events BEGIN SELECT RAISE(ABORT, 'boom'); END");
  dedup_bill_events();
  store_exec("DROP TRIGGER temp.refuse");
  // The refused delete leaves both copies in place.
  EXPECT_EQ(store_count("bill_calendar_events"), 2);
  EXPECT_EQ(log_.messages(), std::vector<std::string>{"[TellerCache] dedup_bill_events failed: boom"});

  // The same call now removes m2, which proves that the two rows were duplicates all along and
  // that only the trigger kept them.
  dedup_bill_events();
  EXPECT_TRUE(get_bill_event("m1"));
  EXPECT_FALSE(get_bill_event("m2"));
}

}  // namespace
}  // namespace wexo::teller::cache
