// The CSV import's commands through the command table, as the page calls
// them: the four steps in turn, the argument readings, and the refusal of
// a file inside the data directory before any job exists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/data_dir.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using testing::invoke_and_wait;
using testing::store_count;

class ImportCommandsTest : public testing::StoreTest {
 protected:
  void TearDown() override { testing::stop_test_app(app_); }

  json ok(const std::string& command, json args) {
    auto answer = invoke_and_wait(app_, command, std::move(args));
    EXPECT_TRUE(answer.ok) << command << ": " << answer.body.dump();
    return answer.body;
  }

  std::string refused(const std::string& command, json args) {
    auto answer = invoke_and_wait(app_, command, std::move(args));
    EXPECT_FALSE(answer.ok) << command << ": " << answer.body.dump();
    return answer.ok ? std::string() : answer.error();
  }

  // Written and chosen, as if in the open dialog.
  fs::path write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    app_.dialog_grants().grant_read(path);
    return path;
  }

  host::AppHandle app_ = testing::make_test_app();
  testing::TempDir files_{"wexo-import-commands-"};
};

TEST_F(ImportCommandsTest, FourStepsInTurn) {
  const fs::path file = write(files_.path() / "bank.csv",
                              "Date;Payee;Amount;Memo Notes\n2024-03-05;Coffee;-4,50;\n2024-03-06;Tea;-3;hot\n");
  const json previewed = ok("transactions_import_preview", {{"file_path", file.string()}, {"source_type", "bank"}});
  const std::string job = previewed["job_id"];
  EXPECT_EQ(job.size(), 36u);
  EXPECT_EQ(previewed["detected_columns"],
            (json{{"date_col", 0}, {"description_col", 1}, {"amount_col", 2}, {"notes_col", 3}}))
      << "\"Memo Notes\" names the description first, but column 1 won it already";
  EXPECT_EQ(previewed["row_count"], 2);

  const json mapped = ok("transactions_import_map", {{"job_id", job}, {"mapping_json", previewed["detected_columns"]}});
  EXPECT_EQ(mapped["mapped_count"], 2);
  const json valid = ok("transactions_import_validate", {{"job_id", job}});
  EXPECT_EQ(valid["valid_count"], 2);
  const json committed =
      ok("transactions_import_commit", {{"job_id", job}, {"options_json", {{"account_id", "wallet"}}}});
  EXPECT_EQ(committed, (json{{"ok", true}, {"job_id", job}, {"committed_count", 2}, {"skipped_count", 0},
                             {"failed_count", 0}}));
  EXPECT_EQ(store_count("transactions"), 2);
  EXPECT_EQ(refused("transactions_import_validate", {{"job_id", job}}), "No staging rows for job " + job);
}

TEST_F(ImportCommandsTest, ArgumentsThatAreNotObjectsAreRefused) {
  EXPECT_EQ(refused("transactions_import_map", {{"job_id", "j"}, {"mapping_json", "[]"}}),
            "invalid args `mapping_json` for command `transactions_import_map`: expected a JSON object");
  EXPECT_EQ(refused("transactions_import_commit", {{"job_id", "j"}, {"options_json", json::array()}}),
            "invalid args `options_json` for command `transactions_import_commit`: expected a JSON object");
  EXPECT_EQ(refused("transactions_import_map", {{"job_id", "j"}, {"mapping_json", json::object()}}),
            "No staging rows found for job j");
  EXPECT_EQ(refused("transactions_import_commit", {{"job_id", "j"}, {"options_json", json::object()}}),
            "No staging rows for job j");
}

// The preview reads what the page's own file reading may read: a file that
// the person chose in the open dialog or uploaded, and a regular one.
TEST_F(ImportCommandsTest, OnlyAChosenRegularFileIsRead) {
  const fs::path chosen = write(files_.path() / "bank.csv", "date,description,amount\n2024-03-05,x,1\n");
  const fs::path other = files_.path() / "other.csv";
  std::ofstream(other) << "date,description,amount\n2024-03-05,x,1\n";
  const fs::path pipe = files_.path() / "pipe.csv";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  app_.dialog_grants().grant_read(pipe);
  struct Case {
    const char* name;
    fs::path path;
    std::string error;
  } cases[] = {
      {"not chosen", other, "Reading \"" + other.string() + "\" is not allowed: only files chosen in an open dialog can be read"},
      {"a private key", "/etc/passwd", "Reading \"/etc/passwd\" is not allowed: only files chosen in an open dialog can be read"},
      {"a pipe, chosen", pipe, "Failed to read file: Not a regular file"},
      {"through .. to a file not chosen", files_.path() / ".." / files_.path().filename() / "other.csv",
       "Reading \"" + (files_.path() / ".." / files_.path().filename() / "other.csv").string() +
           "\" is not allowed: only files chosen in an open dialog can be read"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refused("transactions_import_preview", {{"file_path", c.path.string()}, {"source_type", "csv"}}), c.error)
        << c.name;
  }
  EXPECT_EQ(store_count("import_jobs"), 0);
  EXPECT_EQ(ok("transactions_import_preview", {{"file_path", chosen.string()}, {"source_type", "csv"}})["row_count"], 1);
}

TEST_F(ImportCommandsTest, FileOfTheDataDirectoryIsRefusedBeforeAnyJob) {
  ASSERT_TRUE(config::data_dir_creation().ok());
  const fs::path inside = write(config::data_dir() / "exported.csv", "date,description,amount\n2024-03-05,x,1\n");
  EXPECT_EQ(refused("transactions_import_preview", {{"file_path", inside.string()}, {"source_type", "csv"}}),
            "Cannot import a file from Wexo's data directory");
  const fs::path database = config::data_dir() / "teller_cache.db";
  app_.dialog_grants().grant_read(database);
  EXPECT_EQ(refused("transactions_import_preview", {{"file_path", database.string()}, {"source_type", "csv"}}),
            "Cannot import a file from Wexo's data directory");
  EXPECT_EQ(store_count("import_jobs"), 0);
}

}  // namespace
}  // namespace wexo
