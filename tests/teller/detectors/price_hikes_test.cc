// Price hikes: the rhythm bands of the truncated mean gap, the baseline of
// the first three charges against the last, the thresholds, which charges
// count, and the order by the shown percentage.
#include "teller/detectors/price_hikes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/calendar.h"
#include "tx_values.h"

namespace wexo::teller::analytics {
namespace {

using testing::spend;

// Charges of `merchant` every `gap` days from 2024-01-01, one per amount.
std::vector<json> every(int gap, const std::vector<std::string>& amounts, const std::string& merchant = "SPOTIFY",
                        const json& more = json::object()) {
  std::vector<json> txs;
  // Each date is counted from the fixed start, not from the charge before it: a gap of 30 gives
  // 01-01, 01-31, 03-01 and 03-31, and a gap of 0 puts all charges on one day.
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    txs.push_back(spend(*add_days("2024-01-01", static_cast<std::int64_t>(i) * gap), amounts[i], merchant, more));
  }
  return txs;
}

// An empty list still gives both members, a zero count and an empty array.
TEST(PriceHikesTest, EmptyList) { EXPECT_EQ(detect_price_hikes({}), json::parse(R"({"count": 0, "price_hikes": []})")); }

TEST(PriceHikesTest, MonthlyTwentyPercent) {
  // The gaps are 31, 29 and 31 days, 91 in all, and 91 / 3 truncates to 30, which is monthly. The
  // first three charges average 10.00, so 12.00 is 20% more.
  const std::vector<json> txs = {spend("2024-01-05", "10.00", "SPOTIFY"), spend("2024-02-05", "10.00", "SPOTIFY"),
                                 spend("2024-03-05", "10.00", "SPOTIFY"), spend("2024-04-05", "12.00", "SPOTIFY")};
  EXPECT_EQ(detect_price_hikes(txs), json::parse(R"({"count": 1, "price_hikes": [{"frequency": "monthly",
      "increase_pct": "20%", "merchant": "SPOTIFY", "new_amount": "$12.00", "old_amount": "$10.00"}]})"));
}

struct HikeCase {
  const char* name;
  std::vector<json> txs;
  const char* frequency;  // nullptr: no item
  const char* increase = "";
};

