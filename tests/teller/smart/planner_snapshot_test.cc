// The planner rows, the classified snapshot and the result's own figures:
// amounts and defaults of the rows, the subscription test, the month window
// of the snapshot, the manual income correction and the potential savings.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/rfc3339.h"
#include "teller/smart/analysis_result.h"
#include "teller/smart/planner_rows.h"
#include "teller/smart/snapshot.h"

namespace wexo::teller::smart {
namespace {

using namespace std::chrono_literals;

// Calls the smart-analysis builders directly with hand-built JSON, without a stored ledger. The
// row and subscription cases look merchants up in one shared map, while the snapshot cases pass an
// empty map and ready-made planner rows, so they do not depend on the row builders. The remaining
// cases check time formatting, the manual income correction and the savings sum, and need no
// fixture. The fixed time below is handed to the snapshot builder as its clock, which keeps the
// month window and generated_at independent of the day the tests run.
constexpr std::chrono::sys_seconds kSnapshotNow{std::chrono::sys_days{std::chrono::year{2026} / 3 / 15} + 9h};

class PlannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The zone is process-wide state and is not put back afterwards. tzset() has to follow
    // setenv() so that the C library's local time functions pick up the new value.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Two opposite profiles: the first can pass as a subscription only through its functional group,
  // the second only through its merchant type. The second also has a display name of nothing but
  // spaces, to exercise the fallback name.
  const json map_ = json::parse(R"({"QQZX STREAM": {"display_name": "Streamy", "merchant_type": "other",
      "functional_group": "Video Streaming"}, "QQZX BLANK": {"display_name": "  ", "merchant_type": "Subscription",
      "functional_group": ""}})");
};

TEST_F(PlannerTest, IncomeRows) {
  simulator::IncomeStream biweekly{"QQZX STREAM", 1000, "biweekly", std::nullopt, "2026-03-01", "2026-03-15", 0.95f};
  simulator::IncomeStream small{"QQZX BLANK", 100, "monthly", std::nullopt, "2026-03-02", "2026-04-02", 0.6f};
  // The smaller stream is passed first, so the order checked below must come from sorting and not
  // from the input.
  const std::vector<json> rows = build_planner_income_sources({small, biweekly}, map_);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["merchant"], "QQZX STREAM") << "largest first";
  // Biweekly means 26 payments a year: 1000 * 26 / 12 is about 2166.67 a month. base_amount keeps
  // the single payment of 1000.
  EXPECT_DOUBLE_EQ(rows[0]["amount"].get<double>(), 1000.0 * 26 / 12);
  EXPECT_EQ(rows[0]["amount"], rows[0]["monthly_amount"]);
  EXPECT_EQ(rows[0]["base_amount"], 1000.0);
  // The stream holds a float. Widened to double, 0.95f is not equal to the literal 0.95, so the
  // expected value takes the same route.
  EXPECT_EQ(rows[0]["confidence"].get<double>(), static_cast<double>(0.95f));
  EXPECT_EQ(rows[0]["name"], "Streamy");
  EXPECT_EQ(rows[1]["name"], "Qqzx Blank") << "a blank display name gives the title-cased merchant";
  EXPECT_EQ(rows[0]["source"], "detected");
  EXPECT_EQ(rows[0]["category"], "Income");
}

