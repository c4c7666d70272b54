// Golden results of the suspicious-charge, fee, spending, price-hike and
// drip detectors over the synthetic ledger extended with fees_series.h.
// Every figure follows from the rows listed in the two headers; the
// comments give the sums.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fees_series.h"
#include "teller/detectors/drip_spending.h"
#include "teller/detectors/fees.h"
#include "teller/detectors/price_hikes.h"
#include "teller/detectors/spending.h"
#include "teller/detectors/suspicious.h"

namespace wexo::teller::analytics {
namespace {

const std::vector<json>& ledger() {
  static const std::vector<json> values = testing::ledger_values(testing::make_fees_series_ledger());
  return values;
}

TEST(FeesSeriesTest, Fees) {
  // By keyword, by type "service_charge" and by type "fee" (counted by
  // magnitude); CHOCOLATE FEED CO holds "late fee" only inside words, and the
  // wire transfer's "nsf" inside "transfer" makes it no overdraft.
  EXPECT_EQ(detect_fees(ledger()), json::parse(R"({"fees": [
      {"amount": "$15.00", "date": "2025-05-06", "description": "INCOMING WIRE TRANSFER FEE", "fee_type": "Wire Fee"},
      {"amount": "$3.50", "date": "2025-04-02", "description": "ATM WITHDRAWAL FEE", "fee_type": "ATM Fee"},
      {"amount": "$12.00", "date": "2025-03-31", "description": "MONTHLY MAINTENANCE FEE",
       "fee_type": "Account Maintenance"},
      {"amount": "$35.00", "date": "2025-02-11", "description": "OVERDRAFT ITEM FEE", "fee_type": "Overdraft / NSF"},
      {"amount": "$29.00", "date": "2024-11-27", "description": "LATE PAYMENT CHARGE", "fee_type": "Late Fee"},
      {"amount": "$12.00", "date": "2024-09-30", "description": "MONTHLY MAINTENANCE FEE",
       "fee_type": "Account Maintenance"},
      {"amount": "$3.12", "date": "2024-08-05", "description": "FOREIGN TRANSACTION FEE",
       "fee_type": "Foreign Transaction"}],
      "summary": {"count": 7, "total_amount": "$109.62"}})"));
}

TEST(FeesSeriesTest, Spending) {
  // Housing 18 x 1450; Shopping 18 x 60 + 1899 + 1450 + 980 + 2200 + 2 x 64.99
  // (the excluded BEST BUY left out); Groceries 70 x 95 + 14; Food & Dining
  // 70 x 30 (the pending twin left out) + 66.50 + 280 + 24 x 4.75; Utilities
  // 17 x 110 + 5 x 60 + 72; Transportation 35 x 42; Entertainment 18 x 15.49
  // + 14 x 10.99 + 4 x 12.99; income 35 x 2500. Fees, transfers and the
  // never classified ROLEX and checks count as no spending.
  EXPECT_EQ(analyze_spending(ledger()), json::parse(R"({
      "date_range": {"from": "2024-01-01", "to": "2025-06-14"}, "net": "$36160.12",
      "spending_by_category": [
        {"amount": "$26100.00", "category": "Housing", "percentage": "50.8%", "transaction_count": 18},
        {"amount": "$7738.98", "category": "Shopping", "percentage": "15.1%", "transaction_count": 24},
        {"amount": "$6664.00", "category": "Groceries", "percentage": "13.0%", "transaction_count": 71},
        {"amount": "$3600.00", "category": "Insurance", "percentage": "7.0%", "transaction_count": 2},
        {"amount": "$2560.50", "category": "Food & Dining", "percentage": "5.0%", "transaction_count": 99},
        {"amount": "$2242.00", "category": "Utilities & Phone", "percentage": "4.4%", "transaction_count": 23},
        {"amount": "$1470.00", "category": "Transportation", "percentage": "2.9%", "transaction_count": 35},
        {"amount": "$484.64", "category": "Entertainment", "percentage": "0.9%", "transaction_count": 36},
        {"amount": "$479.76", "category": "Software & Subscriptions", "percentage": "0.9%", "transaction_count": 2}],
      "total_income": "$87500.00", "total_spending": "$51339.88"})"));
  const json june = analyze_spending(ledger(), "2025-06-01", "2025-06-30");
  EXPECT_EQ(june["date_range"], (json{{"from", "2025-06-01"}, {"to", "2025-06-14"}}));
  EXPECT_EQ(june["total_income"], "$2500.00");
}

TEST(FeesSeriesTest, PriceHikes) {
  // Water: gaps 91, 91, 92, 92, 90 (mean 91), 72 over 60. Spotify: 12.99
  // over 10.99 is 18.2%. Every other steady merchant charges the same.
  EXPECT_EQ(detect_price_hikes(ledger()), json::parse(R"({"count": 2, "price_hikes": [
      {"frequency": "quarterly", "increase_pct": "20%", "merchant": "ACME WATER", "new_amount": "$72.00",
       "old_amount": "$60.00"},
      {"frequency": "monthly", "increase_pct": "18%", "merchant": "SPOTIFY", "new_amount": "$12.99",
       "old_amount": "$10.99"}]})"));
}

