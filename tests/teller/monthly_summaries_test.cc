// Monthly summaries: month keys, the sign rules and stored categories,
// rounding from unrounded sums, subcategory keys and weekday slots.
#include "teller/finance/monthly_summaries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wexo::teller::finance {
namespace {

// Checks compute_monthly_summaries, which takes transactions and a map of classifications and
// returns an object keyed by month. The tests build the two inputs with tx and intel, whose ids
// tie a transaction to its classification, and then compare one month or the whole object. Amounts
// go in as strings. On a depository account a negative amount is spending and a positive one
// income, while on a credit account a positive amount is a charge.
json tx(std::string id, json date, std::string amount, std::string account_type = "depository",
        std::string tx_type = "card_payment") {
  return {{"id", std::move(id)}, {"date", std::move(date)}, {"amount", std::move(amount)},
          {"account_type", std::move(account_type)}, {"tx_type", std::move(tx_type)}, {"description", "ACME"}};
}

// The id must equal the key under which the entry is put in the map. With an empty subcategory the
// amount still counts for its category but gets no line among the subcategories.
TxIntelligence intel(std::string id, std::string category, std::string subcategory = "") {
  return {id, "", "", std::move(category), std::move(subcategory)};
}

// What a month holds when nothing in it counts. The savings rate is null and not 0, since there is
// no income to divide by; the weekday list keeps its seven slots.
const json kEmptyMonth = {{"expenses", 0.0},
                          {"income", 0.0},
                          {"net", 0.0},
                          {"savings_rate", nullptr},
                          {"spending_by_category", json::array()},
                          {"spending_by_subcategory", json::array()},
                          {"weekday_spending", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}}};

TEST(MonthlySummariesTest, EmptyListGivesAnEmptyObject) {
  // The result must be an empty object, which does not compare equal to a JSON null.
  EXPECT_EQ(compute_monthly_summaries({}, {}), json::object());
}

TEST(MonthlySummariesTest, TransactionsWithoutAMonthCountNowhere) {
  // In turn: a null date, a month of one digit, a number, no date at all, and a text whose first
  // seven bytes have the length of "2024-01" but start with two accented letters of two bytes
  // each. Length alone is therefore not enough; the year must be digits.
  const std::vector<json> txs = {tx("a", nullptr, "-5"), tx("b", "2024-1", "-5"), tx("c", 20240101, "-5"),
                                 json{{"amount", "-5"}, {"account_type", "depository"}},
                                 tx("d", "\xc3\xa9\xc3\xa9-01-01", "-5")};
  EXPECT_EQ(compute_monthly_summaries(txs, {}), json::object());
}

TEST(MonthlySummariesTest, MonthWithOnlyTransfersIsListedEmpty) {
  // If transfers counted, income and expenses would both be 100. The net would still be 0, so the
  // whole month is compared.
  const std::vector<json> txs = {tx("a", "2024-03-04", "-100", "depository", "transfer"),
                                 tx("b", "2024-03-05", "100", "depository", "transfer")};
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(compute_monthly_summaries(txs, {}), (json{{"2024-03", kEmptyMonth}}));
}

TEST(MonthlySummariesTest, NonSpendingCategoriesAddNothing) {
  const std::vector<json> txs = {tx("a", "2024-03-04", "500"), tx("b", "2024-03-05", "-40"),
                                 tx("c", "2024-03-06", "250")};
  // Two of the names are written in another case on purpose, as matching must ignore it. Only c
  // counts, which leaves an income of 250; the 500 and the 40 add nothing.
  const IntelligenceMap intelligence = {{"a", intel("a", "transfers & fees")}, {"b", intel("b", "INVESTMENTS")},
                                        {"c", intel("c", "Income")}};
  const json month = compute_monthly_summaries(txs, intelligence)["2024-03"];
  EXPECT_EQ(month["income"], 250.0);
  EXPECT_EQ(month["expenses"], 0.0);
}

TEST(MonthlySummariesTest, NetAndSavingsRateFromUnroundedSums) {
  const std::vector<json> txs = {tx("a", "2024-05-01", "1000"), tx("b", "2024-05-02", "-1234.56")};
  const json month = compute_monthly_summaries(txs, {})["2024-05"];
  EXPECT_EQ(month["income"], 1000.0);
  EXPECT_EQ(month["expenses"], 1234.56);
  EXPECT_EQ(month["net"], -234.56);
  // The net of -234.56 over an income of 1000 is -23.456 percent, rounded to a whole number.
  EXPECT_EQ(month["savings_rate"], -23);
  // Needed beside the check above, because -23 and -23.0 compare equal in this JSON library.
  EXPECT_TRUE(month["savings_rate"].is_number_integer());

  // 1/3 + 1/3 rounded would give 0.66; the unrounded sum gives 0.67.
  const std::vector<json> thirds = {tx("a", "2024-05-01", "-0.333333"), tx("b", "2024-05-01", "-0.333333"),
                                    tx("c", "2024-05-01", "0.995")};
  const json m = compute_monthly_summaries(thirds, {})["2024-05"];
  EXPECT_EQ(m["expenses"], 0.67);
  EXPECT_EQ(m["income"], 1.0) << "0.995 is stored above the half";
  // 0.995 - 0.666666 = 0.328334, and over 0.995 that is a savings rate of just under 33 percent.
  EXPECT_EQ(m["net"], 0.33);
  EXPECT_EQ(m["savings_rate"], 33);
}

