// The CSV export: the five layouts against golden files over one small
// store, the layout choice and its error text, the field quoting, the row
// count, and each layout's own bounds and filters.
#include "teller/exports/export_csv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "export_fixture.h"
#include "teller/cache/advanced_query.h"
#include "teller/exports/escape_csv.h"
#include "teller/exports/layouts.h"

namespace wexo::teller::exports {
namespace {

using namespace std::chrono_literals;
using testing::make_tx;

// Runs the export for a scope, a JSON object naming the layout and its filters, and compares the
// CSV text, the row count or the error text. Most tests go through export_csv_on with this fixed
// day, so the net worth row carries the same date on every run; only the last test uses
// export_csv, which takes the day from the clock. Whole layouts are held against golden files,
// which depend on fill_export_store, while narrower rules get small stores and expected text built
// in place.
constexpr std::chrono::year_month_day kToday = 2024y / 3 / 31;

// Wraps the export so that each test reads only the part it checks: the whole answer, its CSV text
// or its error.
class ExportCsvTest : public testing::StoreTest {
 protected:
  // The export's answer for `scope`, which must succeed.
  json exported(const json& scope) {
    auto answer = export_csv_on(scope, kToday);
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. A failure
    // goes on with an empty object, which csv() turns into "<no csv_data>".
    EXPECT_TRUE(answer.ok()) << scope.dump() << ": " << (answer ? "" : answer.error());
    return answer ? *answer : json::object();
  }

  std::string csv(const json& scope) { return exported(scope).value("csv_data", "<no csv_data>"); }

