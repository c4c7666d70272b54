// Suggested scenarios from the generated household ledger, and the
// transaction values the simulator builds from stored rows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "../synthetic_ledger.h"
#include "common/money.h"
#include "simulator_values.h"
#include "teller/simulator/input.h"
#include "teller/simulator/scenarios.h"

namespace wexo::teller::simulator {
namespace {

// Runs the scenario suggestions over a generated ledger and checks the shape, order and amounts of
// what comes back. The ledger keeps accounts, rows and classifications apart, so two helpers put
// them together: the accounts go into one enrollment, the categories are joined to the rows by
// transaction id, and build_tx_values turns both into the JSON values that suggest_scenarios
// reads. The other tests do without the ledger: one feeds in a single deposit, the other calls
// build_tx_values on two hand-made rows to see how an account is looked up.
std::vector<TellerEnrollment> ledger_enrollments(const testing::SyntheticLedger& ledger) {
  TellerEnrollment enrollment;
  enrollment.enrollment_id = "enr_1";
  enrollment.institution_name = "First Bank";
  for (const auto& [id, type] : ledger.accounts) enrollment.accounts.push_back({id, id + " account", "0042", type, "", ""});
  return {enrollment};
}

// The ledger's transactions as the loader gives them back: each with its
// classification's category.
std::vector<json> ledger_values(const testing::SyntheticLedger& ledger) {
  // If a transaction has two classifications, the later one wins, because the assignment
  // overwrites the earlier.
  std::unordered_map<std::string, std::string> category_of;
  for (const TxIntelligence& c : ledger.classifications) category_of[c.tx_id] = c.category;
  std::vector<CachedTransaction> txs = ledger.transactions;
  for (CachedTransaction& tx : txs) {
    const auto found = category_of.find(tx.id);
    // The category is set on each row, found or not, so a value already in the ledger's own rows
    // cannot reach the result.
    tx.category = found == category_of.end() ? "Uncategorized" : found->second;
  }
  return build_tx_values(txs, ledger_enrollments(ledger));
}

TEST(SimulatorScenarios, FromTheGeneratedLedger) {
  const testing::SyntheticLedger ledger = testing::make_synthetic_ledger();
  const json r = suggest_scenarios(ledger_values(ledger), {}, testing::fixed_context(testing::kLedgerToday));

  // Never a category that cannot be cut, even the largest (rent); and the
  // whole history's totals are shown per month: 70 grocery runs of 95.00
  // over the 531 days (17.7 months) from 1 January 2024 to 14 June 2025.
  std::set<std::string> listed;
  for (const json& row : r["top_spending_categories"]) listed.insert(row["category"].get<std::string>());
  EXPECT_FALSE(listed.contains("Housing"));
  EXPECT_FALSE(listed.contains("Income"));
  EXPECT_LE(r["top_spending_categories"].size(), 8u);
  const auto groceries = std::find_if(r["top_spending_categories"].begin(), r["top_spending_categories"].end(),
                                      [](const json& row) { return row["category"] == "Groceries"; });
  // The iterator is dereferenced below, so a missing row has to end the test here.
  ASSERT_NE(groceries, r["top_spending_categories"].end());
  // 70 x 95.00 is 6650 and 531 / 30 is 17.7 months, about 375.71 a month. The tolerance of 1e-9
  // holds only for the unrounded quotient; the formatted text is in monthly_amount.
  EXPECT_NEAR((*groceries)["monthly_amount_raw"].get<double>(), 6650 / 17.7, 1e-9);
  EXPECT_EQ((*groceries)["monthly_amount"], fmt_money(6650 / 17.7));

  // The payroll on the 1st and 15th is a stream of its own.
  ASSERT_FALSE(r["income_sources"].empty());
  EXPECT_EQ(r["income_sources"][0]["source"], "ACME");

  // Suggestions: at most twelve, largest yearly effect first, each with a
  // scenario the what-if command reads.
  const json& suggestions = r["suggested_scenarios"];
  ASSERT_FALSE(suggestions.empty());
  EXPECT_LE(suggestions.size(), 12u);
  const std::set<std::string> sources = {"duplicate_services", "drip_spending", "spending_category", "subscription"};
  // A start far above any impact lets the first suggestion pass; after that each one may equal the
  // one before it but not exceed it.
  double previous = 1e300;
  bool grocery_cut = false;
  for (const json& s : suggestions) {
    const double impact = s["annual_impact"].get<double>();
    EXPECT_LE(impact, previous) << s.dump();
    previous = impact;
    EXPECT_TRUE(sources.contains(s["source"].get<std::string>())) << s.dump();
    EXPECT_EQ(s["scenario"]["direction"], "Forward") << s.dump();
    if (s["label"] == "Cut Groceries by 30%") {
      grocery_cut = true;
      // About 375.71 a month x 0.3 x 12 is about 1352.54 a year.
      EXPECT_NEAR(impact, 6650 / 17.7 * 0.3 * 12, 1e-9);
      // The whole object is compared, so an extra member would fail as well. The amount is the
      // percentage to cut, not a sum of money.
      EXPECT_EQ(s["scenario"], json::parse(R"({"direction":"Forward","scenario_type":"ReduceSpending",
                                               "category":"Groceries","amount":30})"));
    }
  }
  // Without this flag the two checks on the grocery cut would be skipped silently if no suggestion
  // had that label.
  EXPECT_TRUE(grocery_cut);
  // The monthly streaming charge is cancellable and worth a suggestion.
  const auto netflix = std::find_if(suggestions.begin(), suggestions.end(),
                                    [](const json& s) { return s["source"] == "subscription"; });
  ASSERT_NE(netflix, suggestions.end());
  EXPECT_EQ((*netflix)["scenario"]["scenario_type"], "CancelSubscription");
}

TEST(SimulatorScenarios, AHistoryWithNothingToSuggest) {
  const std::vector<json> txs = {testing::tx_value({.date = "2025-06-01", .amount = "5.00", .category = "Income"})};
  const json r = suggest_scenarios(txs, {}, testing::fixed_context());
  for (const char* key : {"cancellable_subscriptions", "duplicate_services", "drip_habits", "top_spending_categories",
                          "income_sources", "suggested_scenarios"}) {
    // Each list has to be there and be empty: a null would not equal an empty array.
    EXPECT_EQ(r[key], json::array()) << key;
  }
}

TEST(SimulatorInput, TransactionValuesCarryTheirAccounts) {
  CachedTransaction known;
  known.id = "t1";
  known.account_id = "card";
  known.amount = "12.50";
  known.date = "2025-06-01";
  known.description = "SAFEWAY";
  known.category = "Groceries";
  known.counterparty = "Safeway";
  known.tx_type = "card_payment";
  known.status = "posted";
  // Set here but absent from the expected JSON below: the flag is not carried into the values.
  known.excluded = true;
  CachedTransaction unknown = known;
  unknown.id = "t2";
  unknown.account_id = "elsewhere";
  unknown.category = "";
  // Both enrollments hold an account with the id "card". The later one wins, and the institution
  // is the enrollment's name ("Second Bank"), not the account's last member ("Second").
  TellerEnrollment first{"e1", "First Bank", "", {{"card", "Old name", "1111", "depository", "", "First"}}};
  TellerEnrollment second{"e2", "Second Bank", "", {{"card", "Visa", "4242", "credit", "", "Second"}}};

  const auto values = build_tx_values({known, unknown}, {first, second});
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], json::parse(R"({"id":"t1","amount":"12.50","date":"2025-06-01","description":"SAFEWAY",
      "category":"Groceries","counterparty_name":"Safeway","tx_type":"card_payment","status":"posted",
      "account_id":"card","account_type":"credit","account_name":"Visa","account_last_four":"4242",
      "institution":"Second Bank"})"));
  // An account that no enrollment lists is taken as a depository account with empty names, and an
  // empty category becomes "Uncategorized".
  EXPECT_EQ(values[1]["account_type"], "depository");
  EXPECT_EQ(values[1]["account_name"], "");
  EXPECT_EQ(values[1]["institution"], "");
  EXPECT_EQ(values[1]["category"], "Uncategorized");
}

}  // namespace
}  // namespace wexo::teller::simulator