TEST(MonthlySummariesTest, HalvesRoundAwayFromZero) {
  // 0.125 has an exact binary form, so this is a true half and not a value slightly to one side of
  // it.
  const json month = compute_monthly_summaries({tx("a", "2024-05-01", "-0.125")}, {})["2024-05"];
  EXPECT_EQ(month["expenses"], 0.13);
  EXPECT_EQ(month["net"], -0.13);
  EXPECT_EQ(month["weekday_spending"][2], 0.13) << "a Wednesday";
}

TEST(MonthlySummariesTest, SavingsRateHalfAwayFromZero) {
  // (200 - 199) / 200 is 0.5 percent, and with 201 spent it is -0.5 percent, so the two cases test
  // the half on both sides of zero.
  const std::vector<json> txs = {tx("a", "2024-06-01", "200"), tx("b", "2024-06-01", "-199")};
  EXPECT_EQ(compute_monthly_summaries(txs, {})["2024-06"]["savings_rate"], 1) << "0.5 rounds up";
  const std::vector<json> worse = {tx("a", "2024-06-01", "200"), tx("b", "2024-06-01", "-201")};
  EXPECT_EQ(compute_monthly_summaries(worse, {})["2024-06"]["savings_rate"], -1) << "-0.5 rounds down";
}

TEST(MonthlySummariesTest, CategoriesSubcategoriesAndWeekdays) {
  const std::vector<json> txs = {
      tx("a", "2024-06-02", "-30"),               // Sunday
      tx("b", "2024-06-03", "-50"),               // Monday
      tx("c", "2024-06-03", "-20"),               // Monday, no classification
      tx("d", "2024-06-30", "45", "credit"),      // a card charge, Sunday
      tx("e", "2024-06-31", "-7"),                // no such day
      tx("f", "2024-06-05T10:00:00Z", "-3"),      // a time after the date
      tx("g", "2024-06", "-1"),                   // a month only
      tx("h", "2024-06-04", "-2"),                // a category with " > " in its name
  };
  // Transaction c has no entry here, and its 20 lands under "Uncategorized".
  const IntelligenceMap intelligence = {
      {"a", intel("a", "Groceries", "General Grocery")}, {"b", intel("b", "Groceries", "Wholesale Club")},
      {"d", intel("d", "Shopping")},                     {"e", intel("e", "Shopping", "Online Shopping")},
      {"f", intel("f", "Shopping", "Online Shopping")},  {"g", intel("g", "Travel")},
      {"h", intel("h", "A > B", "C")},
  };
  const json month = compute_monthly_summaries(txs, intelligence)["2024-06"];
  // All eight amounts count: 30 + 50 + 20 + 45 + 7 + 3 + 1 + 2. A day that does not exist or is
  // missing still leaves the month usable.
  EXPECT_EQ(month["expenses"], 158.0);
  // Largest amount first. Groceries is 30 + 50, and Shopping is 45 + 7 + 3, where the 45 is a
  // positive amount on a credit account.
  EXPECT_EQ(month["spending_by_category"],
            (json{{{"amount", 80.0}, {"category", "Groceries"}},
                  {{"amount", 55.0}, {"category", "Shopping"}},
                  {{"amount", 20.0}, {"category", "Uncategorized"}},
                  {{"amount", 2.0}, {"category", "A > B"}},
                  {{"amount", 1.0}, {"category", "Travel"}}}));
  // Shopping has only 7 + 3 here, because d has no subcategory. For h the category and subcategory
  // are joined by " > " and split again, so "A > B" with "C" comes back as "A" and "B".
  EXPECT_EQ(month["spending_by_subcategory"],
            (json{{{"amount", 50.0}, {"category", "Groceries"}, {"subcategory", "Wholesale Club"}},
                  {{"amount", 30.0}, {"category", "Groceries"}, {"subcategory", "General Grocery"}},
                  {{"amount", 10.0}, {"category", "Shopping"}, {"subcategory", "Online Shopping"}},
                  {{"amount", 2.0}, {"category", "A"}, {"subcategory", "B"}}}));
  // Monday is 50 + 20 and Sunday 30 + 45. The slots add up to 150, which is the month's 158
  // without the 7 of e and the 1 of g.
  EXPECT_EQ(month["weekday_spending"], (json{70.0, 2.0, 3.0, 0.0, 0.0, 0.0, 75.0}))
      << "Monday first; Sunday last; no slot for an impossible day or a month-only date";
}

TEST(MonthlySummariesTest, MonthsInAscendingOrder) {
  // Given out of order and across a year's end. Keys of the fixed form "2024-02" sort as text in
  // the order of time.
  const std::vector<json> txs = {tx("a", "2025-01-02", "-1"), tx("b", "2024-12-30", "-2"), tx("c", "2024-02-01", "-3")};
  const json out = compute_monthly_summaries(txs, {});
  std::vector<std::string> keys;
  for (const auto& [key, value] : out.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"2024-02", "2024-12", "2025-01"}));
}

}  // namespace
}  // namespace wexo::teller::finance
