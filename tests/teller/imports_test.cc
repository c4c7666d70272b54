// CSV import jobs and staging rows: the job's status and finishing time,
// the staging insert that stops at the first failing row, the rows' order
// and JSON, and the failure texts.
#include "teller/cache/imports.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

class ImportsTest : public testing::StoreTest {};

std::string job_column(const char* column, const char* job_id = "J") {
  return store_text(std::string("SELECT ") + column + " FROM import_jobs WHERE job_id = '" + job_id + "'");
}

StagingRow staged(std::int32_t row_no, std::string raw = R"({"a":1})") {
  return {row_no, std::move(raw), "hash-" + std::to_string(row_no), R"({"amount":"-1.00"})"};
}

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
  EXPECT_EQ(job_column("started_at = datetime(started_at)"), "1") << "the database's time text";

  const Status again = create_import_job("J", "csv", "other.csv");
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(again.error().starts_with("Failed to create import job: ")) << again.error();
  EXPECT_EQ(job_column("file_name"), "export.csv");
}

TEST_F(ImportsTest, OnlyTheEndStatesCarryAFinishingTime) {
  struct Step {
    const char* name;
    const char* status;
    std::optional<json> stats;
    bool finished;
    const char* stats_json;
  };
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
    store_exec("UPDATE import_jobs SET finished_at = 'stale'");
    const Status updated = update_import_job_status("J", s.status, s.stats);
    ASSERT_TRUE(updated.ok()) << s.name << ": " << updated.error();
    EXPECT_EQ(job_column("status"), s.status) << s.name;
    EXPECT_EQ(job_column("stats_json"), s.stats_json) << s.name;
    if (s.finished) {
      EXPECT_EQ(job_column("finished_at = datetime(finished_at) AND finished_at >= started_at"), "1")
          << s.name << ": the database's time, not " << job_column("finished_at");
    } else {
      EXPECT_EQ(job_column("finished_at"), "") << s.name;
    }
  }
  EXPECT_TRUE(update_import_job_status("nobody", "committed", json{{"x", 1}}).ok());
  EXPECT_EQ(store_count("import_jobs"), 1);
}

TEST_F(ImportsTest, RowsComeBackByNumberWithTheirParsedJson) {
  const std::vector<StagingRow> rows = {staged(3), staged(1, "{not json"), staged(2, "[1,2]"), {-5, "null", "", ""}};
  ASSERT_TRUE(insert_import_staging_rows("J", rows).ok());
  ASSERT_TRUE(insert_import_staging_rows("K", {staged(1)}).ok()) << "row numbers are per job";

  auto read = get_import_staging_rows("J");
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(read->size(), 4u);
  EXPECT_EQ((*read)[0], (json{{"row_no", -5}, {"raw", nullptr}, {"normalized_hash", ""}, {"mapped", nullptr}}))
      << "empty mapped text is not JSON";
  EXPECT_EQ((*read)[1],
            (json{{"row_no", 1}, {"raw", nullptr}, {"normalized_hash", "hash-1"}, {"mapped", {{"amount", "-1.00"}}}}))
      << "text that is not JSON reads as null, the other keys intact";
  EXPECT_EQ((*read)[2].at("raw"), json::array({1, 2}));
  EXPECT_EQ((*read)[3].at("raw"), (json{{"a", 1}}));
  EXPECT_EQ(staged_numbers("J"), (std::vector<std::int64_t>{-5, 1, 2, 3}));
  EXPECT_EQ(StagingRow{}.mapped_tx_json, "{}");
}