TEST(FeesSeriesTest, DripSpending) {
  // BISTRO 22: 70 posted charges of 30.00 from 2024-01-05 to 2025-06-12 (524
  // days, 17.47 months). STARBUCKS: 24 of 4.75 over 92 days (3.07 months).
  // The four coffees of 2025-06-07 are too few; SHELL OIL averages 42.
  EXPECT_EQ(detect_drip_spending(ledger()), json::parse(R"({"drip_charges": [
      {"annual_total": "$1442.75", "avg_amount": "$30.00", "frequency_per_month": "4.0", "merchant": "BISTRO 22",
       "monthly_total": "$120.23", "occurrences": 70},
      {"annual_total": "$446.09", "avg_amount": "$4.75", "frequency_per_month": "7.8", "merchant": "STARBUCKS",
       "monthly_total": "$37.17", "occurrences": 24}],
      "summary": {"total_annual": "$1888.84", "total_monthly": "$157.40"}})"));
}

TEST(FeesSeriesTest, Suspicious) {
  const json result = detect_suspicious(ledger());
  struct Flagged {
    const char* date;
    const char* merchant;
    const char* amount;
    std::vector<std::string> reasons;
  };
  const std::string typical = " vs your typical $118.59";
  auto large = [&](const char* amount) { return "Unusually large -- " + std::string(amount) + typical; };
  auto first = [](const char* amount) { return "Large charge (" + std::string(amount) + ") from a merchant not seen before"; };
  // The posted BISTRO 22 of 2025-06-12 meets its pending twin in the same-day
  // count. STATE FARM's premiums and the card payments are never flagged.
  const Flagged flagged[] = {
      {"2025-06-12", "BISTRO 22", "$30.00", {"Possible duplicate -- same amount ($30.00) same day"}},
      {"2025-06-08", "APPLE R123", "$1899.00", {large("$1899.00"), first("$1899.00")}},
      {"2025-05-19", "AMAZON", "$64.99", {"Possible duplicate -- same amount ($64.99) same day"}},
      {"2025-05-19", "AMAZON", "$64.99", {"Possible duplicate -- same amount ($64.99) same day"}},
      {"2025-04-22", "ROLEX BOUTIQUE NYC", "$12500.00", {large("$12500.00"), first("$12500.00")}},
      {"2025-03-29", "FLOOR & DECOR 188", "$2200.00", {large("$2200.00"), first("$2200.00")}},
      {"2025-03-15", "LOWES", "$980.00", {large("$980.00"), first("$980.00")}},
      {"2025-03-08", "HOME DEPOT", "$1450.00", {large("$1450.00"), first("$1450.00")}},
  };
  ASSERT_EQ(result["count"], std::size(flagged));
  for (std::size_t i = 0; i < std::size(flagged); ++i) {
    const json& got = result["suspicious_transactions"][i];
    EXPECT_EQ(got["date"], flagged[i].date) << i;
    EXPECT_EQ(got["parsed_merchant"], flagged[i].merchant) << i;
    EXPECT_EQ(got["amount"], flagged[i].amount) << i;
    EXPECT_EQ(got["reasons"], json(flagged[i].reasons)) << i;
    EXPECT_EQ(got["account"], "Rewards Card ...9934") << i;
  }

  struct Cluster {
    const char* id;
    const char* label;
    const char* suspicion;
    const char* total;
    std::size_t count;
    const char* narrative;
  };
  // Numbered per account: the duplicate groups first, then the categories
  // in the order first seen among the newest-first records.
  const Cluster clusters[] = {
      {"cluster_4", "Uncategorized", "HIGH", "$12500.00", 1,
       "1 transaction at ROLEX BOUTIQUE NYC on 2025-04-22, totaling $12500.00. This is genuinely unusual for your "
       "spending patterns."},
      {"cluster_0", "Duplicate BISTRO 22", "MEDIUM", "$30.00", 1,
       "1 transaction at BISTRO 22 on 2025-06-12, totaling $30.00. Worth reviewing for accuracy."},
      {"cluster_2", "Home Improvement", "LOW", "$4630.00", 3,
       "3 transactions at FLOOR & DECOR 188, HOME DEPOT, LOWES between 2025-03-08 and 2025-03-29, totaling $4630.00. "
       "This appears to be a home improvement project."},
      {"cluster_3", "Shopping", "LOW", "$1899.00", 1,
       "1 transaction at APPLE R123 on 2025-06-08, totaling $1899.00. This looks like a normal spending pattern."},
      {"cluster_1", "Duplicate AMAZON", "LOW", "$129.98", 2,
       "2 transactions at AMAZON on 2025-05-19, totaling $129.98. This looks like a normal spending pattern."},
  };
  ASSERT_EQ(result["cluster_count"], std::size(clusters));
  for (std::size_t i = 0; i < std::size(clusters); ++i) {
    const json& got = result["clusters"][i];
    EXPECT_EQ(got["id"], clusters[i].id) << i;
    EXPECT_EQ(got["label"], clusters[i].label) << i;
    EXPECT_EQ(got["suspicion"], clusters[i].suspicion) << i;
    EXPECT_EQ(got["total_amount"], clusters[i].total) << i;
    EXPECT_EQ(got["transaction_count"], clusters[i].count) << i;
    EXPECT_EQ(got["narrative"], clusters[i].narrative) << i;
    EXPECT_EQ(got["transactions"].size(), clusters[i].count) << i;
  }
  // A run's members are oldest first.
  const json& project = result["clusters"][2]["transactions"];
  EXPECT_EQ(project[0]["parsed_merchant"], "HOME DEPOT");
  EXPECT_EQ(project[2]["parsed_merchant"], "FLOOR & DECOR 188");
  EXPECT_EQ(result["clusters"][2]["date_range"], (json{{"from", "2025-03-08"}, {"to", "2025-03-29"}}));
}

}  // namespace
}  // namespace wexo::teller::analytics
