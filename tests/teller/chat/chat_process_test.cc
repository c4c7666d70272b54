// The chat command through the running program over a stored ledger.
#include <gtest/gtest.h>

#include <vector>

#include "common/calendar.h"
#include "support/shell_process.h"
#include "teller/cache/transactions.h"
#include "teller/chat/reports/monthly.h"
#include "teller/store_fixture.h"

namespace wexo::testing {
namespace {

// Stores three transactions, starts the program headless and sends it four teller_chat calls,
// checking status and body of each. The rows go in before the program starts, and the expected
// report is worked out in the test from those same stored rows, so the two texts must agree
// exactly. A good question answers 200 with an "answer" field, while an empty or absent query
// answers 400.
class ChatProcessTest : public StoreTest {};

TEST_F(ChatProcessTest, AnswersReportsTheInsightsMarkerAndTheEmptyQuery) {
  // The program reads the real clock, so the rows carry the current date; a fixed date would soon
  // fall outside "this month".
  const std::string today = local_date_today();
  std::vector<teller::CachedTransaction> ledger = {make_tx("t1", "chk", "-42.50", today),
                                                   make_tx("t2", "chk", "1200.00", today),
                                                   make_tx("t3", "card", "-7.25", today)};
  teller::cache::upsert_transactions(ledger);
  const auto stored = teller::cache::ensure_cached_transactions();
  ASSERT_TRUE(stored.ok());

  RunningShell shell = start_shell({"--headless"});
  ASSERT_NE(shell.port, 0);
  const json month = invoke_shell(shell, "teller_chat", {{"query", "How much did I spend this month?"}});
  ASSERT_EQ(month["status"], 200) << month.dump();
  EXPECT_EQ(month["body"], (json{{"answer", teller::chat::handle_this_month_spending(*stored, teller::chat::ReportClock())}}));
  // 42.50 + 7.25 = 49.75; the deposit of 1200.00 does not count as spending.
  EXPECT_NE(month["body"]["answer"].get<std::string>().find("- **Total spent:** $49.75\n"), std::string::npos);

  const json save = invoke_shell(shell, "teller_chat", {{"query", "How can I save money?"}});
  EXPECT_EQ(save["status"], 200) << save.dump();
  EXPECT_EQ(save["body"], (json{{"answer", "__insights__"}}));

  const json empty = invoke_shell(shell, "teller_chat", {{"query", ""}});
  EXPECT_EQ(empty["status"], 400) << empty.dump();
  EXPECT_EQ(empty["body"], json("Query cannot be empty"));

  const json missing = invoke_shell(shell, "teller_chat");
  EXPECT_EQ(missing["status"], 400) << "the host refuses a call without its query";
  EXPECT_EQ(stop_shell(shell), 0);
}

}  // namespace
}  // namespace wexo::testing
