// The schedule runner, one pass at a time with a clock of the test's own:
// what is due, the run recorded with the chat engine's answer or error, at
// most ten runs newest first, the next run moved on (once, on the night the
// clocks go back), a schedule deleted while its run is under way, and
// passes that never overlap.
#include "schedules/runner.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "common/rfc3339.h"
#include "schedules/cron.h"
#include "schedules/schedule_files.h"
#include "schedules/store.h"
#include "support/zone_guard.h"
#include "teller/cache/transactions.h"
#include "teller/chat/chat_fixture.h"
#include "teller/chat/engine.h"
#include "teller/fake_llm_provider.h"
#include "teller/store_fixture.h"

namespace wexo::schedules {
namespace {

using std::chrono::system_clock;
using testing::make_schedule;

system_clock::time_point runner_at(const char* text) { return parse_rfc3339(text).value(); }

class SchedulerTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    testing::remove_schedule_files();
  }
  void TearDown() override { testing::remove_schedule_files(); }

  static void store_ledger() { teller::cache::upsert_transactions(testing::chat_ledger()); }

  // One pass at `now`.
  void pass_at(system_clock::time_point now) {
    now_ = now;
    run_due_schedules([this] { return now_; });
  }

  static Schedule only(const std::string& id) {
    for (const Schedule& s : load_schedules()) {
      if (s.id == id) return s;
    }
    ADD_FAILURE() << "no schedule " << id;
    return {};
  }

  testing::ZoneGuard zone_{"America/New_York"};
  system_clock::time_point now_;
};

TEST_F(SchedulerTest, ADueScheduleRunsAndStoresTheAnswer) {
  store_ledger();
  const system_clock::time_point now = runner_at("2026-06-10T10:00:30-04:00");
  testing::store_schedules({make_schedule("sched_a", "*/15 * * * *", "2026-06-10T10:00:00-04:00")});
  pass_at(now);

  const Schedule s = only("sched_a");
  ASSERT_EQ(s.last_runs.size(), 1u);
  const ScheduleRun& run = s.last_runs[0];
  EXPECT_EQ(run.status, "completed");
  EXPECT_EQ(run.result_summary, "__insights__") << "the marker answer is stored unchanged";
  EXPECT_EQ(run.started_at, "2026-06-10T10:00:30-04:00");
  EXPECT_TRUE(std::regex_match(run.id, std::regex("run_[0-9a-f]{32}"))) << run.id;
  EXPECT_LT(run.duration_ms, 60'000u);
  EXPECT_EQ(s.next_run, "2026-06-10T10:15:00-04:00");
  EXPECT_EQ(log_.messages("[Scheduler] Running"),
            std::vector<std::string>{"[Scheduler] Running schedule 'Schedule sched_a': How can I save money?"});

  // Not due again until that time has come.
  pass_at(now + std::chrono::minutes(10));
  EXPECT_EQ(only("sched_a").last_runs.size(), 1u);
  pass_at(runner_at("2026-06-10T10:15:00-04:00"));
  EXPECT_EQ(only("sched_a").last_runs.size(), 2u);
}

TEST_F(SchedulerTest, AReportAnswerIsTheRunsSummary) {
  store_ledger();
  const system_clock::time_point now = runner_at("2026-03-18T20:00:00-07:00");
  testing::store_schedules(
      {make_schedule("sched_a", "0 18 * * 0", "2026-03-15T18:00:00-04:00", true, "Show my income")});
  pass_at(now);
  const Schedule s = only("sched_a");
  ASSERT_EQ(s.last_runs.size(), 1u);
  const Result<json> expected = teller::chat::teller_chat("Show my income", teller::chat::ReportClock(now));
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(s.last_runs[0].result_summary, (*expected)["answer"].get<std::string>());
  EXPECT_EQ(s.next_run, "2026-03-22T18:00:00-04:00");
}

TEST_F(SchedulerTest, AFailedRunStoresTheErrorAndMovesOn) {
  const system_clock::time_point now = runner_at("2026-06-10T10:00:30-04:00");
  testing::store_schedules({make_schedule("sched_empty", "0 9 * * *", "2026-06-10T09:00:00-04:00"),
                            make_schedule("sched_blank", "0 9 * * *", "2026-06-10T09:00:00-04:00", true, "   ")});
  pass_at(now);
  const std::pair<std::string, std::string_view> expected[] = {{"sched_empty", teller::chat::kNoTransactions},
                                                               {"sched_blank", teller::chat::kEmptyQuery}};
  for (const auto& [id, error] : expected) {
    const Schedule s = only(id);
    ASSERT_EQ(s.last_runs.size(), 1u) << id;
    EXPECT_EQ(s.last_runs[0].status, "failed") << id;
    EXPECT_EQ(s.last_runs[0].result_summary, std::string(error)) << id;
    EXPECT_EQ(s.next_run, "2026-06-11T09:00:00-04:00") << id << ": not retried";
  }
}

TEST_F(SchedulerTest, OnlyEnabledSchedulesWithAPassedReadableNextRunAreDue) {
  store_ledger();
  const system_clock::time_point now = runner_at("2026-06-10T10:00:30-04:00");
  struct Case {
    const char* id;
    std::optional<std::string> next_run;
    bool enabled;
    bool due;
  };
  const Case cases[] = {
      {"sched_past", "2026-06-10T10:00:00-04:00", true, true},
      {"sched_now", "2026-06-10T14:00:30Z", true, true},
      {"sched_long_ago", "2020-01-01T00:00:00+09:00", true, true},
      {"sched_later", "2026-06-10T10:01:00-04:00", true, false},
      {"sched_disabled", "2026-06-10T10:00:00-04:00", false, false},
      {"sched_null", std::nullopt, true, false},
      {"sched_unreadable", "yesterday", true, false},
  };
  std::vector<Schedule> list;
  for (const Case& c : cases) list.push_back(make_schedule(c.id, "0 12 * * *", c.next_run, c.enabled));
  testing::store_schedules(list);
  pass_at(now);
  for (const Case& c : cases) {
    const Schedule s = only(c.id);
    EXPECT_EQ(s.last_runs.size(), c.due ? 1u : 0u) << c.id;
    EXPECT_EQ(s.next_run, c.due ? std::optional<std::string>("2026-06-10T12:00:00-04:00") : c.next_run) << c.id;
  }
}

TEST_F(SchedulerTest, AtMostTenRunsAreKeptNewestFirst) {
  store_ledger();
  testing::store_schedules({make_schedule("sched_a", "* * * * *", "2026-06-10T10:00:00-04:00")});
  const system_clock::time_point start = runner_at("2026-06-10T10:00:00-04:00");
  for (int i = 0; i < 12; ++i) pass_at(start + std::chrono::minutes(i));

  const Schedule s = only("sched_a");
  ASSERT_EQ(s.last_runs.size(), kMaxRuns);
  for (std::size_t i = 0; i < s.last_runs.size(); ++i) {
    EXPECT_EQ(s.last_runs[i].started_at, rfc3339_local(start + std::chrono::minutes(11 - i))) << i;
  }
  EXPECT_EQ(s.next_run, "2026-06-10T10:12:00-04:00");
}

TEST_F(SchedulerTest, TheNightTheClocksGoBackRunsARepeatedTimeOnce) {
  store_ledger();
  // A next_run of the first 01:30 (summer offset) found within the repeated
  // hour: it runs once, and its next run is the second 01:30, ahead of now.
  testing::store_schedules({make_schedule("sched_a", "30 1 * * *", "2026-11-01T01:30:00-04:00")});
  const system_clock::time_point start = runner_at("2026-11-01T01:10:00-05:00");
  for (int i = 0; i < 10; ++i) pass_at(start + std::chrono::minutes(i));
  Schedule s = only("sched_a");
  EXPECT_EQ(s.last_runs.size(), 1u);
  EXPECT_EQ(s.next_run, "2026-11-01T01:30:00-05:00");

  pass_at(runner_at("2026-11-01T01:30:00-05:00"));
  s = only("sched_a");
  EXPECT_EQ(s.last_runs.size(), 2u);
  EXPECT_EQ(s.next_run, "2026-11-02T01:30:00-05:00");
}

TEST_F(SchedulerTest, APassWhileAnotherRunsSkips) {
  store_ledger();
  testing::store_schedules({make_schedule("sched_a", "* * * * *", "2026-06-10T10:00:00-04:00")});
  SCHEDULER_RUNNING = true;
  pass_at(runner_at("2026-06-10T10:00:30-04:00"));
  EXPECT_TRUE(SCHEDULER_RUNNING.load()) << "the skipping pass leaves the flag alone";
  SCHEDULER_RUNNING = false;
  EXPECT_TRUE(only("sched_a").last_runs.empty());
  std::vector<testing::LogCapture::Event> events;
  for (const auto& e : log_.events()) {
    if (e.message.starts_with("[Scheduler]")) events.push_back(e);
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].level, log::Level::Debug);
  EXPECT_EQ(events[0].message, "[Scheduler] Previous tick still running, skipping");

  pass_at(runner_at("2026-06-10T10:00:30-04:00"));
  EXPECT_EQ(only("sched_a").last_runs.size(), 1u);
  EXPECT_FALSE(SCHEDULER_RUNNING.load());
}

