// The import's pure parts: the CSV reader (records, delimiter, fields,
// encodings), the duplicate key, the column detection, the date, amount and
// sign of a mapped row, and the tag names of a tags cell.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/hex.h"
#include "common/text.h"
#include "teller/imports/cell_formats.h"
#include "teller/imports/columns.h"
#include "teller/imports/commit.h"
#include "teller/imports/csv_reader.h"
#include "teller/imports/fingerprint.h"
#include "teller/imports/mapping.h"

namespace wexo::teller::imports {
namespace {

using Fields = std::vector<std::string>;

// Feeds tables of inputs to the functions that turn CSV bytes into rows for an import, and
// compares the results with literals. Bytes are decoded and split into records and fields; the
// header gives the delimiter and the columns; a column's format decides how its open dates and
// amounts are read; and a mapped row gives the duplicate key. The tests share no state and use no
// store fixture, so each can run alone. In the tables, the text streamed after a check tells which
// case failed.
TEST(CsvReaderTest, FieldsOfOneRecord) {
  // A quote turns quoting on or off wherever it stands, so ab"c,d"e is the one field abc,de.
  // Trimming comes after the quotes are gone, which is why spaces just inside them are lost too.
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
  // Fields parsed into strings of an earlier record keep nothing of it.
  Fields reused = {"left over", "from", "a wider record, of longer fields than these", "x", "y"};
  // The vector is carried from case to case without being cleared. The first case must cut five
  // fields to three, and the empty record must then leave exactly one empty field, so old fields
  // and old text would both show up here.
  for (const Case& c : cases) {
    parse_csv_fields(c.line, c.delimiter, reused);
    EXPECT_EQ(reused, c.fields) << c.name << ", reused";
  }
}

TEST(CsvReaderTest, DelimiterFromTheHeader) {
  // The counts are of delimiters outside quotes. On equal counts a comma goes before a tab and a
  // tab before a semicolon: a,b\tc,d\te has two of each and gives the comma.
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
    // EXPECT_EQ on the vectors needs this comparison.
    bool operator==(const Record&) const = default;
  };
  // A quote that never closes joins nothing here, although the field parser lets an unclosed quote
  // run to the end of the record it is given. Inside a joined record a carriage return before a
  // line feed is dropped as well.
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
      {"a quote closed too far away stays on its line",
       "h\n\"a\n" + std::string(kMaxRecordLines, '\n') + "b\"\n",
       {{0, "h"}, {1, "\"a"}}},
  };
  for (const Case& c : cases) {
    std::vector<Record> got;
    for (const CsvRecord& record : split_csv_records(c.text)) got.push_back({record.first_line, record.text});
    // The many blank lines after the stray quote become records of their own, so just the first
    // two are compared. The case is found by its name, so renaming it means changing this line
    // too.
    if (std::string_view(c.name).starts_with("a quote closed too far")) {
      // Guards the resize, which would otherwise fill up a list that is too short with default
      // records.
      ASSERT_GE(got.size(), 2u) << c.name;
      got.resize(2);
    }
    EXPECT_EQ(got, c.records) << c.name;
  }
}

