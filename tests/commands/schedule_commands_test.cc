// The four schedule commands as the page calls them through the command
// table: their replies, their error texts, and the host's argument checks.
#include "commands/schedules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "schedules/schedule_files.h"
#include "support/test_app.h"

namespace wexo {
namespace {

using testing::invoke_and_wait;

// The schedules live in files and not in the store, so the fixture clears those files itself
// around each test.
class ScheduleCommandsTest : public ::testing::Test {
 protected:
  // The files go before the app is built, so that it cannot start from schedules an earlier test
  // left behind.
  void SetUp() override {
    testing::remove_schedule_files();
    app_.emplace(testing::make_test_app());
  }
  // The app is stopped before its files are removed, so it is no longer at work on them. The check
  // covers a SetUp that ended before the app was made.
  void TearDown() override {
    if (app_) testing::stop_test_app(*app_);
    testing::remove_schedule_files();
  }

  testing::Answer call(const char* command, json args = json::object()) {
    return invoke_and_wait(*app_, command, std::move(args));
  }

  // Creates a schedule with valid arguments and returns the whole stored record, id included. The
  // default expression means Sundays at 18:00, with day 0 for Sunday.
  json create(const char* name, const char* cron = "0 18 * * 0") {
    const testing::Answer created = call(
        "schedule_create", {{"name", name}, {"instruction", "Show my income"}, {"cron", cron}, {"schedule_label", ""}});
    EXPECT_TRUE(created.ok) << created.body.dump();
    return created.body;
  }

  // Optional, because a plain member would be built before SetUp has had the chance to remove the
  // old files.
  std::optional<host::AppHandle> app_;
};

TEST_F(ScheduleCommandsTest, ListCreateUpdateDelete) {
  EXPECT_EQ(call("schedule_list").body, json::array());
  const json created = create("Weekly");
  EXPECT_EQ(created["name"], "Weekly");
  EXPECT_EQ(created["enabled"], true);
  EXPECT_EQ(created["last_runs"], json::array());
  std::vector<std::string> keys;
  for (const auto& [key, value] : created.items()) keys.push_back(key);
  // Pins the complete set of fields, so one added or lost fails here. They come out in
  // alphabetical order, as the json object keeps its keys sorted.
  EXPECT_EQ(keys, (std::vector<std::string>{"created_at", "cron", "enabled", "id", "instruction", "last_runs", "name",
                                            "next_run", "schedule_label"}));
  EXPECT_TRUE(std::filesystem::exists(schedules::schedules_path()));
  EXPECT_EQ(call("schedule_list").body, json::array({created}));

  // One patch with a usable field and an unusable one: enabled is applied, while the number given
  // as name neither changes the name nor fails the call.
  const testing::Answer updated =
      call("schedule_update", {{"id", created["id"]}, {"patch", {{"enabled", false}, {"name", 5}}}});
  ASSERT_TRUE(updated.ok) << updated.body.dump();
  json expected = created;
  expected["enabled"] = false;
  EXPECT_EQ(updated.body, expected) << "disabling keeps next_run; a name of another type is ignored";

  EXPECT_EQ(call("schedule_delete", {{"id", created["id"]}}).body, (json{{"status", "deleted"}}));
  EXPECT_EQ(call("schedule_list").body, json::array());
}

// One refused call and the exact text the page gets for it.
struct ErrorCase {
  const char* name;
  const char* command;
  json args;
  const char* error;
};

TEST_F(ScheduleCommandsTest, ErrorTexts) {
  // The patch cases need a schedule that exists; with an unknown id they would end at "Schedule
  // not found" before the expression is looked at.
  const json id = create("Kept")["id"];
  // The fields are checked as trimmed text, so spaces or a tab count as blank. Days of the week
  // run from 0 to 6, so 7 is refused and not read as Sunday. The bad expression comes with a valid
  // new name, to see whether half a patch gets through.
  const ErrorCase cases[] = {
      {"a blank name", "schedule_create",
       {{"name", "   "}, {"instruction", "i"}, {"cron", "* * * * *"}, {"schedule_label", ""}},
       "name, instruction, and cron are required"},
      {"a blank instruction", "schedule_create",
       {{"name", "n"}, {"instruction", ""}, {"cron", "* * * * *"}, {"schedule_label", ""}},
       "name, instruction, and cron are required"},
      {"a blank expression", "schedule_create",
       {{"name", "n"}, {"instruction", "i"}, {"cron", "\t"}, {"schedule_label", ""}},
       "name, instruction, and cron are required"},
      {"day of week 7", "schedule_create",
       {{"name", "n"}, {"instruction", "i"}, {"cron", "0 9 * * 7"}, {"schedule_label", ""}},
       "Invalid day-of-week field '7': value 7 out of bounds 0-6"},
      {"an unknown id to update", "schedule_update", {{"id", "sched_none"}, {"patch", {{"name", "x"}}}},
       "Schedule not found"},
      {"a blank expression to update", "schedule_update", {{"id", id}, {"patch", {{"cron", "  "}}}},
       "cron cannot be empty"},
      {"a bad expression to update", "schedule_update", {{"id", id}, {"patch", {{"name", "New"}, {"cron", "61 * * * *"}}}},
       "Invalid minute field '61': value 61 out of bounds 0-59"},
      {"an unknown id to delete", "schedule_delete", {{"id", "sched_none"}}, "Schedule not found"},
  };
  for (const ErrorCase& c : cases) {
    const testing::Answer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_EQ(answer.error(), c.error) << c.name;
  }
  const json listed = call("schedule_list").body;
  ASSERT_EQ(listed.size(), 1u) << "nothing was written by a refused call";
  // The patch with the bad expression also asked for the name "New". The old name shows that a
  // patch is applied whole or not at all.
  EXPECT_EQ(listed[0]["name"], "Kept");

  // These two are turned away before the command's own checks, so only the refusal is tested and
  // not its text.
  EXPECT_FALSE(call("schedule_update", {{"id", id}}).ok) << "the host refuses a call without its patch";
  EXPECT_FALSE(call("schedule_create", {{"name", "n"}, {"instruction", "i"}, {"cron", "* * * * *"}}).ok)
      << "the host refuses a call without its label";
}

}  // namespace
}  // namespace wexo
