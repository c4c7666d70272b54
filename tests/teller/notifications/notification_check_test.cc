// The notification check on a fixed local moment: quiet hours (also across
// midnight), which rules are evaluated, the bill window, the large
// transaction threshold, each subject sent once per rule, a failed send
// kept for the next check, the rule set's refusals, and the test payloads.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "teller/cache/bills.h"
#include "teller/cache/notifications.h"
#include "teller/cache/transactions.h"
#include "teller/notifications/check.h"
#include "teller/notifications/rules.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

namespace notifications = teller::notifications;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using Seconds = std::chrono::duration<double>;

// Runs the notification check on a fixed date and time of day, so that due windows and quiet hours
// do not depend on when the tests run. A test stores bills, transactions and rules, and check()
// then evaluates them at noon, sending through the emitter of FakePage, which keeps the payloads
// or fails on request. The outcome is read from three places: the returned counters, the payloads
// kept, and the notification_events rows that stop a repeat. Those rows last from one check to the
// next within a test, so a test that wants a bill announced again needs a new rule id.
constexpr const char* kToday = "2024-06-15";

notifications::LocalNow noon() { return {*parse_date(kToday), hours(12)}; }
// Offsets count calendar days from the fixed date: day(3) is 2024-06-18 and day(-1) is 2024-06-14.
std::string day(int offset) { return *add_days(kToday, offset); }

// Records what the check sends; fails every send while `failing` is set.
struct FakePage {
  std::vector<json> sent;
  bool failing = false;

  // The emitter holds a pointer to this page, so the page must outlive it. `failing` is read at
  // the time of the send, which lets a test change it between checks, and a failed send adds
  // nothing to `sent`.
  host::Emit emitter() {
    return [this](std::string_view event, const json& payload) -> Status {
      if (failing) return fail("the page has gone");
      EXPECT_EQ(event, "wexo://notification");
      sent.push_back(payload);
      return {};
    };
  }
};

class NotificationCheckTest : public testing::StoreTest {
 protected:
  // ASSERT_TRUE needs a function returning void, and its failure leaves just this helper, not the
  // calling test. Saving replaces the whole set, so a test must pass the rules it wants to keep
  // again.
  static void rules(json set) {
    auto saved = notifications::set_rules(set);
    ASSERT_TRUE(saved.ok()) << saved.error();
  }
  // The day count is passed as JSON rather than int so that cases can hand in a fraction or a
  // number too large for a signed integer.
  static json bill_rule(const std::string& id, json days = 3) {
    return {{"rule_id", id}, {"rule_type", "bill_due"}, {"enabled", true}, {"days_before_due", std::move(days)}};
  }
  static void bill(const std::string& id, int due_offset, const std::string& status = "upcoming") {
    ASSERT_TRUE(teller::cache::upsert_bill_event({{"event_id", id},
                                                  {"merchant_key", "M"},
                                                  {"title", "Power " + id},
                                                  {"expected_amount", 1234.5},
                                                  {"due_date", day(due_offset)},
                                                  {"confidence", 1},
                                                  {"source", "manual"},
                                                  {"status", status}})
                    .ok());
  }
  // Returns a value, so it cannot use ASSERT; the time given is always noon, which lies inside the
  // 11:00 to 13:00 quiet hours one test sets.
  json check() {
    auto result = notifications::check_and_notify(page_.emitter(), noon());
    EXPECT_TRUE(result.ok());
    return *result;
  }

  FakePage page_;
};

