// The CSV import's four steps over the store: the fixtures' previews, the
// counts from mapping to commit, duplicates on a second import and on a
// re-imported export, a store failure in the middle of a commit, and the
// files the import refuses to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "teller/cache/advanced_query.h"
#include "teller/cache/imports.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/notes.h"
#include "teller/cache/tags.h"
#include "teller/cache/transactions.h"
#include "teller/imports/commit.h"
#include "teller/imports/csv_reader.h"
#include "teller/imports/file_layout.h"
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

// Drives an import as a caller would: preview stages a file's rows under a new job and proposes
// columns, apply_mapping stores the chosen columns, validate reports without changing anything,
// and commit moves rows into transactions. The job id from the preview ties the steps together.
// Tests check the answers and then the tables, as the answer alone would not show rows left
// behind.
class ImportFlowTest : public testing::StoreTest {
 protected:
  // A data directory of the test's own, apart from the fixtures.
  testing::TempDir data_dir_{"wexo-import-data-"};
  // Kept apart from data_dir_ because preview refuses files that lie inside the data directory it
  // is given.
  testing::TempDir files_{"wexo-import-files-"};

  Result<json> preview_fixture(const std::string& name, const std::string& source_type = "csv") {
    return preview((kFixtures / name).string(), source_type, data_dir_.path());
  }

  fs::path write_file(const std::string& name, const std::string& bytes) {
    const fs::path path = files_.path() / name;
    // Binary mode keeps line ends, marks and NUL bytes exactly as the test wrote them. The stream
    // is a temporary, so it is flushed and closed at the end of this statement, before anyone
    // reads the path. A name used twice overwrites the earlier file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Unwraps an answer that should have succeeded. A failure is recorded with its error text and
  // becomes a null json, so the test runs on and its later lookups fail as well.
  static json must(Result<json> result) {
    EXPECT_TRUE(result.ok()) << result.error();
    return result ? *result : json();
  }

  // Every job's staged rows (the table holds blocks of them).
  static std::int64_t staged_row_count() {
    // SUM over no rows is NULL, which is no number for stoll; COALESCE turns an empty table into
    // 0. Counting the table's own rows would count blocks, not staged records.
    return std::stoll(store_text("SELECT COALESCE(SUM(row_count), 0) FROM import_rows_staging"));
  }

  // One object per record of a single job, unpacked from the stored blocks, with the record's text
  // and its row_no.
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
    // Fields as they stand in the record: short rows are not padded and long ones are not cut.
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
    const std::string job = answer.value("job_id", "");
    // The delimiter is detected once and kept in the job's layout. Later steps need it to split
    // the staged text, so losing or altering the layout would make the rows unreadable.
    const FileLayout layout = layout_from_text(cache::get_import_job_facts(job)->value().layout);
    EXPECT_EQ(layout.headers, c.headers) << c.file << ": kept once for the job";
    const std::vector<json> rows = staged(job);
    ASSERT_EQ(rows.size(), c.row_nos.size()) << c.file;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i]["row_no"], c.row_nos[i]) << c.file << " row " << i;
      // The staged text is the record with its quoting intact, already in UTF-8: the Latin-1
      // fixture comes back with C3 A9 for its single E9 byte. Splitting is left to whoever reads
      // the row.
      EXPECT_EQ(parse_csv_line_delim(rows[i].value("record", ""), layout.delimiter), c.fields[i])
          << c.file << " row " << i;
    }
    EXPECT_EQ(answer["sample_rows"].size(), c.row_nos.size()) << c.file;
  }
  const json ragged = must(preview_fixture("ragged.csv"));
  // The sample, unlike the staged record, is filled up to the header: the row with two fields
  // shows an empty amount.
  EXPECT_EQ(ragged["sample_rows"][0], (json{{"date", "2024-03-05"}, {"description", "Short"}, {"amount", ""}}));
  EXPECT_EQ(store_text("SELECT status || '|' || file_name || '|' || source_type FROM import_jobs WHERE job_id = '" +
                       ragged["job_id"].get<std::string>() + "'"),
            "uploaded|ragged.csv|csv");
}