  // An unexpected success becomes a text that no expected error equals, so the comparison fails
  // and shows the answer.
  std::string error(const json& scope) {
    auto answer = export_csv_on(scope, kToday);
    return answer ? "<succeeded: " + answer->dump() + ">" : answer.error();
  }
};

TEST(EscapeCsv, QuotesOnlyTextsThatWouldBreakTheRow) {
  struct Case {
    const char* name;
    std::string text;
    std::string field;
  };
  // A comma, a quote or a line feed forces quoting; a carriage return alone does not, and "\r\n"
  // is quoted for its line feed. Inner quotes are doubled before the outer pair is added, so a
  // single quote becomes four.
  const Case cases[] = {
      {"plain", "Rent", "Rent"},
      {"empty", "", ""},
      {"comma", "StreamCo, Standard", "\"StreamCo, Standard\""},
      {"quote doubled", "Gym \"Pro\"", "\"Gym \"\"Pro\"\"\""},
      {"only a quote", "\"", "\"\"\"\""},
      {"line feed", "a\nb", "\"a\nb\""},
      {"carriage return alone", "a\rb", "a\rb"},
      {"carriage return and line feed", "a\r\nb", "\"a\r\nb\""},
      {"blanks stay", "  x  ", "  x  "},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_csv(c.text), c.field) << c.name;
}

TEST(TwoDecimals, FixedPointWithASignOnlyBelowZero) {
  struct Case {
    const char* name;
    double value;
    std::string text;
  };
  // The sign depends on the rounded value: -0.001 rounds to zero and loses it, -0.01 keeps it.
  const Case cases[] = {
      {"whole", 1500, "1500.00"},       {"negative", -12.5, "-12.50"},
      {"zero", 0, "0.00"},              {"negative zero", -0.0, "0.00"},
      {"tiny negative", -0.001, "0.00"}, {"no digit grouping", 1234567.891, "1234567.89"},
      {"rounded up", 0.876, "0.88"},    {"negative cent", -0.01, "-0.01"},
  };
  for (const Case& c : cases) EXPECT_EQ(two_decimals(c.value), c.text) << c.name;
}

TEST_F(ExportCsvTest, EachLayoutMatchesItsGoldenFile) {
  testing::fill_export_store();
  struct Case {
    const char* export_type;
    std::uint64_t rows;
  };
  // The counts follow from the fixture: four bills less the skipped one, transactions in January,
  // February and March, two budget rows for March and one for February, and a single net worth
  // row.
  const Case cases[] = {
      // The rent's note holds a line feed: seven lines, five rows.
      {"transactions", 5},
      {"bills_calendar", 3},
      {"monthly_summary", 3},
      {"budget_vs_actual", 3},
      {"networth_timeline", 1},
  };
  for (const Case& c : cases) {
    json answer = exported({{"export_type", c.export_type}});
    EXPECT_EQ(answer.value("csv_data", ""), testing::golden_export(std::string(c.export_type) + ".csv"))
        << c.export_type;
    // Checked first, because reading a missing key with [] on a non-const object would add it as
    // null and change the size tested below.
    ASSERT_TRUE(answer.contains("row_count")) << c.export_type;
    // Number comparison ignores signedness, so the unsigned type needs a check of its own.
    EXPECT_TRUE(answer["row_count"].is_number_unsigned()) << c.export_type;
    EXPECT_EQ(answer["row_count"], c.rows) << c.export_type;
    EXPECT_EQ(answer["ok"], true) << c.export_type;
    EXPECT_EQ(answer.size(), 3u) << c.export_type << ": only ok, csv_data and row_count";
  }
}

TEST_F(ExportCsvTest, TheTransactionsLayoutIsTheStoresExport) {
  testing::fill_export_store();
  // The last two scopes have no export_type and so also go through the default layout.
  for (const json& scope : {json{{"export_type", "transactions"}, {"account_id", "card"}},
                            json{{"excluded", true}}, json{{"date_from", "2024-02-01"}, {"date_to", "2024-02-28"}}}) {
    auto store = cache::export_transactions_csv(scope);
    ASSERT_TRUE(store.ok()) << store.error();
    EXPECT_EQ(csv(scope), *store) << scope.dump();
  }
  // The card account holds the refund and the coffee. "excluded": true selects the excluded rows
  // alone, here the rent.
  EXPECT_EQ(exported({{"account_id", "card"}})["row_count"], 2u);
  EXPECT_EQ(exported({{"excluded", true}})["row_count"], 1u);
}

TEST_F(ExportCsvTest, ATransactionsExportCutAtItsLimitSaysHowManyMatched) {
  std::vector<CachedTransaction> rows;
  // Five rows more than the limit of 10000. Even numbers go to "chk" (5003 rows) and odd ones to
  // "card" (5002); the first five fall in January and the rest in March.
  for (int i = 0; i < 10005; ++i) {
    rows.push_back(make_tx("tx-" + std::to_string(i), i % 2 == 0 ? "chk" : "card", "-1.00",
                           i < 5 ? "2024-01-01" : "2024-03-01"));
  }
  cache::upsert_transactions(rows);
  struct Case {
    const char* name;
    json scope;
    std::uint64_t rows;
    std::optional<std::int64_t> matched;
  };
  // matched_count appears only when rows were cut. The date and merchant filter still matches all
  // 10005 rows, the card filter stays below the limit, and the monthly summary reads every row but
  // returns just two months.
  const Case cases[] = {
      {"every transaction", {{"export_type", "transactions"}}, 10000, 10005},
      {"a filter that keeps fewer than the limit", {{"account_id", "card"}}, 5002, std::nullopt},
      {"a filter that the limit still cuts", {{"date_from", "2023-12-01"}, {"merchant", "Purchase tx-"}}, 10000, 10005},
      {"another layout", {{"export_type", "monthly_summary"}}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    const json answer = exported(c.scope);
    EXPECT_EQ(answer["row_count"], c.rows) << c.name;
    if (c.matched) {
      // A missing key gives null, which differs from any number, so the check fails instead of
      // throwing.
      EXPECT_EQ(answer.value("matched_count", json()), *c.matched) << c.name;
    } else {
      EXPECT_FALSE(answer.contains("matched_count")) << c.name;
    }
  }
}

TEST_F(ExportCsvTest, AMissingOrNonTextExportTypeMeansTransactions) {
  testing::fill_export_store();
  const std::string transactions = testing::golden_export("transactions.csv");
  // Covers a missing or non-text export_type as well as a scope that is not an object. The bare
  // text "bills_calendar" does not choose that layout, since only the member counts.
  const json scopes[] = {json::object(), json{{"export_type", 3}}, json{{"export_type", nullptr}},
                         json{{"export_type", json::array({"bills_calendar"})}}, json(nullptr),
                         json("bills_calendar"), json::array()};
  for (const json& scope : scopes) EXPECT_EQ(csv(scope), transactions) << scope.dump();
}

TEST_F(ExportCsvTest, AnUnknownExportTypeIsRefusedWithItsExactText) {
  // Names are matched exactly, without trimming or case folding. An empty text is still a text, so
  // it is refused where a number or null would fall back to transactions.
  for (const char* name : {"Transactions", " bills_calendar", "monthly_summary ", "", "networth timeline", "pdf"}) {
    EXPECT_EQ(error({{"export_type", name}}), std::string("Unknown export_type: ") + name) << name;
  }
}

TEST_F(ExportCsvTest, AnEmptyStoreGivesTheHeaderAlone) {
  struct Case {
    const char* export_type;
    std::string header;
  };
  // The header constants have no line feed of their own. The net worth layout is left out, as it
  // has a row even for an empty store.
  const Case cases[] = {
      {"transactions", cache::kTransactionsCsvHeader},
      {"bills_calendar", kBillsCalendarHeader},
      {"monthly_summary", kMonthlySummaryHeader},
      {"budget_vs_actual", kBudgetVsActualHeader},
  };
  for (const Case& c : cases) {
    json answer = exported({{"export_type", c.export_type}});
    EXPECT_EQ(answer.value("csv_data", ""), c.header + "\n") << c.export_type;
    EXPECT_EQ(answer["row_count"], 0u) << c.export_type;
  }
  // Net worth is a figure even with no account at all.
  EXPECT_EQ(csv({{"export_type", "networth_timeline"}}),
            std::string(kNetworthTimelineHeader) + "\n2024-03-31,0.00,0.00,0.00\n");
}

TEST_F(ExportCsvTest, ARowCountsOnceWhateverLineFeedsItsQuotedFieldsHold) {
  // The title spans three lines, so the whole CSV has five lines for a header and two rows.
  ASSERT_TRUE(cache::upsert_bill_event({{"event_id", "e1"}, {"title", "Two\nlines \"and\nthree\""},
                                        {"due_date", "2024-01-01"}, {"status", "upcoming"}})
                  .ok());
  // Without a status or figures the bill comes out as "upcoming" with 0.00 in both number columns.
  ASSERT_TRUE(cache::upsert_bill_event({{"event_id", "e2"}, {"title", "Plain"}, {"due_date", "2024-01-02"}}).ok());
  json answer = exported({{"export_type", "bills_calendar"}});
  EXPECT_EQ(answer.value("csv_data", ""), std::string(kBillsCalendarHeader) +
                                               "\ne1,\"Two\nlines \"\"and\nthree\"\"\",2024-01-01,0.00,upcoming,0.00\n"
                                               "e2,Plain,2024-01-02,0.00,upcoming,0.00\n");
  EXPECT_EQ(answer["row_count"], 2u);
}

TEST_F(ExportCsvTest, BillsCalendarBoundsAreTextsTakenAsTheyStand) {
  // The dates lie on the default bounds and one day outside each of them.
  for (const char* due : {"2019-12-31", "2020-01-01", "2024-06-15", "2099-12-31", "2100-01-01"}) {
    ASSERT_TRUE(cache::upsert_bill_event({{"event_id", std::string("ev-") + due}, {"title", "Bill"},
                                          {"due_date", due}, {"status", "upcoming"}})
                    .ok());
  }
  struct Case {
    const char* name;
    json scope;
    std::vector<std::string> due_dates;
  };
  // Bounds compare as text, and an empty text sorts before any date. An empty date_from therefore
  // admits every bill, while an empty date_to admits none; only a missing or non-text bound takes
  // its default.
  const Case cases[] = {
      {"no bounds: 2020-01-01 to 2099-12-31", json::object(), {"2020-01-01", "2024-06-15", "2099-12-31"}},
      {"bounds not text take the defaults",
       {{"date_from", 2019}, {"date_to", nullptr}},
       {"2020-01-01", "2024-06-15", "2099-12-31"}},
      {"empty date_from: everything up to the upper bound",
       {{"date_from", ""}, {"date_to", "2024-06-15"}},
       {"2019-12-31", "2020-01-01", "2024-06-15"}},
      {"both ends included", {{"date_from", "2024-06-15"}, {"date_to", "2024-06-15"}}, {"2024-06-15"}},
      {"empty date_to: nothing is on or before it", {{"date_to", ""}}, {}},
      {"wide bounds", {{"date_from", "1900-01-01"}, {"date_to", "2200-01-01"}},
       {"2019-12-31", "2020-01-01", "2024-06-15", "2099-12-31", "2100-01-01"}},
  };
  for (const Case& c : cases) {
    // The cases are const, so the layout is added to a copy of the scope.
    json scope = c.scope;
    scope["export_type"] = "bills_calendar";
    std::string expected = std::string(kBillsCalendarHeader) + "\n";
    for (const std::string& due : c.due_dates) expected += "ev-" + due + ",Bill," + due + ",0.00,upcoming,0.00\n";
    EXPECT_EQ(csv(scope), expected) << c.name;
  }
}

TEST_F(ExportCsvTest, BillFieldsThatWouldShiftTheColumnsAreQuoted) {
  // The id and the status need quoting just as the title does. The amount -3.456 is rounded to
  // -3.46 and keeps its sign.
  ASSERT_TRUE(cache::upsert_bill_event({{"event_id", "id,1"}, {"title", "T"}, {"due_date", "2024-01-01"},
                                        {"status", "up\"coming"}, {"expected_amount", -3.456}})
                  .ok());
  EXPECT_EQ(csv({{"export_type", "bills_calendar"}}),
            std::string(kBillsCalendarHeader) + "\n\"id,1\",T,2024-01-01,-3.46,\"up\"\"coming\",0.00\n");
}

TEST_F(ExportCsvTest, MonthlySummaryAddsIncomeAndSpendingPerMonth) {
  // The date "2024-4" is too short to hold a month, so its 99 shows up in no row. "+100" and
  // "-0.5e1" are read as 100 and -5, which gives March 100 - 5 = 95.
  cache::upsert_transactions({make_tx("refund", "a", "-12.5", "2024-01-05"), make_tx("nothing", "a", "0", "2024-02-05"),
                              make_tx("garbled", "a", "12,50", "2024-03-05"), make_tx("short", "a", "99", "2024-4"),
                              make_tx("pay", "a", "+100", "2024-03-31"), make_tx("neg", "a", "-0.5e1", "2024-03-01"),
                              make_tx("income", "b", "2.25", "2024-01-31", "pending")});
  // Set after the upsert; March still counts this 100, unlike an export that filters on the mark.
  testing::store_exec("UPDATE transactions SET excluded = 1 WHERE id = 'pay'");
  EXPECT_EQ(csv({{"export_type", "monthly_summary"}}),
            std::string(kMonthlySummaryHeader) +
                "\n2024-01,2.25,12.50,-10.25\n"  // -12.5 is spending; a pending income counts
                "2024-02,0.00,0.00,0.00\n"       // 0 adds to neither column
                "2024-03,100.00,5.00,95.00\n");  // "12,50" reads as 0; the excluded pay counts
}

TEST_F(ExportCsvTest, MonthlySummaryKeepsTheMonthsWithinTheBounds) {
  for (const char* date : {"2024-02-10", "2024-03-01", "2024-04-20", "2024-05-31", "2024-06-01"}) {
    // The date doubles as the id, which keeps the five rows apart. Each spends 1, so every month
    // gives the same figures.
    cache::upsert_transactions({make_tx(date, "a", "-1", date)});
  }
  struct Case {
    const char* name;
    json scope;
    std::vector<std::string> months;
  };
  const std::vector<std::string> all = {"2024-02", "2024-03", "2024-04", "2024-05", "2024-06"};
  // A bound counts by its first seven characters, so "2024-03-15" acts as "2024-03" and keeps all
  // of March. The shorter "2024-0" is compared as it is and sorts before "2024-02", so it cuts
  // nothing. Empty and non-text bounds leave that side open.
  const Case cases[] = {
      {"date_from mid-month keeps its month", {{"date_from", "2024-03-15"}}, {"2024-03", "2024-04", "2024-05", "2024-06"}},
      {"date_to as a month", {{"date_to", "2024-05"}}, {"2024-02", "2024-03", "2024-04", "2024-05"}},
      {"date_to early in a month keeps its month", {{"date_to", "2024-04-01"}}, {"2024-02", "2024-03", "2024-04"}},
      {"both", {{"date_from", "2024-03-31"}, {"date_to", "2024-04-30"}}, {"2024-03", "2024-04"}},
      {"both empty", {{"date_from", ""}, {"date_to", ""}}, all},
      {"not text", {{"date_from", 20240315}, {"date_to", true}}, all},
      {"a bound shorter than a month compares whole", {{"date_from", "2024-0"}, {"date_to", "2024-05"}},
       {"2024-02", "2024-03", "2024-04", "2024-05"}},
      {"no month in range", {{"date_from", "2025-01-01"}}, {}},
  };
  for (const Case& c : cases) {
    json scope = c.scope;
    scope["export_type"] = "monthly_summary";
    std::string expected = std::string(kMonthlySummaryHeader) + "\n";
    for (const std::string& month : c.months) expected += month + ",0.00,1.00,-1.00\n";
    json answer = exported(scope);
    EXPECT_EQ(answer.value("csv_data", ""), expected) << c.name;
    EXPECT_EQ(answer["row_count"], c.months.size()) << c.name;
  }
}

TEST_F(ExportCsvTest, BudgetVsActualReadsOneMonthOrEvery) {
  testing::fill_export_store();
  // The golden text begins with the header, so cutting off header.size() characters leaves the
  // rows of every month.
  const std::string golden = testing::golden_export("budget_vs_actual.csv");
  const std::string header = std::string(kBudgetVsActualHeader) + "\n";
  struct Case {
    const char* name;
    json month;
    std::string body;
  };
  // The month is a JSON value so that a number can be tried too. A month with no budget gives the
  // header alone, not an error. Rows within a month run by category, with "Dining, out" before
  // Groceries although it was stored second.
  const Case cases[] = {
      {"one month", "2024-03", "2024-03,\"Dining, out\",150.50,0.00,150.50,none\n2024-03,Groceries,420.00,0.00,420.00,"
                               "carry_positive\n"},
      {"a month without a row", "2024-04", ""},
      {"an empty month means every month", "", golden.substr(header.size())},
      {"a month that is not text means every month", 202403, golden.substr(header.size())},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(csv({{"export_type", "budget_vs_actual"}, {"month", c.month}}), header + c.body) << c.name;
  }
  // Range bounds play no part.
  EXPECT_EQ(csv({{"export_type", "budget_vs_actual"}, {"date_from", "2024-03-01"}, {"date_to", "2024-03-31"}}),
            golden);
}

TEST_F(ExportCsvTest, NetWorthTellsAssetsFromLiabilities) {
  // The stored value is negative, yet it adds 200000 to the liabilities: their magnitude counts,
  // whatever the sign.
  ASSERT_TRUE(cache::upsert_manual_account({{"account_id", "m1"}, {"name", "Mortgage"},
                                            {"account_kind", "liability_mortgage"}, {"current_value", -200000}})
                  .ok());
  ASSERT_TRUE(cache::upsert_manual_account(
                  {{"account_id", "m2"}, {"name", "Odd"}, {"account_kind", "Liability_loan"}, {"current_value", 1000}})
                  .ok());
  // The savings account has no ledger balance, so its available balance is used. Assets come to
  // -50 + 20 + 1000 = 970 and liabilities to 200000 + 9000 = 209000, a net worth of -208030.
  cache::upsert_cached_accounts({{{"id", "c"}, {"type", "depository"}, {"balance_ledger", "-50"}},
                                 {{"id", "l"}, {"type", "loan"}, {"balance_ledger", "9000"}},
                                 {{"id", "s"}, {"type", "savings"}, {"balance_available", "20"}}});
  // Assets: the overdrawn account (-50), the savings (20) and the kind with a
  // capital L (1000); liabilities: the mortgage and the loan by magnitude.
  EXPECT_EQ(csv({{"export_type", "networth_timeline"}}),
            std::string(kNetworthTimelineHeader) + "\n2024-03-31,970.00,209000.00,-208030.00\n");
  // The timeline's length does not change the row.
  EXPECT_EQ(csv({{"export_type", "networth_timeline"}, {"months_back", 0}}),
            csv({{"export_type", "networth_timeline"}, {"months_back", 24}}));
}

TEST_F(ExportCsvTest, ASnapshotFailureIsTheExportsError) {
  // The message passes through unchanged, with no prefix from the export.
  EXPECT_EQ(error({{"export_type", "networth_timeline"}, {"months_back", 5000}}),
            "months_back must be at most 1200, got 5000");
}

TEST_F(ExportCsvTest, TodayIsTheLocalDate) {
  // The store is empty, so the date is the only part of the row that can vary.
  auto answer = export_csv({{"export_type", "networth_timeline"}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ((*answer)["csv_data"], std::string(kNetworthTimelineHeader) + "\n" + local_date_today() + ",0.00,0.00,0.00\n");
}

}  // namespace
}  // namespace wexo::teller::exports