TEST_F(ImportsTest, InsertStopsAtTheFirstFailingRowAndKeepsTheRowsBefore) {
  ASSERT_TRUE(insert_import_staging_rows("J", {staged(10)}).ok());
  const Status inserted = insert_import_staging_rows("J", {staged(1), staged(2), staged(10), staged(3)});
  ASSERT_FALSE(inserted.ok());
  EXPECT_TRUE(inserted.error().starts_with("Failed to insert staging row: ")) << inserted.error();
  EXPECT_NE(inserted.error().find("UNIQUE"), std::string::npos) << inserted.error();
  EXPECT_EQ(staged_numbers("J"), (std::vector<std::int64_t>{1, 2, 10})) << "row 3 came after the failure";

  store_exec(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON import_rows_staging WHEN NEW.row_no = 21 "
      "BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const Status refused = insert_import_staging_rows("J", {staged(20), staged(21), staged(22)});
  store_exec("DROP TRIGGER temp.refuse");
  EXPECT_EQ(refused.ok() ? "" : refused.error(), "Failed to insert staging row: boom");
  EXPECT_EQ(staged_numbers("J"), (std::vector<std::int64_t>{1, 2, 10, 20}));

  EXPECT_TRUE(insert_import_staging_rows("J", {}).ok());
  EXPECT_EQ(store_count("import_rows_staging"), 4);
}

TEST_F(ImportsTest, CleanupEmptiesOneJobAndKeepsTheJobRow) {
  ASSERT_TRUE(create_import_job("J", "csv", "f.csv").ok());
  ASSERT_TRUE(insert_import_staging_rows("J", {staged(1), staged(2)}).ok());
  ASSERT_TRUE(insert_import_staging_rows("K", {staged(1)}).ok());
  ASSERT_TRUE(cleanup_import_staging("J").ok());
  EXPECT_TRUE(staged_numbers("J").empty());
  EXPECT_EQ(staged_numbers("K"), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(store_count("import_jobs"), 1);
  EXPECT_TRUE(cleanup_import_staging("J").ok()) << "a job without rows";
  EXPECT_TRUE(cleanup_import_staging("nobody").ok());
  EXPECT_TRUE(staged_numbers("nobody").empty());
}

TEST_F(ImportsTest, RowNumberOutsideThirtyTwoBitsIsSkippedAndLogged) {
  ASSERT_TRUE(insert_import_staging_rows("J", {staged(1)}).ok());
  store_exec(
      "INSERT INTO import_rows_staging (job_id, row_no, raw_json, normalized_hash) "
      "VALUES ('J', 4294967296, '{}', 'h')");
  EXPECT_EQ(staged_numbers("J"), (std::vector<std::int64_t>{1}));
  const auto skipped = log_.messages("[TellerCache] skipped row: ");
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_NE(skipped[0].find("4294967296"), std::string::npos) << skipped[0];

  EXPECT_EQ(*for_each_import_staging_check("J", [](const StagedCheck&) {}), 1);
  EXPECT_EQ(*rewrite_import_staging("J", [](const StagedFields& row) { return StagingRow{row.row_no, "", "h", "{}"}; },
                                    {}),
            1);
  const auto committed = commit_import_job("J", [](StagedMapped&) { return std::optional<ImportedTransaction>(); }, {});
  ASSERT_TRUE(committed.ok()) << committed.error();
  EXPECT_EQ(committed->skipped, 1);
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), 4u) << "each step reader logs the row";
}

TEST_F(ImportsTest, FailuresCarryTheirOperationsText) {
  ASSERT_TRUE(create_import_job("J", "csv", "f.csv").ok());
  store_exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON import_jobs BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const Status updated = update_import_job_status("J", "mapped");
  const Status updated_with_stats = update_import_job_status("J", "committed", json::object());
  store_exec("DROP TRIGGER temp.refuse");
  EXPECT_EQ(updated.ok() ? "" : updated.error(), "Failed to update import job: boom");
  EXPECT_EQ(updated_with_stats.ok() ? "" : updated_with_stats.error(), "Failed to update import job: boom");
  EXPECT_EQ(job_column("status"), "uploaded");

  store_exec("ALTER TABLE import_rows_staging RENAME TO import_rows_staging_away");
  const Status not_prepared = insert_import_staging_rows("J", {staged(1)});
  const Status not_cleaned = cleanup_import_staging("J");
  const auto not_read = get_import_staging_rows("J");
  store_exec("ALTER TABLE import_rows_staging_away RENAME TO import_rows_staging");
  ASSERT_FALSE(not_prepared.ok());
  EXPECT_TRUE(not_prepared.error().starts_with("Failed to prepare staging insert: no such table"))
      << not_prepared.error();
  ASSERT_FALSE(not_cleaned.ok());
  EXPECT_TRUE(not_cleaned.error().starts_with("Failed to cleanup staging: no such table")) << not_cleaned.error();
  ASSERT_FALSE(not_read.ok());
  EXPECT_NE(not_read.error().find("no such table"), std::string::npos) << not_read.error();
}