TEST_F(ImportFlowTest, EmptyFileAndMissingFileCreateNoJob) {
  // A file needs a header to count as non-empty. header_only.csv, by contrast, is accepted in the
  // test above with zero rows.
  auto empty = preview_fixture("empty.csv");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "CSV file is empty");
  // The three bytes are the UTF-8 byte order mark; once it is taken off, nothing is left.
  auto only_mark = preview(write_file("mark.csv", "\xEF\xBB\xBF").string(), "csv", data_dir_.path());
  ASSERT_FALSE(only_mark.ok());
  EXPECT_EQ(only_mark.error(), "CSV file is empty");
  auto missing = preview((files_.path() / "nothing.csv").string(), "csv", data_dir_.path());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Failed to read file: No such file or directory");
  auto folder = preview(files_.path().string(), "csv", data_dir_.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Failed to read file: Is a directory");
  // These refusals come before the job is created, so a failed attempt leaves no trace in the job
  // list.
  EXPECT_EQ(store_count("import_jobs"), 0);
}

TEST_F(ImportFlowTest, MintFileThroughTheFourSteps) {
  const json previewed = must(preview_fixture("mint.csv", "mint"));
  const std::string job = previewed["job_id"];
  EXPECT_EQ(previewed["detected_columns"]["account_col"], 6);
  EXPECT_EQ(previewed["row_count"], 3);
  EXPECT_EQ(previewed["sample_rows"][0]["Original Description"], "BLUE BOTTLE #12, SF");

  // Validating too early is not a failure of the call: each row is reported as an error instead.
  EXPECT_EQ(must(validate(job))["error_count"], 3) << "nothing mapped yet";

  const json mapped = must(apply_mapping(job, previewed["detected_columns"]));
  EXPECT_EQ(mapped, (json{{"ok", true}, {"job_id", job}, {"mapped_count", 3}, {"error_count", 0}}));
  EXPECT_EQ(store_text("SELECT status FROM import_jobs WHERE job_id = '" + job + "'"), "mapped");
  // The mapping is kept with the job and applied when rows are read, so the columns can be changed
  // without staging the file again.
  EXPECT_EQ(staged_row_count(), 3) << "the mapping rewrites no row";

  const json valid = must(validate(job));
  EXPECT_EQ(valid, (json{{"job_id", job}, {"valid_count", 3}, {"duplicate_count", 0}, {"error_count", 0},
                         {"errors", json::array()}}));
  EXPECT_EQ(must(validate(job)), valid) << "validation changes nothing";

  const json committed = must(commit(job, json::object()));
  EXPECT_EQ(committed, (json{{"ok", true}, {"job_id", job}, {"committed_count", 3}, {"skipped_count", 0},
                             {"failed_count", 0}}));
  EXPECT_EQ(store_text("SELECT status || '|' || stats_json || '|' || (finished_at <> '') FROM import_jobs"),
            "committed|{\"committed_count\":3,\"failed_count\":0,\"skipped_count\":0}|1");
  EXPECT_EQ(staged_row_count(), 0);
  // datetime() returns its argument unchanged only when it already has SQLite's own form, so the
  // first condition also checks the format: a stamp with a "T" or a zone would not equal its own
  // conversion.
  EXPECT_EQ(store_text("SELECT COUNT(*) FROM transactions t JOIN transaction_intelligence i ON i.tx_id = t.id "
                       "WHERE t.fetched_at = datetime(t.fetched_at) AND i.classified_at = t.fetched_at"),
            "3")
      << "each row and its classification carry the commit's time";
  // The order by date is part of the check. Read month-first, 03/05/2024 would be 5 March and Blue
  // Bottle would come before Netflix of 13 March.
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(account_id || ' ' || amount || ' ' || source_type || ' ' || status || ' ' "
                       "|| counterparty || ' ' || (id LIKE 'imp_%'), '|') FROM (SELECT * FROM transactions ORDER BY date)"),
            "import:Credit Card 15.49 import posted Netflix 1|import:Checking -4.50 import posted Blue Bottle 1|"
            "import:Checking 2500.00 import posted Payroll 1")
      << "each row under its file's account, the card's charge with the card's sign, the shown name as payee; "
         "13/03/2024 puts the file's days first, so 03/05/2024 is the 3rd of May";
  // The file's categories stand as the person's own, through a clearing of the automatic ones too.
  const std::string kClassified =
      "SELECT GROUP_CONCAT(i.category || ' ' || i.tx_type, '|') FROM (SELECT * FROM transactions ORDER BY date) t "
      "JOIN transaction_intelligence i ON i.tx_id = t.id";
  EXPECT_EQ(store_text(kClassified), "Television expense|Coffee Shops expense|Paycheck income");
  ASSERT_TRUE(cache::clear_auto_tx_intelligence().ok());
  EXPECT_EQ(store_text(kClassified), "Television expense|Coffee Shops expense|Paycheck income");
  const std::string netflix = store_text("SELECT id FROM transactions WHERE description = 'Netflix'");
  EXPECT_EQ(store_text("SELECT date FROM transactions WHERE id = '" + netflix + "'"), "2024-03-13");
  EXPECT_EQ(cache::get_note(netflix), "price went up \"again\"");
  const std::string coffee = store_text("SELECT id FROM transactions WHERE description = 'Blue Bottle'");
  EXPECT_EQ(cache::get_note(coffee), "morning");
  EXPECT_EQ(store_text("SELECT updated_by FROM transaction_notes WHERE tx_id = '" + coffee + "'"), "import");
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(t.name || ':' || t.kind, ',') FROM (SELECT g.name, g.kind FROM "
                       "transaction_tag_map m JOIN tags g ON g.tag_id = m.tag_id WHERE m.tx_id = '" + coffee +
                       "' ORDER BY g.name) t"),
            "coffee:import,treats:import");

  // A commit takes the stored rows out of staging, so the finished job has nothing left to commit
  // or map. That is what keeps a repeated call from storing the file twice.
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
  // Only a boolean false turns the skipping off. The text "false" is ignored, the default applies,
  // and the three duplicates are skipped; the export test below passes a real false and gets its
  // copies.
  EXPECT_EQ(must(commit(job2, {{"skip_duplicates", "false"}}))["skipped_count"], 3)
      << "a text false counts as absent";
  EXPECT_EQ(store_count("transactions"), 3);
}