TEST_F(NotificationCheckTest, QuietHours) {
  struct Case {
    const char* name;
    json quiet;
    Seconds now;
    bool quiet_now;
  };
  // The start is later than the end, so the range wraps past midnight: quiet from 22:00 on, or
  // before 07:00. The start belongs to the range and the end does not, hence 22:00 is quiet and
  // 07:00:00 is not.
  const json night = {{"start", "22:00"}, {"end", "07:00"}};
  const json day_time = {{"start", "09:00"}, {"end", "17:00"}};
  // The time is a fractional count of seconds, so 7 * 3600 - 0.001 = 25199.999 must still be
  // quiet; rounding it to 25200 would end the night early. Equal start and end mean an empty
  // range, not a whole day. A bound that cannot be read, such as "7am", or a value that is not an
  // object turns quiet hours off, although 23:00 would fall in the intended night.
  const Case cases[] = {
      {"night at 23:30", night, hours(23) + minutes(30), true},
      {"night at 06:59:59", night, hours(6) + minutes(59) + seconds(59), true},
      {"night just before 07:00", night, Seconds(7 * 3600 - 0.001), true},
      {"night at 07:00:00", night, hours(7), false},
      {"night at 21:59", night, hours(21) + minutes(59), false},
      {"night at 22:00", night, hours(22), true},
      {"day at 12:00", day_time, hours(12), true},
      {"day at 17:00", day_time, hours(17), false},
      {"start equals end", {{"start", "08:00"}, {"end", "08:00"}}, hours(8), false},
      {"end reads 7am", {{"start", "22:00"}, {"end", "7am"}}, hours(23), false},
      {"not an object", json("22:00-07:00"), hours(23), false},
      {"null", json(), hours(23), false},
  };
  for (const Case& c : cases) EXPECT_EQ(notifications::in_quiet_hours(c.quiet, c.now), c.quiet_now) << c.name;
}

TEST_F(NotificationCheckTest, RulesThatAreNotEvaluatedStillCount) {
  EXPECT_EQ(check(), (json{{"ok", true}, {"rules_checked", 0}, {"notifications_sent", 0}}));
  // A bill due today is one an ordinary rule would announce, so zero sent shows that the rules
  // were passed over and not that there was nothing to say.
  bill("b1", 0);
  json disabled = bill_rule("r1");
  disabled["enabled"] = false;
  json mobile = bill_rule("r2");
  mobile["channel"] = "mobile";
  json other = bill_rule("r3");
  other["rule_type"] = "weekly_digest";
  json quiet = bill_rule("r4");
  quiet["quiet_hours"] = {{"start", "11:00"}, {"end", "13:00"}};
  rules(json::array({disabled, mobile, other, quiet}));
  EXPECT_EQ(check(), (json{{"ok", true}, {"rules_checked", 4}, {"notifications_sent", 0}}));
  EXPECT_TRUE(page_.sent.empty());
  // Recording the bill while quiet would mark it as sent for this rule and keep a later check from
  // announcing it.
  EXPECT_EQ(testing::store_count("notification_events"), 0) << "a quiet rule records nothing";
}

// Both ends of the window count: with 3 days it runs from June 15 to June 18, so "in3" is
// announced and "in4", due on June 19, is not. Paid and skipped bills stay out although their date
// fits.
TEST_F(NotificationCheckTest, BillWindowRunsFromTodayForTheRulesDays) {
  bill("today", 0);
  bill("in3", 3);
  bill("in4", 4);
  bill("yesterday", -1);
  bill("paid", 1, "paid");
  bill("skipped", 1, "skipped");
  // An email rule is still sent through the page, unlike the mobile channel, which is passed over.
  json email = bill_rule("r1");
  email["channel"] = "email";
  rules(json::array({email}));
  EXPECT_EQ(check()["notifications_sent"], 2);
  ASSERT_EQ(page_.sent.size(), 2u);
  EXPECT_EQ(page_.sent[0], (json{{"type", "bill_due"},
                                 {"event_id", "today"},
                                 {"title", "Power today"},
                                 {"due_date", kToday},
                                 {"expected_amount", 1234.5},
                                 {"message", std::string("Bill due: Power today - $1234.50 on ") + kToday}}));
  EXPECT_EQ(page_.sent[1]["event_id"], "in3");
}

TEST_F(NotificationCheckTest, DayCountsOutsideTheWindowAnnounceNothing) {
  bill("today", 0);
  struct Case {
    const char* name;
    json days;
    int sent;
  };
  const Case cases[] = {{"minus one", -1, 0}, {"a fraction counts as 3", 2.5, 1}, {"365", 365, 1}};
  int n = 0;
  for (const Case& c : cases) {
    // A fresh rule id for each case, because sent records are kept per rule and bill: under one id
    // the 365 case would send 0, the bill having been announced in the case before. With -1 the
    // window ends before it begins, 2.5 is no integer and falls back to 3, and 365 is the largest
    // count set_rules accepts.
    rules(json::array({bill_rule("rule" + std::to_string(++n), c.days)}));
    EXPECT_EQ(check()["notifications_sent"], c.sent) << c.name;
  }
}

