// The budget, bills calendar and notification commands through the command
// table, as the page calls them: argument names and types, the replies, the
// refresh of the inferred bills, and a notification reaching both the
// page's events and the open window's desktop notifications.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "support/test_app.h"
#include "teller/cache/transactions.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

using testing::invoke_and_wait;

// A window that only records the desktop notifications it is asked to show.
struct FakeDesktop {
  // Held by the notify callback while it appends and by a test while it reads bodies, so the two
  // may run on different threads.
  std::mutex mutex;
  std::vector<std::string> bodies;  // guarded by mutex

  // The notify callback keeps a pointer to this object, so a FakeDesktop has to outlive every
  // window it has handed out and must not be moved.
  host::NativeWindow window() {
    host::NativeWindow window;
    // Does nothing, as titles are of no interest here, but is filled in so that a title change has
    // something to call.
    window.set_title = [](const std::string&) {};
    window.notify = [this](const std::string&, const std::string& body) {
      std::lock_guard lock(mutex);
      bodies.push_back(body);
    };
    return window;
  }
};

// Joins the store that StoreTest prepares to an app whose window is the fake desktop, so that a
// test can follow one command into the tables, the page's events and the desktop.
class PlanningCommandsTest : public testing::StoreTest {
 protected:
  // Runs before the members are destroyed, so desktop_ is still alive for a notification that
  // arrives while the app is stopping.
  void TearDown() override { testing::stop_test_app(app_); }

  // Uses EXPECT because gtest's ASSERT macros need a function that returns void. A refused command
  // therefore fails the test but still hands back its body, and the caller's next checks run on
  // that.
  json ok(const std::string& command, json args = json::object()) {
    auto answer = invoke_and_wait(app_, command, std::move(args));
    EXPECT_TRUE(answer.ok) << command << ": " << answer.body.dump();
    return answer.body;
  }

  // Has to stay above app_: members are built in the order of their declaration, and app_'s
  // initializer already calls desktop_.window(). Destruction runs the other way round, so the app
  // goes first.
  FakeDesktop desktop_;
  host::AppHandle app_ = testing::make_test_app({.window = desktop_.window()});
};