TEST_F(ImportFlowTest, CommitOptionsAndIncompleteRows) {
  // Two identical good rows, one without a description and one with an unreadable date: two that
  // can be stored and two that cannot.
  const fs::path file = write_file("rows.csv",
                                   "date,description,amount\n2024-03-05,Coffee,-4.50\n2024-03-05,Coffee,-4.50\n"
                                   "2024-03-06,,1\nbad date,x,1\n");
  const json previewed = must(preview(file.string(), "csv", data_dir_.path()));
  const std::string job = previewed["job_id"];
  EXPECT_EQ(must(apply_mapping(job, previewed["detected_columns"])),
            (json{{"ok", true}, {"job_id", job}, {"mapped_count", 2}, {"error_count", 2}}));
  const json valid = must(validate(job));
  // Duplicates are looked for in the store, where neither Coffee row is yet. Two equal purchases
  // on one day are therefore both kept.
  EXPECT_EQ(valid["valid_count"], 2) << "rows of one file are not compared with one another";
  EXPECT_EQ(valid["error_count"], 2);
  EXPECT_EQ(valid["errors"], (json::array({{{"row_no", 3}, {"error", "row 3: no description"}},
                                            {{"row_no", 4}, {"error", "row 4: date \"bad date\" is not a date"}}})));
  const json committed = must(commit(job, {{"account_id", 7}}));
  EXPECT_EQ(committed["committed_count"], 2);
  // Rows that cannot be read count as skipped; failed_count is for rows that the store itself
  // refused.
  EXPECT_EQ(committed["skipped_count"], 2);
  // The account has to be a text: the number 7 is treated as no choice, and the rows go under the
  // default "import".
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(DISTINCT account_id) FROM transactions"), "import");

  // Committed straight after the preview: nothing mapped, all skipped.
  const json unmapped = must(preview(file.string(), "csv", data_dir_.path()));
  EXPECT_EQ(must(validate(unmapped["job_id"].get<std::string>()))["errors"][0]["error"], std::string("row 1: ") + kMissingFieldError);
  // A commit without a mapping succeeds with nothing stored, so a caller has to look at the counts
  // and not just at "ok".
  const json skipped = must(commit(unmapped["job_id"].get<std::string>(), {{"account_id", "cash"}}));
  EXPECT_EQ(skipped["committed_count"], 0);
  EXPECT_EQ(skipped["skipped_count"], 4);
}

