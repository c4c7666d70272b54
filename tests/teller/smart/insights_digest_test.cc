// The insights digest of a small ledger, byte for byte, with a fixed clock
// and time zone: every section, its thresholds and its fallback words.
#include "teller/smart/insights_digest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace wexo::teller::smart {
namespace {

using namespace std::chrono_literals;

// 2026-11-20 12:00:00 UTC: this month 2026-11, last month 2026-10, window from 2026-08.
constexpr std::chrono::sys_seconds kNow{std::chrono::sys_days{std::chrono::year{2026} / 11 / 20} + 12h};

// Each member is text, as in the CachedTransaction it fills, so a row can also hold values that do
// not read cleanly, such as the amount "12 dollars" or the date "2026-3".
struct Row {
  const char* id;
  // The sign carries the direction: "-4.50" adds 4.50 to spending, while "3000.00" appears as an
  // income event.
  const char* amount;
  const char* date;
  // The merchant sections group this text in lower case ("netflix.com"), while the outlier,
  // medical and charity lines print it as written here.
  const char* description;
  const char* category;
};

// The rows sit on the edges of the thresholds. Four STARBUCKS visits just make a habit, and three
// NETFLIX months just make a confirmed charge. GEICO has two months, so it shows under insurance
// but not under confirmed charges or large bills. The older BEST BUY row supplies the 120.00 that
// the 500.00 is measured against. The savings transfer and the unreadable amount add nothing to
// November, and the row dated "2026-3" is counted only in the year-to-date giving.
constexpr Row kLedger[] = {
    {"a1", "-4.50", "2026-11-02", "STARBUCKS 123", "Food & Dining"},
    {"a2", "-5.00", "2026-11-05", "STARBUCKS 123", "Food & Dining"},
    {"a3", "-4.00", "2026-11-09", "STARBUCKS 123", "Food & Dining"},
    {"a4", "-6.50", "2026-11-12", "STARBUCKS 123", "Food & Dining"},
    {"n1", "-14.99", "2026-09-15", "NETFLIX.COM", "Entertainment"},
    {"n2", "-14.99", "2026-10-15", "NETFLIX.COM", "Entertainment"},
    {"n3", "-14.99", "2026-11-15", "NETFLIX.COM", "Entertainment"},
    {"g1", "-150.00", "2026-10-01", "GEICO AUTO", "Insurance"},
    {"g2", "-150.00", "2026-11-01", "GEICO AUTO", "Insurance"},
    {"b1", "-120.00", "2026-09-20", "BEST BUY 55", "Shopping"},
    {"b2", "-500.00", "2026-11-18", "BEST BUY 55", "Shopping"},
    {"p1", "3000.00", "2026-11-01", "ACME PAYROLL", "Income"},
    {"p2", "3000.00", "2026-10-01", "ACME PAYROLL", "Income"},
    {"t1", "-200.00", "2026-11-03", "TRANSFER TO SAVINGS", "Transfers & Fees"},
    {"c1", "-50.00", "2026-11-07", "RED CROSS DONATION", "Charity & Gifts"},
    {"d1", "-40.00", "2026-11-08", "CVS PHARMACY 99", "Health & Medical"},
    {"s1", "-25.00", "2026-11-10", "DOORDASH BURGERS", "Food & Dining"},
    {"x1", "-10.00", "2026-3", "DONATE NOW", "Charity & Gifts"},
    {"bad", "12 dollars", "2026-11-11", "UNREADABLE AMOUNT", "Shopping"},
};

// November spending is 45.00 + 14.99 + 150.00 + 500.00 + 50.00 + 40.00 = 799.99. The runway
// spreads that over 30 days, not the 20 elapsed: 2500.00 / (799.99 / 30) is 93.75, cut to 93.
// Three months of spending make 2399.97, which is below the 2500.00 at hand, so the gap is shown
// as 0.00 and not as a negative number.
constexpr std::string_view kExpected =
    "USER'S ACTUAL FINANCIAL DATA:\n"
    "\n"
    "## Balance Sheet\n"
    "- Total liquid (checking + savings): $2500.00\n"
    "- Total credit-card / loan debt: $450.25\n"
    "- Credit accounts with balance: Visa = $450.25\n"
    "\n"
    "## Cash Flow\n"
    "- This month spending: $799.99\n"
    "- Last month spending: $164.99\n"
    "- This month income (so far): $3000.00\n"
    "- Net this month: $2200.01\n"
    "- Spending runway (liquid / daily burn): 93 days\n"
    "- 3-month emergency fund target (3× monthly spend): $2399.97\n"
    "- 6-month emergency fund target (6× monthly spend): $4799.94\n"
    "- Emergency fund gap vs 3-month target: $0.00\n"
    "\n"
    "## Recent Income Events (most recent 6)\n"
    "- 2026-11-01: +$3000.00\n"
    "- 2026-10-01: +$3000.00\n"
    "\n"
    "## This Month by Category\n"
    "- Food & Dining: $45.00\n"
    "- Entertainment: $14.99\n"
    "- Insurance: $150.00\n"
    "- Shopping: $500.00 (includes $500.00 from one-time outlier purchases — recurring spend is $0.00)\n"
    "- Charity & Gifts: $50.00\n"
    "- Health & Medical: $40.00\n"
    "\n"
    "## Category vs 3-Month Average (notable increases only)\n"
    "- Insurance: $150.00 (avg: $100.00, delta: $+50.00)\n"
    "- Charity & Gifts: $50.00 (avg: $16.67, delta: $+33.33)\n"
    "- Food & Dining: $45.00 (avg: $15.00, delta: $+30.00)\n"
    "- Health & Medical: $40.00 (avg: $13.33, delta: $+26.67)\n"
    "\n"
    "## Confirmed Recurring Charges (3+ months of consistent payments)\n"
    "- netflix.com: $14.99/mo ($179.88/yr, 3 months consistent)\n"
    "\n"
    "## Large Recurring Bills (>$80/mo, 3+ months confirmed)\n"
    "None\n"
    "\n"
    "## OUTLIER TRANSACTIONS (one-time large purchases — NOT recurring)\n"
    "- BEST BUY 55 on 2026-11-18: $500.00 (historical avg at this merchant: $120.00). This is likely a one-time "
    "large purchase, NOT typical spending at this merchant\n"
    "\n"
    "## Top 15 Merchants This Month\n"
    "- best buy 55 (1x): $500.00\n"
    "- geico auto (1x): $150.00\n"
    "- red cross donation (1x): $50.00\n"
    "- cvs pharmacy 99 (1x): $40.00\n"
    "- doordash burgers (1x): $25.00\n"
    "- starbucks 123 (4x): $20.00\n"
    "- netflix.com (1x): $14.99\n"
    "\n"
    "## High-Frequency Habits (4+ visits this month, avg under $25/visit)\n"
    "- starbucks 123 — 4 visits, $5.00/visit, $20.00 this month (~$240.00/yr)\n"
    "\n"
    "## Dining Subcategory Breakdown (this month)\n"
    "- Coffee shops: $20.00 across 4 transactions\n"
    "- Food delivery: $25.00 across 1 transactions\n"
    "- Fast food: $0.00 across 0 transactions\n"
    "\n"
    "## Insurance Payments (detected recurring insurance charges)\n"
    "- geico auto: $150.00/mo ($1800.00/yr, 2 months seen)\n"
    "\n"
    "## Loan & Debt Payments (detected recurring loan/debt charges)\n"
    "None detected\n"
    "\n"
    "## High-Spend Retail (>$100 this month at major retailers)\n"
    "- best buy 55: $500.00 (1x this month)\n"
    "\n"
    "## Medical & Healthcare (last 3 months)\n"
    "- Total this month: $40.00\n"
    "- Total last 3 months: $40.00\n"
    "- Top medical merchants:\n"
    "  - CVS PHARMACY 99: $40.00\n"
    "\n"
    "## Pet Expenses (last 3 months)\n"
    "- Total this month: $0.00\n"
    "- Total last 3 months: $0.00\n"
    "- Top pet merchants:\n"
    "  (none)\n"
    "\n"
    "## Charitable Giving (year to date)\n"
    "- Total YTD: $60.00\n"
    "- Top recipients:\n"
    "  - RED CROSS DONATION: $50.00\n"
    "  - DONATE NOW: $10.00\n";

class InsightsDigestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Month boundaries depend on the local zone, so it is pinned before each test; the expected
    // months then do not vary with the machine.
    setenv("TZ", "UTC", 1);
    // Changing the variable alone need not reach the C library's zone data; tzset makes it read TZ
    // again.
    tzset();
  }
};

