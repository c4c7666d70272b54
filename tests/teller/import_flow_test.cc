// The CSV import's four steps over the store: the fixtures' previews, the
// counts from mapping to commit, duplicates on a second import and on a
// re-imported export, a store failure in the middle of a commit, and the
// files the import refuses to read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "teller/cache/advanced_query.h"
#include "teller/cache/imports.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/notes.h"
#include "teller/cache/tags.h"
#include "teller/cache/transactions.h"
#include "teller/imports/commit.h"
#include "teller/imports/mapping.h"
#include "teller/imports/preview.h"
#include "teller/imports/validation.h"
#include "teller/store_fixture.h"

namespace wexo::teller::imports {
namespace {

namespace fs = std::filesystem;
using testing::make_tx;
using testing::store_count;
using testing::store_exec;
using testing::store_text;

const fs::path kFixtures = WEXO_CSV_FIXTURES;

class ImportFlowTest : public testing::StoreTest {
 protected:
  // A data directory of the test's own, apart from the fixtures.
  testing::TempDir data_dir_{"wexo-import-data-"};
  testing::TempDir files_{"wexo-import-files-"};

  Result<json> preview_fixture(const std::string& name, const std::string& source_type = "csv") {
    return preview((kFixtures / name).string(), source_type, data_dir_.path());
  }

  fs::path write_file(const std::string& name, const std::string& bytes) {
    const fs::path path = files_.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static json must(Result<json> result) {
    EXPECT_TRUE(result.ok()) << result.error();
    return result ? *result : json();
  }

  static std::vector<json> staged(const std::string& job_id) {
    auto rows = cache::get_import_staging_rows(job_id);
    EXPECT_TRUE(rows.ok());
    return rows ? *rows : std::vector<json>{};
  }
};

TEST_F(ImportFlowTest, FixturesPreview) {
  struct Case {
    const char* file;
    std::vector<std::string> headers;
    std::vector<int> row_nos;
    std::vector<std::vector<std::string>> fields;
  } cases[] = {
      {"semicolon_quoted.csv",
       {"Datum", "Omschrijving; lang", "Bedrag"},
       {1, 2},
       {{"2024-03-05", "Albert Heijn; Utrecht", "-12,50"}, {"2024-03-06", "Say \"hi\"", "3"}}},
      {"crlf.csv",
       {"date", "description", "amount"},
       {1, 2},
       {{"2024-03-05", "Coffee", "-4.50"}, {"2024-03-06", "Tea, green", "-3.00"}}},
      {"latin1.csv",
       {"date", "description", "amount"},
       {1},
       {{"2024-03-05", "Caf\xC3\xA9 R\xC3\xB6sti", "-4.50"}}},
      {"header_only.csv", {"date", "description", "amount"}, {}, {}},
      {"ragged.csv",
       {"date", "description", "amount"},
       {1, 2, 4},
       {{"2024-03-05", "Short"}, {"2024-03-06", "Long", "-1.00", "extra", "more"}, {"2024-03-07"}}},
      {"quoted_line_break.csv",
       {"date", "description", "amount", "note"},
       {1, 3},
       {{"2024-03-05", "Rent", "-900.00", "first line\nsecond line"}, {"2024-03-06", "Coffee", "-4.50", "plain"}}},
      {"bom.csv", {"date", "description", "amount"}, {1}, {{"2024-03-05", "Coffee", "-4.50"}}},
  };
  for (const Case& c : cases) {
    const json answer = must(preview_fixture(c.file));
    EXPECT_EQ(answer["headers"], json(c.headers)) << c.file;
    EXPECT_EQ(answer["row_count"], c.row_nos.size()) << c.file;
    const std::vector<json> rows = staged(answer.value("job_id", ""));
    ASSERT_EQ(rows.size(), c.row_nos.size()) << c.file;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i]["row_no"], c.row_nos[i]) << c.file << " row " << i;
      EXPECT_EQ(rows[i]["raw"]["fields"], json(c.fields[i])) << c.file << " row " << i;
      EXPECT_EQ(rows[i]["raw"]["headers"], json(c.headers)) << c.file << " row " << i;
      EXPECT_EQ(rows[i]["mapped"], json::object()) << c.file;
      EXPECT_EQ(rows[i]["normalized_hash"], "") << c.file;
    }
    EXPECT_EQ(answer["sample_rows"].size(), c.row_nos.size()) << c.file;
  }
  const json ragged = must(preview_fixture("ragged.csv"));
  EXPECT_EQ(ragged["sample_rows"][0], (json{{"date", "2024-03-05"}, {"description", "Short"}, {"amount", ""}}));
  EXPECT_EQ(store_text("SELECT status || '|' || file_name || '|' || source_type FROM import_jobs WHERE job_id = '" +
                       ragged["job_id"].get<std::string>() + "'"),
            "uploaded|ragged.csv|csv");
}

