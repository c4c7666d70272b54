// The CSV export command through the command table, as the page calls it:
// the scope argument read as any JSON value, the reply object, and the
// export's error text handed back unchanged.
#include <gtest/gtest.h>

#include <string>

#include "common/calendar.h"
#include "support/test_app.h"
#include "teller/export_fixture.h"

namespace wexo {
namespace {

using testing::invoke_and_wait;

class ExportCommandsTest : public testing::StoreTest {
 protected:
  void TearDown() override { testing::stop_test_app(app_); }

  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(ExportCommandsTest, AnswersTheReportOrTheExportsError) {
  testing::fill_export_store();
  struct Case {
    const char* name;
    json args;
    bool ok;
    json body;
  };
  const Case cases[] = {
      {"monthly summary",
       {{"scope_json", {{"export_type", "monthly_summary"}, {"date_from", "2024-02-01"}}}},
       true,
       {{"ok", true},
        {"csv_data", "month,income,spending,net\n2024-02,12.50,1500.00,-1487.50\n2024-03,3200.00,82.40,3117.60\n"},
        {"row_count", 2}}},
      {"a null scope exports the transactions",
       {{"scope_json", nullptr}},
       true,
       {{"ok", true}, {"csv_data", testing::golden_export("transactions.csv")}, {"row_count", 5}}},
      {"net worth on the local date today",
       {{"scope_json", {{"export_type", "networth_timeline"}}}},
       true,
       {{"ok", true},
        {"csv_data", "date,total_assets,total_liabilities,net_worth\n" + local_date_today() +
                         ",251520.35,12810.10,238710.25\n"},
        {"row_count", 1}}},
      {"unknown layout", {{"scope_json", {{"export_type", "Budget_vs_actual"}}}}, false,
       "Unknown export_type: Budget_vs_actual"},
      {"snapshot failure", {{"scope_json", {{"export_type", "networth_timeline"}, {"months_back", 1201}}}}, false,
       "months_back must be at most 1200, got 1201"},
      {"scope missing", json::object(), false,
       "invalid args `scope_json` for command `transactions_export_csv`: command transactions_export_csv missing "
       "required key scope_json"},
  };
  for (const Case& c : cases) {
    const auto answer = invoke_and_wait(app_, "transactions_export_csv", c.args);
    EXPECT_EQ(answer.ok, c.ok) << c.name << ": " << answer.body.dump();
    EXPECT_EQ(answer.body, c.body) << c.name;
  }
}

}  // namespace
}  // namespace wexo
