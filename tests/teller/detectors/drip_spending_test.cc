// Drip spending: the charge limits, which types count, the span in months
// and charges per month, and the totals of what is shown.
#include "teller/detectors/drip_spending.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/calendar.h"
#include "tx_values.h"

namespace wexo::teller::analytics {
namespace {

using testing::spend;

// `count` charges of `amount` at `merchant`, spread from 2024-03-01 so that
// the last falls `span` days after the first (whole days, rounded down).
std::vector<json> charges(int count, int span, const std::string& amount, const std::string& merchant = "STARBUCKS",
                          const json& more = json::object()) {
  std::vector<json> txs;
  for (int i = 0; i < count; ++i) {
    // A single charge has no gap to divide by, so it falls on the first day. For 12 charges over
    // 60 days, the second lands on day 60 / 11 = 5 and the last on exactly day 60.
    const std::int64_t day = count > 1 ? static_cast<std::int64_t>(i) * span / (count - 1) : 0;
    txs.push_back(spend(*add_days("2024-03-01", day), amount, merchant, more));
  }
  return txs;
}

TEST(DripSpendingTest, EmptyList) {
  EXPECT_EQ(detect_drip_spending({}), json::parse(R"({"drip_charges": [],
      "summary": {"total_annual": "$0.00", "total_monthly": "$0.00"}})"));
}

TEST(DripSpendingTest, TwelveCoffeesOverSixtyDays) {
  EXPECT_EQ(detect_drip_spending(charges(12, 60, "4.50")), json::parse(R"({"drip_charges": [{
      "annual_total": "$324.00", "avg_amount": "$4.50", "frequency_per_month": "6.0", "merchant": "STARBUCKS",
      "monthly_total": "$27.00", "occurrences": 12}],
      "summary": {"total_annual": "$324.00", "total_monthly": "$27.00"}})"));
}

struct DripCase {
  const char* name;
  std::vector<json> txs;
  int occurrences;  // 0: no item
};

// The extra charge goes to the end of the list whatever its date. A charge of 2024-03-10 therefore
// follows one of 2024-03-31, and the span must come from the earliest and latest dates, not from
// the first and last elements.
std::vector<json> with(std::vector<json> txs, const json& extra) {
  txs.push_back(extra);
  return txs;
}