// Files that people bring: each row's money is read as its cell says it, or
// the row is an error with its number and the reason; nothing is stored as
// 0.00 in its place.
TEST_F(ImportFlowTest, AmountsAndDatesAreWhatTheCellsSay) {
  // In the first case 31/03 can only be day-first, which makes 05/03 the 5th of March, and
  // "-12,50" can only be a decimal comma, which makes "1.234" a thousand and not one and a bit. In
  // the second nothing is certain: 05/03 is read as 3 May and "1,234" as 1234. An open quote
  // swallows the rest of its own line, so that row has no amount, and the next line is read
  // normally.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> stored;  // date amount description, in row order
    std::vector<std::string> errors;
  } cases[] = {
      {"decimal commas and day-first dates",
       "Date;Description;Amount\n05/03/2025;Koffie;-12,50\n31/03/2025;Huur;1.234,56\n06/04/2025;Boek;1.234\n",
       {"2025-03-05 -12.50 Koffie", "2025-03-31 1234.56 Huur", "2025-04-06 1234.00 Boek"},
       {}},
      {"month-first stays when nothing says otherwise",
       "date,description,amount\n05/03/2025,Coffee,\"1,234\"\n",
       {"2025-05-03 1234.00 Coffee"},
       {}},
      {"debit and credit columns",
       "Date,Description,Debit,Credit\n2025-03-01,Salary,,2000.00\n2025-03-02,Coffee,4.50,\n",
       {"2025-03-02 4.50 Coffee"},
       {"row 1: no amount"}},
      {"ragged row, impossible date and a word for an amount",
       "date,description,amount\n2025-03-01,Short\n31/02/2025,Rent,-900\n2025-03-03,Tea,n/a\n",
       {},
       {"row 1: no amount", "row 2: date \"31/02/2025\" is not a date", "row 3: amount \"n/a\" is not a number"}},
      {"an unterminated quote",
       "date,description,amount\n2025-03-01,\"Open,-1.00\n2025-03-02,Tea,-2.00\n",
       {"2025-03-02 -2.00 Tea"},
       {"row 1: no amount"}},
  };
  for (const Case& c : cases) {
    // The query below reads the whole table, so rows of the previous case would show up in it;
    // they could also turn this case's rows into duplicates.
    store_exec("DELETE FROM transactions");
    const json previewed = must(preview(write_file("case.csv", c.text).string(), "csv", data_dir_.path()));
    const std::string job = previewed.value("job_id", "");
    must(apply_mapping(job, previewed["detected_columns"]));
    const json valid = must(validate(job));
    std::vector<std::string> errors;
    for (const json& e : valid["errors"]) errors.push_back(e["error"]);
    EXPECT_EQ(errors, c.errors) << c.name;
    EXPECT_EQ(valid["error_count"], c.errors.size()) << c.name;
    // Also run when each row of the case is an error: the commit has to succeed and store nothing.
    must(commit(job, json::object()));
    // GROUP_CONCAT over no rows is NULL; COALESCE makes it the empty text that a case without
    // stored rows expects.
    const std::string stored = store_text(
        "SELECT COALESCE(GROUP_CONCAT(date || ' ' || amount || ' ' || description, '|'), '') FROM "
        "(SELECT * FROM transactions ORDER BY date)");
    std::string expected;
    // Joined with the same "|" as the query uses. The cases list their rows by date, which is the
    // order the query gives.
    for (const std::string& row : c.stored) expected += (expected.empty() ? "" : "|") + row;
    EXPECT_EQ(stored, expected) << c.name;
  }
}