TEST_F(InsightsDigestTest, GoldenDigest) {
  std::vector<CachedTransaction> transactions;
  finance::IntelligenceMap intelligence;
  // One loop fills both inputs, so each transaction has an intelligence entry under its own id.
  for (const Row& r : kLedger) {
    CachedTransaction tx;
    tx.id = r.id;
    tx.amount = r.amount;
    tx.date = r.date;
    tx.description = r.description;
    tx.category = r.category;
    transactions.push_back(tx);
    // The labels "expense" and "one_time_expense" are the same for every row, payroll and NETFLIX
    // included. The income and recurring sections expected above therefore cannot come from them,
    // but must follow from amounts, dates and merchants. The category is the same in both inputs,
    // so this test does not show which of the two is read.
    intelligence[r.id] = TxIntelligence{r.id, "expense", "one_time_expense", r.category, ""};
  }
  // The two balances of an account differ on purpose. Checking counts with its available 2500.00,
  // not the ledger's 2600.00. Visa counts with its ledger balance, -450.25 turned into a debt of
  // 450.25. Zero Card has no subtype, a null available balance and nothing owed, and must not
  // appear among the cards with a balance.
  const std::vector<json> accounts = {
      {{"type", "depository"}, {"subtype", "checking"}, {"name", "Checking"}, {"balance_available", "2500.00"},
       {"balance_ledger", "2600.00"}},
      {{"type", "credit"}, {"subtype", "credit_card"}, {"name", "Visa"}, {"balance_available", "100.00"},
       {"balance_ledger", "-450.25"}},
      {{"type", "credit"}, {"name", "Zero Card"}, {"balance_ledger", "0"}, {"balance_available", nullptr}},
  };
  const std::string digest = build_insights_digest(transactions, intelligence, accounts, kNow);
  // The category averages divide by three and include the current month: Insurance is (150 + 150)
  // / 3 = 100.00, Charity & Gifts 50 / 3 = 16.67. Entertainment averages 44.97 / 3 = 14.99, equal
  // to this month, so it has no line. Shopping has none either, its November spending being the
  // outlier alone.
  EXPECT_EQ(digest, kExpected);
}

