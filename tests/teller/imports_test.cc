// CSV import jobs and staging rows: the job's status, finishing time and
// kept facts, the staging of a block whole or not at all, the rows' order
// and texts for the later steps, and the failure texts.
#include "teller/cache/imports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

// The tests rely on starting with an empty store, since several of them count the rows of a whole
// table.
class ImportsTest : public testing::StoreTest {};

// The column is pasted into the SELECT, so an SQL expression works as well as a name, for example
// "status || '|' || finished_at". The job id is put between quotes by hand and must not hold a
// single quote itself.
std::string job_column(const char* column, const char* job_id = "J") {
  return store_text(std::string("SELECT ") + column + " FROM import_jobs WHERE job_id = '" + job_id + "'");
}

// The default text serves the tests in which only the row number matters.
StagingRow staged(std::int32_t row_no, std::string text = "2024-01-02,x,-1.00") { return {row_no, std::move(text)}; }

// Keeps the order the reader gave, without sorting, so callers can check that order. A failed read
// is reported here as a test failure, so its empty list can't pass for a job without rows.
std::vector<std::int64_t> staged_numbers(std::string_view job_id) {
  auto rows = get_import_staging_rows(job_id);
  EXPECT_TRUE(rows.ok()) << rows.error();
  std::vector<std::int64_t> numbers;
  if (rows.ok()) {
    for (const json& row : *rows) numbers.push_back(row.at("row_no").get<std::int64_t>());
  }
  return numbers;
}

TEST_F(ImportsTest, NewJobIsUploadedAndUnfinished) {
  ASSERT_TRUE(create_import_job("J", "mint", "export.csv").ok());
  EXPECT_EQ(job_column("source_type"), "mint");
  EXPECT_EQ(job_column("file_name"), "export.csv");
  EXPECT_EQ(job_column("status"), "uploaded");
  EXPECT_EQ(job_column("finished_at"), "");
  EXPECT_EQ(job_column("stats_json"), "{}");
  // datetime() returns its argument rewritten as "YYYY-MM-DD HH:MM:SS", or NULL if it can't read
  // it. A time therefore equals its own rewriting only when it is already in that form;
  // "2024-01-02T03:04:05" would not.
  EXPECT_EQ(job_column("started_at = datetime(started_at)"), "1") << "the database's time text";

  // A job id is used once. The second call has to fail and leave the first job's row as it was,
  // not replace it.
  const Status again = create_import_job("J", "csv", "other.csv");
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(again.error().starts_with("Failed to create import job: ")) << again.error();
  EXPECT_EQ(job_column("file_name"), "export.csv");
}