// The chat engine waits for the model; meanwhile the page deletes one
// schedule and edits another. The deletion stands and the run goes nowhere;
// the edit survives the run's record.
TEST_F(SchedulerTest, ChangesMadeWhileTheEngineWorksSurvive) {
  testing::FakeLlmProvider provider(testing::kOpenAi);
  store_ledger();
  provider.answer("{\"handler\":\"refunds\"}", std::chrono::milliseconds(1500));
  provider.answer("{\"handler\":\"refunds\"}", std::chrono::milliseconds(1500));
  testing::store_schedules({make_schedule("sched_gone", "* * * * *", "2026-06-10T10:00:00-04:00", true, "Blorp?"),
                            make_schedule("sched_edit", "* * * * *", "2026-06-10T10:00:00-04:00", true, "Blorp?")});
  std::jthread pass([this] { pass_at(runner_at("2026-06-10T10:00:30-04:00")); });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (provider.prompts().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(provider.prompts().size(), 1u) << "the first run asks the model";
  Result<bool> deleted = delete_schedule("sched_gone");
  ASSERT_TRUE(deleted.ok() && *deleted);
  ASSERT_TRUE(update_schedule("sched_edit", {{"name", "renamed"}}).ok());
  pass.join();

  const std::vector<Schedule> stored = load_schedules();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].id, "sched_edit");
  EXPECT_EQ(stored[0].name, "renamed");
  ASSERT_EQ(stored[0].last_runs.size(), 1u) << "the edited schedule ran after the deleted one";
  EXPECT_EQ(stored[0].last_runs[0].status, "completed");
  EXPECT_GE(stored[0].last_runs[0].duration_ms, 1000u);
}

}  // namespace
}  // namespace wexo::schedules