TEST_F(NotificationCheckTest, TwoChecksSendOnceAndEachRuleItsOwn) {
  bill("b1", 1);
  rules(json::array({bill_rule("r1")}));
  EXPECT_EQ(check()["notifications_sent"], 1);
  EXPECT_EQ(check()["notifications_sent"], 0);
  // Saving r1 again does not clear what it has sent, so the one new notification comes from r2.
  rules(json::array({bill_rule("r1"), bill_rule("r2")}));
  EXPECT_EQ(check()["notifications_sent"], 1) << "the second rule announces the same bill once";
  EXPECT_EQ(page_.sent.size(), 2u);
}

TEST_F(NotificationCheckTest, FailedSendIsKeptForTheNextCheck) {
  bill("b1", 1);
  rules(json::array({bill_rule("r1")}));
  page_.failing = true;
  EXPECT_EQ(check()["notifications_sent"], 0);
  // A failed send must leave no event row behind, since that row is what would make the next check
  // treat the bill as announced.
  EXPECT_EQ(testing::store_count("notification_events"), 0);
  EXPECT_EQ(log_.messages("[Notifications] Failed to emit notification: ").size(), 1u);
  page_.failing = false;
  EXPECT_EQ(check()["notifications_sent"], 1);
  EXPECT_EQ(testing::store_count("notification_events"), 1);
}

// A claim answers true to the first caller for a pair of rule and subject, and false to later ones
// even under a new notification id. Releasing r1 frees that pair alone: r2 keeps its record for
// the same bill, and r1 can claim again.
TEST_F(NotificationCheckTest, ClaimIsOncePerRuleAndSubjectUntilReleased) {
  const json payload = {{"type", "test"}};
  EXPECT_EQ(teller::cache::claim_notification("n1", "r1", "bill_x", payload).value(), true);
  EXPECT_EQ(teller::cache::claim_notification("n2", "r1", "bill_x", payload).value(), false);
  EXPECT_EQ(teller::cache::claim_notification("n3", "r2", "bill_x", payload).value(), true) << "another rule";
  ASSERT_TRUE(teller::cache::release_notification("r1", "bill_x").ok());
  EXPECT_FALSE(teller::cache::has_notification_been_sent("r1", "bill_x"));
  EXPECT_TRUE(teller::cache::has_notification_been_sent("r2", "bill_x"));
  EXPECT_EQ(teller::cache::claim_notification("n4", "r1", "bill_x", payload).value(), true);
}

TEST_F(NotificationCheckTest, LargeTransactionsReachTheThreshold) {
  std::vector<teller::CachedTransaction> ledger;
  // Against a threshold of 500, "big" counts by its size despite the minus sign, "edge" counts
  // because reaching the threshold is enough, "below" misses by a cent, and "odd" has no numeric
  // amount to compare.
  for (const auto& [id, amount] : std::vector<std::pair<std::string, std::string>>{
           {"big", "-750.00"}, {"edge", "500.00"}, {"below", "499.99"}, {"odd", "abc"}}) {
    teller::CachedTransaction tx = testing::make_tx(id, "chk", amount, "2024-06-01");
    tx.description = "Store " + id;
    ledger.push_back(tx);
  }
  teller::cache::upsert_transactions(ledger);
  const json rule = {{"rule_id", "big"}, {"rule_type", "large_txn"}, {"enabled", true}, {"threshold_amount", 500}};
  // The two extra rules must add nothing: a threshold of 0 does not mean every transaction, and
  // "500" as text is not read as 500. Either one matching would raise the total above 2.
  rules(json::array({rule, {{"rule_id", "zero"}, {"rule_type", "large_txn"}, {"threshold_amount", 0}},
                     {{"rule_id", "text"}, {"rule_type", "large_txn"}, {"threshold_amount", "500"}}}));
  EXPECT_EQ(check()["notifications_sent"], 2);
  ASSERT_EQ(page_.sent.size(), 2u);
  // The order of the two payloads is left open, so the one for "big" is looked up by id. Its
  // amount keeps the sign while the message shows the size, $750.00.
  const json& big = page_.sent[0]["tx_id"] == "big" ? page_.sent[0] : page_.sent[1];
  EXPECT_EQ(big, (json{{"type", "large_txn"},
                       {"tx_id", "big"},
                       {"amount", -750.0},
                       {"description", "Store big"},
                       {"date", "2024-06-01"},
                       {"message", "Large transaction: $750.00 at Store big"}}));
}