TEST_F(PlannerTest, RecurringRows) {
  // Seven charges go in and four come out. C has no readable amount, D is switched off by a
  // boolean false, and the charge with merchant 7 has no string for a name. The text "false" in E
  // does not switch it off, and an empty merchant name is still accepted.
  const json recurring = json::parse(R"({"recurring_charges": [
      {"merchant": "QQZX A", "amount": "$15.99", "frequency": "monthly"},
      {"merchant": "QQZX B", "amount": -9.99, "frequency": "monthly", "cancellable": false},
      {"merchant": "QQZX C", "amount": "n/a", "frequency": "monthly"},
      {"merchant": "QQZX D", "amount": "$5.00", "is_active": false},
      {"merchant": "QQZX E", "amount": "$5.00", "is_active": "false", "frequency": null},
      {"merchant": 7, "amount": "$5.00"},
      {"merchant": "", "amount": "$120.00", "frequency": "annual"}]})");
  const std::vector<json> rows = build_planner_recurring_charges(recurring, map_);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]["merchant"], "QQZX A");
  EXPECT_DOUBLE_EQ(rows[0]["base_amount"].get<double>(), 15.99);
  EXPECT_DOUBLE_EQ(rows[0]["amount"].get<double>(), 15.99);
  EXPECT_EQ(rows[1]["merchant"], "");
  // The annual 120.00 becomes 120 / 12 = 10.00 a month. That puts it between 15.99 and 9.99, so
  // the sort uses the monthly amount; by base amount this row would come first.
  EXPECT_DOUBLE_EQ(rows[1]["amount"].get<double>(), 10.0);
  EXPECT_EQ(rows[1]["name"], "");
  EXPECT_EQ(rows[2]["merchant"], "QQZX B");
  // The input was the number -9.99: the sign is dropped, and plain numbers are read as well as
  // dollar strings.
  EXPECT_DOUBLE_EQ(rows[2]["base_amount"].get<double>(), 9.99);
  EXPECT_EQ(rows[2]["cancellable"], false);
  EXPECT_EQ(rows[3]["merchant"], "QQZX E");
  // A null frequency falls back to monthly, just as a missing cancellable flag falls back to true
  // below.
  EXPECT_EQ(rows[3]["frequency"], "monthly");
  EXPECT_EQ(rows[3]["is_active"], true);
  EXPECT_EQ(rows[3]["cancellable"], true);
}

