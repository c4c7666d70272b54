// The import's pure parts: the CSV reader (records, delimiter, fields,
// encodings), the duplicate key, the column detection, the date, amount and
// sign of a mapped row, and the tag names of a tags cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/hex.h"
#include "teller/imports/columns.h"
#include "teller/imports/commit.h"
#include "teller/imports/csv_reader.h"
#include "teller/imports/fingerprint.h"
#include "teller/imports/mapping.h"
#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {
namespace {

using Fields = std::vector<std::string>;

TEST(CsvReaderTest, FieldsOfOneRecord) {
  struct Case {
    const char* name;
    std::string line;
    char delimiter;
    Fields fields;
  } cases[] = {
      {"plain", "a,b,c", ',', {"a", "b", "c"}},
      {"empty record", "", ',', {""}},
      {"trailing delimiter", "a,", ',', {"a", ""}},
      {"trimmed", "  a ,\tb  ", ',', {"a", "b"}},
      {"quoted delimiter", "\"a,b\",c", ',', {"a,b", "c"}},
      {"doubled quote", "\"say \"\"hi\"\"\",x", ',', {"say \"hi\"", "x"}},
      {"space inside quotes trimmed", "\" a \",b", ',', {"a", "b"}},
      {"quote mid-field", "ab\"c,d\"e", ',', {"abc,de"}},
      {"unclosed quote runs to the end", "a,\"b,c", ',', {"a", "b,c"}},
      {"semicolon", "a;\"b;c\";d", ';', {"a", "b;c", "d"}},
      {"tab", "a\tb,c", '\t', {"a", "b,c"}},
      {"line break inside quotes", "a,\"x\ny\",b", ',', {"a", "x\ny", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_csv_line_delim(c.line, c.delimiter), c.fields) << c.name;
}

TEST(CsvReaderTest, DelimiterFromTheHeader) {
  struct Case {
    const char* name;
    const char* header;
    char delimiter;
  } cases[] = {
      {"semicolons with a quoted comma", "a;\"b,c\";d", ';'},
      {"two commas beat two tabs", "a,b\tc,d\te", ','},
      {"tab beats a semicolon on a tie", "a\tb;c", '\t'},
      {"none gives a comma", "date", ','},
      {"quoted delimiters are not counted", "\"a;b;c\",d", ','},
      {"tabs", "a\tb\tc,d", '\t'},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_delimiter(c.header), c.delimiter) << c.name;
}

TEST(CsvReaderTest, RecordsOfAText) {
  struct Record {
    std::int64_t first_line;
    std::string text;
    bool operator==(const Record&) const = default;
  };
  struct Case {
    const char* name;
    std::string text;
    std::vector<Record> records;
  } cases[] = {
      {"empty text", "", {}},
      {"final line feed starts nothing", "a\nb\n", {{0, "a"}, {1, "b"}}},
      {"no final line feed", "a\nb", {{0, "a"}, {1, "b"}}},
      {"carriage returns before line feeds dropped", "a\r\nb\r\n", {{0, "a"}, {1, "b"}}},
      {"blank lines kept", "a\n\nb\n", {{0, "a"}, {1, ""}, {2, "b"}}},
      {"quoted line break joins lines", "h\n1,\"x\r\ny\",2\n3\n", {{0, "h"}, {1, "1,\"x\ny\",2"}, {3, "3"}}},
      {"quote open over three lines", "h\n\"a\nb\nc\"\nd\n", {{0, "h"}, {1, "\"a\nb\nc\""}, {4, "d"}}},
      {"a stray quote stays on its line", "h\n27\" screen,1\nnext,2\n", {{0, "h"}, {1, "27\" screen,1"}, {2, "next,2"}}},
      {"doubled quotes do not open", "h\n\"a \"\"b\"\"\",1\nc\n", {{0, "h"}, {1, "\"a \"\"b\"\"\",1"}, {2, "c"}}},
  };
  for (const Case& c : cases) {
    std::vector<Record> got;
    for (const CsvRecord& record : split_csv_records(c.text)) got.push_back({record.first_line, record.text});
    EXPECT_EQ(got, c.records) << c.name;
  }
}

TEST(CsvReaderTest, EncodingsOfTheBytes) {
  EXPECT_EQ(decode_csv_bytes("\xEF\xBB\xBF" "date"), "date");
  EXPECT_EQ(decode_csv_bytes("caf\xC3\xA9"), "caf\xC3\xA9") << "valid UTF-8 stays";
  EXPECT_EQ(decode_csv_bytes("caf\xE9 \xFF"), "caf\xC3\xA9 \xC3\xBF") << "Latin-1";
  EXPECT_EQ(decode_csv_bytes("\xEF\xBB\xBF" "caf\xE9"), "caf\xC3\xA9") << "a mark before Latin-1 text";
  EXPECT_EQ(decode_csv_bytes("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF") << "only a leading mark is dropped";
  EXPECT_EQ(decode_csv_bytes(""), "");
}

TEST(FingerprintTest, NormalizedDescriptionAndKey) {
  EXPECT_EQ(normalize_description("CAFE #12,  Main St."), "cafe 12 main st");
  EXPECT_EQ(normalize_description("  Caf\xC3\xA9\tZ\xC3\xBCrich\n"), "caf\xC3\xA9 z\xC3\xBCrich")
      << "letters of other scripts stay as they are";
  EXPECT_EQ(normalize_description("***"), "");
  EXPECT_EQ(fingerprint("2024-03-05", "Coffee, Shop", -4.5), sha256_hex("2024-03-05|4.50|coffee shop"));
  EXPECT_EQ(fingerprint("2024-03-05", "Coffee, Shop", -4.5), fingerprint("2024-03-05", "coffee shop", 4.5))
      << "the sign does not count";
  EXPECT_NE(fingerprint("2024-03-05", "coffee", 4.5), fingerprint("03/05/2024", "coffee", 4.5));
}

TEST(ColumnDetectionTest, HeadersAndPresets) {
  const Fields mint_headers = {"Date",     "Description",  "Original Description", "Amount", "Transaction Type",
                               "Category", "Account Name", "Labels",               "Notes"};
  EXPECT_EQ(detect_columns(mint_headers, "csv"),
            (json{{"date_col", 0}, {"description_col", 1}, {"original_description_col", 2}, {"amount_col", 3},
                  {"transaction_type_col", 4}, {"category_col", 5}, {"tags_col", 7}, {"notes_col", 8}}));
  const json preset = {{"date_col", 0},    {"description_col", 1}, {"original_description_col", 2},
                       {"amount_col", 3},  {"transaction_type_col", 4}, {"category_col", 5},
                       {"account_col", 6}, {"tags_col", 7},        {"notes_col", 8}};
  EXPECT_EQ(detect_columns({"whatever"}, "mint"), preset);
  EXPECT_EQ(detect_columns({"whatever"}, "mint_csv"), preset);
  EXPECT_EQ(detect_columns({"whatever"}, "Mint"), json::object()) << "case matters";
  EXPECT_EQ(detect_columns({"Debit", "Credit", "Payee"}, "csv"), (json{{"amount_col", 0}, {"description_col", 2}}));
  EXPECT_EQ(detect_columns({"Posting Date", "Value Date", "Memo", "type"}, "csv"),
            (json{{"date_col", 0}, {"description_col", 2}, {"transaction_type_col", 3}}));
}

TEST(MappingTest, DatesOfTheCell) {
  struct Case {
    const char* cell;
    std::optional<std::string> date;
  } cases[] = {
      {"2024-03-05", "2024-03-05"}, {" 2024-03-05 ", "2024-03-05"}, {"3/5/2024", "2024-03-05"},
      {"03/04/2024", "2024-03-04"}, {"13/04/2024", "2024-04-13"},   {"03-05-2024", "2024-03-05"},
      {"2024/03/05", std::nullopt}, {"2023-02-29", std::nullopt},   {"2024-02-29", "2024-02-29"},
      {"31/02/2024", std::nullopt}, {"2024-03-05x", std::nullopt},  {"", std::nullopt},
      {"2024-3-5", "2024-03-05"},   {"24-03-05", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_import_date(c.cell), c.date) << c.cell;
}

TEST(MappingTest, AmountsAndSigns) {
  struct Case {
    const char* name;
    Fields fields;
    bool type_column;
    const char* amount;
  } cases[] = {
      {"debit", {"2024-03-05", "$1,234.50", "x", "DEBIT"}, true, "-1234.50"},
      {"credit", {"2024-03-05", "$1,234.50", "x", "credit"}, true, "1234.50"},
      {"credit of a negative", {"2024-03-05", "-20", "x", "credit"}, true, "20.00"},
      {"empty type", {"2024-03-05", "-20", "x", ""}, true, "20.00"},
      {"no type column", {"2024-03-05", "-20", "x", "debit"}, false, "-20.00"},
      {"unreadable", {"2024-03-05", "(5.00)", "x"}, false, "0.00"},
      {"euro sign", {"2024-03-05", "\xE2\x82\xAC" "5", "x"}, false, "0.00"},
      {"debit of zero", {"2024-03-05", "0", "x", "debit"}, true, "0.00"},
      {"missing cell", {"2024-03-05"}, false, "0.00"},
  };
  for (const Case& c : cases) {
    ColumnMapping columns = read_column_mapping(json::object());
    if (c.type_column) columns.tx_type = 3;
    const auto row = map_fields(c.fields, columns);
    ASSERT_TRUE(row) << c.name;
    EXPECT_EQ(row->tx.amount, c.amount) << c.name;
  }
}

TEST(MappingTest, MappedTransactionAndColumnReading) {
  const json mapping = {{"date_col", 0}, {"description_col", 1}, {"original_description_col", 2},
                        {"amount_col", 3}, {"category_col", -1}, {"notes_col", 1.0},
                        {"tags_col", 4}, {"counterparty_col", 9}, {"account_col", 5}};
  const ColumnMapping columns = read_column_mapping(mapping);
  EXPECT_FALSE(columns.category) << "negative";
  EXPECT_FALSE(columns.notes) << "not an integer";
  const auto row = map_fields({"3/5/2024", "Blue Bottle", "BLUE BOTTLE #12", "4.5", "a;b", " Household Visa "}, columns);
  ASSERT_TRUE(row);
  // Staged as the JSON value of its ten members would be written; without a
  // counterparty cell the payee is the name the file shows.
  EXPECT_EQ(mapped_json_text(row->tx), (json{{"date", "2024-03-05"},
                                             {"amount", "4.50"},
                                             {"description", "Blue Bottle"},
                                             {"category", ""},
                                             {"counterparty", "Blue Bottle"},
                                             {"account", "Household Visa"},
                                             {"notes", ""},
                                             {"tags", "a;b"},
                                             {"tx_type", ""},
                                             {"original_description", "BLUE BOTTLE #12"}})
                                           .dump());
  EXPECT_EQ(row->hash, fingerprint("2024-03-05", "Blue Bottle", 4.5));
  EXPECT_FALSE(map_fields({"2024/03/05", "x", "1"}, read_column_mapping(json::object())));
  const auto unnamed = map_fields({"3/5/2024", "", "BLUE BOTTLE #12", "4.5"}, columns);
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->tx.counterparty, "BLUE BOTTLE #12") << "the bank line stands in for a missing name";
  EXPECT_EQ(unnamed->tx.account, "");

  const ColumnMapping defaults = read_column_mapping(json::array());
  EXPECT_EQ(defaults.date, 0u);
  EXPECT_EQ(defaults.amount, 1u);
  EXPECT_EQ(defaults.description, 2u);
  EXPECT_FALSE(defaults.tx_type);
}

// The staged texts are written directly; they must be what the JSON value
// of the same members would write, or empty for text that is not UTF-8.
TEST(MappingTest, StagedTextsAreTheJsonValuesText) {
  const Fields headers = {"Date", "Amount", "Note \"x\""};
  const Fields fields = {"2024-03-05", "1,5", "tab\there\nline \xC3\xA9 \\ /"};
  EXPECT_EQ(raw_json_text(fields, &headers), (json{{"fields", fields}, {"headers", headers}}.dump()));
  EXPECT_EQ(raw_json_text(fields), (json{{"fields", fields}}.dump()));
  EXPECT_EQ(raw_json_text({}), R"({"fields":[]})");
  EXPECT_EQ(raw_json_text({"ok", "bad \xFF"}), "");

  MappedTransaction tx{.date = "2024-03-05",
                       .amount = "-4.50",
                       .description = "Caf\xC3\xA9 \"Bleu\"",
                       .category = "Food",
                       .counterparty = "\x01",
                       .notes = "",
                       .tags = "a;b",
                       .tx_type = "debit",
                       .original_description = "CAFE",
                       .account = "Visa"};
  EXPECT_EQ(mapped_json_text(tx), (json{{"date", tx.date},
                                        {"amount", tx.amount},
                                        {"description", tx.description},
                                        {"category", tx.category},
                                        {"counterparty", tx.counterparty},
                                        {"notes", tx.notes},
                                        {"tags", tx.tags},
                                        {"tx_type", tx.tx_type},
                                        {"original_description", tx.original_description},
                                        {"account", tx.account}}
                                       .dump()));
  tx.notes = "\xE2\x82";  // cut short
  EXPECT_EQ(mapped_json_text(tx), "");
}

TEST(CommitTagsTest, NamesOfATagsCell) {
  EXPECT_EQ(split_tag_names("a, B , ,a"), (Fields{"a", "B", "a"}));
  EXPECT_EQ(split_tag_names("trip;work; food ,x"), (Fields{"trip", "work", "food", "x"}));
  EXPECT_EQ(split_tag_names(""), Fields{});
  EXPECT_EQ(split_tag_names(";,"), Fields{});
}

}  // namespace
}  // namespace wexo::teller::imports