// The step readers take each staged JSON text as the JSON library would:
// text members and elements as they are, anything else as the empty text,
// a text that is not JSON as nothing at all.
TEST_F(ImportsTest, StepReadersTakeTextsOfTheStoredJson) {
  struct Case {
    const char* name;
    const char* raw_json;
    std::vector<std::string> fields;
    const char* mapped_json;
    std::vector<std::string> mapped;  // date, amount, description, category, counterparty, notes, tags, tx_type, account
    bool complete;
  };
  const std::vector<Case> cases = {
      {"all texts",
       R"({"fields":["2024-01-02","a \"b\"","\u00e9\n"],"headers":["x"]})",
       {"2024-01-02", "a \"b\"", "\u00e9\n"},
       R"({"account":"a","amount":"-1.00","category":"c","counterparty":"p","date":"2024-01-02","description":"d","notes":"n","original_description":"o","tags":"t","tx_type":"debit"})",
       {"2024-01-02", "-1.00", "d", "c", "p", "n", "t", "debit", "a"},
       true},
      {"other elements and members",
       R"({"fields":[1,"x",null,{"a":"b"}]})",
       {"", "x", "", ""},
       R"({"amount":5,"date":"2024-01-02","description":{"a":"b"},"tags":["t"]})",
       {"2024-01-02", "", "", "", "", "", "", "", ""},
       false},
      {"empty required text",
       R"({"fields":[]})",
       {},
       R"({"amount":"1.00","date":"","description":"d"})",
       {"", "1.00", "d", "", "", "", "", "", ""},
       false},
      {"not JSON", "{fields", {}, "{date", {"", "", "", "", "", "", "", "", ""}, false},
      {"fields not an array", R"({"fields":"a"})", {}, R"(["2024-01-02"])", {"", "", "", "", "", "", "", "", ""}, false},
      {"not an object", "[1]", {}, R"("text")", {"", "", "", "", "", "", "", "", ""}, false},
  };
  std::vector<StagingRow> rows;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    rows.push_back(
        {static_cast<std::int32_t>(i + 1), cases[i].raw_json, "hash-" + std::to_string(i), cases[i].mapped_json});
  }
  ASSERT_TRUE(insert_import_staging_rows("J", rows).ok());
  ASSERT_TRUE(insert_import_staging_rows("K", {staged(1)}).ok()) << "another job's row stays out";

  std::vector<StagedCheck> checks;
  ASSERT_EQ(*for_each_import_staging_check("J", [&](const StagedCheck& row) { checks.push_back(row); }),
            static_cast<std::int64_t>(cases.size()));
  // The rewrite puts back what was staged, so the commit reads the same texts.
  std::vector<StagedFields> fields;
  ASSERT_EQ(*rewrite_import_staging(
                "J",
                [&](const StagedFields& row) {
                  fields.push_back(row);
                  const std::size_t i = static_cast<std::size_t>(row.row_no) - 1;
                  return StagingRow{row.row_no, "", "hash-" + std::to_string(i), cases[i].mapped_json};
                },
                {}),
            static_cast<std::int64_t>(cases.size()));
  std::vector<StagedMapped> mapped;
  ASSERT_TRUE(commit_import_job(
                  "J",
                  [&](StagedMapped& row) {
                    mapped.push_back(row);
                    return std::optional<ImportedTransaction>();
                  },
                  {})
                  .ok());
  ASSERT_EQ(fields.size(), cases.size());
  ASSERT_EQ(mapped.size(), cases.size());
  ASSERT_EQ(checks.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const auto row_no = static_cast<std::int32_t>(i + 1);
    EXPECT_EQ(fields[i].row_no, row_no) << c.name;
    EXPECT_EQ(fields[i].fields, c.fields) << c.name;
    const StagedMapped& m = mapped[i];
    EXPECT_EQ(m.row_no, row_no) << c.name;
    EXPECT_EQ(m.normalized_hash, "hash-" + std::to_string(i)) << c.name;
    EXPECT_EQ((std::vector<std::string>{m.date, m.amount, m.description, m.category, m.counterparty, m.notes, m.tags,
                                        m.tx_type, m.account}),
              c.mapped)
        << c.name;
    EXPECT_EQ(checks[i].row_no, row_no) << c.name;
    EXPECT_EQ(checks[i].normalized_hash, "hash-" + std::to_string(i)) << c.name;
    EXPECT_EQ(checks[i].complete, c.complete) << c.name;
  }
  EXPECT_EQ(*for_each_import_staging_check("nobody", [](const StagedCheck&) {}), 0);
}