// A column's convention is what any of its rows makes certain, however far
// into a long file (past many staged blocks) that row is, and whichever
// column it is in.
TEST_F(ImportFlowTest, ALongFilesConventionsComeFromAllItsRows) {
  std::string text = "date,description,amount,booked\n";
  // Nothing here is certain: 05/03 works as day and month either way round, and -1.234 may be a
  // thousand or a fraction. Only the line after the loop settles two of the columns, so a reader
  // that sampled the start of the file would miss it.
  for (int row = 0; row < 20000; ++row) text += "05/03/2025,Shop,-1.234,2025-03-05\n";
  text += "2025-03-31,Rent,\"-12,50\",31/03/2025\n";
  const json previewed = must(preview(write_file("long.csv", text).string(), "csv", data_dir_.path()));
  ASSERT_EQ(previewed["row_count"], 20001);
  const auto facts = cache::get_import_job_facts(previewed.value("job_id", ""));
  ASSERT_TRUE(facts.ok() && facts->has_value());
  const FileLayout layout = layout_from_text((*facts)->layout);
  // The date column stays month-first although "booked" turns out day-first in the same file:
  // evidence from one column is not carried over to another.
  EXPECT_FALSE(layout.format_of(0).day_first) << "nothing in the first column is certain";
  EXPECT_TRUE(layout.format_of(2).decimal_comma) << "the last row's amount";
  EXPECT_FALSE(layout.format_of(2).day_first);
  EXPECT_TRUE(layout.format_of(3).day_first) << "the last row's date";
  EXPECT_FALSE(layout.format_of(3).decimal_comma);
}

TEST_F(ImportFlowTest, FilesThatAreNotTextAreRefusedAtOnce) {
  // The length is given because the bytes contain NULs, at which a string built from the bare
  // literal would stop. It must be changed together with the bytes.
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20);
  std::string random_bytes;
  // The values run from 1 to 251, so this content has to be refused for something other than a NUL
  // byte.
  for (int i = 0; i < 4096; ++i) random_bytes += static_cast<char>((i * 7919 + 13) % 251 + 1);  // no NUL
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a PNG", png},
      {"random bytes", random_bytes},
      {"a NUL in a text", std::string("date,description,amount\n2025-03-01,x\0y,1\n", 41)},
  };
  for (const Case& c : cases) {
    auto answer = preview(write_file("not-text.csv", c.bytes).string(), "csv", data_dir_.path());
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error(), "This file is not a CSV text file") << c.name;
  }
  // The check comes before any write: neither a job nor a staged row is left.
  EXPECT_EQ(store_count("import_jobs"), 0);
  EXPECT_EQ(staged_row_count(), 0);
  // Neither E9 nor 80 is valid UTF-8 where it stands, so the file is taken as Latin-1 and each
  // byte becomes the character of the same number: C3 A9 and C2 80. Bytes above 7F alone must not
  // get a file refused.
  const json latin = must(preview(write_file("latin.csv", "date,description\n2025-03-01,Caf\xE9 \x80\n").string(),
                                  "csv", data_dir_.path()));
  EXPECT_EQ(latin["sample_rows"][0]["description"], "Caf\xC3\xA9 \xC2\x80") << "ISO-8859-1 text is still text";
}

// A wide file's header is kept once for its job, not on each of its rows.
TEST_F(ImportFlowTest, HeadersAreStoredOncePerJob) {
  std::string text;
  // The header comes to about 36 KB, far more than the limit checked at the end, so even one copy
  // among the staged records would break it.
  for (int column = 0; column < 2000; ++column) text += (column ? "," : "") + ("Column number " + std::to_string(column));
  text += '\n';
  for (int row = 0; row < 200; ++row) text += "2025-03-01,Coffee,-1.00\n";
  const json previewed = must(preview(write_file("wide.csv", text).string(), "csv", data_dir_.path()));
  EXPECT_EQ(previewed["headers"].size(), 2000u);
  EXPECT_EQ(previewed["row_count"], 200);
  // Each record is 23 characters long, 4600 for the 200 rows; 64 per row leaves room for whatever
  // the blocks add around them.
  EXPECT_LT(std::stoll(store_text("SELECT SUM(LENGTH(records)) FROM import_rows_staging")), 200 * 64);
}