TEST_F(PlannerTest, SubscriptionTest) {
  // Each positive case leaves a single reason to match: the row's category, the profile's group,
  // or the profile's type regardless of letter case. QQZX NONE has no entry in the map, so the
  // first and last cases rest on the category alone.
  struct Case {
    const char* name;
    json row;
    bool expected;
  } cases[] = {
      {"software category", {{"merchant", "QQZX NONE"}, {"category", "Software & Subscriptions"}}, true},
      {"video streaming group", {{"merchant", "QQZX STREAM"}, {"category", "Entertainment"}}, true},
      {"type with a capital S", {{"merchant", "QQZX BLANK"}, {"category", "Other"}}, true},
      {"nothing", {{"merchant", "QQZX NONE"}, {"category", "Utilities"}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_subscription_row(c.row, map_), c.expected) << c.name;
}

// Builds a transaction in the shape the snapshot reads: the amount is signed text, negative for
// money going out.
json spend(const char* id, const char* amount, const char* date, const char* description, const char* status = "posted") {
  return {{"id", id},         {"amount", amount},     {"date", date},       {"description", description},
          {"status", status}, {"tx_type", "card_payment"}, {"account_type", "checking"}};
}

TEST_F(PlannerTest, SnapshotMonthWindowAndTotals) {
  const std::vector<json> txs = {
      spend("s1", "-40.00", "2026-02-10", "QQZX DINER"),
      spend("s2", "-20.00", "2026-03-05", "QQZX DINER"),
      spend("s3", "-500.00", "2025-12-05", "QQZX DINER"),
      spend("s4", "-70.00", "2026-03-06", "QQZX TAXMAN"),
      spend("s5", "-9.00", "2026-03-07", "QQZX ALPHA"),
      spend("s6", "-5.00", "2026-03-08", "QQZX PENDING", "Pending"),
      spend("s7", "-5.00", "2026-03-08", "QQZX SKIPPED", "pending"),
      {{"id", "i1"}, {"amount", "800.00"}, {"date", "2026-03-01"}, {"description", "QQZX BONUS"},
       {"status", "posted"}, {"account_type", "checking"}},
  };
  finance::IntelligenceMap intelligence;
  // s5, s7 and the bonus get no classification on purpose; the snapshot has to place or drop them
  // without one.
  for (const char* id : {"s1", "s2", "s3", "s6"}) intelligence[id] = {id, "expense", "", "Food & Dining", ""};
  // The spaces and lower case are deliberate: the category must still be recognised as tax. The
  // purchase stays in the one-time list but is kept out of the spending figures.
  intelligence["s4"] = {"s4", "expense", "", " tax ", ""};
  const std::vector<json> income = {{{"merchant", "QQZX SALARY"}, {"amount", 2000.0}}};
  // Written in lower case while the transaction says QQZX ALPHA, so s5 is left out of the one-time
  // rows only if merchants are matched without regard to case.
  const std::vector<json> recurring = {{{"merchant", "qqzx alpha"}, {"amount", 9.0}, {"category", "Software"}}};
  const json snapshot = build_classified_snapshot_payload(txs, json::object(), income, recurring, intelligence, kSnapshotNow);

  EXPECT_EQ(snapshot["schema_version"], 1);
  EXPECT_EQ(snapshot["generated_at"], "2026-03-15T09:00:00+00:00");
  const json& groups = snapshot["groups"];
  ASSERT_EQ(groups["one_time_expense"].size(), 5u) << "the recurring merchant and the lower-case pending left out";
  EXPECT_EQ(groups["one_time_expense"][0]["id"], "s6") << "newest first";
  EXPECT_EQ(groups["one_time_expense"][4]["id"], "s3");
  EXPECT_EQ(groups["one_time_expense"][0]["source"], "backend_classified");
  ASSERT_EQ(groups["one_time_income"].size(), 1u);
  EXPECT_EQ(groups["one_time_income"][0]["amount"], 800.0);
  ASSERT_EQ(groups["subscriptions"].size(), 1u);
  ASSERT_EQ(snapshot["spending_categories"].size(), 1u) << "the tax purchase counts in no month";
  EXPECT_EQ(snapshot["spending_categories"][0]["category"], "Food & Dining");
  // February has 40 and March 20 + 5, so 65 over two months gives 32.5. The 500 from December lies
  // outside the window and adds neither to the sum nor to the divisor, although s3 is still listed
  // among the one-time rows.
  EXPECT_DOUBLE_EQ(snapshot["spending_categories"][0]["monthly_amount"].get<double>(), (40.0 + 20 + 5) / 2);
  EXPECT_DOUBLE_EQ(snapshot["totals"]["variable_spend_total"].get<double>(), 32.5);
  EXPECT_DOUBLE_EQ(snapshot["totals"]["monthly_income_total"].get<double>(), 2000);
  EXPECT_DOUBLE_EQ(snapshot["totals"]["monthly_subscription_total"].get<double>(), 9);
  // Free cash is 2000 - 9 - 32.5 = 1958.5. The one-time bonus of 800 does not enter it, nor the
  // monthly income total.
  EXPECT_DOUBLE_EQ(snapshot["totals"]["estimated_free_cash"].get<double>(), 2000 - 9 - 32.5);
}

TEST_F(PlannerTest, SnapshotKeepsTheNewestOneTimeRowsAndCountsThemAll) {
  std::vector<json> txs;
  finance::IntelligenceMap intelligence;
  const std::size_t n = kSnapshotOneTimeRows + 25;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string id = "s" + std::to_string(i);
    // Two a day in March, the oldest first: the newest rows are the last ones.
    char date[16];
    // Multiplying before dividing matters in integer arithmetic, since i / n alone would be 0
    // throughout. The day runs from 1 to 14 without ever going back, so the last transaction
    // carries the newest date and stays before the snapshot time.
    std::snprintf(date, sizeof date, "2026-03-%02zu", 1 + i * 14 / n);
    txs.push_back(spend(id.c_str(), "-2.00", date, "QQZX DINER"));
    intelligence[id] = {id, "expense", "", "Food & Dining", "Restaurants"};
  }
  const json snapshot = build_classified_snapshot_payload(txs, json::object(), {}, {}, intelligence, kSnapshotNow);
  const json& rows = snapshot["groups"]["one_time_expense"];
  ASSERT_EQ(rows.size(), kSnapshotOneTimeRows);
  EXPECT_EQ(rows[0]["date"], txs.back()["date"]) << "newest first";
  EXPECT_EQ(rows[0]["subcategory"], "Restaurants");
  // The purchases share one month, so the divisor is 1 and the monthly average equals the plain
  // sum of 2.00 per row. Summing only the kept rows would come out 50.00 short.
  EXPECT_DOUBLE_EQ(snapshot["totals"]["variable_spend_total"].get<double>(), 2.0 * static_cast<double>(n))
      << "the totals count every row, kept or not";
}

TEST(Rfc3339Utc, FractionDigits) {
  const std::chrono::system_clock::time_point base{std::chrono::sys_seconds{std::chrono::sys_days{
      std::chrono::year{2026} / 1 / 2}}};
  EXPECT_EQ(rfc3339_utc(base), "2026-01-02T00:00:00+00:00");
  EXPECT_EQ(rfc3339_utc(base + 120ms), "2026-01-02T00:00:00.120+00:00");
  // The fraction is absent, three digits or six: 1500 microseconds do not fit whole milliseconds,
  // so six are written and the trailing zeros stay.
  EXPECT_EQ(rfc3339_utc(base + 1500us), "2026-01-02T00:00:00.001500+00:00");
}

TEST(AnalysisResult, ManualIncome) {
  const json weekly = {{"name", "Tutoring"}, {"amount", -100}, {"frequency", "weekly"}, {"subcategory", ""},
                       {"category", "Other"}, {"source_id", "m1"}, {"normalized_token", "TUTOR"}};
  const json row = build_manual_income_row(weekly);
  // 100 * 52 / 12 is about 433.33. The sign is dropped for the monthly amount only; base_amount
  // keeps the -100 as entered.
  EXPECT_DOUBLE_EQ(row["amount"].get<double>(), 100.0 * 52 / 12);
  EXPECT_EQ(row["base_amount"], -100);
  // An empty subcategory is filled in, whereas the category is replaced even though the entry had
  // one.
  EXPECT_EQ(row["subcategory"], "Salary");
  EXPECT_EQ(row["category"], "Income");
  EXPECT_EQ(row["source"], "manual");
  EXPECT_EQ(row["merchant"], "TUTOR");
  EXPECT_DOUBLE_EQ(build_manual_income_row({{"amount", 50}, {"frequency", "annually"}})["amount"].get<double>(), 50);

  const json months = json::parse(R"({"2026-01": {"income": 1000, "expenses": 1500, "net": -500, "savings_rate": -50},
                                      "2026-02": {"income": 3000, "expenses": 3500}})");
  // A zero correction must return the months untouched, so February does not gain the net and
  // savings_rate it lacks.
  EXPECT_EQ(apply_manual_income(months, 0), months);
  const json corrected = apply_manual_income(months, 400);
  EXPECT_EQ(corrected["2026-01"]["income"], 1400.0);
  EXPECT_EQ(corrected["2026-01"]["net"], -100.0);
  // -100 / 1400 is -7.14 percent, which gives -7. February's -100 / 3400 is -2.94 percent and
  // gives -3, so the rate is rounded to the nearest whole number, not truncated.
  EXPECT_EQ(corrected["2026-01"]["savings_rate"], -7);
  EXPECT_EQ(corrected["2026-01"]["expenses"], 1500);
  EXPECT_EQ(corrected["2026-02"]["savings_rate"], -3);
  const MonthlyAverages averages = monthly_averages(json::parse(R"({"a": {"income": 1000}, "b": {"income": 2001}})"));
  EXPECT_DOUBLE_EQ(averages.revenue, 1500.5);
  // Months without an expenses key count as zero, and an empty object averages to zero instead of
  // dividing by no months.
  EXPECT_DOUBLE_EQ(averages.expense, 0);
  EXPECT_DOUBLE_EQ(monthly_averages(json::object()).revenue, 0);
}

TEST(AnalysisResult, PotentialSavings) {
  const json recurring = json::parse(R"({"recurring_charges": [
      {"annual_cost": "$120.00", "cancellable": true}, {"annual_cost": "$1,200.00", "cancellable": true},
      {"annual_cost": "$500.00", "cancellable": false}, {"annual_cost": "$50.00"}]})");
  const json fees = json::parse(R"({"summary": {"total_amount": "$35.50", "count": 2}})");
  const json drip = json::parse(R"({"summary": {"total_annual": "$10.25"}})");
  // The sum is 120.00 + 35.50 + 10.25, so the first charge is the only one that contributes. A
  // charge without a cancellable flag adds nothing here, unlike in the planner rows, where the
  // missing flag becomes true.
  EXPECT_EQ(compute_potential_savings(recurring, fees, drip), "$165.75");
  EXPECT_EQ(compute_potential_savings(json::object(), json::object(), json::object()), "$0.00");
}

}  // namespace
}  // namespace wexo::teller::smart