TEST_F(ImportFlowTest, EmptyFileAndMissingFileCreateNoJob) {
  auto empty = preview_fixture("empty.csv");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "CSV file is empty");
  auto only_mark = preview(write_file("mark.csv", "\xEF\xBB\xBF").string(), "csv", data_dir_.path());
  ASSERT_FALSE(only_mark.ok());
  EXPECT_EQ(only_mark.error(), "CSV file is empty");
  auto missing = preview((files_.path() / "nothing.csv").string(), "csv", data_dir_.path());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Failed to read file: No such file or directory");
  auto folder = preview(files_.path().string(), "csv", data_dir_.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Failed to read file: Is a directory");
  EXPECT_EQ(store_count("import_jobs"), 0);
}

TEST_F(ImportFlowTest, MintFileThroughTheFourSteps) {
  const json previewed = must(preview_fixture("mint.csv", "mint"));
  const std::string job = previewed["job_id"];
  EXPECT_EQ(previewed["detected_columns"]["account_col"], 6);
  EXPECT_EQ(previewed["row_count"], 3);
  EXPECT_EQ(previewed["sample_rows"][0]["Original Description"], "BLUE BOTTLE #12, SF");

  EXPECT_EQ(must(validate(job))["error_count"], 3) << "nothing mapped yet";

  const json mapped = must(apply_mapping(job, previewed["detected_columns"]));
  EXPECT_EQ(mapped, (json{{"ok", true}, {"job_id", job}, {"mapped_count", 3}, {"error_count", 0}}));
  EXPECT_EQ(store_text("SELECT status FROM import_jobs WHERE job_id = '" + job + "'"), "mapped");
  const std::vector<json> rows = staged(job);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["mapped"]["amount"], "-4.50");
  EXPECT_EQ(rows[1]["mapped"]["amount"], "2500.00");
  EXPECT_EQ(rows[2]["mapped"]["date"], "2024-03-13");
  EXPECT_EQ(rows[2]["mapped"]["notes"], "price went up \"again\"");
  EXPECT_FALSE(rows[0]["raw"].contains("headers"));

  const json valid = must(validate(job));
  EXPECT_EQ(valid, (json{{"job_id", job}, {"valid_count", 3}, {"duplicate_count", 0}, {"error_count", 0},
                         {"errors", json::array()}}));
  EXPECT_EQ(must(validate(job)), valid) << "validation changes nothing";

  const json committed = must(commit(job, json::object()));
  EXPECT_EQ(committed, (json{{"ok", true}, {"job_id", job}, {"committed_count", 3}, {"skipped_count", 0},
                             {"failed_count", 0}}));
  EXPECT_EQ(store_text("SELECT status || '|' || stats_json || '|' || (finished_at <> '') FROM import_jobs"),
            "committed|{\"committed_count\":3,\"failed_count\":0,\"skipped_count\":0}|1");
  EXPECT_EQ(store_count("import_rows_staging"), 0);
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(account_id || ' ' || amount || ' ' || source_type || ' ' || status || ' ' "
                       "|| counterparty || ' ' || (id LIKE 'imp_%'), '|') FROM (SELECT * FROM transactions ORDER BY date)"),
            "import:Checking -4.50 import posted Blue Bottle 1|import:Checking 2500.00 import posted Payroll 1|"
            "import:Credit Card 15.49 import posted Netflix 1")
      << "each row under its file's account, the card's charge with the card's sign, the shown name as payee";
  // The file's categories stand as the person's own, through a clearing of the automatic ones too.
  const std::string kClassified =
      "SELECT GROUP_CONCAT(i.category || ' ' || i.tx_type, '|') FROM (SELECT * FROM transactions ORDER BY date) t "
      "JOIN transaction_intelligence i ON i.tx_id = t.id";
  EXPECT_EQ(store_text(kClassified), "Coffee Shops expense|Paycheck income|Television expense");
  ASSERT_TRUE(cache::clear_auto_tx_intelligence().ok());
  EXPECT_EQ(store_text(kClassified), "Coffee Shops expense|Paycheck income|Television expense");
  const std::string coffee = store_text("SELECT id FROM transactions WHERE description = 'Blue Bottle'");
  EXPECT_EQ(cache::get_note(coffee), "morning");
  EXPECT_EQ(store_text("SELECT updated_by FROM transaction_notes WHERE tx_id = '" + coffee + "'"), "import");
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(t.name || ':' || t.kind, ',') FROM (SELECT g.name, g.kind FROM "
                       "transaction_tag_map m JOIN tags g ON g.tag_id = m.tag_id WHERE m.tx_id = '" + coffee +
                       "' ORDER BY g.name) t"),
            "coffee:import,treats:import");

  auto again = commit(job, json::object());
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "No staging rows for job " + job);
  auto remap = apply_mapping(job, json::object());
  ASSERT_FALSE(remap.ok());
  EXPECT_EQ(remap.error(), "No staging rows found for job " + job);

  // The same file a second time: every row is in the store already.
  const json second = must(preview_fixture("mint.csv", "mint"));
  const std::string job2 = second["job_id"];
  must(apply_mapping(job2, second["detected_columns"]));
  EXPECT_EQ(must(validate(job2))["duplicate_count"], 3);
  EXPECT_EQ(must(commit(job2, {{"skip_duplicates", "false"}}))["skipped_count"], 3)
      << "a text false counts as absent";
  EXPECT_EQ(store_count("transactions"), 3);
}

