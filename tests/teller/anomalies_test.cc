// Monthly anomalies: each detector with the examples of its rules, the
// highlights, the ranking, and the helpers.
#include "teller/anomalies/detect.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "teller/anomalies/context.h"
#include "teller/anomalies/insights.h"

namespace wexo::teller::anomalies {
namespace {

// A ledger written as (date, amount, description, category) rows.
class Ledger {
 public:
  // Appends one posted row and returns the ledger for chaining. Amount and date stay raw text, so
  // a test can pass malformed ones. The category goes into the classification map, not the
  // transaction; an empty one adds no entry, which leaves the row unclassified.
  Ledger& add(std::string date, std::string amount, std::string description, std::string category,
              std::string counterparty = "") {
    CachedTransaction tx;
    // The size before the append gives t0, t1 and so on, unique as long as rows are added and none
    // removed. The id links the row to its classification.
    tx.id = "t" + std::to_string(txs_.size());
    tx.account_id = "chk";
    tx.amount = std::move(amount);
    tx.date = std::move(date);
    tx.description = std::move(description);
    tx.category = "ignored: the classification decides";
    tx.counterparty = std::move(counterparty);
    tx.status = "posted";
    // Has to come before the row is moved into the list, because the id is still read from tx
    // here.
    if (!category.empty()) intelligence_[tx.id] = {tx.id, "expense", "", std::move(category), ""};
    txs_.push_back(std::move(tx));
    return *this;
  }

  // The same row `n` times.
  Ledger& repeat(int n, const std::string& date, const std::string& amount, const std::string& description,
                 const std::string& category) {
    // add() takes its strings by value, so each round gets its own copies and the arguments stay
    // intact for the next one.
    for (int i = 0; i < n; ++i) add(date, amount, description, category);
    return *this;
  }

  // Runs detection over all rows so far. It changes nothing, so a test can detect, add more rows
  // and detect again. Tests that pass no limit get at most 8 findings.
  std::vector<Anomaly> detect(std::size_t limit = 8) const { return detect_anomalies(txs_, intelligence_, limit); }

  // Open to changes so that a test can set fields add() does not cover, such as the excluded flag.
  std::vector<CachedTransaction>& txs() { return txs_; }
  const finance::IntelligenceMap& intelligence() const { return intelligence_; }