TEST_F(NotificationCheckTest, RuleSetRefusals) {
  rules(json::array({bill_rule("keep")}));
  struct Case {
    const char* name;
    json set;
    const char* error;
  };
  // Where a bad element follows a valid one, the valid one must not be saved either. The last
  // value is the largest unsigned 64-bit integer; it is refused for its size instead of wrapping
  // to -1 or falling back to the default.
  const Case cases[] = {
      {"object", json::object(), "rules must be an array"},
      {"number element", json::array({bill_rule("a"), 5}), "each rule must be an object or null"},
      {"a year and a day", json::array({bill_rule("a", 366)}), "days_before_due must be at most 365"},
      {"beyond 64 bits", json::array({bill_rule("a", json(18446744073709551615ull))}),
       "days_before_due must be at most 365"},
  };
  for (const Case& c : cases) {
    auto saved = notifications::set_rules(c.set);
    ASSERT_FALSE(saved.ok()) << c.name;
    EXPECT_EQ(saved.error(), c.error) << c.name;
  }
  auto kept = notifications::get_rules();
  ASSERT_TRUE(kept.ok());
  ASSERT_EQ((*kept)["rules"].size(), 1u);
  EXPECT_EQ((*kept)["rules"][0]["rule_id"], "keep");

  // A null element stands for a rule with nothing filled in: it is given a generated id of 36
  // characters, the length of a UUID in text form, and is enabled.
  rules(json::array({nullptr}));
  kept = notifications::get_rules();
  EXPECT_EQ((*kept)["rules"][0]["rule_id"].get<std::string>().size(), 36u);
  EXPECT_EQ((*kept)["rules"][0]["enabled"], true);
  rules(json::array());
  EXPECT_EQ(testing::store_count("notification_rules"), 0);
}

TEST_F(NotificationCheckTest, TestPayloadsConsultNothingAndRecordNothing) {
  struct Case {
    const char* rule_type;
    json payload;
  };
  // No bill, transaction or rule is stored here, so the payloads can come from the rule type and
  // the date alone. A type without a sample of its own, such as "weekly", gets the generic "test"
  // payload.
  const Case cases[] = {
      {"bill_due",
       {{"type", "bill_due"}, {"event_id", "test_notification"}, {"title", "Test Bill"}, {"due_date", kToday},
        {"expected_amount", 49.99}, {"message", "Test: Bill due - Test Bill $49.99"}}},
      {"large_txn",
       {{"type", "large_txn"}, {"tx_id", "test_notification"}, {"amount", 999.99},
        {"description", "Test Large Transaction"}, {"date", kToday},
        {"message", "Test: Large transaction $999.99 at Test Merchant"}}},
      {"weekly", {{"type", "test"}, {"message", "Test notification for rule type: weekly"}}},
  };
  for (const Case& c : cases) {
    auto sent = notifications::test_notification(page_.emitter(), c.rule_type, *parse_date(kToday));
    ASSERT_TRUE(sent.ok()) << c.rule_type;
    EXPECT_EQ(*sent, (json{{"ok", true}, {"test_type", c.rule_type}, {"payload", c.payload}})) << c.rule_type;
    EXPECT_EQ(page_.sent.back(), c.payload) << c.rule_type;
  }
  EXPECT_EQ(testing::store_count("notification_events"), 0);
}

}  // namespace
}  // namespace wexo