TEST_F(ImportFlowTest, CommitOptionsAndIncompleteRows) {
  const fs::path file = write_file("rows.csv",
                                   "date,description,amount\n2024-03-05,Coffee,-4.50\n2024-03-05,Coffee,-4.50\n"
                                   "2024-03-06,,1\nbad date,x,1\n");
  const json previewed = must(preview(file.string(), "csv", data_dir_.path()));
  const std::string job = previewed["job_id"];
  EXPECT_EQ(must(apply_mapping(job, previewed["detected_columns"])),
            (json{{"ok", true}, {"job_id", job}, {"mapped_count", 3}, {"error_count", 1}}));
  const json valid = must(validate(job));
  EXPECT_EQ(valid["valid_count"], 2) << "rows of one file are not compared with one another";
  EXPECT_EQ(valid["errors"], (json::array({{{"row_no", 3}, {"error", kMissingFieldError}}})));
  const json committed = must(commit(job, {{"account_id", 7}}));
  EXPECT_EQ(committed["committed_count"], 2);
  EXPECT_EQ(committed["skipped_count"], 1);
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(DISTINCT account_id) FROM transactions"), "import");

  // Committed straight after the preview: nothing mapped, all skipped.
  const json unmapped = must(preview(file.string(), "csv", data_dir_.path()));
  const json skipped = must(commit(unmapped["job_id"].get<std::string>(), {{"account_id", "cash"}}));
  EXPECT_EQ(skipped["committed_count"], 0);
  EXPECT_EQ(skipped["skipped_count"], 4);
}

TEST_F(ImportFlowTest, StoreFailureInTheMiddleCountsTheRowAsFailedAndKeepsIt) {
  const fs::path file = write_file("three.csv",
                                   "date,description,amount,tags\n2024-03-05,One,-1.00,a\n2024-03-06,Two,-2.00,b\n"
                                   "2024-03-07,Three,-3.00,c\n");
  const json previewed = must(preview(file.string(), "csv", data_dir_.path()));
  const std::string job = previewed["job_id"];
  must(apply_mapping(job, previewed["detected_columns"]));
  // A temporary trigger (this connection only) refuses one row.
  store_exec("CREATE TEMP TRIGGER refuse_two BEFORE INSERT ON transactions WHEN NEW.description = 'Two' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const json committed = must(commit(job, {{"account_id", "cash"}}));
  store_exec("DROP TRIGGER temp.refuse_two");
  EXPECT_EQ(committed, (json{{"ok", true}, {"job_id", job}, {"committed_count", 2}, {"skipped_count", 0},
                             {"failed_count", 1}}));
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(description, ',') FROM (SELECT description FROM transactions ORDER BY date)"),
            "One,Three");
  const std::vector<json> kept = staged(job);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["row_no"], 2);
  EXPECT_EQ(kept[0]["mapped"]["description"], "Two");
  EXPECT_EQ(store_text("SELECT stats_json FROM import_jobs"),
            "{\"committed_count\":2,\"failed_count\":1,\"skipped_count\":0}");
  EXPECT_EQ(store_text("SELECT COUNT(*) FROM transaction_tag_map m JOIN tags g ON g.tag_id = m.tag_id "
                       "WHERE g.name = 'b'"),
            "0")
      << "no tag link for a row that is not stored";

  // The kept row goes in on a second commit.
  const json retried = must(commit(job, {{"account_id", "cash"}}));
  EXPECT_EQ(retried["committed_count"], 1);
  EXPECT_EQ(retried["failed_count"], 0);
  EXPECT_EQ(store_count("transactions"), 3);
  EXPECT_EQ(store_count("import_rows_staging"), 0);
}