 private:
  // Kept in the order of the add() calls, not by date. The tests for equal amounts depend on this
  // order.
  std::vector<CachedTransaction> txs_;
  finance::IntelligenceMap intelligence_;
};

// A copy of the first finding of `kind`, so that it outlives the list.
std::optional<Anomaly> find_kind(const std::vector<Anomaly>& findings, std::string_view kind) {
  // The list is ranked best first, so the first match is the best finding of that kind.
  for (const Anomaly& a : findings) {
    if (a.kind == kind) return a;
  }
  return std::nullopt;
}

// Checks the first finding of `kind`: its title, description and score.
void expect_finding(const std::vector<Anomaly>& findings, std::string_view kind, const char* title,
                    const char* description, double score) {
  const auto finding = find_kind(findings, kind);
  // Stops before the dereferences below when the finding is absent. It leaves this helper, and the
  // calling test carries on.
  ASSERT_TRUE(finding) << kind << " missing";
  EXPECT_EQ(finding->title, title);
  EXPECT_EQ(finding->description, description) << title;
  // Scores are built from decimal fractions, so the comparison allows the last few bits to differ.
  EXPECT_DOUBLE_EQ(finding->score, score) << title;
}

// Reduces the findings to their kinds in ranked order, so one comparison checks which kinds
// appear, how many and in what order.
std::vector<std::string> kinds(const std::vector<Anomaly>& findings) {
  std::vector<std::string> out;
  for (const Anomaly& a : findings) out.emplace_back(a.kind);
  return out;
}

TEST(AnomaliesTest, NoTransactionsNoFindings) {
  EXPECT_TRUE(detect_anomalies({}, {}, 8).empty());
  // An amount that is not a number and a date with a one-digit month must pass through without a
  // finding or a crash.
  EXPECT_TRUE(Ledger().add("2024-05-01", "abc", "X", "Shopping").add("2024-5", "-9", "X", "Shopping").detect().empty());
}

// Covers the flip itself, the minimum for the overtaken category, an earlier lead that cancels the
// finding, and the effect of a short history on the score.
TEST(AnomaliesTest, CategoryFlip) {
  Ledger ledger;
  // Six earlier months with Dining at 100 and Groceries at 200, so Dining has not led before. In
  // November 320 against 300 turns the order, by $20.
  for (const char* month : {"2024-05", "2024-06", "2024-07", "2024-08", "2024-09", "2024-10"}) {
    ledger.add(std::string(month) + "-03", "-100", "BISTRO", "Food & Dining");
    ledger.add(std::string(month) + "-04", "-200", "SAFEWAY", "Groceries");
  }
  ledger.add("2024-11-03", "-320", "BISTRO", "Food & Dining").add("2024-11-04", "-300", "SAFEWAY", "Groceries");
  const auto findings = ledger.detect();
  expect_finding(findings, "category_flip", "Dining overtook Groceries",
                 "Food & Dining hit $320 this month — $20 more than Groceries ($300). First time in 6 months.", 0.87);
  EXPECT_EQ(find_kind(findings, "category_flip")->amount, 320);
  EXPECT_EQ(to_insight(*find_kind(findings, "category_flip"))["confidence"], "high");

  Ledger low;
  // Dining is far ahead in November, 900 to 49, so the small Groceries figure is what holds the
  // finding back.
  for (const char* month : {"2024-09", "2024-10"}) low.add(std::string(month) + "-04", "-45", "SAFEWAY", "Groceries");
  low.add("2024-11-03", "-900", "BISTRO", "Food & Dining").add("2024-11-04", "-49", "SAFEWAY", "Groceries");
  EXPECT_FALSE(find_kind(low.detect(), "category_flip")) << "Groceries below 50 this month";

  Ledger before;  // Dining ahead once in the earlier months
  // Dining led in September, 90 to 80, and fell behind in October. November's lead is therefore
  // not the first, and there is no finding.
  before.add("2024-09-03", "-90", "BISTRO", "Food & Dining").add("2024-09-04", "-80", "SAFEWAY", "Groceries");
  before.add("2024-10-03", "-10", "BISTRO", "Food & Dining").add("2024-10-04", "-80", "SAFEWAY", "Groceries");
  before.add("2024-11-03", "-90", "BISTRO", "Food & Dining").add("2024-11-04", "-80", "SAFEWAY", "Groceries");
  EXPECT_FALSE(find_kind(before.detect(), "category_flip"));

  Ledger short_history;
  // One earlier month is enough history. The score grows with it: 0.77 after one month and 0.87
  // after six, which is 0.02 for each further month.
  short_history.add("2024-10-03", "-10", "BISTRO", "Food & Dining").add("2024-10-04", "-80", "SAFEWAY", "Groceries");
  short_history.add("2024-11-03", "-90", "BISTRO", "Food & Dining").add("2024-11-04", "-80", "SAFEWAY", "Groceries");
  expect_finding(short_history.detect(), "category_flip", "Dining overtook Groceries",
                 "Food & Dining hit $90 this month — $10 more than Groceries ($80). First time in 1 months.", 0.77);
}

// Compares the current month's category total with the average of the earlier months, and checks
// the score, its cap and the minimum history.
TEST(AnomaliesTest, MonthOverMonthSpike) {
  Ledger ledger;
  for (const char* month : {"2024-01", "2024-02", "2024-03"}) ledger.add(std::string(month) + "-10", "-30", "CINEMA", "Entertainment");
  // 60 + 30 = 90 against an average of 30 gives 3.0×. The merchants are named by falling spend, so
  // CINEMA comes before ARCADE.
  ledger.add("2024-04-10", "-60", "CINEMA", "Entertainment").add("2024-04-11", "-30", "ARCADE", "Entertainment");
  expect_finding(ledger.detect(), "mom_spike", "Entertainment up 3.0× vs 3-mo avg",
                 "Entertainment hit $90 this month, vs $30 average over the prior 3 months — CINEMA, ARCADE.", 0.67);

  Ledger two;  // two earlier months still say "3-mo"; the score is capped
  two.add("2024-02-10", "-20", "CINEMA", "Entertainment").add("2024-03-10", "-20", "CINEMA", "Entertainment");
  // 400 / 20 = 20.0×. The description counts the two months really used, while the title keeps its
  // fixed wording.
  two.add("2024-04-10", "-400", "CINEMA", "Entertainment");
  expect_finding(two.detect(), "mom_spike", "Entertainment up 20.0× vs 3-mo avg",
                 "Entertainment hit $400 this month, vs $20 average over the prior 2 months — CINEMA.", 0.9);

  Ledger one;
  one.add("2024-03-10", "-20", "CINEMA", "Entertainment").add("2024-04-10", "-400", "CINEMA", "Entertainment");
  EXPECT_FALSE(find_kind(one.detect(), "mom_spike")) << "one earlier month is too few";

  Ledger small;
  // 39 against 19 is still about twice the average, but both figures are small, so the ratio alone
  // does not make a finding.
  for (const char* month : {"2024-01", "2024-02", "2024-03"}) small.add(std::string(month) + "-10", "-19", "CINEMA", "Entertainment");
  small.add("2024-04-10", "-39", "CINEMA", "Entertainment");
  EXPECT_FALSE(find_kind(small.detect(), "mom_spike")) << "below 40 now, below 20 before";
}

// Checks how the gap since a merchant's last earlier charge decides the finding and its score,
// then how the month's amount is added up.
TEST(AnomaliesTest, DormantMerchantBack) {
  struct Case {
    const char* earlier;
    const char* now;
    bool reported;
    double score;
    const char* confidence;
  };
  // The gap counts whole months strictly between the two: December to April leaves January,
  // February and March, so 3. Gaps of 3, 4 and 5 score 0.69, 0.72 and 0.75, or 0.03 a month. The
  // last row has a gap of 17 and stops at 0.85.
  const Case cases[] = {
      {"2023-12-05", "2024-04-05", true, 0.69, "medium"},  // 3 months between
      {"2023-12-05", "2024-03-05", false, 0, ""},          // 2 months between
      {"2023-12-05", "2024-05-05", true, 0.72, "medium"},
      {"2023-12-05", "2024-06-05", true, 0.75, "high"},
      {"2022-12-05", "2024-06-05", true, 0.85, "high"},  // capped
  };
  for (const Case& c : cases) {
    Ledger ledger;
    // The amount is the same in each case, so only the gap can move the score.
    ledger.add(c.earlier, "-30", "ACME GYM", "Personal Care").add(c.now, "-30", "ACME GYM", "Personal Care");
    const auto findings = ledger.detect();
    const auto back = find_kind(findings, "dormant_return");
    ASSERT_EQ(back.has_value(), c.reported) << c.now;
    // The case with no finding expected ends here, before the optional is read.
    if (!back) continue;
    EXPECT_EQ(back->title, "ACME GYM is back");
    EXPECT_DOUBLE_EQ(back->score, c.score) << c.now;
    EXPECT_EQ(to_insight(*back)["confidence"], c.confidence) << c.now;
  }
  Ledger ledger;
  // Absolute values add up to 2.50 + 2.75 = 5.25, which passes the minimum of 5; netting the
  // refund would leave 0.25 and nothing to report. The earlier month is added last, so input order
  // must not matter.
  ledger.add("2024-04-09", "-2.5", "ACME GYM", "Personal Care").add("2024-04-05", "2.75", "ACME GYM", "Personal Care");
  ledger.add("2023-10-05", "-30", "ACME GYM", "Personal Care");
  const auto back = find_kind(ledger.detect(), "dormant_return");
  ASSERT_TRUE(back) << "a refund counts by its absolute value";
  EXPECT_EQ(back->description,
            "$5.25 charge this month after 5 months of no activity. Check if this was an annual renewal or a "
            "re-enabled subscription.");
  Ledger tiny;
  // The gap is long enough here, so the amount, one cent under 5, is what prevents the finding.
  tiny.add("2024-04-09", "-4.99", "ACME GYM", "Personal Care").add("2023-10-05", "-30", "ACME GYM", "Personal Care");
  EXPECT_FALSE(find_kind(tiny.detect(), "dormant_return")) << "below 5";
}

// Covers the score by amount, the minimum of 150, the need for a merchant without earlier months,
// and the choice between equal charges.
TEST(AnomaliesTest, LargeFirstCharge) {
  struct Case {
    const char* amount;
    double score;
    const char* confidence;
  };
  // 150 scores 0.725 and 200 scores 0.75, so 50 dollars add 0.025; 9000 runs into the cap of 0.9.
  // The step from medium to high confidence lies between those first two scores.
  for (const Case& c : {Case{"-200", 0.75, "high"}, Case{"-150", 0.725, "medium"}, Case{"-9000", 0.9, "high"}}) {
    Ledger ledger;
    // OLD SHOP is new this month as well, but its charge is smaller, so NEW SHOP must be the one
    // reported.
    ledger.add("2024-04-02", c.amount, "NEW SHOP", "Shopping").add("2024-04-01", "-20", "OLD SHOP", "Shopping");
    const auto first = find_kind(ledger.detect(), "first_time_large");
    ASSERT_TRUE(first) << c.amount;
    EXPECT_EQ(first->title, "First charge: NEW SHOP");
    EXPECT_DOUBLE_EQ(first->score, c.score) << c.amount;
    EXPECT_EQ(to_insight(*first)["confidence"], c.confidence) << c.amount;
  }
  Ledger ledger;
  ledger.add("2024-04-02", "-200", "NEW SHOP", "Shopping");
  EXPECT_EQ(find_kind(ledger.detect(), "first_time_large")->description,
            "$200.00 on 2024-04-02 — first time this merchant appears and the largest single charge this month "
            "(Shopping).");
  // Extends the same ledger: a small January charge gives the merchant a past, and the finding
  // that was there a moment ago must disappear.
  ledger.add("2024-01-02", "-5", "NEW SHOP", "Shopping");
  EXPECT_FALSE(find_kind(ledger.detect(), "first_time_large")) << "the merchant has an earlier month";
  EXPECT_FALSE(find_kind(Ledger().add("2024-04-02", "-149.99", "NEW", "Shopping").detect(), "first_time_large"));

  Ledger tie;  // equal amounts: the later record in input order is the largest charge
  // SECOND SHOP has the earlier date but was added later, so the expected title shows that input
  // order settles the tie, not the date.
  tie.add("2024-04-02", "-300", "FIRST SHOP", "Shopping").add("2024-04-01", "-300", "SECOND SHOP", "Shopping");
  EXPECT_EQ(find_kind(tie.detect(), "first_time_large")->title, "First charge: SECOND SHOP");
}

// Covers clusters of charges by one merchant on one day, the merging of findings with equal
// titles, and the highlights that fill a short list.
TEST(AnomaliesTest, SameDayClusters) {
  Ledger ledger;
  // Two clusters of three, 60 on one day and 75 on another. The title holds the count and the
  // merchant but no date, so both get the same title and the 75 one wins.
  ledger.repeat(3, "2024-04-02", "-20", "COFFEE CART", "Food & Dining");
  ledger.repeat(3, "2024-04-09", "-25", "COFFEE CART", "Food & Dining");
  const auto findings = ledger.detect();
  std::size_t clusters = 0;
  // The comparison yields 0 or 1, so the sum counts the clusters.
  for (const Anomaly& a : findings) clusters += a.kind == "same_day_cluster";
  EXPECT_EQ(clusters, 1u) << "the same title twice: only the better one stays";
  expect_finding(findings, "same_day_cluster", "3 charges in one day: COFFEE CART",
                 "3 separate charges on 2024-04-09 totalling $75.00. Worth double-checking for splits or duplicates.",
                 0.745);

  // Fewer than three findings: the highlights follow.
  EXPECT_EQ(kinds(findings), (std::vector<std::string>{"same_day_cluster", "top_visits", "top_category"}));
  // The visits of both days count, including those of the dropped cluster: 60 + 75 = 135, and 135
  // / 6 = 22.50 a visit.
  expect_finding(findings, "top_visits", "Most-visited: COFFEE CART (6×)",
                 "6 visits to COFFEE CART this month totalling $135.00 — about $22.50 per visit.", 0.56);
  expect_finding(findings, "top_category", "Top category: Dining",
                 "Food & Dining hit $135 this month, led by COFFEE CART — your largest category.", 0.45);

  Ledger tie;  // equal score and amount: the earlier one in the list stays
  // Both clusters total 75. The one for April 2 stays although it was added second, so the list of
  // findings does not follow input order here.
  tie.repeat(3, "2024-04-09", "-25", "COFFEE CART", "Food & Dining");
  tie.repeat(3, "2024-04-02", "-25", "COFFEE CART", "Food & Dining");
  EXPECT_NE(find_kind(tie.detect(), "same_day_cluster")->description.find("2024-04-02"), std::string::npos);

  Ledger small;
  // Three charges of 19.99 make 59.97, just under 60. The other merchant reaches 180 with two
  // charges, so each rule is tested alone.
  small.repeat(3, "2024-04-02", "-19.99", "COFFEE CART", "Food & Dining").repeat(2, "2024-04-03", "-90", "BAR", "Food & Dining");
  EXPECT_FALSE(find_kind(small.detect(), "same_day_cluster")) << "below 60, or fewer than 3";
}

TEST(AnomaliesTest, HighlightsOnlyWhenFewFindings) {
  Ledger three;
  // Three merchants give three different titles, so nothing is merged. Three findings are enough
  // to keep the highlights out, although spending of 270 would earn a top category.
  for (const char* merchant : {"A1 CAFE", "B2 CAFE", "C3 CAFE"}) three.repeat(3, "2024-04-02", "-30", merchant, "Food & Dining");
  EXPECT_EQ(kinds(three.detect()),
            (std::vector<std::string>{"same_day_cluster", "same_day_cluster", "same_day_cluster"}));

  Ledger plain;  // nothing unusual: the month's highlights at their thresholds
  // Three charges of 10 on one day make 30, too little for a cluster. With the one on April 6 they
  // make the four visits that the highlight needs.
  plain.repeat(3, "2024-04-03", "-10", "DELI", "Food & Dining").add("2024-04-05", "-50", "SHOES", "Shopping");
  plain.add("2024-04-06", "-10", "DELI", "Food & Dining");
  plain.add("2024-03-06", "-10", "DELI", "Food & Dining").add("2024-03-07", "-50", "SHOES", "Shopping");
  // Added last but dated first, so that the tie with SHOES at 50 shows whether input order or date
  // decides.
  plain.add("2024-04-01", "-50", "GIFTS", "Shopping");
  const auto findings = plain.detect();
  EXPECT_EQ(kinds(findings), (std::vector<std::string>{"top_visits", "biggest_charge", "top_category"}));
  EXPECT_EQ(find_kind(findings, "biggest_charge")->title, "Biggest charge: GIFTS") << "equal amounts: the later record";
  EXPECT_EQ(find_kind(findings, "biggest_charge")->description,
            "$50.00 at GIFTS on 2024-04-01 — largest single transaction this month (Shopping).");
  EXPECT_DOUBLE_EQ(find_kind(findings, "biggest_charge")->score, 0.49);
  // The two ties go opposite ways: GIFTS, the later record, is the biggest charge, while SHOES,
  // seen first, leads the category. Their charges together make the 100.
  EXPECT_EQ(find_kind(findings, "top_category")->description,
            "Shopping hit $100 this month, led by SHOES — your largest category.");

  Ledger below;
  // Each figure sits just under one that passes above: 3 visits against 4, a charge of 49 against
  // 50, and a category of 49 + 40 = 89 against 100.
  below.repeat(3, "2024-04-03", "-10", "DELI", "Food & Dining").add("2024-04-05", "-49", "SHOES", "Shopping");
  below.add("2024-04-07", "-40", "SHOES", "Shopping");
  EXPECT_TRUE(below.detect().empty()) << "3 visits, a 49 charge and a 89 category are all below the thresholds";
}

// The current month is the latest month among the transactions the user has not excluded, whatever
// their category. Spending in ignored categories gives no findings but still moves the month
// forward.
TEST(AnomaliesTest, ExcludedCategoriesStillChooseTheMonth) {
  Ledger ledger;
  // As a first charge this is large enough to be reported if March were the current month, so an
  // empty result proves that April was chosen.
  ledger.add("2024-03-01", "-900", "NEW SHOP", "Shopping");
  ledger.add("2024-04-01", "3000", "ACME PAYROLL", "Income");
  EXPECT_TRUE(ledger.detect().empty()) << "April is current and holds no spending";

  Ledger unclassified;
  unclassified.add("2024-03-01", "-900", "NEW SHOP", "Shopping").add("2024-04-01", "-400", "MYSTERY", "");
  EXPECT_TRUE(unclassified.detect().empty()) << "no classification means Uncategorized";

  Ledger excluded;
  excluded.add("2024-03-01", "-900", "NEW SHOP", "Shopping").add("2024-04-01", "-400", "HIDDEN", "Shopping");
  // Marks the April row. With it gone March is the current month, and its large first charge is
  // reported.
  excluded.txs().back().excluded = true;
  const auto findings = excluded.detect();
  // An ASSERT because front() on an empty list is undefined.
  ASSERT_FALSE(findings.empty()) << "a transaction the user excluded does not even count as a month";
  EXPECT_EQ(findings.front().title, "First charge: NEW SHOP");
}

// Rows whose description yields no merchant must not be lumped together under an empty key. They
// take part in category totals but in no finding about a merchant.
TEST(AnomaliesTest, DescriptionsWithoutAMerchantAreNotOneMerchant) {
  Ledger ledger;
  // Four charges on one day totalling 160 would be a cluster and a most-visited merchant if they
  // shared a key.
  ledger.repeat(4, "2024-04-02", "-40", "CHECK 1234", "Shopping");  // no merchant key
  // Large enough for a first charge and for the biggest charge, yet neither is expected. It does
  // count in the category: 160 + 250 = 410.
  ledger.add("2024-04-03", "-250", "POS DEBIT", "Shopping");
  const auto findings = ledger.detect();
  EXPECT_EQ(kinds(findings), std::vector<std::string>{"top_category"});
  EXPECT_EQ(findings.front().description, "Shopping hit $410 this month — your largest spending category.");
}

// A counterparty takes precedence over the description. The key ignores case, while the title
// keeps the spelling that was stored.
TEST(AnomaliesTest, CounterpartyNamesTheMerchant) {
  Ledger ledger;
  ledger.add("2024-04-02", "-180", "SQ *JOES", "Shopping", "Joe's Hardware");
  ledger.add("2024-04-03", "-10", "SQ *JOES", "Shopping", "joe's HARDWARE");
  const auto first = find_kind(ledger.detect(), "first_time_large");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->title, "First charge: Joe's Hardware") << "the counterparty as stored";
  // Builds the context directly because the findings do not show the keys under which merchants
  // are grouped.
  const AnomalyContext context = build_context(ledger.txs(), ledger.intelligence());
  ASSERT_EQ(context.by_merchant.size(), 1u) << "one key for both spellings";
  EXPECT_EQ(context.by_merchant.begin()->first, "joe's hardware");
}

// Checks the order of the list and the cut at the limit, using more findings than the default
// allows.
TEST(AnomaliesTest, BestFirstAndLimited) {
  Ledger ledger;
  for (int i = 0; i < 10; ++i) {
    // Charges of 20, 30 and so on up to 110, three each, give totals from 60 to 330. All ten reach
    // the cluster minimum under different titles, so the default limit has to drop two.
    ledger.repeat(3, "2024-04-02", "-" + std::to_string(20 + 10 * i), "SHOP" + std::string(1, char('A' + i)), "Shopping");
  }
  const auto findings = ledger.detect();
  ASSERT_EQ(findings.size(), 8u);
  for (std::size_t i = 1; i < findings.size(); ++i) {
    EXPECT_GE(findings[i - 1].score, findings[i].score);
    // Equal scores do occur, since scores are capped, and the larger amount then comes first.
    if (findings[i - 1].score == findings[i].score) {
      EXPECT_GE(findings[i - 1].amount, findings[i].amount);
    }
  }
  EXPECT_EQ(findings.front().title, "3 charges in one day: SHOPJ");
  EXPECT_EQ(ledger.detect(2).size(), 2u);
  // A limit of zero gives an empty list; it does not mean unlimited.
  EXPECT_TRUE(ledger.detect(0).empty());
}

TEST(AnomaliesTest, InsightObject) {
  // The fields are title, description, kind, amount and score. The dump lists its keys
  // alphabetically because the JSON library sorts object keys by default, so the expected text
  // does not depend on the order in which they are set.
  const Anomaly a{"T", "D", "top_visits", 12.5, 0.56};
  EXPECT_EQ(to_insight(a).dump(),
            R"({"amount_involved":12.5,"category":"","confidence":"medium","description":"D","detail":"D",)"
            R"("potential_savings_annual":0,"potential_savings_monthly":0,"severity":0.56,"title":"T",)"
            R"("type":"top_visits"})");
  // JSON has no infinity or NaN, so both must come out as null. The confidence still has to be a
  // word: comparisons with NaN are false, and the expected result is "medium".
  const Anomaly odd{"T", "D", "mom_spike", std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::quiet_NaN()};
  const json insight = to_insight(odd);
  EXPECT_TRUE(insight["amount_involved"].is_null());
  EXPECT_TRUE(insight["severity"].is_null());
  EXPECT_EQ(insight["confidence"], "medium");
}

// Counts the whole months strictly between two dates, which is their distance in months less one.
TEST(AnomaliesTest, MonthsBetween) {
  struct Case {
    const char* from;
    const char* to;
    // Empty when either side cannot be read as a year and month.
    std::optional<std::int64_t> months;
  };
  // From 2023-12 to 2024-04 is 4 - 1 = 3; neighbouring months give 0 and the same month gives -1.
  // Days are ignored and a leading plus is accepted, but a missing or non-numeric month, an empty
  // text or a minus sign gives no result.
  const Case cases[] = {
      {"2023-12", "2024-04", 3}, {"2023-12", "2024-03", 2}, {"2024-01", "2024-02", 0}, {"2024-02", "2024-02", -1},
      {"2024-03-15", "2024-05-01", 1}, {"+2024-01", "2024-03", 1}, {"2024", "2024-03", std::nullopt},
      {"2024-xx", "2024-03", std::nullopt}, {"2024-01", "", std::nullopt}, {"-1-01", "1-01", std::nullopt},
      {"+-2024-01", "2024-03", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(months_between(c.from, c.to), c.months) << c.from << " .. " << c.to;
}

// Checks the short names used in titles, then the ranking of merchants within one category and
// month.
TEST(AnomaliesTest, ShortLabelsAndTopMerchants) {
  EXPECT_EQ(short_cat("Food & Dining"), "Dining");
  EXPECT_EQ(short_cat("Charity & Gifts"), "Charity");
  EXPECT_EQ(short_cat("Health & Medical"), "Health");
  EXPECT_EQ(short_cat("Transfers & Fees"), "Transfers");
  EXPECT_EQ(short_cat("Utilities & Phone"), "Utilities");
  EXPECT_EQ(short_cat("Software & Subscriptions"), "Subscriptions");
  EXPECT_EQ(short_cat("Groceries"), "Groceries");
  // The lookup is case-sensitive, and a name it does not know comes back unchanged.
  EXPECT_EQ(short_cat("food & dining"), "food & dining");

  // Key "b" adds 10 + 20 = 30, level with "a" and "c", so first appearance decides the whole
  // order. The two rows of 99 would lead the list, but one belongs to another month and the other
  // to another category.
  const std::vector<SpendTx> txs = {
      {"2024-04-01", "2024-04", "b", "B", "Shopping", 10}, {"2024-04-02", "2024-04", "a", "A", "Shopping", 30},
      {"2024-04-03", "2024-04", "b", "b!", "Shopping", 20}, {"2024-04-03", "2024-04", "c", "C", "Shopping", 30},
      {"2024-03-03", "2024-03", "d", "D", "Shopping", 99}, {"2024-04-03", "2024-04", "e", "E", "Travel", 99},
  };
  // A limit above the number of merchants returns those there are.
  EXPECT_EQ(top_merchants_for_category(txs, "2024-04", "Shopping", 5), (std::vector<std::string>{"B", "A", "C"}))
      << "B's first name; A before C on equal totals (first seen)";
  EXPECT_EQ(top_merchants_for_category(txs, "2024-04", "Shopping", 0), std::vector<std::string>{});
  EXPECT_EQ(top_merchants_for_category(txs, "2024-04", "Shopping", 1), std::vector<std::string>{"B"});
  // A month without spending gives an empty list.
  EXPECT_TRUE(top_merchants_for_category(txs, "2024-05", "Shopping", 2).empty());
}

}  // namespace
}  // namespace wexo::teller::anomalies