// The bands leave holes between them, so means of 10, 20 and 46 days give no item. Same-day pairs
// stay out of the mean: gaps of 0, 30 and 0 would average 10 and match no band, while 30 alone is
// monthly.
TEST(PriceHikesTest, Cases) {
  // A hike must reach both limits, 1 in money and 5 percent: 10.90 over 10 is 9% but only 0.90,
  // and 104 over 100 is only 4%, while 11 over 10 and 21 over 20 meet both. In 10, 10, 10, 5, 12
  // the baseline stays 10; counting the 5 would make it 8.75. Gaps of 9, 10, 9 and 10 sum to 38,
  // and 38 / 4 truncates to 9, weekly, where rounding would give 10, which is in no band.
  const HikeCase cases[] = {
      {"9 percent but under 1 in money", every(30, {"10", "10", "10", "10.90"}), nullptr},
      {"4 more but under 5 percent", every(30, {"100", "100", "100", "104"}), nullptr},
      {"exactly 1 more and 10 percent", every(30, {"10", "10", "10", "11"}), "monthly", "10%"},
      {"exactly 5 percent", every(30, {"20", "20", "20", "21"}), "monthly", "5%"},
      {"only the last charge is new", every(30, {"10", "10", "10", "15", "10"}), nullptr},
      {"only the first three make the baseline", every(30, {"10", "10", "10", "5", "12"}), "monthly", "20%"},
      {"two charges are too few", every(30, {"10", "20"}), nullptr},
      {"every 20 days is no rhythm", every(20, {"10", "10", "10", "20"}), nullptr},
      {"weekly 5", every(5, {"10", "10", "10", "20"}), "weekly", "100%"},
      {"weekly 9", every(9, {"10", "10", "10", "20"}), "weekly", "100%"},
      {"10 days", every(10, {"10", "10", "10", "20"}), nullptr},
      {"biweekly 12", every(12, {"10", "10", "10", "20"}), "biweekly", "100%"},
      {"biweekly 18", every(18, {"10", "10", "10", "20"}), "biweekly", "100%"},
      {"monthly 25", every(25, {"10", "10", "10", "20"}), "monthly", "100%"},
      {"monthly 45", every(45, {"10", "10", "10", "20"}), "monthly", "100%"},
      {"46 days", every(46, {"10", "10", "10", "20"}), nullptr},
      {"quarterly", every(91, {"60", "60", "60", "72"}), "quarterly", "20%"},
      {"semiannual", every(182, {"60", "60", "60", "72"}), "semiannual", "20%"},
      {"annual", every(365, {"60", "60", "60", "72"}), "annual", "20%"},
      {"381 days", every(381, {"60", "60", "60", "72"}), nullptr},
      {"mean gap truncated: 9.5 is weekly",
       {spend("2024-01-01", "10", "SPOTIFY"), spend("2024-01-10", "10", "SPOTIFY"), spend("2024-01-20", "10", "SPOTIFY"),
        spend("2024-01-29", "10", "SPOTIFY"), spend("2024-02-08", "20", "SPOTIFY")},
       "weekly", "100%"},
      {"same-day pairs give no gap",
       {spend("2024-01-01", "10", "SPOTIFY"), spend("2024-01-01", "10", "SPOTIFY"), spend("2024-01-31", "10", "SPOTIFY"),
        spend("2024-01-31", "12", "SPOTIFY")},
       "monthly", "20%"},
      {"all on one day", every(0, {"10", "10", "10", "20"}), nullptr},
      {"unreadable dates give no gap",
       {spend("2024-01-01", "10", "SPOTIFY"), spend("2024-13-01", "10", "SPOTIFY"), spend("2024-14-01", "10", "SPOTIFY"),
        spend("2024-15-01", "12", "SPOTIFY")},
       nullptr},
      {"sorted by date text first",
       {spend("2024-04-05", "12", "SPOTIFY"), spend("2024-02-05", "10", "SPOTIFY"), spend("2024-01-05", "10", "SPOTIFY"),
        spend("2024-03-05", "10", "SPOTIFY")},
       "monthly", "20%"},
      {"pending charges ignored", [] {
         auto txs = every(30, {"10", "10", "10", "12"});
         // Dated after the four charges, which end on 2024-03-31. If it counted, 9 would be the
         // newest amount, below the baseline of 10, and there would be no hike.
         txs.push_back(spend("2024-05-01", "9", "SPOTIFY", {{"status", "pending"}}));
         return txs;
       }(), "monthly", "20%"},
      {"fee type ignored", every(30, {"10", "10", "10", "12"}, "SPOTIFY", {{"tx_type", "atm"}}), nullptr},
      {"service charge ignored", every(30, {"10", "10", "10", "12"}, "SPOTIFY", {{"tx_type", "service_charge"}}), nullptr},
      {"other types count", every(30, {"10", "10", "10", "12"}, "SPOTIFY", {{"tx_type", "ach"}}), "monthly", "20%"},
      {"missing type counts", every(30, {"10", "10", "10", "12"}, "SPOTIFY", {{"tx_type", nullptr}}), "monthly", "20%"},
      {"no merchant key", every(30, {"10", "10", "10", "12"}, ""), nullptr},
      {"money in is no charge", every(30, {"-10", "-10", "-10", "-12"}), nullptr},
      {"increase shown rounded", every(30, {"30", "30", "30", "34"}), "monthly", "13%"},
  };
  for (const HikeCase& c : cases) {
    const json result = detect_price_hikes(c.txs);
    if (!c.frequency) {
      EXPECT_EQ(result["count"], 0) << c.name;
      continue;
    }
    // Leaves the test when the item is missing, because indexing an empty constant array below is
    // undefined.
    ASSERT_EQ(result["count"], 1) << c.name;
    EXPECT_EQ(result["price_hikes"][0]["frequency"], c.frequency) << c.name;
    EXPECT_EQ(result["price_hikes"][0]["increase_pct"], c.increase) << c.name;
  }
}

TEST(PriceHikesTest, LargestShownPercentFirstTiesKeepOrder) {
  std::vector<json> txs;
  auto add = [&](std::vector<json> more) { txs.insert(txs.end(), more.begin(), more.end()); };
  // The three merchants charge on the same four dates, so the baselines come out right only when
  // charges are grouped by merchant.
  add(every(30, {"100", "100", "100", "112.4"}, "ALPHA"));   // 12.4% shows 12%
  add(every(30, {"10", "10", "10", "15"}, "BRAVO"));         // 50%
  add(every(30, {"100", "100", "100", "111.6"}, "CHARLIE"));  // 11.6% shows 12%, ties with ALPHA
  const json result = detect_price_hikes(txs);
  ASSERT_EQ(result["count"], 3);
  EXPECT_EQ(result["price_hikes"][0]["merchant"], "BRAVO");
  EXPECT_EQ(result["price_hikes"][1]["merchant"], "ALPHA");
  EXPECT_EQ(result["price_hikes"][2]["merchant"], "CHARLIE");
  // Amounts are shown with two decimals whatever the input had: 111.6 becomes $111.60.
  EXPECT_EQ(result["price_hikes"][2]["old_amount"], "$100.00");
  EXPECT_EQ(result["price_hikes"][2]["new_amount"], "$111.60");
}

}  // namespace
}  // namespace wexo::teller::analytics