// The steps run in order on one job, so each expected stats_json is what the steps up to it have
// left behind. Changing their order changes the expected texts.
TEST_F(ImportsTest, OnlyTheEndStatesCarryAFinishingTime) {
  struct Step {
    const char* name;
    const char* status;
    // Without a value the stored stats stay as they are; with one they are replaced whole, not
    // merged. After {"inserted":0} the earlier "duplicates" is gone.
    std::optional<json> stats;
    bool finished;
    const char* stats_json;
  };
  // The expected texts have their keys in alphabetical order, so "duplicates" comes before
  // "inserted" whatever the order they were given in. In the last step the lone byte E9 is not
  // valid UTF-8 and comes back as EF BF BD, the replacement character.
  const Step steps[] = {
      {"mapped", "mapped", std::nullopt, false, "{}"},
      {"committed with stats", "committed", json{{"inserted", 3}, {"duplicates", 1}}, true,
       R"({"duplicates":1,"inserted":3})"},
      {"back to mapped keeps the stats and clears the time", "mapped", std::nullopt, false,
       R"({"duplicates":1,"inserted":3})"},
      {"failed without stats", "failed", std::nullopt, true, R"({"duplicates":1,"inserted":3})"},
      {"committed with other stats", "committed", json{{"inserted", 0}}, true, R"({"inserted":0})"},
      {"Committed is not committed", "Committed", std::nullopt, false, R"({"inserted":0})"},
      {"stats of any JSON type", "validated", json::array({1, "x"}), false, R"([1,"x"])"},
      {"invalid UTF-8 is replaced, not dropped", "failed", json{{"file", std::string("caf\xE9")}}, true,
       "{\"file\":\"caf\xEF\xBF\xBD\"}"},
  };
  ASSERT_TRUE(create_import_job("J", "csv", "f.csv").ok());
  for (const Step& s : steps) {
    // Planted before each update so that a finishing time left untouched is noticed: an end state
    // must overwrite it with a real time, and another status must clear it to empty text.
    store_exec("UPDATE import_jobs SET finished_at = 'stale'");
    const Status updated = update_import_job_status("J", s.status, s.stats);
    ASSERT_TRUE(updated.ok()) << s.name << ": " << updated.error();
    EXPECT_EQ(job_column("status"), s.status) << s.name;
    EXPECT_EQ(job_column("stats_json"), s.stats_json) << s.name;
    if (s.finished) {
      // In this fixed-width form, comparing the texts compares the times. Equality is allowed
      // because both times may fall within the same second.
      EXPECT_EQ(job_column("finished_at = datetime(finished_at) AND finished_at >= started_at"), "1")
          << s.name << ": the database's time, not " << job_column("finished_at");
    } else {
      EXPECT_EQ(job_column("finished_at"), "") << s.name;
    }
  }
  // An update for an unknown job succeeds without doing anything, and in particular adds no job
  // row.
  EXPECT_TRUE(update_import_job_status("nobody", "committed", json{{"x", 1}}).ok());
  EXPECT_EQ(store_count("import_jobs"), 1);
}

// No job row is created here: staging depends only on the job id it is given.
TEST_F(ImportsTest, RowsComeBackByNumberWithTheirText) {
  // Given out of order, with the texts most likely to be spoiled by storing: a quoted field
  // holding a comma and a line break, an empty record and a non-ASCII character. The negative
  // number checks that the order is numeric.
  const std::vector<StagingRow> rows = {staged(3), staged(1, "a,\"b\nc\""), staged(2, ""), staged(-5, "caf\xC3\xA9")};
  ASSERT_TRUE(insert_import_staging_rows("J", rows).ok());
  ASSERT_TRUE(insert_import_staging_rows("K", {staged(1)}).ok()) << "row numbers are per job";

  auto read = get_import_staging_rows("J");
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(read->size(), 4u);
  EXPECT_EQ((*read)[0], (json{{"row_no", -5}, {"record", "caf\xC3\xA9"}}));
  EXPECT_EQ((*read)[1], (json{{"row_no", 1}, {"record", "a,\"b\nc\""}}));
  EXPECT_EQ((*read)[2], (json{{"row_no", 2}, {"record", ""}}));
  EXPECT_EQ(staged_numbers("J"), (std::vector<std::int64_t>{-5, 1, 2, 3}));
}