// Two stray inch marks a few rows apart would join the rows between them
// into one record; with the header's width known they stay rows of their own.
TEST(CsvReaderTest, StrayQuotesDoNotSwallowRows) {
  // By the quote rules alone the three rows would join into a record that still has three fields,
  // since the commas between the two marks would count as quoted. The width of the finished record
  // would therefore not give the mistake away.
  const std::string text = "date,description,amount\n2024-01-05,TV 55\" screen,-499.00\n2024-01-06,Coffee,-4.50\n"
                           "2024-01-07,Cable 6\" long,-9.99\n";
  std::size_t start = 0;
  // Hands over one line without its line feed and returns false at the end. The text must end in a
  // line feed: otherwise end would be npos, end + 1 would wrap to 0, and the reading would start
  // again from the top.
  CsvRecordReader reader([&](std::string& line) {
    if (start >= text.size()) return false;
    const std::size_t end = text.find('\n', start);
    line = text.substr(start, end - start);
    start = end + 1;
    return true;
  });
  CsvRecord record;
  ASSERT_TRUE(reader.next(record));
  // The header is read before the limit is set, because the width comes from the header; the limit
  // then holds for the rows after it.
  reader.limit_fields(',', 3);
  std::vector<std::int64_t> lines;
  while (reader.next(record)) {
    lines.push_back(record.first_line);
    EXPECT_EQ(record.text.find('\n'), std::string::npos) << record.text;
  }
  EXPECT_EQ(lines, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(split_csv_records(text).size(), 2u) << "without the width the quotes join three rows";
}

TEST(CsvReaderTest, EncodingsOfTheBytes) {
  // The literal is split because a hex escape takes in every hex digit that follows, and the d and
  // a of "date" are such digits.
  EXPECT_EQ(decode_csv_bytes("\xEF\xBB\xBF" "date"), "date");
  EXPECT_EQ(decode_csv_bytes("caf\xC3\xA9"), "caf\xC3\xA9") << "valid UTF-8 stays";
  // One byte that is not valid UTF-8 makes the whole text Latin-1, where each byte above 0x7F
  // becomes two: E9 turns into C3 A9.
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
  // Punctuation and control characters vanish without leaving a gap, so a.b becomes ab, while a
  // run of white space becomes one space even with punctuation inside it. Space characters outside
  // ASCII count as white space too.
  struct Case {
    const char* text;
    const char* words;
  } cases[] = {
      {"a.b", "ab"},
      {" a . b ", "a b"},
      {"\x0b" "A\x0c\rB\x01" "C\x1f", "a bc"},
      {"Z9 _-+ 0z", "z9 0z"},
      {"", ""},
      {"Caf\xC3\xA9. a.b", "caf\xC3\xA9 ab"},
      {"\xC2\xA0x\xE2\x80\x83y", "x y"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_description(c.text), c.words) << c.text;
  // The hashed text is the date, the amount without its sign at two decimals, and the normalized
  // description, joined by bars. A change to any of these changes every key.
  EXPECT_EQ(fingerprint("2024-03-05", "Coffee, Shop", -4.5), sha256_hex("2024-03-05|4.50|coffee shop"));
  EXPECT_EQ(fingerprint("2024-03-05", "Coffee, Shop", -4.5), fingerprint("2024-03-05", "coffee shop", 4.5))
      << "the sign does not count";
  // The date enters the key as written, so two spellings of one day give different keys. Callers
  // have to bring dates to one form first.
  EXPECT_NE(fingerprint("2024-03-05", "coffee", 4.5), fingerprint("03/05/2024", "coffee", 4.5));
}

TEST(ColumnDetectionTest, HeadersAndPresets) {
  const Fields mint_headers = {"Date",     "Description",  "Original Description", "Amount", "Transaction Type",
                               "Category", "Account Name", "Labels",               "Notes"};
  EXPECT_EQ(detect_columns(mint_headers, "csv"),
            (json{{"date_col", 0}, {"description_col", 1}, {"original_description_col", 2}, {"amount_col", 3},
                  {"transaction_type_col", 4}, {"category_col", 5}, {"tags_col", 7}, {"notes_col", 8}}));
  // The preset also maps the account at 6, which detection from the same headers leaves out. It
  // does not look at the headers at all, as the single "whatever" shows.
  const json preset = {{"date_col", 0},    {"description_col", 1}, {"original_description_col", 2},
                       {"amount_col", 3},  {"transaction_type_col", 4}, {"category_col", 5},
                       {"account_col", 6}, {"tags_col", 7},        {"notes_col", 8}};
  EXPECT_EQ(detect_columns({"whatever"}, "mint"), preset);
  EXPECT_EQ(detect_columns({"whatever"}, "mint_csv"), preset);
  EXPECT_EQ(detect_columns({"whatever"}, "Mint"), json::object()) << "case matters";
  // A target takes one column: Debit at 0 becomes the amount and Credit gets none, just as Posting
  // Date is the date below and Value Date gets none.
  EXPECT_EQ(detect_columns({"Debit", "Credit", "Payee"}, "csv"), (json{{"amount_col", 0}, {"description_col", 2}}));
  EXPECT_EQ(detect_columns({"Posting Date", "Value Date", "Memo", "type"}, "csv"),
            (json{{"date_col", 0}, {"description_col", 2}, {"transaction_type_col", 3}}));
}

TEST(CellFormatsTest, DatesOfTheCell) {
  const ColumnFormat day_first{.day_first = true};
  // With no format given, an open date is read month first, so 03/04/2024 is 4 March, but
  // 13/04/2024 can only be 13 April. Year-first dates need dashes and four digits of year, and
  // 31/02/2025 fails in either order.
  struct Case {
    const char* cell;
    ColumnFormat format;
    std::optional<std::string> date;
    const char* error;
  } cases[] = {
      {"2024-03-05", {}, "2024-03-05", ""},
      {" 2024-03-05 ", {}, "2024-03-05", ""},
      {"3/5/2024", {}, "2024-03-05", ""},
      {"03/04/2024", {}, "2024-03-04", ""},
      {"13/04/2024", {}, "2024-04-13", ""},
      {"03-05-2024", {}, "2024-03-05", ""},
      {"2024-02-29", {}, "2024-02-29", ""},
      {"2024-3-5", {}, "2024-03-05", ""},
      {"0000-01-01", {}, "0000-01-01", ""},
      {"2024-13-05", {}, std::nullopt, "date \"2024-13-05\" is not a date"},
      {"05/03/2025 in a day-first column", {}, std::nullopt, "date \"05/03/2025 in a day-first column\" is not a date"},
      {"05/03/2025", day_first, "2025-03-05", ""},
      {"31-03-2025", {}, "2025-03-31", ""},
      {"2024/03/05", {}, std::nullopt, "date \"2024/03/05\" is not a date"},
      {"2023-02-29", {}, std::nullopt, "date \"2023-02-29\" is not a date"},
      {"31/02/2025", {}, std::nullopt, "date \"31/02/2025\" is not a date"},
      {"31/02/2025", day_first, std::nullopt, "date \"31/02/2025\" is not a date"},
      {"2024-03-05x", {}, std::nullopt, "date \"2024-03-05x\" is not a date"},
      {"24-03-05", {}, std::nullopt, "date \"24-03-05\" is not a date"},
      {"", {}, std::nullopt, "no date"},
      {"  ", day_first, std::nullopt, "no date"},
  };
  for (const Case& c : cases) {
    const CellReading read = read_date_cell(c.cell, c.format);
    EXPECT_EQ(read.value, c.date) << c.cell;
    // Checked for readable cells as well, so a good reading must leave the error empty.
    EXPECT_EQ(read.error, c.error) << c.cell;
  }
}

TEST(CellFormatsTest, AmountsOfTheCell) {
  const ColumnFormat comma{.decimal_comma = true};
  // With two kinds of separator the last one is the decimal sign, and a separator that repeats can
  // only stand between thousands. A single one before three digits is open: 1,234 is 1234.00 by
  // default but 1.23 with a decimal comma. In 1234,567 four digits stand before the comma, so it
  // cannot part thousands, and the value rounds to 1234.57.
  struct Case {
    const char* cell;
    ColumnFormat format;
    // Some of these values show binary rounding: 2.675 is stored slightly below itself and gives
    // 2.67, while 0.005 is stored slightly above and gives 0.01. At the size of
    // 12345678901234567.89 doubles lie 2 apart, hence the even 12345678901234568.00. A result of
    // zero carries no minus sign.
    std::optional<std::string> amount;
  } cases[] = {
      {"-12,50", {}, "-12.50"},        {"1.234,56", {}, "1234.56"},      {"1,234.56", {}, "1234.56"},
      {"$1,234.50", {}, "1234.50"},    {"-4.5", {}, "-4.50"},            {"+3", {}, "3.00"},
      {"1,234", {}, "1234.00"},        {"1,234", comma, "1.23"},         {"1.234", {}, "1.23"},
      {"1.234", comma, "1234.00"},     {"1.234.567", {}, "1234567.00"},  {"1,234,567", comma, "1234567.00"},
      {",50", {}, "0.50"},             {"1234,567", {}, "1234.57"},      {"\xE2\x82\xAC 5", {}, "5.00"},
      {"-\xC2\xA3" "0,00", {}, "0.00"}, {"(5.00)", {}, std::nullopt},      {"12,", {}, std::nullopt},
      {"1,2,3", {}, std::nullopt},     {"1.2,3", {}, std::nullopt},      {"1,234.5,6", {}, std::nullopt},
      {"abc", {}, std::nullopt},       {"-", {}, std::nullopt},          {"5 EUR", {}, std::nullopt},
      // Written digit by digit, or through the number when it is long or has more decimals.
      {"007.1", {}, "7.10"},           {"-0", {}, "0.00"},               {"-.05", {}, "-0.05"},
      {"999999999999.99", {}, "999999999999.99"}, {"12345678901234567.89", {}, "12345678901234568.00"},
      {"0.005", {}, "0.01"},           {"2.675", {}, "2.67"},            {"-0.001", {}, "0.00"},
  };
  for (const Case& c : cases) {
    const CellReading read = read_amount_cell(c.cell, c.format);
    EXPECT_EQ(read.value, c.amount) << c.cell;
    if (!c.amount) {
      // The message quotes the cell without its outer spaces. A blank cell gets a message of its
      // own, checked after the loop.
      EXPECT_EQ(read.error, "amount \"" + std::string(trim(c.cell)) + "\" is not a number") << c.cell;
    }
  }
  EXPECT_EQ(read_amount_cell(" ", {}).error, "no amount");
}

TEST(CellFormatsTest, AColumnsConventionComesFromItsCertainCells) {
  // A cell counts as evidence when it can be read one way only: -12,50 settles the comma, while
  // 1,234 settles nothing. Evidence for both conventions cancels out and leaves the default, as
  // does having none.
  struct Case {
    const char* name;
    std::vector<std::string> cells;
    ColumnFormat format;
  } cases[] = {
      {"a decimal comma", {"1,234", "-12,50"}, {.decimal_comma = true}},
      {"a comma before a point", {"1,234", "1,234.56"}, {}},
      {"both kinds contradict", {"12,50", "12.50"}, {}},
      {"only open cells", {"1,234", "1.234", "7"}, {}},
      {"points between thousands", {"1.234.567"}, {.decimal_comma = true}},
      {"a day above 12", {"05/03/2025", "31/03/2025"}, {.day_first = true}},
      {"a month above 12 too", {"31/03/2025", "03/31/2025"}, {}},
      {"only open dates", {"05/03/2025", "2025-03-31"}, {}},
  };
  for (const Case& c : cases) {
    // Evidence piles up from row to row, so each case needs a new object.
    FormatEvidence evidence;
    for (const std::string& cell : c.cells) evidence.see({"x", cell});
    const ColumnFormat format = evidence.format_of(1);
    EXPECT_EQ(format.decimal_comma, c.format.decimal_comma) << c.name;
    EXPECT_EQ(format.day_first, c.format.day_first) << c.name;
    // Column 0 held just "x", and no row reached column 7; both must answer with the default
    // format instead of failing.
    EXPECT_FALSE(evidence.format_of(0).decimal_comma || evidence.format_of(7).day_first) << c.name;
  }
}

TEST(MappingTest, AmountsAndSigns) {
  struct Case {
    const char* name;
    Fields fields;
    // With a type column the type alone sets the sign and the cell gives the size: debit is
    // negative, while credit and an empty type are positive, so -20 with an empty type becomes
    // 20.00. Without that column the cell's own sign stands.
    bool type_column;
    const char* amount;
    const char* error;
  } cases[] = {
      {"debit", {"2024-03-05", "$1,234.50", "x", "DEBIT"}, true, "-1234.50", ""},
      {"credit", {"2024-03-05", "$1,234.50", "x", "credit"}, true, "1234.50", ""},
      {"credit of a negative", {"2024-03-05", "-20", "x", "credit"}, true, "20.00", ""},
      {"empty type", {"2024-03-05", "-20", "x", ""}, true, "20.00", ""},
      {"no type column", {"2024-03-05", "-20", "x", "debit"}, false, "-20.00", ""},
      {"debit of zero", {"2024-03-05", "0", "x", "debit"}, true, "0.00", ""},
      {"unreadable", {"2024-03-05", "(5.00)", "x"}, false, "", "amount \"(5.00)\" is not a number"},
      {"empty amount of a credit row", {"2024-03-05", "", "Salary"}, false, "", "no amount"},
      {"ragged row", {"2024-03-05"}, false, "", "no amount"},
      {"no date", {"", "1", "x"}, false, "", "no date"},
      {"no description", {"2024-03-05", "1", " "}, false, "", "no description"},
  };
  for (const Case& c : cases) {
    ColumnMapping columns = read_column_mapping(json::object());
    // An empty mapping puts date, amount and description at 0, 1 and 2, so the type comes next at
    // 3.
    if (c.type_column) columns.tx_type = 3;
    const MappedRow row = map_fields(c.fields, columns);
    // A row with an error keeps its amount empty even when the cell was readable, as in the cases
    // without a date or a description.
    EXPECT_EQ(row.tx.amount, c.amount) << c.name;
    EXPECT_EQ(row.error, c.error) << c.name;
  }
  // Both conventions reverse the default reading: 05/03/2025 would be 3 May and 1.234 would be
  // 1.23.
  const MappedRow comma = map_fields({"05/03/2025", "1.234", "x"}, read_column_mapping(json::object()),
                                     {.date = {.day_first = true}, .amount = {.decimal_comma = true}});
  EXPECT_EQ(comma.tx.date, "2025-03-05");
  EXPECT_EQ(comma.tx.amount, "1234.00");
}

TEST(MappingTest, MappedTransactionAndColumnReading) {
  // The counterparty column lies beyond the six fields of the row below, which reads as an empty
  // cell and not as an error. The 1.0 is a number but not an integer, so it maps nothing.
  const json mapping = {{"date_col", 0}, {"description_col", 1}, {"original_description_col", 2},
                        {"amount_col", 3}, {"category_col", -1}, {"notes_col", 1.0},
                        {"tags_col", 4}, {"counterparty_col", 9}, {"account_col", 5}};
  const ColumnMapping columns = read_column_mapping(mapping);
  EXPECT_FALSE(columns.category) << "negative";
  EXPECT_FALSE(columns.notes) << "not an integer";
  const auto row = map_fields({"3/5/2024", "Blue Bottle", "BLUE BOTTLE #12", "4.5", "a;b", " Household Visa "}, columns);
  ASSERT_EQ(row.error, "");
  // Without a counterparty cell the payee is the name the file shows.
  const MappedTransaction& tx = row.tx;
  EXPECT_EQ((std::vector<std::string>{tx.date, tx.amount, tx.description, tx.category, tx.counterparty, tx.account,
                                      tx.notes, tx.tags, tx.tx_type, tx.original_description}),
            (std::vector<std::string>{"2024-03-05", "4.50", "Blue Bottle", "", "Blue Bottle", "Household Visa", "", "a;b",
                                      "", "BLUE BOTTLE #12"}));
  // The key is made from the mapped date 2024-03-05 and not from the cell 3/5/2024, so files that
  // write dates differently can still match.
  EXPECT_EQ(duplicate_key(row.tx), fingerprint("2024-03-05", "Blue Bottle", 4.5));
  MappedTransaction debit = row.tx;
  debit.amount = "-4.50";
  EXPECT_EQ(duplicate_key(debit), duplicate_key(row.tx)) << "the sign does not count";
  // The amount cell "x" is unreadable too, but the date is reported, so the date's error goes
  // first.
  EXPECT_EQ(map_fields({"2024/03/05", "x", "1"}, read_column_mapping(json::object())).error,
            "date \"2024/03/05\" is not a date");
  // The original description is filled in here and still does not stand in for the missing one.
  const auto unnamed = map_fields({"3/5/2024", "", "BLUE BOTTLE #12", "4.5"}, columns);
  EXPECT_EQ(unnamed.error, "no description") << "a row without a description is not stored";

  // A mapping that is not an object gives the defaults as well.
  const ColumnMapping defaults = read_column_mapping(json::array());
  EXPECT_EQ(defaults.date, 0u);
  EXPECT_EQ(defaults.amount, 1u);
  EXPECT_EQ(defaults.description, 2u);
  EXPECT_FALSE(defaults.tx_type);
}

// The mapping kept for the later steps reads back to the same columns.
TEST(MappingTest, KeptMappingReadsBackTheSameColumns) {
  // The description is left out and falls back to 2, the same column as the account: two targets
  // may share one column.
  const json given = {{"date_col", 4}, {"amount_col", 0}, {"tags_col", 7}, {"notes_col", -1}, {"account_col", 2}};
  const ColumnMapping columns = read_column_mapping(given);
  const ColumnMapping back = read_column_mapping(parse_or_null(column_mapping_text(columns)));
  const auto all = [](const ColumnMapping& c) {
    // The members are listed by hand, so a column added to the mapping is compared only once it is
    // added here.
    return std::vector<std::optional<std::size_t>>{c.date,  c.amount, c.description, c.category, c.tx_type,
                                                   c.counterparty, c.notes, c.tags, c.original_description, c.account};
  };
  EXPECT_EQ(all(back), all(columns));
  EXPECT_EQ(back.description, 2u) << "the default is kept as a column of its own";
  // A negative column must stay absent after the round trip and not come back as a real one.
  EXPECT_FALSE(back.notes);
}

TEST(CommitTagsTest, NamesOfATagsCell) {
  // Names are trimmed and empty ones dropped, but letter case and repeats are kept, so a appears
  // twice. Whoever uses the list has to cope with duplicates.
  EXPECT_EQ(split_tag_names("a, B , ,a"), (Fields{"a", "B", "a"}));
  EXPECT_EQ(split_tag_names("trip;work; food ,x"), (Fields{"trip", "work", "food", "x"}));
  // An empty cell gives no names at all, unlike the field parser, which gives one empty field for
  // an empty record.
  EXPECT_EQ(split_tag_names(""), Fields{});
  EXPECT_EQ(split_tag_names(";,"), Fields{});
}

}  // namespace
}  // namespace wexo::teller::imports
