// Every report over the forty-row ledger at the fixed moment, byte for byte
// against the files in golden/. WEXO_CHAT_GOLDEN_OUT names a folder that
// receives each answer as written, for reviewing a change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "teller/chat/chat_fixture.h"
#include "teller/chat/dispatch.h"
#include "teller/chat/reports/accounts.h"
#include "teller/chat/reports/categories.h"
#include "teller/chat/reports/day_spending.h"
#include "teller/chat/reports/merchants.h"
#include "teller/chat/reports/month_comparison.h"
#include "teller/chat/reports/monthly.h"
#include "teller/chat/reports/recurring.h"
#include "teller/chat/reports/refunds.h"

namespace wexo::teller::chat {
namespace {

// Ties one report call to one file name. The same name selects the expected file and the file
// written to the output folder, so two cases must not share it. Storing the call as a
// std::function gives reports with different extra arguments one common shape.
struct GoldenCase {
  const char* name;  // the file golden/NAME.md
  // The lambda fixes the arguments beyond ledger and clock, and ignores the clock for reports that
  // take none.
  std::function<std::string(const Transactions&, const ReportClock&)> run;
};

// Reads in binary mode so that line ends are compared as stored. The stream state tested at the
// end reflects only the opening, because the buffer is copied without going through the stream: an
// empty file gives an empty string, while a file that cannot be opened gives the marker with its
// path.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return in ? text.str() : "<missing " + path.string() + ">";
}

class ChatReportsGolden : public testing::ChatTimeZone {};

// Uses EXPECT in the loop, so one differing report does not hide the others and a single run shows
// all differences. A new report needs a row here and a golden file of the same name.
TEST_F(ChatReportsGolden, EveryReportOverTheLedger) {
  using T = const Transactions&;
  using C = const ReportClock&;
  // Some arguments are deliberately uneven, such as " Last Month " with blanks and capitals beside
  // "last_month", or the misspelt "starbuks". The golden files therefore also fix how the reports
  // treat such input.
  const GoldenCase cases[] = {
      {"today_spending", [](T t, C c) { return handle_today_spending(t, c); }},
      {"yesterday_spending", [](T t, C c) { return handle_yesterday_spending(t, c); }},
      {"period_last_7_days", [](T t, C c) { return handle_period_spending(t, c, "last_7_days"); }},
      {"period_last_3_days", [](T t, C c) { return handle_period_spending(t, c, "last_3_days"); }},
      {"period_this_week", [](T t, C c) { return handle_period_spending(t, c, "this_week"); }},
      {"period_last_week", [](T t, C c) { return handle_period_spending(t, c, "last_week"); }},
      {"period_weekend", [](T t, C c) { return handle_period_spending(t, c, "weekend"); }},
      {"this_month_spending", [](T t, C c) { return handle_this_month_spending(t, c); }},
      {"last_month_spending", [](T t, C c) { return handle_last_month_spending(t, c); }},
      {"daily_average", [](T t, C c) { return handle_daily_average(t, c); }},
      {"weekday_vs_weekend", [](T t, C c) { return handle_weekday_vs_weekend(t, c); }},
      {"month_comparison", [](T t, C c) { return handle_month_comparison(t, c); }},
      {"spending_trend", [](T t, C c) { return handle_spending_trend(t, c); }},
      {"category_breakdown", [](T t, C c) { return handle_category_breakdown(t, c, false); }},
      {"category_breakdown_last_month", [](T t, C c) { return handle_category_breakdown(t, c, true); }},
      {"category_spending", [](T t, C c) { return handle_category_spending(t, c, "Food & Dining", std::nullopt); }},
      {"category_spending_last_month",
       [](T t, C c) { return handle_category_spending(t, c, "coffee", std::string(" Last Month ")); }},
      {"category_comparison", [](T t, C c) { return handle_category_comparison(t, c, "Coffee & Cafes"); }},
      {"merchant_search", [](T t, C c) { return handle_merchant_search(t, c, "starbucks", std::nullopt); }},
      {"merchant_search_this_month",
       [](T t, C c) { return handle_merchant_search(t, c, "Uber", std::string(" This Month ")); }},
      {"merchant_search_fuzzy", [](T t, C c) { return handle_merchant_search(t, c, "starbuks", std::nullopt); }},
      {"merchant_search_override", [](T t, C c) { return handle_merchant_search(t, c, "gas station", std::nullopt); }},
      {"merchant_search_none",
       [](T t, C c) { return handle_merchant_search(t, c, "[zz](x)", std::string("last_month")); }},
      {"top_merchants", [](T t, C c) { return handle_top_merchants(t, c); }},
      {"largest_purchases", [](T t, C c) { return handle_largest_purchases(t, c, false); }},
      {"largest_purchases_all_time", [](T t, C c) { return handle_largest_purchases(t, c, true); }},
      {"small_charges", [](T t, C c) { return handle_small_charges(t, c, 5); }},
      {"small_charges_none", [](T t, C c) { return handle_small_charges(t, c, 1); }},
      {"search_keyword_minimum", [](T t, C) { return handle_search_transactions(t, std::string("uber"), 20.0); }},
      {"search_none", [](T t, C) { return handle_search_transactions(t, std::string("zzz"), 10.0); }},
      {"income_summary", [](T t, C c) { return handle_income_summary(t, c); }},
      {"cash_flow", [](T t, C c) { return handle_cash_flow(t, c); }},
      {"account_overview", [](T t, C) { return handle_account_overview(t); }},
      {"spending_by_account", [](T t, C c) { return handle_spending_by_account(t, c); }},
      {"subscriptions", [](T t, C c) { return handle_subscriptions(t, c); }},
      {"recurring_bills", [](T t, C) { return handle_recurring_bills(t); }},
      {"refunds", [](T t, C c) { return handle_refunds(t, c); }},
      {"duplicate_charges", [](T t, C) { return handle_duplicate_charges(t); }},
  };
  // All cases share this one ledger by const reference, so the order of the rows has no influence
  // on the answers.
  const Transactions txs = testing::chat_ledger();
  const ReportClock clock = testing::chat_clock();
  // Null when the variable is unset, and then nothing is written.
  const char* out_dir = std::getenv("WEXO_CHAT_GOLDEN_OUT");
  for (const GoldenCase& c : cases) {
    const std::string answer = c.run(txs, clock);
    // The folder must exist already, since ofstream creates files but no directories. The
    // temporary stream closes at the end of this statement, before the comparison below. With the
    // golden folder itself as target, the comparison would read back what was just written.
    if (out_dir) std::ofstream(std::filesystem::path(out_dir) / (std::string(c.name) + ".md"), std::ios::binary) << answer;
    // A missing golden file fails here too, because the marker from read_file differs from the
    // report, and the failure message then shows the path.
    EXPECT_EQ(answer, read_file(std::filesystem::path(WEXO_CHAT_GOLDEN_DIR) / (std::string(c.name) + ".md"))) << c.name;
  }
}

// The dispatch runs the same reports as the direct calls.
TEST_F(ChatReportsGolden, DispatchRunsTheNamedReport) {
  // Both sides of each comparison get these same inputs, so no golden file is involved.
  const Transactions txs = testing::chat_ledger();
  const ReportClock clock = testing::chat_clock();
  EXPECT_EQ(execute_handler("refunds", json::object(), txs, clock), handle_refunds(txs, clock));
  // The braced pairs become a JSON object, and its period must arrive as the optional last
  // argument.
  EXPECT_EQ(execute_handler("merchant_search", {{"merchant", "starbucks"}, {"period", "this_month"}}, txs, clock),
            handle_merchant_search(txs, clock, "starbucks", std::string("this_month")));
  // The whole number 100 in the JSON must arrive as 100.0, and the absent search word as nullopt
  // rather than as an empty string.
  EXPECT_EQ(execute_handler("search_transactions", {{"threshold", 100}}, txs, clock),
            handle_search_transactions(txs, std::nullopt, 100.0));
  // Without a category the dispatch falls back to "Food & Dining", and the absent period stays
  // nullopt.
  EXPECT_EQ(execute_handler("category_spending", json::object(), txs, clock),
            handle_category_spending(txs, clock, "Food & Dining", std::nullopt));
}

}  // namespace
}  // namespace wexo::teller::chat