// Each call stages one block: all of its rows or, on a failure, none.
TEST_F(ImportsTest, ABlockIsStagedWholeOrNotAtAll) {
  ASSERT_TRUE(insert_import_staging_rows("J", {staged(10), staged(11)}).ok());
  // The lowest row here is 10, although it is listed second, so this block's key meets that of the
  // block before. Row 12 is new, but must not be stored either.
  const Status inserted = insert_import_staging_rows("J", {staged(12), staged(10)});
  ASSERT_FALSE(inserted.ok());
  EXPECT_TRUE(inserted.error().starts_with("Failed to insert staging row: ")) << inserted.error();
  EXPECT_NE(inserted.error().find("UNIQUE"), std::string::npos) << "a block keyed by its lowest row: " << inserted.error();

  // Refuses just the block whose lowest row is 20, which forces a failure other than a key
  // conflict. The block below lists 20 in the middle, so the trigger fires only if the key is the
  // true minimum and not the first row given.
  store_exec(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON import_rows_staging WHEN NEW.first_row_no = 20 "
      "BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const Status refused = insert_import_staging_rows("J", {staged(21), staged(20), staged(22)});
  store_exec("DROP TRIGGER temp.refuse");
  EXPECT_EQ(refused.ok() ? "" : refused.error(), "Failed to insert staging row: boom");
  EXPECT_EQ(staged_numbers("J"), (std::vector<std::int64_t>{10, 11})) << "no row of a refused block";

  // An empty block has no lowest row to be keyed by, so it is accepted and stores nothing. The
  // count stays at the two rows of the first block.
  EXPECT_TRUE(insert_import_staging_rows("J", {}).ok());
  EXPECT_EQ(*count_import_staging_rows("J"), 2);
}

TEST_F(ImportsTest, CleanupEmptiesOneJobAndKeepsTheJobRow) {
  ASSERT_TRUE(create_import_job("J", "csv", "f.csv").ok());
  ASSERT_TRUE(insert_import_staging_rows("J", {staged(1), staged(2)}).ok());
  // Job K has a row 1 as well, so a cleanup that went by row number instead of job would show.
  ASSERT_TRUE(insert_import_staging_rows("K", {staged(1)}).ok());
  ASSERT_TRUE(cleanup_import_staging("J").ok());
  EXPECT_TRUE(staged_numbers("J").empty());
  EXPECT_EQ(staged_numbers("K"), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(store_count("import_jobs"), 1);
  EXPECT_TRUE(cleanup_import_staging("J").ok()) << "a job without rows";
  EXPECT_TRUE(cleanup_import_staging("nobody").ok());
  EXPECT_TRUE(staged_numbers("nobody").empty());
}

// Staged bytes that staging did not write (a damaged store) fail each step
// that reads them, rather than leaving rows out unseen.
TEST_F(ImportsTest, ADamagedBlockFailsTheStepsThatReadIt) {
  ASSERT_TRUE(insert_import_staging_rows("J", {staged(1), staged(2)}).ok());
  // Cuts off the end of the one stored block, which holds both rows. The error names the block by
  // its lowest row, 1, and each reader fails as a whole instead of giving the row that may still
  // be readable.
  store_exec("UPDATE import_rows_staging SET records = substr(records, 1, length(records) - 1)");
  const std::string damaged = "the staged records from row 1 are damaged";
  const auto read = get_import_staging_rows("J");
  EXPECT_EQ(read.ok() ? "" : read.error(), damaged);
  const auto stepped = for_each_import_staging_row("J", [](const StagingRow&) {});
  EXPECT_EQ(stepped.ok() ? "" : stepped.error(), damaged);
  // The chooser takes no row, so the failure can only come from reading the block. The commit puts
  // its own prefix before the reader's text.
  const auto committed =
      commit_import_job("J", [](const StagingRow&) { return std::optional<ImportedTransaction>(); }, {});
  EXPECT_EQ(committed.ok() ? "" : committed.error(), "Failed to commit import: " + damaged);
  // The count still answers for a damaged block, so it can show that the rows are there after the
  // failed commit.
  EXPECT_EQ(*count_import_staging_rows("J"), 2) << "the failed commit changes nothing";
}

TEST_F(ImportsTest, FailuresCarryTheirOperationsText) {
  ASSERT_TRUE(create_import_job("J", "csv", "f.csv").ok());
  // Refuses every update of the table, so the status update with stats, the one without and the
  // mapping all meet the same database error and must report it with the same prefix.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON import_jobs BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const Status updated = update_import_job_status("J", "mapped");
  const Status updated_with_stats = update_import_job_status("J", "committed", json::object());
  const Status mapped = set_import_job_mapping("J", "{}");
  store_exec("DROP TRIGGER temp.refuse");
  EXPECT_EQ(updated.ok() ? "" : updated.error(), "Failed to update import job: boom");
  EXPECT_EQ(mapped.ok() ? "" : mapped.error(), "Failed to update import job: boom");
  EXPECT_EQ(updated_with_stats.ok() ? "" : updated_with_stats.error(), "Failed to update import job: boom");
  EXPECT_EQ(job_column("status"), "uploaded");

  // Renaming the table makes the statements fail at preparation, an earlier point than the
  // trigger's refusal, and the insert has a text of its own for that.
  store_exec("ALTER TABLE import_rows_staging RENAME TO import_rows_staging_away");
  const Status not_prepared = insert_import_staging_rows("J", {staged(1)});
  const Status not_cleaned = cleanup_import_staging("J");
  const auto not_read = get_import_staging_rows("J");
  // The table gets its name back before the first ASSERT, which would leave the test at once on a
  // failure and skip the renaming.
  store_exec("ALTER TABLE import_rows_staging_away RENAME TO import_rows_staging");
  ASSERT_FALSE(not_prepared.ok());
  EXPECT_TRUE(not_prepared.error().starts_with("Failed to prepare staging insert: no such table"))
      << not_prepared.error();
  ASSERT_FALSE(not_cleaned.ok());
  EXPECT_TRUE(not_cleaned.error().starts_with("Failed to cleanup staging: no such table")) << not_cleaned.error();
  ASSERT_FALSE(not_read.ok());
  EXPECT_NE(not_read.error().find("no such table"), std::string::npos) << not_read.error();
}

// The later steps read the rows block after block: every row once, in row
// order, and no row of another job.
TEST_F(ImportsTest, StepReaderGivesEveryRowOnceInOrder) {
  std::vector<StagingRow> rows;
  // The higher numbers are staged first and each block runs downwards, so neither the order of
  // staging nor the order within a block matches the order expected on reading.
  for (std::int32_t row_no = 5000; row_no >= 2001; --row_no) rows.push_back(staged(row_no, "r" + std::to_string(row_no)));
  ASSERT_TRUE(insert_import_staging_rows("J", rows).ok());
  rows.clear();
  for (std::int32_t row_no = 2000; row_no >= 1; --row_no) rows.push_back(staged(row_no, "r" + std::to_string(row_no)));
  // Added last but the lowest number of all, so it becomes the second block's key and must be the
  // first row read.
  rows.push_back(staged(-7, "first"));
  ASSERT_TRUE(insert_import_staging_rows("J", rows).ok()) << "a second block, of lower numbers";
  // Number 2 lies within job J's range, so a reader that didn't keep to its job would give it
  // twice.
  ASSERT_TRUE(insert_import_staging_rows("K", {staged(2, "other job")}).ok());

  std::vector<std::int32_t> numbers;
  bool texts_match = true;
  std::vector<std::int64_t> progress;
  const auto read = for_each_import_staging_row(
      "J",
      [&](const StagingRow& row) {
        numbers.push_back(row.row_no);
        // Each text is made from its row's number, so a text handed over with another row's number
        // is noticed.
        texts_match = texts_match && row.record_text == (row.row_no < 0 ? "first" : "r" + std::to_string(row.row_no));
      },
      [&](std::int64_t done, std::int64_t total) { progress.insert(progress.end(), {done, total}); });
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, 5001);
  ASSERT_EQ(numbers.size(), 5001u);
  EXPECT_EQ(numbers.front(), -7);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "no row twice";
  EXPECT_TRUE(texts_match);
  ASSERT_EQ(progress.size(), 4u) << "after each block";
  EXPECT_EQ(progress[0], 2001);
  EXPECT_EQ(progress[progress.size() - 2], 5001);
  EXPECT_EQ(progress.back(), 5001);
  // An unknown job is read as zero rows, not as an error.
  EXPECT_EQ(*for_each_import_staging_row("nobody", [](const StagingRow&) {}), 0);
}

// The commit chooses block after block beside its writing: every row once,
// in row order, never two at a time, and each chosen row stored.
TEST_F(ImportsTest, CommitChoosesEveryRowOnceInOrderAndStoresTheChosen) {
  // Three blocks, starting at rows 1, 2001 and 4001; the last holds only 1000 rows. More than one
  // block is needed for choosing and writing to go on side by side.
  for (std::int32_t first = 1; first <= 5000; first += 2000) {
    std::vector<StagingRow> rows;
    for (std::int32_t row_no = first; row_no < first + 2000 && row_no <= 5000; ++row_no) rows.push_back(staged(row_no));
    ASSERT_TRUE(insert_import_staging_rows("J", rows).ok());
  }
  std::vector<std::int32_t> chosen;
  // Counts the chooser calls in progress. It is atomic because the choosing may run on another
  // thread than the test's, while the plain variables beside it rely on the calls not overlapping.
  std::atomic<int> choosing = 0;
  bool overlapped = false;
  const auto committed = commit_import_job(
      "J",
      [&](const StagingRow& row) -> std::optional<ImportedTransaction> {
        // fetch_add gives the count before adding, so anything but zero means another call has not
        // yet reached its fetch_sub.
        overlapped = overlapped || choosing.fetch_add(1) != 0;
        chosen.push_back(row.row_no);
        std::optional<ImportedTransaction> imported;
        // Every third row is turned down: 5000 / 3 gives 1666 skipped and leaves 3334 to store.
        // Each stored row has an id made from its number, so no two of them fall together in the
        // table.
        if (row.row_no % 3 != 0) {
          imported.emplace();
          imported->tx = testing::make_tx("imp_" + std::to_string(100000 + row.row_no), "cash", "-1.00", "2024-01-02");
        }
        choosing.fetch_sub(1);
        return imported;
      },
      {});
  ASSERT_TRUE(committed.ok()) << committed.error();
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(chosen.size(), 5000u);
  EXPECT_TRUE(std::is_sorted(chosen.begin(), chosen.end()));
  EXPECT_EQ(std::adjacent_find(chosen.begin(), chosen.end()), chosen.end());
  EXPECT_EQ(committed->committed, 3334);
  EXPECT_EQ(committed->skipped, 1666);
  EXPECT_EQ(store_count("transactions"), 3334);
  // A successful commit clears the staged rows, the skipped ones included.
  EXPECT_EQ(store_count("import_rows_staging"), 0);
}

TEST_F(ImportsTest, FactsAreKeptOncePerJob) {
  ASSERT_TRUE(create_import_job("J", "csv", "f.csv").ok());
  auto facts = get_import_job_facts("J");
  ASSERT_TRUE(facts.ok() && facts->has_value());
  EXPECT_EQ((*facts)->layout, "{}");
  // Empty text, not "{}", so a job that was never mapped can be told from one whose mapping is an
  // empty object.
  EXPECT_EQ((*facts)->mapping, "") << "never mapped";
  ASSERT_TRUE(set_import_job_layout("J", R"({"headers":["a"]})").ok());
  // Setting the mapping also moves the job to "mapped", which is not an end state, so this planted
  // finishing time has to go.
  store_exec("UPDATE import_jobs SET finished_at = 'stale'");
  ASSERT_TRUE(set_import_job_mapping("J", R"({"date_col":0})").ok());
  facts = get_import_job_facts("J");
  ASSERT_TRUE(facts.ok() && facts->has_value());
  EXPECT_EQ((*facts)->layout, R"({"headers":["a"]})");
  EXPECT_EQ((*facts)->mapping, R"({"date_col":0})");
  // In SQL, joining text with NULL gives NULL, so "mapped|" shows that the finishing time is empty
  // text and not NULL.
  EXPECT_EQ(job_column("status || '|' || finished_at"), "mapped|");
  // For an unknown job the read succeeds with no facts, and both setters succeed without adding a
  // job row.
  EXPECT_FALSE(get_import_job_facts("nobody")->has_value());
  EXPECT_TRUE(set_import_job_layout("nobody", "{}").ok());
  EXPECT_TRUE(set_import_job_mapping("nobody", "{}").ok());
  EXPECT_EQ(store_count("import_jobs"), 1);
}

}  // namespace
}  // namespace wexo::teller::cache