// Each limit is tried on both sides while the other limits are met. Four charges in 30 days are 4
// a month but one too few, while 5 in 60 days are enough charges but only 2.5 a month. The bounds
// themselves pass: 30 days, 3 a month, a mean of 30.00 and a single card payment of 50.00. A
// charge over 50 is dropped on its own and the other six still form an item. A missing date drops
// one charge, but an unreadable one loses the whole merchant.
TEST(DripSpendingTest, Cases) {
  const DripCase cases[] = {
      {"five coffees within ten days", charges(5, 10, "4.50"), 0},
      {"span of 29 days", charges(10, 29, "4.50"), 0},
      {"span of 30 days", charges(5, 30, "4.50"), 5},
      {"four charges", charges(4, 30, "4.50"), 0},
      {"under three a month", charges(5, 60, "4.50"), 0},
      {"three a month", charges(6, 60, "4.50"), 6},
      {"mean above 30", charges(6, 30, "35.00"), 0},
      {"mean of exactly 30", charges(6, 30, "30.00"), 6},
      {"card payment of 50 counts",
       with(charges(6, 30, "10.00"), spend("2024-03-10", "50.00", "STARBUCKS", {{"tx_type", "card_payment"}})), 7},
      {"card payment of 50.01 does not",
       with(charges(6, 30, "10.00"), spend("2024-03-10", "50.01", "STARBUCKS", {{"tx_type", "card_payment"}})), 6},
      {"ach is never a drip", charges(12, 60, "4.50", "STARBUCKS", {{"tx_type", "ach"}}), 0},
      {"no type can be", charges(12, 60, "4.50", "STARBUCKS", {{"tx_type", nullptr}}), 12},
      {"empty type can be", charges(12, 60, "4.50", "STARBUCKS", {{"tx_type", ""}}), 12},
      {"pos", charges(12, 60, "4.50", "STARBUCKS", {{"tx_type", "pos"}}), 12},
      {"digital payment", charges(12, 60, "4.50", "STARBUCKS", {{"tx_type", "digital_payment"}}), 12},
      {"pending ignored", charges(12, 60, "4.50", "STARBUCKS", {{"status", "pending"}}), 0},
      {"pending not counted",
       with(charges(12, 60, "4.50"), spend("2024-03-02", "4.50", "STARBUCKS", {{"status", "pending"}})), 12},
      {"undated ignored", with(charges(12, 60, "4.50"), spend("", "4.50", "STARBUCKS")), 12},
      {"an unreadable date spoils the span", with(charges(12, 60, "4.50"), spend("2024-99-99", "4.50", "STARBUCKS")), 0},
      {"no merchant key", charges(12, 60, "4.50", ""), 0},
  };
  for (const DripCase& c : cases) {
    const json result = detect_drip_spending(c.txs);
    // Without an item the result still carries an empty list and a zero summary. There is no first
    // element to look at, so the loop moves on.
    if (c.occurrences == 0) {
      EXPECT_EQ(result["drip_charges"], json::array()) << c.name;
      EXPECT_EQ(result["summary"], (json{{"total_annual", "$0.00"}, {"total_monthly", "$0.00"}})) << c.name;
      continue;
    }
    // This must be an ASSERT, because indexing a const JSON array past its end is undefined. A
    // failure here ends the whole test, so the later cases are not run.
    ASSERT_EQ(result["drip_charges"].size(), 1u) << c.name;
    EXPECT_EQ(result["drip_charges"][0]["occurrences"], c.occurrences) << c.name;
  }
}

// The merchants go in as ALPHA, BRAVO, CHARLIE and must come out by yearly cost. ALPHA's mean is
// shown as $3.33, but its month is 10 times the unrounded 3.333, which is $33.33 and not $33.30.
// The summary adds up the items: 600.00 + 400.08 + 399.96 = 1400.04 a year and 50.00 + 33.34 +
// 33.33 = 116.67 a month.
TEST(DripSpendingTest, LargestYearFirstAndTotalsOfTheShownFigures) {
  std::vector<json> txs = charges(10, 30, "3.333", "ALPHA");  // 10 a month of 3.333: $33.33 a month
  const std::vector<json> b = charges(20, 60, "5.00", "BRAVO");  // 10 a month of 5: $50.00 a month
  const std::vector<json> c = charges(10, 30, "3.334", "CHARLIE");  // $33.34 a month
  txs.insert(txs.end(), b.begin(), b.end());
  txs.insert(txs.end(), c.begin(), c.end());
  const json result = detect_drip_spending(txs);
  ASSERT_EQ(result["drip_charges"].size(), 3u);
  EXPECT_EQ(result["drip_charges"][0]["merchant"], "BRAVO");
  EXPECT_EQ(result["drip_charges"][0]["annual_total"], "$600.00");
  EXPECT_EQ(result["drip_charges"][1]["merchant"], "CHARLIE");
  EXPECT_EQ(result["drip_charges"][1]["annual_total"], "$400.08");
  EXPECT_EQ(result["drip_charges"][2]["merchant"], "ALPHA");
  EXPECT_EQ(result["drip_charges"][2]["avg_amount"], "$3.33");
  EXPECT_EQ(result["drip_charges"][2]["monthly_total"], "$33.33");
  EXPECT_EQ(result["drip_charges"][2]["annual_total"], "$399.96");
  EXPECT_EQ(result["drip_charges"][2]["frequency_per_month"], "10.0");
  EXPECT_EQ(result["summary"], (json{{"total_annual", "$1400.04"}, {"total_monthly", "$116.67"}}));
}

}  // namespace
}  // namespace wexo::teller::analytics