TEST_F(InsightsDigestTest, EmptyListsAndJanuary) {
  // 2026-01-10: last month is 2025-12; nothing spent this month.
  constexpr std::chrono::sys_seconds january{std::chrono::sys_days{std::chrono::year{2026} / 1 / 10} + 12h};
  // A single purchase in the previous calendar year: stepping back from January has to change the
  // year as well as the month for it to count as last month.
  CachedTransaction december;
  december.id = "d";
  december.amount = "-80.00";
  december.date = "2025-12-24";
  december.description = "GIFT SHOP";
  december.category = "Shopping";
  const finance::IntelligenceMap intelligence = {{"d", TxIntelligence{"d", "expense", "", "Shopping", ""}}};
  // This account has neither subtype nor ledger balance, and it is overdrawn; it still counts as
  // liquid money.
  const std::vector<json> accounts = {{{"type", "depository"}, {"balance_available", "-1234.50"}}};
  const std::string digest = build_insights_digest({december}, intelligence, accounts, january);
  EXPECT_NE(digest.find("- Last month spending: $80.00\n"), std::string::npos) << digest;
  EXPECT_NE(digest.find("- Total liquid (checking + savings): $-1234.50\n"), std::string::npos);
  EXPECT_NE(digest.find("- Credit accounts with balance: None\n"), std::string::npos);
  // With no spending this month the daily burn is zero, so the runway falls back to 0 days in
  // place of a division by zero.
  EXPECT_NE(digest.find("- Spending runway (liquid / daily burn): 0 days\n"), std::string::npos);
  // The target is 3 × 0.00, and the gap is target minus liquid: 0 - (-1234.50) = 1234.50.
  EXPECT_NE(digest.find("- Emergency fund gap vs 3-month target: $1234.50\n"), std::string::npos);
  EXPECT_NE(digest.find("(notable increases only)\nNone — spending is consistent\n"), std::string::npos);
  EXPECT_NE(digest.find("## Top 15 Merchants This Month\n\n"), std::string::npos) << "an empty list is empty text";
  // The match at the end also fixes charitable giving as the last section, with nothing after its
  // fallback word.
  EXPECT_TRUE(digest.ends_with("- Top recipients:\n  (none)\n"));
}

}  // namespace
}  // namespace wexo::teller::smart