TEST_F(PlanningCommandsTest, ArgumentsOfTheWrongTypeAreRefused) {
  struct Case {
    const char* name;
    const char* command;
    json args;
  };
  // Each row has one fault, so a refusal can be put down to it. The second row, for instance, is
  // complete but for a frequency of 2.5 days, which shows that a fraction is refused and not
  // rounded.
  const Case cases[] = {
      {"month missing", "budget_month_get", json::object()},
      {"fractional period", "bills_calendar_create_event",
       {{"merchant_key", "A"}, {"title", "A"}, {"expected_amount", 1}, {"due_date", "2024-01-01"},
        {"frequency_days", 2.5}, {"confidence", 1}}},
      {"rule type not text", "notifications_test", {{"rule_type", 5}}},
      {"paid id missing", "bills_calendar_mark_paid", {{"event_id", "x"}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(invoke_and_wait(app_, c.command, c.args).ok) << c.name;
  const auto refused = invoke_and_wait(app_, "budget_month_set", {{"month", "2024-01"}, {"categories_json", "[]"}});
  EXPECT_EQ(refused.error(), "categories must be an array") << "the value itself, not JSON text";
}

TEST_F(PlanningCommandsTest, BudgetMonthSetPreviewApplyClose) {
  const json categories = json::array({{{"category", "Food"}, {"budgeted", 300}}, {{"category", "Salary"}, {"budgeted", 10}}});
  // Both categories count as planned expense, Salary too: 300 + 10 = 310, which leaves 0 planned
  // income.
  EXPECT_EQ(ok("budget_month_set", {{"month", "2024-01"}, {"categories_json", categories}}),
            (json{{"ok", true}, {"month", "2024-01"}, {"category_count", 2}, {"income_planned", 0.0},
                  {"expense_planned", 310.0}}));
  // February gets Food but no Salary, so that one of January's two categories has nowhere to roll
  // over to.
  ok("budget_month_set", {{"month", "2024-02"}, {"categories_json", json::array({{{"category", "Food"}, {"budgeted", 300}}})}});
  // This test stores no transactions, so each budget is left over in full. The preview adds up
  // both, 300 + 10, whether or not February has the category.
  EXPECT_EQ(ok("budget_rollover_preview", {{"from_month", "2024-01"}, {"to_month", "2024-02"}})["total_rollover"], 310.0);
  // Applying moves only what has a row in the target month: Food's 300 is the total, and Salary's
  // 10 is reported under missing_targets instead.
  const json applied = ok("budget_rollover_apply", {{"from_month", "2024-01"}, {"to_month", "2024-02"}});
  EXPECT_EQ(applied["total_rollover"], 300.0);
  EXPECT_EQ(applied["missing_targets"], json::parse(R"([{"category":"Salary","rollover_amount":10.0}])"));
  // A close mode that is not an object is tolerated: the month is closed all the same, and the
  // answer names no target month.
  const json closed = ok("budget_month_close", {{"month", "2024-02"}, {"close_mode_json", "not an object"}});
  EXPECT_EQ(closed["target_month"], "");
  const json month = ok("budget_month_get", {{"month", "2024-02"}});
  EXPECT_EQ(month["data"]["month_info"]["closed"], true);
  EXPECT_EQ(month["data"]["month_info"]["rollover_in"], 0.0) << "the close set the month's own totals";
  // The rollover applied before the close is still on the category, although the month's own
  // rollover_in reads 0.
  EXPECT_EQ(month["data"]["categories"][0]["rollover_amount"], 300.0);
}

TEST_F(PlanningCommandsTest, BillsCalendarCommands) {
  const json created = ok("bills_calendar_create_event", {{"merchant_key", "RENT"}, {"title", "Rent"},
                                                          {"expected_amount", 1200}, {"due_date", "2024-03-15"},
                                                          {"frequency_days", 30}, {"confidence", 0.9}});
  const std::string id = created["event"]["event_id"];
  // Derived as the due date less the frequency: 30 days before 15 March 2024 is 14 February, as
  // that February has 29 days.
  EXPECT_EQ(created["event"]["last_date"], "2024-02-14");
  const json updated = ok("bills_calendar_update_event",
                          {{"event_id", id}, {"title", "Rent"}, {"expected_amount", 1250}, {"due_date", "2024-03-16"}});
  EXPECT_EQ(updated["event"]["expected_amount"], 1250.0);
  // The calls build on one another: the id comes from the create, and the update has moved the due
  // date to 16 March, still inside the range queried next.
  EXPECT_EQ(ok("bills_calendar_mark_paid", {{"event_id", id}, {"paid_tx_id", "tx9"}}),
            (json{{"ok", true}, {"event_id", id}, {"paid_tx_id", "tx9"}}));
  const json calendar = ok("bills_calendar_get", {{"range_start", "2024-03-01"}, {"range_end", "2024-03-31"}});
  EXPECT_EQ(calendar["count"], 1);
  EXPECT_EQ(calendar["events"][0]["status"], "paid");
  // A paid event can still be skipped; the later status replaces the earlier one.
  EXPECT_EQ(ok("bills_calendar_skip", {{"event_id", id}})["status"], "skipped");
  EXPECT_EQ(ok("bills_calendar_delete_event", {{"event_id", id}}), (json{{"ok", true}, {"event_id", id}}));
  // With no transactions stored by this test there is no recurring charge to find, so the refresh
  // succeeds with a count of 0.
  EXPECT_EQ(ok("bills_calendar_refresh_auto_events"), (json{{"generated_count", 0}, {"ok", true}}));
}

TEST_F(PlanningCommandsTest, RefreshListsTheBillsOfARecurringCharge) {
  testing::store_exec("INSERT INTO cached_accounts (id, name, account_type) VALUES ('chk', 'Checking', 'depository')");
  // The dates are counted from today and not fixed, so the bills expected below lie in the future
  // on whatever day the test runs.
  const std::string today = local_date_today();
  std::vector<teller::CachedTransaction> ledger;
  // 35 days apart, so that no two charges share a calendar month.
  for (int back : {100, 65, 30}) {
    teller::CachedTransaction tx = testing::make_tx("w" + std::to_string(back), "chk", "-42.00", *add_days(today, -back));
    // The three charges share description, account and amount, and differ only in id and date, so
    // they form one recurring series.
    tx.description = "ZORBLAX WATER AUTOPAY";
    ledger.push_back(tx);
  }
  teller::cache::upsert_transactions(ledger);
  const json refreshed = ok("bills_calendar_refresh_auto_events");
  // The last charge was 30 days ago and the interval is 35 days, so the next bills fall 5 and 40
  // days from today. Both lie inside the 60 days queried below.
  EXPECT_EQ(refreshed["generated_count"], 2) << refreshed.dump();
  const json calendar = ok("bills_calendar_get", {{"range_start", today}, {"range_end", *add_days(today, 60)}});
  // An ASSERT, since the checks after it index into the events.
  ASSERT_EQ(calendar["count"], 2);
  EXPECT_EQ(calendar["events"][0]["due_date"], *add_days(today, 5));
  EXPECT_EQ(calendar["events"][0]["source"], "recurring_detect");
  // The charge is stored as -42.00, while a bill's expected amount is positive.
  EXPECT_EQ(calendar["events"][0]["expected_amount"], 42.0);
  EXPECT_EQ(ok("bills_calendar_refresh_auto_events")["generated_count"], 2) << "the same events, rewritten";
  // The count repeated by the second refresh could also come from added rows; the table shows that
  // there are still two.
  EXPECT_EQ(testing::store_count("bill_calendar_events"), 2);
}

TEST_F(PlanningCommandsTest, NotificationReachesThePageAndTheDesktop) {
  std::vector<std::string> events;
  std::mutex events_mutex;
  app_.events().listen("wexo://notification");
  // The callback gets the event as wire text and copies it under the lock, for the test to parse
  // later.
  const auto stream = app_.events().subscribe([&](std::shared_ptr<const std::string> wire) {
    std::lock_guard lock(events_mutex);
    events.push_back(*wire);
  });
  const json sent = ok("notifications_test", {{"rule_type", "bill_due"}});
  EXPECT_EQ(sent["test_type"], "bill_due");
  {
    std::lock_guard lock(events_mutex);
    ASSERT_EQ(events.size(), 1u);
    // The page's event carries the very payload that the command returned to its caller, wrapped
    // with the event's name.
    EXPECT_EQ(json::parse(events[0]), (json{{"event", "wexo://notification"}, {"payload", sent["payload"]}}));
  }
  // The callback refers to events and events_mutex, which end with this test, so the stream is
  // dropped here. The block above has already released events_mutex.
  app_.events().unsubscribe(stream);
  std::lock_guard lock(desktop_.mutex);
  EXPECT_EQ(desktop_.bodies, std::vector<std::string>{"Test: Bill due - Test Bill $49.99"});
}

TEST_F(PlanningCommandsTest, RulesRoundTripAndCheckCounts) {
  const json rule = {{"rule_type", "large_txn"}, {"enabled", true}, {"threshold_amount", 100},
                     {"days_before_due", 3}, {"quiet_hours", nullptr}, {"channel", "desktop"}};
  EXPECT_EQ(ok("notification_rules_set", {{"rules_json", json::array({rule})}}), (json{{"ok", true}, {"rule_count", 1}}));
  const json rules = ok("notification_rules_get");
  ASSERT_EQ(rules["rules"].size(), 1u);
  EXPECT_EQ(rules["rules"][0]["threshold_amount"], 100.0);
  // Spending is negative, and the rule compares its size: 150 is above the threshold of 100, so
  // one notification is due.
  teller::cache::upsert_transactions({testing::make_tx("t1", "chk", "-150.00", "2024-06-01")});
  EXPECT_EQ(ok("notifications_check"), (json{{"ok", true}, {"rules_checked", 1}, {"notifications_sent", 1}}));
  // The transaction still matches, but it has been notified once and is not sent again; the
  // desktop count below confirms it.
  EXPECT_EQ(ok("notifications_check")["notifications_sent"], 0);
  std::lock_guard lock(desktop_.mutex);
  EXPECT_EQ(desktop_.bodies.size(), 1u);
}

}  // namespace
}  // namespace wexo