TEST_F(ImportsTest, RewriteGivesEveryRowItsNewTextsAndKeepsItsFields) {
  ASSERT_TRUE(insert_import_staging_rows("J", {staged(1, R"({"fields":["a"]})"), staged(3, R"({"fields":["c"]})")}).ok());
  ASSERT_TRUE(insert_import_staging_rows("K", {staged(2)}).ok());
  std::vector<std::int64_t> progress;
  const auto rewritten = rewrite_import_staging(
      "J",
      [](const StagedFields& row) {
        return StagingRow{row.row_no, "ignored", "h" + row.fields.at(0), R"({"date":")" + row.fields.at(0) + "\"}"};
      },
      [&](std::int64_t done, std::int64_t total) { progress.insert(progress.end(), {done, total}); });
  ASSERT_TRUE(rewritten.ok()) << rewritten.error();
  EXPECT_EQ(*rewritten, 2);
  EXPECT_EQ(progress, (std::vector<std::int64_t>{2, 2}));
  EXPECT_EQ(store_text("SELECT group_concat(raw_json || normalized_hash || mapped_tx_json, ' ') FROM "
                       "(SELECT * FROM import_rows_staging WHERE job_id = 'J' ORDER BY row_no)"),
            R"({"fields":["a"]}ha{"date":"a"} {"fields":["c"]}hc{"date":"c"})");
  EXPECT_EQ(store_text("SELECT normalized_hash FROM import_rows_staging WHERE job_id = 'K'"), "hash-2");
  EXPECT_EQ(*rewrite_import_staging("nobody", [](const StagedFields&) { return StagingRow{}; }, {}), 0);
}

TEST_F(ImportsTest, RewriteThatFailsChangesNothing) {
  ASSERT_TRUE(insert_import_staging_rows("J", {staged(1), staged(2), staged(3)}).ok());
  store_exec(
      "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON import_rows_staging WHEN NEW.row_no = 3 "
      "BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const auto rewritten =
      rewrite_import_staging("J", [](const StagedFields& row) { return StagingRow{row.row_no, "", "new", "{}"}; }, {});
  store_exec("DROP TRIGGER temp.refuse");
  EXPECT_EQ(rewritten.ok() ? "" : rewritten.error(), "Failed to update staging row: boom");
  EXPECT_EQ(store_text("SELECT group_concat(normalized_hash) FROM import_rows_staging"), "hash-1,hash-2,hash-3");
}

TEST_F(ImportsTest, LayoutIsKeptOncePerJob) {
  ASSERT_TRUE(create_import_job("J", "csv", "f.csv").ok());
  EXPECT_EQ(get_import_job_layout("J")->value_or("none"), "{}");
  ASSERT_TRUE(set_import_job_layout("J", R"({"headers":["a"]})").ok());
  EXPECT_EQ(get_import_job_layout("J")->value_or("none"), R"({"headers":["a"]})");
  EXPECT_FALSE(get_import_job_layout("nobody")->has_value());
  EXPECT_TRUE(set_import_job_layout("nobody", "{}").ok());
}

}  // namespace
}  // namespace wexo::teller::cache