// One job commits once, whatever arrives at the same time.
TEST_F(ImportFlowTest, TwoCommitsOfOneJobAtOnceStoreItsRowsOnce) {
  // Notes and tags are included so that a second commit slipping through would show in their
  // tables as well.
  std::string text = "date,description,amount,notes,tags\n";
  for (int row = 0; row < 300; ++row) text += "2025-03-01,Shop " + std::to_string(row) + ",-1.00,note,a\n";
  const json previewed = must(preview(write_file("race.csv", text).string(), "csv", data_dir_.path()));
  const std::string job = previewed["job_id"];
  must(apply_mapping(job, previewed["detected_columns"]));
  // Sized before the threads start, because each thread writes through a reference to its own
  // element; growing the vector later would leave those references dangling.
  std::vector<Result<json>> answers(4, Result<json>(json()));
  std::vector<std::thread> commits;
  for (auto& answer : answers) commits.emplace_back([&answer, &job] { answer = commit(job, json::object()); });
  // The answers may be read only after the joins; until then the threads may still be writing
  // them.
  for (std::thread& t : commits) t.join();
  int succeeded = 0;
  for (const auto& answer : answers) {
    if (answer.ok()) {
      ++succeeded;
      EXPECT_EQ((*answer)["committed_count"], 300);
    } else {
      // The commits that come too late find the staging empty. They get the same error as a commit
      // repeated later, not a success with zero rows.
      EXPECT_EQ(answer.error(), "No staging rows for job " + job);
    }
  }
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(store_count("transactions"), 300);
  EXPECT_EQ(store_count("transaction_notes"), 300);
  // The rows share the single tag "a", so there is one link per row: 300.
  EXPECT_EQ(store_count("transaction_tag_map"), 300);
}

// The ids are drawn a slice at a time: across slices they still ascend in
// the file's order, each row's its own.
TEST_F(ImportFlowTest, ALargeCommitGivesEveryRowItsOwnIdInAscendingOrder) {
  constexpr int kRows = 10000;  // three slices of ids
  std::string text = "date,description,amount\n";
  for (int row = 0; row < kRows; ++row) text += "2025-03-01,Shop " + std::to_string(row) + ",-1.00\n";
  const json previewed = must(preview(write_file("ids.csv", text).string(), "csv", data_dir_.path()));
  const std::string job = previewed["job_id"];
  must(apply_mapping(job, previewed["detected_columns"]));
  EXPECT_EQ(must(commit(job, json::object()))["committed_count"], kRows);

  std::vector<std::string> ids;
  // The rowid gives the order of insertion. Sorting by id instead would make the check for
  // ascending order pass whatever the commit did.
  std::stringstream listed(store_text("SELECT group_concat(id, ',') FROM (SELECT id FROM transactions ORDER BY rowid)"));
  for (std::string id; std::getline(listed, id, ',');) ids.push_back(id);
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(kRows));
  // The ids are compared as texts, so they have to ascend character by character: a counter
  // without leading zeros would fail, with "10" sorting before "9".
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  // is_sorted accepts equal neighbours, so repeated ids are caught separately by the size of the
  // set.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  EXPECT_TRUE(ids.front().starts_with("imp_")) << ids.front();
}

