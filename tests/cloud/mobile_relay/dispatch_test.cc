// The relay's command table: every command with a schedule store in memory
// (with the store's texts), the chat engine, and the dashboards, analysis
// and insights over the test's own store; the program's own services change
// the schedule file.
#include "cloud/mobile_relay/dispatch.h"

#include <gtest/gtest.h>

#include "cloud/mobile_relay/memory_schedules.h"
#include "schedules/records.h"
#include "schedules/store.h"
#include "teller/cache/accounts.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/store_fixture.h"

namespace wexo::cloud::mobile_relay {
namespace {

// Sends command names and JSON parameters to dispatch() and compares the JSON that comes back,
// where a refused command is an object with an "error" key. Most tests go through run(), whose
// services are the default ones with the schedule store swapped for one in memory. One test keeps
// the defaults and reads the schedule file back to see the change. The finance and chat tests
// first fill the cache with rows built by tx() and category_of(), since the replies are computed
// from it.
teller::CachedTransaction tx(const char* id, const char* account_id, const char* amount, const char* date,
                             const char* description, const char* status) {
  teller::CachedTransaction t;
  t.id = id;
  t.account_id = account_id;
  t.amount = amount;
  t.date = date;
  t.description = description;
  t.status = status;
  return t;
}

// The category is kept apart from the transaction and is tied to it by the id alone, so the id
// must match that of a cached row.
teller::TxIntelligence category_of(const char* id, const char* category) {
  teller::TxIntelligence intelligence;
  intelligence.tx_id = id;
  intelligence.category = category;
  return intelligence;
}

class RelayDispatch : public testing::StoreTest {
 protected:
  DispatchServices services() {
    // The log callback captures the fixture, so these services must not be used after the fixture
    // is gone. It collects the lines that the chat test later searches.
    DispatchServices s = default_services([this](std::string_view line) { lines_.emplace_back(line); });
    s.schedules = memory_.store();
    return s;
  }
  json run(std::string_view cmd, const json& params = json::object()) { return dispatch(cmd, params, services_); }

