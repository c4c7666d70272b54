// The schedule store: the file's form and key order, the replies' key
// order, the strict reading rules, create, update and delete with their
// error texts, an unreadable file moved aside instead of overwritten, and
// concurrent writers that lose nothing.
#include "schedules/store.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "common/rfc3339.h"
#include "schedules/cron.h"
#include "schedules/schedule_files.h"
#include "teller/store_fixture.h"
#include "vault/scratch.h"

namespace wexo::schedules {
namespace {

using testing::make_schedule;
using testing::read_text;
using testing::write_text;

// Each test starts with no schedules.json and no files moved aside. The "-1" and "-2" names
// expected further down depend on that.
class ScheduleStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::remove_schedule_files(); }
  void TearDown() override { testing::remove_schedule_files(); }

  // The raw text of the file, for checks on its exact bytes. A file that does not exist reads as
  // empty text.
  static std::string file() { return read_text(schedules_path()); }

  testing::LogCapture log_;
};

// ordered_json iterates in the order of the parsed text, so the result shows the order in the
// file. The plain json type sorts its keys and would hide a wrong order.
std::vector<std::string> keys_of(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

const std::vector<std::string> kFileKeys = {"id",      "name",       "instruction", "cron",     "schedule_label",
                                            "next_run", "enabled",   "created_at",  "last_runs"};
// result_summary is listed because a run without one still writes the key, with null as its value.
const std::vector<std::string> kRunFileKeys = {"id", "status", "started_at", "duration_ms", "result_summary"};

TEST_F(ScheduleStoreTest, TheFileKeepsTheFieldOrderAndTwoSpaceIndentation) {
  // The two schedules and two runs cover each optional value both ways: next_run absent and
  // present, result_summary present and absent.
  Schedule s = make_schedule("sched_a", "0 9 * * 1", std::nullopt);
  s.last_runs.push_back({"run_1", "completed", "2026-01-05T09:00:00.5-05:00", 42, "answer"});
  s.last_runs.push_back({"run_0", "failed", "2026-01-04T09:00:00-05:00", 7, std::nullopt});
  testing::store_schedules({s, make_schedule("sched_b", "* * * * *", "2026-01-05T09:00:00-05:00")});

  const std::string text = file();
  const ordered_json written = ordered_json::parse(text);
  ASSERT_EQ(written.size(), 2u);
  for (const ordered_json& schedule : written) EXPECT_EQ(keys_of(schedule), kFileKeys);
  ASSERT_EQ(written[0]["last_runs"].size(), 2u);
  for (const ordered_json& run : written[0]["last_runs"]) EXPECT_EQ(keys_of(run), kRunFileKeys);
  EXPECT_EQ(written[0]["id"], "sched_a") << "file order is creation order";
  EXPECT_TRUE(written[0]["next_run"].is_null()) << "absent values are written as null";
  EXPECT_TRUE(written[0]["last_runs"][1]["result_summary"].is_null());
  // This pins the indentation: the list at column 0, its objects at two spaces and their keys at
  // four.
  EXPECT_TRUE(text.starts_with("[\n  {\n    \"id\": \"sched_a\",\n    \"name\": ")) << text;
  // The mask 077 selects the permission bits of group and others, so only the owner may have
  // access. Mode 0600 gives 0, while 0644 would give 044.
  EXPECT_EQ(testing::mode_of(schedules_path()) & 077, 0);

  const std::vector<Schedule> read = load_schedules();
  ASSERT_EQ(read.size(), 2u);
  // Comparing the whole text shows a field lost or altered in reading. The started_at with the
  // fraction .5 must come back as written, not normalised to three digits.
  EXPECT_EQ(schedules_file_json(read).dump(2), text) << "read and written again unchanged";
}

TEST_F(ScheduleStoreTest, RepliesListTheKeysAlphabetically) {
  Schedule s = make_schedule("sched_a", "0 9 * * 1", "2026-01-05T09:00:00-05:00");
  s.last_runs.push_back({"run_1", "completed", "2026-01-05T09:00:00-05:00", 42, "answer"});
  // The reply is compared as text because the order of keys is what is tested, inside the run as
  // well as in the schedule. It differs from the file's order, where id comes first.
  EXPECT_EQ(schedule_reply(s).dump(),
            R"({"created_at":"2026-01-01T09:00:00.123-05:00","cron":"0 9 * * 1","enabled":true,"id":"sched_a",)"
            R"("instruction":"How can I save money?","last_runs":[{"duration_ms":42,"id":"run_1",)"
            R"("result_summary":"answer","started_at":"2026-01-05T09:00:00-05:00","status":"completed"}],)"
            R"("name":"Schedule sched_a","next_run":"2026-01-05T09:00:00-05:00","schedule_label":""})");
}

TEST_F(ScheduleStoreTest, ReadingIsStrictAboutEveryRecord) {
  const std::string good_run = R"({"id":"run_1","status":"completed","started_at":"x","duration_ms":3})";
  // The tail is placed straight after created_at, so it must be empty or begin with a comma. It
  // may repeat an earlier key, as the "enabled as text" row does. `runs` is the complete text of
  // the last_runs array.
  const auto file_with = [](const std::string& schedule_tail, const std::string& runs) {
    return R"([{"id":"sched_a","name":"n","instruction":"i","cron":"* * * * *","schedule_label":"",)"
           R"("enabled":true,"created_at":"c")" +
           schedule_tail + R"(,"last_runs":)" + runs + "}]";
  };
  // `schedules` is the number of records that load_schedules must return; 0 means that nothing was
  // taken from the file.
  struct Case {
    const char* name;
    std::string text;
    std::size_t schedules;
  };
  // The first two rows are accepted: next_run may be missing or null, a run may lack
  // result_summary, and an unknown key is ignored. The last row is balanced JSON, 100000 lists
  // deep, and must give an empty result without exhausting the stack.
  const Case cases[] = {
      {"optional keys missing, others unknown", file_with(R"(,"colour":"red")", "[" + good_run + "]"), 1},
      {"next_run null", file_with(R"(,"next_run":null)", "[]"), 1},
      {"no last_runs", R"([{"id":"sched_a","name":"n","instruction":"i","cron":"*","schedule_label":"",)"
                       R"("enabled":true,"created_at":"c"}])",
       0},
      {"next_run a number", file_with(R"(,"next_run":5)", "[]"), 0},
      {"enabled as text", file_with(R"(,"enabled":"true")", "[]"), 0},  // of a repeated key the later counts
      {"a negative duration", file_with("", R"([{"id":"r","status":"s","started_at":"x","duration_ms":-1}])"), 0},
      {"a fractional duration", file_with("", R"([{"id":"r","status":"s","started_at":"x","duration_ms":1.5}])"),
       0},
      {"a run without status", file_with("", R"([{"id":"r","started_at":"x","duration_ms":1}])"), 0},
      {"an object, not a list", R"({"id":"sched_a"})", 0},
      {"not JSON", "[{", 0},
      {"empty", "", 0},
      {"nested too deep", std::string(100000, '[') + std::string(100000, ']'), 0},
  };
  for (const Case& c : cases) {
    write_text(schedules_path(), c.text);
    EXPECT_EQ(load_schedules().size(), c.schedules) << c.name;
  }
  // The table checks only counts, so an accepted file is read once more for its values. Missing
  // optional keys must become empty optionals, not empty strings.
  write_text(schedules_path(), file_with("", "[" + good_run + "]"));
  const std::vector<Schedule> read = load_schedules();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_FALSE(read[0].next_run.has_value());
  ASSERT_EQ(read[0].last_runs.size(), 1u);
  EXPECT_FALSE(read[0].last_runs[0].result_summary.has_value());
  EXPECT_EQ(read[0].last_runs[0].duration_ms, 3u);
}

TEST_F(ScheduleStoreTest, CreateStoresTheTextsAsReceivedWithANextRun) {
  // A missing file counts as an empty list, not as a failure.
  EXPECT_TRUE(load_schedules().empty());
  const Result<Schedule> created = create_schedule("  Weekly  ", " How much did I spend? ", "0 18 * * 0", "");
  ASSERT_TRUE(created.ok()) << created.error();
  // The id is "sched_" followed by 32 lowercase hexadecimal digits.
  EXPECT_TRUE(std::regex_match(created->id, std::regex("sched_[0-9a-f]{32}"))) << created->id;
  EXPECT_EQ(created->name, "  Weekly  ");
  EXPECT_EQ(created->instruction, " How much did I spend? ");
  EXPECT_EQ(created->schedule_label, "");
  EXPECT_TRUE(created->enabled);
  EXPECT_TRUE(created->last_runs.empty());
  ASSERT_TRUE(created->next_run.has_value());
  // Only the time of day is fixed by the expression. The date depends on when the test runs and
  // the offset on the local zone.
  EXPECT_TRUE(std::regex_match(*created->next_run,
                               std::regex(R"(\d{4}-\d\d-\d\dT18:00:00[+-]\d\d:\d\d)")))
      << *created->next_run;
  // The fraction may be absent or have three, six or nine digits. The pattern alone would accept a
  // month 13, so the text is also parsed below.
  EXPECT_TRUE(std::regex_match(created->created_at,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?[+-]\d\d:\d\d)")))
      << created->created_at;
  EXPECT_TRUE(parse_rfc3339(created->created_at).has_value());

  const std::vector<Schedule> stored = load_schedules();
  ASSERT_EQ(stored.size(), 1u);
  // Comparing the replies checks all the fields they carry at once, so what was returned is also
  // what was stored.
  EXPECT_EQ(schedule_reply(stored[0]), schedule_reply(*created));

  // February never has a 30th day, so the expression is valid but has no next run. Creating such a
  // schedule still succeeds and stores it with an empty next_run.
  const Result<Schedule> never = create_schedule("Leap", "i", "0 0 30 2 *", "label");
  ASSERT_TRUE(never.ok());
  EXPECT_FALSE(never->next_run.has_value());
  EXPECT_EQ(load_schedules().size(), 2u);
}

TEST_F(ScheduleStoreTest, CreateRefusesAnInvalidExpressionBeforeWriting) {
  // Days of the week run from 0 (Sunday) to 6. The value 7, which some cron programs also take as
  // Sunday, is refused here.
  const Result<Schedule> created = create_schedule("n", "i", "0 9 * * 7", "");
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error(), "Invalid day-of-week field '7': value 7 out of bounds 0-6");
  // SetUp removed the file, so its absence shows that the refused call wrote nothing, not even an
  // empty list.
  EXPECT_FALSE(std::filesystem::exists(schedules_path()));
}

// One patch applied to the same starting schedule. `after` is checked on success and on failure
// alike; in a failing row it describes the unchanged schedule.
struct UpdateCase {
  const char* name;
  json patch;
  const char* error;  // nullptr: success
  // The schedule after the patch, as name|cron|label|enabled|next_run.
  const char* after;
};

TEST_F(ScheduleStoreTest, UpdateAppliesThePatchKeyByKey) {
  // A Monday at 09:00, as the expression asks, but long gone. A recomputed next_run would be
  // later, so finding this value afterwards proves that the update left next_run alone.
  const std::string past = "2020-01-06T09:00:00-05:00";
  // Values of the wrong type are skipped without an error, while blank text is refused for name,
  // instruction and cron. A label may be empty. The February 30 expression makes the recomputed
  // next_run null on whatever day the test runs. In the last row the name alone would be valid,
  // but it must not be stored because the expression fails.
  const UpdateCase cases[] = {
      {"nothing", json::object(), nullptr, "old|0 9 * * 1|lbl|true|past"},
      {"a patch that is no object", json::array({1}), nullptr, "old|0 9 * * 1|lbl|true|past"},
      {"keys of other types", {{"name", 5}, {"cron", false}, {"enabled", "no"}}, nullptr,
       "old|0 9 * * 1|lbl|true|past"},
      {"a name as received", {{"name", "  new  "}}, nullptr, "  new  |0 9 * * 1|lbl|true|past"},
      {"an empty label", {{"schedule_label", ""}}, nullptr, "old|0 9 * * 1||true|past"},
      {"disabling keeps next_run", {{"enabled", false}}, nullptr, "old|0 9 * * 1|lbl|false|past"},
      {"enabling keeps a past next_run", {{"enabled", true}}, nullptr, "old|0 9 * * 1|lbl|true|past"},
      {"a new expression moves next_run", {{"cron", "0 0 30 2 *"}}, nullptr, "old|0 0 30 2 *|lbl|true|null"},
      {"a blank name", {{"name", "   "}}, "name cannot be empty", "old|0 9 * * 1|lbl|true|past"},
      {"a blank instruction", {{"instruction", "\t"}}, "instruction cannot be empty", "old|0 9 * * 1|lbl|true|past"},
      {"a blank expression", {{"cron", "  "}}, "cron cannot be empty", "old|0 9 * * 1|lbl|true|past"},
      {"a new name and a bad expression", {{"name", "new"}, {"cron", "61 * * * *"}},
       "Invalid minute field '61': value 61 out of bounds 0-59", "old|0 9 * * 1|lbl|true|past"},
  };
  for (const UpdateCase& c : cases) {
    Schedule s = make_schedule("sched_a", "0 9 * * 1", past);
    s.name = "old";
    s.schedule_label = "lbl";
    testing::store_schedules({s});
    // store_schedules has already written the indented form, which is also what a rewrite
    // produces. Without this compact copy, a rewrite with unchanged contents could not be told
    // from no write.
    write_text(schedules_path(), schedules_file_json({s}).dump());  // compact: a rewrite shows
    const Result<std::optional<Schedule>> updated = update_schedule("sched_a", c.patch);
    if (c.error) {
      ASSERT_FALSE(updated.ok()) << c.name;
      EXPECT_EQ(updated.error(), c.error) << c.name;
      EXPECT_EQ(file(), schedules_file_json({s}).dump()) << c.name << ": the file is untouched";
    } else {
      ASSERT_TRUE(updated.ok()) << c.name << ": " << updated.error();
      ASSERT_TRUE(updated->has_value()) << c.name;
      // Even a patch that changes nothing, such as an empty object, writes the file again.
      EXPECT_EQ(file(), schedules_file_json(load_schedules()).dump(2)) << c.name << ": rewritten";
    }
    const std::vector<Schedule> stored = load_schedules();
    ASSERT_EQ(stored.size(), 1u) << c.name;
    const Schedule& a = stored[0];
    // An absent value becomes "null" and the untouched one "past". Any other time is kept as it
    // is; no row expects one, so a failure message shows it.
    const std::string next = !a.next_run ? "null" : *a.next_run == past ? "past" : *a.next_run;
    EXPECT_EQ(a.name + "|" + a.cron + "|" + a.schedule_label + "|" + (a.enabled ? "true" : "false") + "|" + next,
              c.after)
        << c.name;
  }
}

TEST_F(ScheduleStoreTest, UpdateRecomputesWhatThePatchNeeds) {
  Schedule disabled = make_schedule("sched_a", "0 9 * * 1", std::nullopt, /*enabled=*/false);
  testing::store_schedules({disabled});
  // A new expression moves next_run even while disabled; enabling a
  // schedule without a next_run computes one.
  Result<std::optional<Schedule>> moved = update_schedule("sched_a", {{"cron", "0 18 * * 0"}});
  ASSERT_TRUE(moved.ok() && moved->has_value());
  // The date depends on the day of the test, so the expected value comes from compute_next_run and
  // not from a fixed text.
  EXPECT_EQ((*moved)->next_run, compute_next_run("0 18 * * 0"));
  EXPECT_FALSE((*moved)->enabled);

  // The original record is stored again because the first update gave it a next_run. This step
  // needs a disabled schedule without one.
  testing::store_schedules({disabled});
  Result<std::optional<Schedule>> enabled = update_schedule("sched_a", {{"enabled", true}});
  ASSERT_TRUE(enabled.ok() && enabled->has_value());
  EXPECT_EQ((*enabled)->next_run, compute_next_run("0 9 * * 1"));

  // An unknown id is not an error: the result is ok and holds an empty optional.
  Result<std::optional<Schedule>> missing = update_schedule("sched_b", {{"name", "x"}});
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
}

TEST_F(ScheduleStoreTest, DeleteRemovesTheScheduleOnce) {
  testing::store_schedules({make_schedule("sched_a", "* * * * *", std::nullopt),
                            make_schedule("sched_b", "* * * * *", std::nullopt)});
  Result<bool> removed = delete_schedule("sched_a");
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(*removed);
  // The search covers the raw text, so the id may not remain anywhere in the file, including the
  // name built from it.
  EXPECT_EQ(file().find("sched_a"), std::string::npos);
  ASSERT_EQ(load_schedules().size(), 1u);

  const std::string before = file();
  Result<bool> again = delete_schedule("sched_a");
  ASSERT_TRUE(again.ok());
  // Deleting an id that is already gone succeeds with false and leaves the file's bytes as they
  // were.
  EXPECT_FALSE(*again);
  EXPECT_EQ(file(), before);
}

TEST_F(ScheduleStoreTest, AnUnreadableFileIsMovedAsideNotOverwritten) {
  const std::string broken = R"([{"id": "sched_old", "name": "kept by hand", )";  // cut short
  write_text(schedules_path(), broken);
  EXPECT_TRUE(load_schedules().empty());
  EXPECT_EQ(file(), broken) << "reading leaves it alone";

  // Creating is the first write here. It must move the broken file away and then start from an
  // empty list, which is why one schedule is loaded below.
  ASSERT_TRUE(create_schedule("n", "i", "* * * * *", "").ok());
  const std::filesystem::path aside = schedules_path().string() + ".unreadable";
  EXPECT_EQ(read_text(aside), broken);
  EXPECT_EQ(load_schedules().size(), 1u);
  // The whole list is compared, so exactly one message is expected, with the reason and the full
  // path of the moved file.
  EXPECT_EQ(log_.messages("[Scheduler]"),
            std::vector<std::string>{"[Scheduler] schedules.json could not be read (it is not valid JSON); it was "
                                     "moved to " +
                                     aside.string()});

  // A second one goes beside the first; a folder in the file's place too.
  write_text(schedules_path(), "{}");
  // "{}" is valid JSON but not a list, so it is moved aside too. The first name is taken, so the
  // file gets the ending "-1" and the earlier one is not replaced.
  ASSERT_TRUE(create_schedule("n", "i", "* * * * *", "").ok());
  EXPECT_EQ(read_text(aside.string() + "-1"), "{}");
  std::filesystem::remove(schedules_path());
  // The regular file has to be removed first, or no folder could be made under its name. The
  // subfolder makes the folder non-empty, and it must still be moved out of the way.
  std::filesystem::create_directories(schedules_path() / "inside");
  ASSERT_TRUE(create_schedule("n", "i", "* * * * *", "").ok());
  EXPECT_TRUE(std::filesystem::is_directory(aside.string() + "-2"));
  EXPECT_EQ(load_schedules().size(), 1u);
}

// Each create or update changes one record in a file shared by all threads. If two of them read
// the same old list, the later write would drop the other's change and the counts below would fall
// short.
TEST_F(ScheduleStoreTest, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 8;
  constexpr int kEach = 5;
  {
    // The jthreads join when the vector goes out of scope at the end of this block, so the file is
    // read only after the last writer is done.
    std::vector<std::jthread> writers;
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([t] {
        for (int i = 0; i < kEach; ++i) {
          const Result<Schedule> created =
              create_schedule("t" + std::to_string(t) + "-" + std::to_string(i), "i", "* * * * *", "");
          EXPECT_TRUE(created.ok());
          // i takes the values 0 to 4, so 0, 2 and 4 are disabled: three per thread.
          if (created.ok() && i % 2 == 0) {
            EXPECT_TRUE(update_schedule(created->id, {{"enabled", false}}).ok());
          }
        }
      });
    }
  }
  const std::vector<Schedule> stored = load_schedules();
  // 8 threads with 5 schedules each make 40 records, of which 8 * 3 = 24 must be disabled.
  EXPECT_EQ(stored.size(), static_cast<std::size_t>(kThreads * kEach));
  std::size_t disabled = 0;
  for (const Schedule& s : stored) disabled += !s.enabled;
  EXPECT_EQ(disabled, static_cast<std::size_t>(kThreads * 3));
}

}  // namespace
}  // namespace wexo::schedules