// A commit is one transaction with its notes and tags: when it breaks off,
// nothing of it is stored and the job can be committed again.
TEST_F(ImportFlowTest, ACommitThatBreaksOffStoresNothingAndCanBeRedone) {
  std::string text = "date,description,amount,notes,tags\n";
  // Each row has a note and a tag of its own, so the three tables should each end up with exactly
  // 50 rows.
  for (int row = 0; row < 50; ++row) text += "2025-03-01,Shop " + std::to_string(row) + ",-1.00,note " + std::to_string(row) + ",t" + std::to_string(row) + "\n";
  const json previewed = must(preview(write_file("half.csv", text).string(), "csv", data_dir_.path()));
  const std::string job = previewed["job_id"];
  must(apply_mapping(job, previewed["detected_columns"]));
  // The engine ends the transaction at the 40th tag link, as an I/O failure would.
  store_exec("CREATE TEMP TRIGGER break_off BEFORE INSERT ON transaction_tag_map "
             "WHEN (SELECT COUNT(*) FROM transaction_tag_map) >= 39 BEGIN SELECT RAISE(ROLLBACK, 'disk gone'); END");
  // At the break 39 links are already in. RAISE(ROLLBACK) ends the whole transaction, not just the
  // statement, so the commit has to stop there: going on with the next row would write outside the
  // transaction.
  auto broken = commit(job, json::object());
  store_exec("DROP TRIGGER temp.break_off");
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().find("disk gone"), std::string::npos) << broken.error();
  EXPECT_EQ(store_count("transactions"), 0);
  EXPECT_EQ(store_count("transaction_notes"), 0);
  EXPECT_EQ(store_count("transaction_tag_map"), 0);
  // Taking rows out of staging belongs to the same transaction, so they are back too. With the
  // status still "mapped" the job can be committed again without a new preview or mapping.
  EXPECT_EQ(staged_row_count(), 50);
  EXPECT_EQ(store_text("SELECT status FROM import_jobs"), "mapped");

  const json again = must(commit(job, json::object()));
  EXPECT_EQ(again["committed_count"], 50);
  EXPECT_EQ(store_count("transactions"), 50);
  EXPECT_EQ(store_count("transaction_notes"), 50);
  EXPECT_EQ(store_count("transaction_tag_map"), 50);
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
  // The trigger uses ABORT, which undoes one insert and leaves the transaction open, unlike the
  // ROLLBACK of the test above. The commit can therefore count row 2 as failed and go on to row 3.
  const json committed = must(commit(job, {{"account_id", "cash"}}));
  // Removed before the checks and before the retry below, which would otherwise be refused again.
  store_exec("DROP TRIGGER temp.refuse_two");
  EXPECT_EQ(committed, (json{{"ok", true}, {"job_id", job}, {"committed_count", 2}, {"skipped_count", 0},
                             {"failed_count", 1}}));
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(description, ',') FROM (SELECT description FROM transactions ORDER BY date)"),
            "One,Three");
  const std::vector<json> kept = staged(job);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["row_no"], 2);
  // The failed row stays with its original number and text, though the rows around it have gone
  // from its block.
  EXPECT_EQ(kept[0]["record"], "2024-03-06,Two,-2.00,b");
  EXPECT_EQ(store_text("SELECT stats_json FROM import_jobs"),
            "{\"committed_count\":2,\"failed_count\":1,\"skipped_count\":0}");
  EXPECT_EQ(store_text("SELECT COUNT(*) FROM transaction_tag_map m JOIN tags g ON g.tag_id = m.tag_id "
                       "WHERE g.name = 'b'"),
            "0")
      << "no tag link for a row that is not stored";

  // The kept row goes in on a second commit.
  const json retried = must(commit(job, {{"account_id", "cash"}}));
  // The job still has its mapping, and only the kept row is left to read: 2 stored before and 1
  // now make 3.
  EXPECT_EQ(retried["committed_count"], 1);
  EXPECT_EQ(retried["failed_count"], 0);
  EXPECT_EQ(store_count("transactions"), 3);
  EXPECT_EQ(staged_row_count(), 0);
}