  testing::MemorySchedules memory_;
  std::vector<std::string> lines_;
  // Must stay the last member. Members are initialised in the order they are declared, and
  // services() already uses memory_ while this one is being built.
  DispatchServices services_ = services();
};

TEST_F(RelayDispatch, JobCommands) {
  EXPECT_EQ(run("job_list"), json::array());
  // A missing id gets the same reply as an unknown one, not an error about the parameters.
  EXPECT_EQ(run("job_get"), (json{{"error", "not_found"}}));
  EXPECT_EQ(run("job_create", {{"name", "n"}, {"instruction", "i"}}),
            (json{{"error", "name, instruction, and cron are required"}}));
  // The minute 61 lies outside 0 to 59, and the parser's own message is passed on unchanged as the
  // error.
  EXPECT_EQ(run("job_create", {{"name", "n"}, {"instruction", "i"}, {"cron", "61 * * * *"}}),
            (json{{"error", "Invalid minute field '61': value 61 out of bounds 0-59"}}));
  const json created = run("job_create", {{"name", "   "}, {"instruction", "spent today?"}, {"cron", "0 9 * * *"}});
  EXPECT_EQ(created["name"], "   ") << "blanks pass the relay's own test";
  EXPECT_EQ(created["schedule_label"], "");
  // Two more daily jobs at the same time, so that the count in agent_status has something to tell
  // apart once the first job is disabled.
  run("job_create", {{"name", "b"}, {"instruction", "i"}, {"cron", "0 9 * * *"}, {"schedule_label", "daily"}});
  run("job_create", {{"name", "c"}, {"instruction", "i"}, {"cron", "0 9 * * *"}});
  EXPECT_EQ(run("job_list").size(), 3u);
  EXPECT_EQ(run("job_get", {{"id", created["id"]}}), created);
  const json disabled = run("job_update", {{"id", created["id"]}, {"enabled", false}});
  EXPECT_EQ(disabled["enabled"], false);
  EXPECT_EQ(run("job_update", {{"id", "sched_none"}}), (json{{"error", "not_found"}}));
  // Three jobs exist and one has just been disabled, which leaves two due today.
  EXPECT_EQ(run("agent_status"),
            (json{{"active_count", 0}, {"jobs_due_today", 2}, {"last_activity", nullptr}, {"status", "online"}}));
  EXPECT_EQ(run("job_delete", {{"id", created["id"]}}), (json{{"status", "deleted"}}));
  // Deleting is not silently repeatable: the second call finds nothing and says so.
  EXPECT_EQ(run("job_delete", {{"id", created["id"]}}), (json{{"error", "not_found"}}));
}

TEST_F(RelayDispatch, TheProgramsJobCommandsChangeTheScheduleFile) {
  // Built without the in-memory store, so the commands in this test reach the file that
  // load_schedules() reads.
  const DispatchServices program = default_services([](std::string_view) {});
  const json created = dispatch("job_create", {{"name", "weekly"}, {"instruction", "spent this week?"}, {"cron", "0 18 * * 0"}},
                                program);
  ASSERT_TRUE(created.contains("id")) << created;
  const std::vector<schedules::Schedule> stored = schedules::load_schedules();
  ASSERT_EQ(stored.size(), 1u);
  // The record is read from the file and formatted again. Equality shows that the reply held
  // nothing that was not stored.
  EXPECT_EQ(schedules::schedule_reply(stored[0]), created);
  EXPECT_EQ(dispatch("job_list", json::object(), program), json::array({created}));
  EXPECT_EQ(dispatch("job_create", {{"name", "n"}, {"instruction", "i"}, {"cron", "61 * * * *"}}, program),
            (json{{"error", "Invalid minute field '61': value 61 out of bounds 0-59"}}));
  EXPECT_EQ(dispatch("job_update", {{"id", created["id"]}, {"enabled", false}}, program)["enabled"], false);
  // Loaded again from the file, because the reply alone would not prove that the change was saved.
  EXPECT_FALSE(schedules::load_schedules()[0].enabled);
  EXPECT_EQ(dispatch("job_delete", {{"id", created["id"]}}, program), (json{{"status", "deleted"}}));
  EXPECT_TRUE(schedules::load_schedules().empty());
}

TEST_F(RelayDispatch, TasksAndUnknownCommands) {
  EXPECT_EQ(run("active_tasks"), json::array());
  EXPECT_EQ(run("get_task_history"), json::array());
  EXPECT_EQ(run("get_task_detail", {{"id", "relay_x"}}), (json{{"error", "not_found"}}));
  EXPECT_EQ(run("run_task"), (json{{"error", "instruction required"}}));
  // An instruction of the wrong type is treated like a missing one.
  EXPECT_EQ(run("run_task", {{"instruction", 5}}), (json{{"error", "instruction required"}}));
  // Command names are case-sensitive, and the error repeats the name as it was sent.
  EXPECT_EQ(run("JOB_LIST"), (json{{"error", "unknown_command: JOB_LIST"}}));
  EXPECT_EQ(run("sync_now"), (json{{"error", "unknown_command: sync_now"}}));
}

TEST_F(RelayDispatch, RunTaskAnswersThroughTheChatEngine) {
  const json empty_store = run("run_task", {{"instruction", "what did I spend today?"}});
  EXPECT_EQ(empty_store["status"], "completed");
  // Having no data is not a failure of the task: the status is still "completed" and the
  // explanation is the result.
  EXPECT_EQ(empty_store["result"], "No transaction data available. Sync your bank accounts first.");
  EXPECT_EQ(empty_store["result_summary"], empty_store["result"]);
  const std::string id = empty_store["task_id"];
  EXPECT_TRUE(id.starts_with("relay_")) << id;
  // The prefix "relay_" has 6 characters and 36 more follow it, so the id has 42.
  EXPECT_EQ(id.size(), 6u + 36u);

  teller::cache::upsert_transactions({tx("t1", "acc1", "-12.50", "2025-03-01", "COFFEE SHOP", "posted")});
  const json answered = run("run_task", {{"instruction", "show my subscriptions"}});
  EXPECT_FALSE(answered["result"].get<std::string>().empty());
  // The wording is left open. It is enough that, with one transaction cached, the engine no longer
  // gives its no-data reply.
  EXPECT_NE(answered["result"], empty_store["result"]);
  for (const auto& line : lines_) EXPECT_EQ(line.find("subscriptions"), std::string::npos) << line;
  EXPECT_EQ(lines_.front(), "run_task: processing instruction of 23 bytes");
}

TEST_F(RelayDispatch, FinanceDashboardComesFromTheCacheWhenItHoldsAccounts) {
  const json live = run("finance_dashboard");
  ASSERT_TRUE(live.contains("error")) << "without a cache the live dashboard answers, here with its failure: " << live;

  // One cached account is enough to answer from the cache, even with no transactions yet.
  teller::cache::upsert_cached_accounts({json{{"id", "acc1"}, {"name", "Checking"}, {"enrollment_id", "enr1"}}});
  const json empty = run("finance_dashboard");
  EXPECT_EQ(empty["from_cache"], true);
  EXPECT_EQ(empty["transactions"], json::array());

  // The rows "p" and "q" share account, date and description, and their amounts differ only in
  // sign. They count as one payment, so the posted row stays and the pending one goes, leaving two
  // of the three.
  teller::cache::upsert_transactions({
      tx("p", "acc1", "-9.99", "2025-03-02", "STREAM", "pending"),
      tx("q", "acc1", "9.99", "2025-03-02", "STREAM", "posted"),
      tx("r", "acc1", "-3.00", "2025-03-05", "BAKERY", "posted"),
  });
  // Only "r" gets a category, so "q" shows the fallback name.
  teller::cache::save_tx_intelligence({category_of("r", "Food")});
  const json cached = run("finance_dashboard");
  ASSERT_EQ(cached["transactions"].size(), 2u) << cached;
  // The newest comes first: March 5 stands before March 2.
  EXPECT_EQ(cached["transactions"][0]["id"], "r");
  EXPECT_EQ(cached["transactions"][0]["category"], "Food");
  EXPECT_EQ(cached["transactions"][1]["id"], "q") << "the pending twin is gone";
  EXPECT_EQ(cached["transactions"][1]["category"], "Uncategorized");
}

TEST_F(RelayDispatch, AnalysisAndInsightsPassTheirValueOrTheirError) {
  teller::cache::upsert_transactions({tx("t1", "acc1", "-12.50", "2025-03-01", "COFFEE SHOP", "posted")});
  const json analysis = run("finance_analysis");
  EXPECT_TRUE(analysis.is_object() && !analysis.contains("error")) << analysis;
  // No provider is set up in the test, so the reply is the error text although a transaction is
  // cached.
  EXPECT_EQ(run("finance_insights"),
            (json{{"error", "No LLM configured. Set up an AI provider in Settings to get spending insights."}}));
}

}  // namespace
}  // namespace wexo::cloud::mobile_relay
