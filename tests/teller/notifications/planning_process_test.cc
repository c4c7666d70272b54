// Budgets, the inferred bills and a test notification through the real
// program over a stored ledger: the refresh lists the bills of a recurring
// charge, a budget month goes through set, preview, apply and close, and the
// test notification arrives on the page's event stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/calendar.h"
#include "support/event_stream.h"
#include "support/shell_process.h"
#include "teller/cache/transactions.h"
#include "teller/store_fixture.h"

namespace wexo::testing {
namespace {

// Tests planning commands end to end: a ledger is written straight to the store, the real program
// is started on it, and commands are sent to its port. One test follows inferred bills and a
// budget month through the replies; the other reads a test notification from the event stream. The
// store must be filled before the refresh command runs, and the event listener registered before
// the notification is sent. TearDown stops the program and expects exit code 0.
class PlanningProcessTest : public StoreTest {
 protected:
  void TearDown() override {
    if (shell_.pid != 0) {
      EXPECT_EQ(stop_shell(shell_), 0);
    }
  }

  // Returns the body even when the status is not 200, since EXPECT_EQ records the failure and goes
  // on; the message carries the whole reply.
  json ok(const std::string& command, const json& args = json::object()) {
    const json reply = invoke_shell(shell_, command, args);
    EXPECT_EQ(reply["status"], 200) << command << ": " << reply.dump();
    return reply["body"];
  }

  RunningShell shell_;
};

TEST_F(PlanningProcessTest, InferredBillsAndBudgetMonthOverAStoredLedger) {
  store_exec("INSERT INTO cached_accounts (id, name, account_type) VALUES ('chk', 'Checking', 'depository')");
  const std::string today = local_date_today();
  std::vector<teller::CachedTransaction> ledger;
  // 35 days apart, so that no two charges share a calendar month.
  for (int back : {100, 65, 30}) {
    teller::CachedTransaction tx = make_tx("p" + std::to_string(back), "chk", "-65.00", *add_days(today, -back));
    tx.description = "QUUXNET BROADBAND AUTOPAY";
    ledger.push_back(tx);
  }
  teller::cache::upsert_transactions(ledger);

  shell_ = start_shell({"--headless"});
  ASSERT_NE(shell_.port, 0);
  // The charges lie 100, 65 and 30 days back, an interval of 35 days. The next is therefore due 35
  // - 30 = 5 days from today and the one after that at 40; a third, at 75, would lie past the 60
  // days read below.
  EXPECT_EQ(ok("bills_calendar_refresh_auto_events"), (json{{"generated_count", 2}, {"ok", true}}));
  const json calendar = ok("bills_calendar_get", {{"range_start", today}, {"range_end", *add_days(today, 60)}});
  ASSERT_EQ(calendar["count"], 2) << calendar.dump();
  EXPECT_EQ(calendar["events"][0]["due_date"], *add_days(today, 5));
  EXPECT_EQ(calendar["events"][1]["due_date"], *add_days(today, 40));
  EXPECT_EQ(calendar["events"][0]["expected_amount"], 65.0);

  const json food = json::array({{{"category", "Food"}, {"budgeted", 250}}});
  ok("budget_month_set", {{"month", "2030-01"}, {"categories_json", food}});
  ok("budget_month_set", {{"month", "2030-02"}, {"categories_json", food}});
  EXPECT_EQ(ok("budget_rollover_preview", {{"from_month", "2030-01"}, {"to_month", "2030-02"}})["applied"], false);
  // Food has 250 budgeted and no spending against it, so the whole 250 moves on. The same figure
  // must then appear as the rollover out of January and into February.
  EXPECT_EQ(ok("budget_rollover_apply", {{"from_month", "2030-01"}, {"to_month", "2030-02"}})["total_rollover"], 250.0);
  EXPECT_EQ(ok("budget_month_close", {{"month", "2030-01"}, {"close_mode_json", {{"target_month", "2030-02"}}}})
                ["total_rollover_out"],
            250.0);
  const json january = ok("budget_month_get", {{"month", "2030-01"}})["data"];
  EXPECT_EQ(january["month_info"]["closed"], true);
  EXPECT_EQ(january["month_info"]["rollover_out"], 250.0);
  EXPECT_EQ(january["categories"][0]["rollover_amount"], 250.0);
  EXPECT_EQ(ok("budget_month_get", {{"month", "2030-02"}})["data"]["month_info"]["rollover_in"], 250.0);
}

TEST_F(PlanningProcessTest, TestNotificationReachesTheEventStream) {
  shell_ = start_shell({"--headless"});
  ASSERT_NE(shell_.port, 0);
  // Listening and opening the stream both come before the send, so that the event has somewhere to
  // go when it is emitted.
  ok("plugin:event|listen", {{"event", "wexo://notification"}});

  EventStream events(shell_.port, shell_.token);

  const json sent = ok("notifications_test", {{"rule_type", "large_txn"}});
  const std::string& received = events.read_until("Test Merchant");
  // The comparison is on exact text: dump() writes no spaces and puts keys in sorted order, so
  // "event" comes before "payload" here as on the wire.
  const std::string wire = "data: " + json{{"event", "wexo://notification"}, {"payload", sent["payload"]}}.dump();
  EXPECT_NE(received.find(wire), std::string::npos) << received;
  // The first and last occurrence being the same position means the event name appears once in
  // what was read.
  EXPECT_EQ(received.find("wexo://notification"), received.rfind("wexo://notification")) << "exactly one event";
}

}  // namespace
}  // namespace wexo::testing