TEST_F(ImportFlowTest, ReimportedExportIsAllDuplicatesAndKeepsItsTags) {
  auto bank = make_tx("b1", "chk", "-12.5", "2024-02-01");
  // Quotes and a comma in the description, and below a line break in the note, make the export use
  // its quoting; a mistake in either the writer or the reader would shift the columns.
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
  // Mapped by hand to date, description and amount alone. The bank's rows are under "chk" and no
  // account is mapped here, yet they are recognised, so duplicates are found without regard to the
  // account.
  must(apply_mapping(job, {{"date_col", 2}, {"description_col", 3}, {"amount_col", 5}}));
  const json valid = must(validate(job));
  EXPECT_EQ(valid["duplicate_count"], 3) << valid.dump();
  EXPECT_EQ(valid["valid_count"], 0);

  // Committed anyway with the detected columns: tags joined with ";" come back one by one.
  const json again = must(preview(file.string(), "csv", data_dir_.path()));
  const std::string job2 = again["job_id"];
  must(apply_mapping(job2, again["detected_columns"]));
  // A boolean false, so the duplicates are stored as second copies beside the originals.
  const json committed = must(commit(job2, {{"skip_duplicates", false}}));
  EXPECT_EQ(committed["committed_count"], 3);
  // The original has the same date, so the prefix of imported ids is what picks out the copy.
  const std::string copy = store_text("SELECT id FROM transactions WHERE id LIKE 'imp_%' AND date = '2024-02-01'");
  EXPECT_EQ(store_text("SELECT GROUP_CONCAT(name, ',') FROM (SELECT g.name FROM transaction_tag_map m JOIN tags g "
                       "ON g.tag_id = m.tag_id WHERE m.tx_id = '" + copy + "' ORDER BY g.name)"),
            "food,work");
  const std::string rent_copy = store_text("SELECT id FROM transactions WHERE id LIKE 'imp_%' AND date = '2024-02-02'");
  EXPECT_EQ(cache::get_note(rent_copy), "line one\nline two, \"quoted\"");
}

// A staging write that fails in the middle of a long file fails the
// preview, and the job keeps none of its rows.
TEST_F(ImportFlowTest, AStagingFailureFailsThePreviewAndKeepsNoRows) {
  std::string text = "date,description,amount\n";
  for (int row = 1; row <= 9000; ++row) text += "2025-03-01,Shop " + std::to_string(row) + ",-1.00\n";
  const fs::path file = write_file("long.csv", text);
  // Lets the first block through and refuses the later ones, so the failure comes when part of the
  // file has already been staged.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON import_rows_staging WHEN NEW.first_row_no > 1 "
             "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  auto answer = preview(file.string(), "csv", data_dir_.path());
  store_exec("DROP TRIGGER temp.refuse");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Failed to insert staging row: disk full");
  // The first block had been accepted, and it has to go as well: a job with part of a file would
  // look like a complete, shorter import.
  EXPECT_EQ(staged_row_count(), 0);
  EXPECT_EQ(must(preview(file.string(), "csv", data_dir_.path()))["row_count"], 9000);
  EXPECT_EQ(staged_row_count(), 9000);
}

TEST_F(ImportFlowTest, RefusesFilesOfTheDataDirectoryAndOverlongLines) {
  const fs::path inside = data_dir_.path() / "teller_cache_copy.csv";
  std::ofstream(inside) << "date,description,amount\n2024-03-05,x,1\n";
  const fs::path link = files_.path() / "innocent.csv";
  fs::create_symlink(inside, link);
  // Leads out of the directory and back in, so the text of the path differs while the file is the
  // same. As with the link, the path has to be resolved before it is compared with the data
  // directory.
  const fs::path dotted = data_dir_.path() / ".." / data_dir_.path().filename() / "teller_cache_copy.csv";
  const fs::path long_line = write_file("long.csv", "date,description,amount\n2024-03-05," + std::string(5 << 20, 'x') + ",1\n");

  struct Case {
    const char* name;
    fs::path path;
    const char* error;
  } cases[] = {
      {"inside", inside, "Cannot import a file from Wexo's data directory"},
      {"through a link", link, "Cannot import a file from Wexo's data directory"},
      {"through ..", dotted, "Cannot import a file from Wexo's data directory"},
      {"a line of 5 MiB", long_line, "Line 2 of the file is longer than 4 MiB"},
  };
  for (const Case& c : cases) {
    auto answer = preview(c.path.string(), "csv", data_dir_.path());
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error(), c.error) << c.name;
  }
  EXPECT_EQ(staged_row_count(), 0);
  // The one job belongs to the overlong file; the three refused paths created none. A failed
  // preview can thus leave a job without rows.
  EXPECT_EQ(store_count("import_jobs"), 1) << "the long line is found while staging, after the job began";
}

}  // namespace
}  // namespace wexo::teller::imports
