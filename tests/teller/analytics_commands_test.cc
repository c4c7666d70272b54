// The two analytics commands through the command table, over a store seeded
// with the synthetic ledger: golden findings for its last month, golden
// sankeys for a month and a year, the cache answering the second call, and
// the sankey agreeing with the monthly summaries month by month.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "support/test_app.h"
#include "synthetic_ledger.h"
#include "store_fixture.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/finance/monthly_summaries.h"

namespace wexo {
namespace {

using testing::invoke_and_wait;

// A test fills the store with seed(), runs a command through invoke_and_wait on app_ and compares
// the JSON body with expected values. TZ belongs to the whole process, so SetUp saves the old
// value and TearDown puts it back; otherwise later tests in the same process would inherit the
// far-off zone.
class AnalyticsCommandsTest : public testing::StoreTest {
 protected:
  // app_ has a member initialiser, so the app already exists when this runs: it is made before the
  // store is set up and before the zone changes.
  void SetUp() override {
    StoreTest::SetUp();
    // A zone far from UTC: nothing here may depend on the machine's local time.
    const char* tz = std::getenv("TZ");
    // Copied into a string because the pointer from getenv may go stale once setenv runs. An empty
    // optional means TZ was unset, which is not the same as set to nothing.
    saved_tz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    // This zone is UTC+14, so for 14 hours of each day its date is one ahead of UTC's. Code that
    // took a date from local time could put a transaction in the wrong day or month.
    setenv("TZ", "Pacific/Kiritimati", 1);
    // The C library keeps the zone it last read, and localtime_r need not reread TZ by itself, so
    // the change is applied explicitly.
    tzset();
  }

  // The app is stopped while the test's zone is still set, so the environment does not change
  // under it.
  void TearDown() override {
    testing::stop_test_app(app_);
    if (saved_tz_) {
      setenv("TZ", saved_tz_->c_str(), 1);
    } else {
      // A variable that was unset is removed again; setting it to an empty string would leave a
      // different state behind.
      unsetenv("TZ");
    }
    tzset();
  }

  // Loads the ledger through the cache functions and adds by SQL what those two calls are not
  // given: the account types and the user's exclusions. Call it before the first command that
  // should see the data.
  void seed(const testing::SyntheticLedger& ledger) {
    teller::cache::upsert_transactions(ledger.transactions);
    teller::cache::save_tx_intelligence(ledger.classifications);
    // Each account's id doubles as its name. The type matters to the figures, since the sign of an
    // amount is read differently on a card than on a checking account.
    for (const auto& [id, type] : ledger.accounts) {
      testing::store_exec("INSERT INTO cached_accounts (id, name, account_type) VALUES ('" + id + "', '" + id + "', '" +
                          type + "')");
    }
    // This has to follow the upsert: an UPDATE changes rows that already exist and would silently
    // match nothing in an empty table.
    for (const std::string& id : ledger.excluded_ids) {
      testing::store_exec("UPDATE transactions SET excluded = 1 WHERE id = '" + id + "'");
    }
  }

  // Runs the command and returns its body. The check is an EXPECT because ASSERT needs a function
  // returning void; after a failure the caller still receives the body and goes on comparing.
  json sankey(const std::string& period, json options) {
    auto answer = invoke_and_wait(app_, "cashflow_sankey_get", {{"period_key", period}, {"options_json", options}});
    EXPECT_TRUE(answer.ok) << answer.body.dump();
    return answer.body;
  }

