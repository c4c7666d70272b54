// Saved instructions through the running program: a schedule created with
// its command lists its next run, and after the program starts with that
// run passed, the runner answers it at once and stores the summary.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "common/calendar.h"
#include "common/rfc3339.h"
#include "schedules/schedule_files.h"
#include "support/shell_process.h"
#include "support/zone_guard.h"
#include "teller/cache/transactions.h"
#include "teller/chat/reports/monthly.h"
#include "teller/store_fixture.h"
#include "vault/scratch.h"

namespace wexo::testing {
namespace {

// The child gets this zone through TZ and the test takes it through ZoneGuard, so times worked out
// here and times written by the program use the same offsets.
constexpr const char* kZone = "America/New_York";
// The log check at the end of the test repeats this text literally, so the two must change
// together.
constexpr const char* kInstruction = "How much did I spend this month?";

class SchedulesProcessTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    remove_schedule_files();
  }
  void TearDown() override { remove_schedule_files(); }

  // Both starts in the test write standard error to the same err_ path, which is read only after
  // the last stop.
  RunningShell start() const { return start_shell({"--headless"}, {std::string("TZ=") + kZone}, err_); }

  std::filesystem::path err_ = scratch_dir() / "stderr.txt";
};

// Fails the test unless `next_run` names a Sunday at 18:00:00 New York time
// within the coming week, written with that moment's offset.
void expect_next_sunday_evening(const json& next_run) {
  ASSERT_TRUE(next_run.is_string()) << next_run.dump();
  const std::string text = next_run.get<std::string>();
  const auto instant = parse_rfc3339(text);
  ASSERT_TRUE(instant.has_value()) << text;
  const auto now = std::chrono::system_clock::now();
  EXPECT_GT(*instant, now) << text;
  // Seven local days can last 169 hours when the clocks go back in between, so the bound allows
  // one hour beyond 7 * 24.
  EXPECT_LE(*instant, now + std::chrono::days(7) + std::chrono::hours(1)) << text;
  const std::time_t t = std::chrono::system_clock::to_time_t(*instant);
  std::tm local{};
  // This converts with the test process's own zone, so the caller must already hold a ZoneGuard
  // for New York.
  localtime_r(&t, &local);
  EXPECT_EQ(local.tm_wday, 0) << text;
  EXPECT_EQ(local.tm_hour, 18) << text;
  EXPECT_EQ(local.tm_min, 0) << text;
  EXPECT_EQ(local.tm_sec, 0) << text;
  // Formatting the parsed instant again must give the same text. The right moment written with
  // another offset, such as Z, would pass the checks above and fail here.
  EXPECT_EQ(text, rfc3339_local(*instant)) << "the local offset of that moment";
}

TEST_F(SchedulesProcessTest, ASundayEveningScheduleListsItsNextRunAndStoresItsRun) {
  // The zone is set before today's date is taken, so the two transactions carry the New York date
  // and count towards the current month there.
  const ZoneGuard zone(kZone);
  const std::string today = local_date_today();
  teller::cache::upsert_transactions({make_tx("t1", "chk", "-42.50", today), make_tx("t2", "card", "-7.25", today)});

  RunningShell shell = start();
  ASSERT_NE(shell.port, 0);
  const json created = invoke_shell(shell, "schedule_create",
                                    {{"name", "Weekly spending"},
                                     {"instruction", kInstruction},
                                     {"cron", "0 18 * * 0"},
                                     {"schedule_label", "Sundays at 6 pm"}});
  ASSERT_EQ(created["status"], 200) << created.dump();
  expect_next_sunday_evening(created["body"]["next_run"]);
  const json listed = invoke_shell(shell, "schedule_list");
  ASSERT_EQ(listed["status"], 200);
  // The list must hold exactly the object that the create call returned, and nothing else.
  EXPECT_EQ(listed["body"], json::array({created["body"]}));
  EXPECT_EQ(stop_shell(shell), 0);

  // The program was closed over the schedule's time: it runs at the start.
  ordered_json file = ordered_json::parse(read_text(schedules::schedules_path()));
  // 2026-01-04 is a Sunday, so this is a moment the expression itself could have produced. Parsing
  // as ordered_json keeps the key order, and only this value changes. The program is stopped
  // during the edit and meets the new value when it starts.
  file[0]["next_run"] = "2026-01-04T18:00:00-05:00";
  write_text(schedules::schedules_path(), file.dump(2));

  shell = start();
  ASSERT_NE(shell.port, 0);
  json schedule;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The last reply stays in `schedule` after the loop. If 60 seconds pass without a run, the size
  // check below fails and prints that reply.
  while (std::chrono::steady_clock::now() < deadline) {
    const json now_listed = invoke_shell(shell, "schedule_list");
    ASSERT_EQ(now_listed["status"], 200) << now_listed.dump();
    schedule = now_listed["body"].at(0);
    if (!schedule["last_runs"].empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(stop_shell(shell), 0);

  ASSERT_EQ(schedule["last_runs"].size(), 1u) << schedule.dump();
  const json& run = schedule["last_runs"][0];
  EXPECT_EQ(run["status"], "completed") << run.dump();
  const auto stored = teller::cache::ensure_cached_transactions();
  ASSERT_TRUE(stored.ok());
  // The expected summary comes from the report function itself, over the same cached transactions.
  // The next check pins the amount independently: 42.50 + 7.25 = 49.75.
  EXPECT_EQ(run["result_summary"], teller::chat::handle_this_month_spending(*stored, teller::chat::ReportClock()));
  EXPECT_NE(run["result_summary"].get<std::string>().find("- **Total spent:** $49.75\n"), std::string::npos);
  // After the late run, next_run must have moved from the past date to the coming Sunday.
  expect_next_sunday_evening(schedule["next_run"]);
  EXPECT_EQ(schedule["name"], "Weekly spending");

  const std::string log = read_text(err_);
  EXPECT_NE(log.find(" INFO [Scheduler] Background scheduler started"), std::string::npos) << log;
  EXPECT_NE(log.find(" INFO [Scheduler] Running schedule 'Weekly spending': How much did I spend this month?"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace wexo::testing