TEST_F(ImportFlowTest, ReimportedExportIsAllDuplicatesAndKeepsItsTags) {
  auto bank = make_tx("b1", "chk", "-12.5", "2024-02-01");
  bank.description = "Corner \"Cafe\", Main St";
  auto rent = make_tx("b2", "chk", "-900", "2024-02-02");
  rent.description = "Rent";
  auto pay = make_tx("b3", "chk", "2500.00", "2024-02-03");
  pay.description = "Payroll";
  ASSERT_TRUE(cache::upsert_transactions({bank, rent, pay}).empty());
  ASSERT_TRUE(cache::set_note("b2", "line one\nline two, \"quoted\"").ok());
  ASSERT_TRUE(cache::link_tag_to_transaction("b1", cache::find_or_create_tag("food")).ok());
  ASSERT_TRUE(cache::link_tag_to_transaction("b1", cache::find_or_create_tag("work")).ok());

  auto exported = cache::export_transactions_csv(json::object());
  ASSERT_TRUE(exported.ok()) << exported.error();
  const fs::path file = write_file("export.csv", *exported);
  const json previewed = must(preview(file.string(), "csv", data_dir_.path()));
  EXPECT_EQ(previewed["row_count"], 3) << "the note's line break stays inside its field";
  const std::string job = previewed["job_id"];
  must(apply_mapping(job, {{"date_col", 2}, {"description_col", 3}, {"amount_col", 5}}));
  const json valid = must(validate(job));
  EXPECT_EQ(valid["duplicate_count"], 3) << valid.dump();
  EXPECT_EQ(valid["valid_count"], 0);

  // Committed anyway with the detected columns: tags joined with ";" come back one by one.
  const json again = must(preview(file.string(), "csv", data_dir_.path()));
  const std::string job2 = again["job_id"];
  must(apply_mapping(job2, again["detected_columns"]));
  const json committed = must(commit(job2, {{"skip_duplicates", false}}));
  EXPECT_EQ(committed["committed_count"], 3);
  const std::string copy = store_text("SELECT id FROM transactions WHERE id LIKE 'imp_%' AND date = '2024-02-01'");
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(name, ',') FROM (SELECT g.name FROM transaction_tag_map m JOIN tags g "
                       "ON g.tag_id = m.tag_id WHERE m.tx_id = '" + copy + "' ORDER BY g.name)"),
            "food,work");
  const std::string rent_copy = store_text("SELECT id FROM transactions WHERE id LIKE 'imp_%' AND date = '2024-02-02'");
  EXPECT_EQ(cache::get_note(rent_copy), "line one\nline two, \"quoted\"");
}

TEST_F(ImportFlowTest, RefusesFilesOfTheDataDirectoryAndLargeFiles) {
  const fs::path inside = data_dir_.path() / "teller_cache_copy.csv";
  std::ofstream(inside) << "date,description,amount\n2024-03-05,x,1\n";
  const fs::path link = files_.path() / "innocent.csv";
  fs::create_symlink(inside, link);
  const fs::path dotted = data_dir_.path() / ".." / data_dir_.path().filename() / "teller_cache_copy.csv";
  const fs::path large = files_.path() / "large.csv";
  std::ofstream(large) << "date,description,amount\n";
  fs::resize_file(large, (std::uintmax_t{50} << 20) + 1);

  struct Case {
    const char* name;
    fs::path path;
    const char* error;
  } cases[] = {
      {"inside", inside, "Cannot import a file from Wexo's data directory"},
      {"through a link", link, "Cannot import a file from Wexo's data directory"},
      {"through ..", dotted, "Cannot import a file from Wexo's data directory"},
      {"one byte too large", large, "File is larger than 50 MiB"},
  };
  for (const Case& c : cases) {
    auto answer = preview(c.path.string(), "csv", data_dir_.path());
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error(), c.error) << c.name;
  }
  EXPECT_EQ(store_count("import_jobs"), 0);
}

}  // namespace
}  // namespace wexo::teller::imports