  host::AppHandle app_ = testing::make_test_app();
  std::optional<std::string> saved_tz_;
};

// One expected insight. The description is compared twice, since the command sends the same text
// as "description" and "detail".
struct Finding {
  const char* type;
  const char* title;
  const char* description;
  double amount;
  double severity;
  const char* confidence;
};

// Best first: severity falls from 0.9 to 0.70875, and equal severities are ordered by amount, 1959
// before 1899 and 1959 before 406.5. The texts round while the amounts do not, so 406.5 reads
// "$406". The last ratio is 406.5 / 120 = 3.3875, printed as 3.4.
const Finding kGoldenFindings[] = {
    {"mom_spike", "Shopping up 32.6× vs 3-mo avg",
     "Shopping hit $1959 this month, vs $60 average over the prior 3 months — APPLE R123, TARGET.", 1959, 0.9, "high"},
    {"first_time_large", "First charge: APPLE R123",
     "$1899.00 on 2025-06-08 — first time this merchant appears and the largest single charge this month (Shopping).",
     1899, 0.9, "high"},
    {"category_flip", "Shopping overtook Groceries",
     "Shopping hit $1959 this month — $1769 more than Groceries ($190). First time in 6 months.", 1959, 0.87, "high"},
    {"category_flip", "Dining overtook Groceries",
     "Food & Dining hit $406 this month — $216 more than Groceries ($190). First time in 6 months.", 406.5, 0.87,
     "high"},
    {"dormant_return", "ADOBE is back",
     "$239.88 charge this month after 11 months of no activity. Check if this was an annual renewal or a re-enabled "
     "subscription.",
     239.88, 0.85, "high"},
    {"same_day_cluster", "4 charges in one day: BLUE BOTTLE COFFEE",
     "4 separate charges on 2025-06-07 totalling $66.50. Worth double-checking for splits or duplicates.", 66.5, 0.7765,
     "high"},
    {"mom_spike", "Dining up 3.4× vs 3-mo avg",
     "Food & Dining hit $406 this month, vs $120 average over the prior 3 months — NOBU MALIBU, BLUE BOTTLE COFFEE.",
     406.5, 0.70875, "medium"},
};

// With nothing stored the command still succeeds and sends an empty list, not an error or a null.
TEST_F(AnalyticsCommandsTest, AnomaliesOfAnEmptyStore) {
  const auto answer = invoke_and_wait(app_, "teller_get_anomalies");
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  EXPECT_EQ(answer.body, (json{{"insights", json::array()}}));
}

TEST_F(AnalyticsCommandsTest, AnomaliesOfTheSyntheticLedger) {
  const testing::SyntheticLedger ledger = testing::make_synthetic_ledger();
  // Guards the golden list: if the generator shrank, this would fail first with a clear cause
  // instead of seven confusing mismatches.
  ASSERT_GT(ledger.transactions.size(), 300u);
  seed(ledger);
  // The extra argument shows that a key the command does not know is no reason to refuse the call.
  const auto answer = invoke_and_wait(app_, "teller_get_anomalies", {{"unknown", true}});
  ASSERT_TRUE(answer.ok) << answer.body.dump();
  const json& insights = answer.body["insights"];
  // Must stop the test on a mismatch, because the loop below indexes kGoldenFindings by the
  // position in insights and would read past the array if there were more.
  ASSERT_EQ(insights.size(), std::size(kGoldenFindings)) << insights.dump(2);
  for (std::size_t i = 0; i < insights.size(); ++i) {
    const Finding& want = kGoldenFindings[i];
    const json& got = insights[i];
    EXPECT_EQ(got["type"], want.type) << i;
    EXPECT_EQ(got["title"], want.title) << i;
    EXPECT_EQ(got["description"], want.description) << i;
    EXPECT_EQ(got["detail"], want.description) << i;
    EXPECT_NEAR(got["amount_involved"].get<double>(), want.amount, 1e-9) << i;
    EXPECT_NEAR(got["severity"].get<double>(), want.severity, 1e-12) << i;
    EXPECT_EQ(got["confidence"], want.confidence) << i;
    // The category and both savings fields stay blank or zero even for findings whose text names a
    // category.
    EXPECT_EQ(got["category"], "") << i;
    EXPECT_EQ(got["potential_savings_monthly"], 0) << i;
    EXPECT_EQ(got["potential_savings_annual"], 0) << i;
  }
}

// One node of the sankey together with its single link. The group decides the direction of the
// link, and the value belongs to the link, not to the node.
struct Flow {
  const char* id;
  const char* label;
  const char* group;
  double value;
};

// Compares a payload with the expected nodes (after "total_income") and the
// links that follow them, values to a millionth of a cent.
void expect_sankey(const json& payload, const char* period, const std::vector<Flow>& flows, double inflow,
                   double outflow) {
  // Adds the period to each failure below, as the same checks run for several payloads.
  SCOPED_TRACE(period);
  EXPECT_EQ(payload["period"], period);
  const json& nodes = payload["nodes"];
  const json& links = payload["links"];
  // One node more than there are flows, for the centre. The size checks are ASSERTs because the
  // loop indexes both arrays by flow; they leave this helper, not the calling test.
  ASSERT_EQ(nodes.size(), flows.size() + 1) << nodes.dump();
  ASSERT_EQ(links.size(), flows.size()) << links.dump();
  EXPECT_EQ(nodes[0], (json{{"id", "total_income"}, {"label", "Total Income"}, {"group", "center"}}));
  for (std::size_t i = 0; i < flows.size(); ++i) {
    const Flow& f = flows[i];
    EXPECT_EQ(nodes[i + 1], (json{{"id", f.id}, {"label", f.label}, {"group", f.group}})) << i;
    // Inflows run from their node into total_income and everything else runs out of it. Free cash
    // carries the group "outflow", so it leaves the centre like an expense.
    const bool in = std::string(f.group) == "inflow";
    EXPECT_EQ(links[i]["source"], in ? f.id : "total_income") << i;
    EXPECT_EQ(links[i]["target"], in ? "total_income" : f.id) << i;
    EXPECT_NEAR(links[i]["value"].get<double>(), f.value, 1e-8) << f.id;
  }
  EXPECT_NEAR(payload["totals"]["inflow"].get<double>(), inflow, 1e-8);
  EXPECT_NEAR(payload["totals"]["outflow"].get<double>(), outflow, 1e-8);
  // Free cash may be negative: June gives 2500 - 4302.87 = -1802.87 and has no free_cash node,
  // while 2024 gives 29226.24 and has one.
  EXPECT_NEAR(payload["totals"]["free_cash"].get<double>(), inflow - outflow, 1e-8);
}

// Flows are expected by falling value within each direction, with free cash last whatever its
// size. June passes empty options and shows no transfers, so leaving them out is the default.
TEST_F(AnalyticsCommandsTest, SankeyOfTheSyntheticLedger) {
  seed(testing::make_synthetic_ledger());

  // June: the card's unclassified-type groceries and fuel are charges by the
  // card's sign rule; the excluded purchase and the pending twin are gone.
  expect_sankey(sankey("2025-06", json::object()), "2025-06",
                {{"in_acme_corp", "ACME CORP", "inflow", 2500},
                 {"out_shopping", "Shopping", "outflow", 1959},
                 {"out_housing", "Housing", "outflow", 1450},
                 {"out_food_&_dining", "Food & Dining", "outflow", 406.5},
                 {"out_software_&_subscriptions", "Software & Subscriptions", "outflow", 239.88},
                 {"out_groceries", "Groceries", "outflow", 190},
                 {"out_transportation", "Transportation", "outflow", 42},
                 {"out_entertainment", "Entertainment", "outflow", 15.49}},
                2500, 4302.87);

  // The year 2024 with transfers: the savings transfer and the autopay leave
  // the checking account, and the card's payments arrive on the card.
  expect_sankey(sankey("2024", {{"exclude_transfers", false}}), "2024",
                {{"in_acme_corp", "ACME CORP", "inflow", 60000},
                 {"in_transfers_&_fees", "Transfers & Fees", "inflow", 9600},
                 {"out_housing", "Housing", "outflow", 17400},
                 {"out_transfers_&_fees", "Transfers & Fees", "outflow", 13200},
                 {"out_groceries", "Groceries", "outflow", 4560},
                 {"out_food_&_dining", "Food & Dining", "outflow", 1440},
                 {"out_utilities_&_phone", "Utilities & Phone", "outflow", 1320},
                 {"out_transportation", "Transportation", "outflow", 1008},
                 {"out_shopping", "Shopping", "outflow", 720},
                 {"out_uncategorized", "Uncategorized", "outflow", 300},
                 {"out_software_&_subscriptions", "Software & Subscriptions", "outflow", 239.88},
                 {"out_entertainment", "Entertainment", "outflow", 185.88},
                 {"free_cash", "Free Cash", "outflow", 69600 - 40373.76}},
                69600, 40373.76);
}

TEST_F(AnalyticsCommandsTest, SecondSankeyCallIsAnsweredFromItsCache) {
  seed(testing::make_synthetic_ledger());
  // One options object serves all the sankey calls that should share a cache entry.
  const json options = {{"exclude_transfers", true}};
  const json first = sankey("2025-05", options);
  EXPECT_EQ(testing::store_count("cashflow_sankey_cache"), 1);
  const std::string computed_at = testing::store_text("SELECT computed_at FROM cashflow_sankey_cache");

  // The stored payload is marked; the second call must hand back the mark.
  testing::store_exec(R"(UPDATE cashflow_sankey_cache SET payload_json = json_set(payload_json, '$.marked', 1))");
  // Same period and same options, with the store's data untouched since the first call.
  json second = sankey("2025-05", options);
  EXPECT_EQ(second["marked"], 1) << "answered from the cache";
  // Without the mark the cached answer must equal the computed one, so storing and reloading the
  // payload loses nothing.
  second.erase("marked");
  EXPECT_EQ(second, first);
  EXPECT_EQ(testing::store_text("SELECT computed_at FROM cashflow_sankey_cache"), computed_at) << "not written again";

  // A new classification changes the intelligence fingerprint: computed again.
  teller::cache::save_tx_intelligence({{"tx-2025-05-03-0", "expense", "", "Shopping", ""}});
  // The missing mark proves a recomputation, since the mark exists in the stored payload alone.
  EXPECT_FALSE(sankey("2025-05", options).contains("marked"));

  const auto missing = invoke_and_wait(app_, "cashflow_sankey_get", {{"period_key", "2025-05"}});
  EXPECT_FALSE(missing.ok) << "options_json is a required argument";
  const auto wrong = invoke_and_wait(app_, "cashflow_sankey_get", {{"period_key", 2025}, {"options_json", nullptr}});
  EXPECT_FALSE(wrong.ok) << "period_key must be text";
  EXPECT_TRUE(invoke_and_wait(app_, "cashflow_sankey_get", {{"period_key", "2025"}, {"options_json", nullptr}}).ok)
      << "null options are options";
}

// Every money figure follows one sign rule: month by month the sankey's
// flows (transfers left out) equal the monthly summaries' income and expenses.
TEST_F(AnalyticsCommandsTest, SankeyAgreesWithMonthlySummaries) {
  // Computes the same months by two routes from one store: the summaries from a list built here,
  // and the sankey through its command.
  const testing::SyntheticLedger ledger = testing::make_synthetic_ledger();
  seed(ledger);
  auto stored = teller::cache::ensure_cached_transactions();
  ASSERT_TRUE(stored.ok()) << stored.error();
  auto intelligence = teller::cache::load_all_tx_intelligence();
  ASSERT_TRUE(intelligence.ok()) << intelligence.error();
  std::vector<json> values;
  for (const teller::CachedTransaction& tx : *stored) {
    // The summaries are given plain values without the excluded flag, so the user's exclusions
    // have to be applied here to match the sankey.
    if (tx.excluded) continue;
    values.push_back({{"id", tx.id}, {"amount", tx.amount}, {"date", tx.date}, {"description", tx.description},
                      {"tx_type", tx.tx_type}, {"account_type", tx.account_id == "card" ? "credit" : "depository"}});
  }
  const json summaries = teller::finance::compute_monthly_summaries(values, *intelligence);
  // January 2024 to June 2025 is 12 + 6 = 18 months. The check also keeps the loop below from
  // passing on an empty result.
  ASSERT_EQ(summaries.size(), 18u);
  for (const auto& [month, summary] : summaries.items()) {
    const json payload = sankey(month, json::object());
    // Half a cent of slack absorbs rounding to cents on either side, while a real difference of
    // one cent still fails.
    EXPECT_NEAR(payload["totals"]["inflow"].get<double>(), summary["income"].get<double>(), 0.005) << month;
    EXPECT_NEAR(payload["totals"]["outflow"].get<double>(), summary["expenses"].get<double>(), 0.005) << month;
  }
  EXPECT_EQ(summaries["2025-05"]["expenses"], 2219.49);
  // A whole percentage: with an income of 5000, (5000 - 2219.49) / 5000 is 55.6 percent, which
  // rounds to 56.
  EXPECT_EQ(summaries["2025-05"]["savings_rate"], 56);
  EXPECT_EQ(summaries["2025-06"]["income"], 2500.0);
}

}  // namespace
}  // namespace wexo
