// The sign and category rules: spending, income, the three kinds, category
// resolution and the sign guard, with every example of the rules.
#include "teller/finance/sign_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "teller/finance/categories.h"

namespace wexo::teller::finance {
namespace {

// The parameters are json, not strings, so that a case can pass a value of the wrong type, such as
// a number for the amount or for tx_type.
json tx(json amount, json account_type, json tx_type = "card_payment", json description = "ACME STORE") {
  return {{"amount", std::move(amount)},
          {"account_type", std::move(account_type)},
          {"tx_type", std::move(tx_type)},
          {"description", std::move(description)}};
}

// An empty optional means that the transaction does not count as that kind at all, which differs
// from an amount of zero.
struct AmountCase {
  const char* name;
  json tx;
  std::optional<double> spending;
  std::optional<double> income;
};

const std::optional<double> kNone;

// The meaning of the sign depends on the account: money out is negative on a depository account,
// but a charge is positive on a credit account. Both results are positive, so "-25.00" on
// depository is spending of 25. Amounts must be plain decimal text, and account types match by
// exact case.
TEST(SignRulesTest, SpendingAndIncome) {
  const AmountCase cases[] = {
      {"debit on depository", tx("-25.00", "depository"), 25.0, kNone},
      {"debit on credit", tx("-25.00", "credit"), kNone, kNone},
      {"charge on credit", tx("25.00", "credit"), 25.0, kNone},
      {"Credit with capital C is no credit account", tx("-25.00", "Credit"), 25.0, kNone},
      {"deposit on depository", tx("1500", "depository"), kNone, 1500.0},
      {"deposit on checking", tx("10", "checking"), kNone, 10.0},
      {"deposit on savings", tx("10", "savings"), kNone, 10.0},
      {"deposit on an unknown account type", tx("10", "brokerage"), kNone, kNone},
      {"deposit without account type", json{{"amount", "10"}}, kNone, kNone},
      {"transfer out", tx("-25", "depository", "transfer"), kNone, kNone},
      {"fee", tx("-25", "depository", "fee"), kNone, kNone},
      {"refund out counts as spending", tx("-25", "depository", "refund"), 25.0, kNone},
      {"refund in is no income", tx("25", "depository", "refund"), kNone, kNone},
      {"transfer in", tx("25", "depository", "transfer"), kNone, kNone},
      {"amount as a JSON number", tx(-25.0, "depository"), kNone, kNone},
      {"amount with a dollar sign", tx("-$25", "depository"), kNone, kNone},
      {"zero", tx("0", "depository"), kNone, kNone},
      {"zero on credit", tx("0", "credit"), kNone, kNone},
      {"tx_type not a string", tx("-5", "depository", 3), 5.0, kNone},
      {"not an object", json::array({"-5"}), kNone, kNone},
  };
  for (const AmountCase& c : cases) {
    EXPECT_EQ(spending_amount(c.tx), c.spending) << c.name;
    // With no overrides, only the rules on sign, account and type decide. No case in the table
    // counts as both spending and income.
    EXPECT_EQ(income_amount_with_overrides(c.tx, {}), c.income) << c.name;
  }
}

// An override lifts the exclusion by tx_type and nothing else: the account must still be one that
// takes income and the amount must still be positive.
TEST(SignRulesTest, IncomeOverridesCountWhateverTheType) {
  const json refund = tx("40", "depository", "refund", "ACME PAYROLL DES:PAYROLL");
  EXPECT_EQ(income_amount_with_overrides(refund, {}), kNone);
  EXPECT_EQ(income_amount_with_overrides(refund, {"OTHER"}), kNone);
  // The key is the part of the description before " DES:", so "ACME PAYROLL DES:PAYROLL" is
  // matched by "ACME PAYROLL".
  EXPECT_EQ(income_amount_with_overrides(refund, {"ACME PAYROLL"}), 40.0);
  EXPECT_EQ(income_amount_with_overrides(tx("40", "credit", "refund", "ACME PAYROLL DES:X"), {"ACME PAYROLL"}), kNone)
      << "never income on a credit account";
  EXPECT_EQ(income_amount_with_overrides(tx("-40", "depository", "refund", "ACME PAYROLL DES:X"), {"ACME PAYROLL"}),
            kNone);
  // A fee is normally no income. It counts here only because the missing description gives an
  // empty key and the set holds an empty entry.
  EXPECT_EQ(income_amount_with_overrides(json{{"amount", "5"}, {"account_type", "savings"}, {"tx_type", "fee"}}, {""}),
            5.0)
      << "no description gives the empty key";
}

struct KindCase {
  const char* name;
  const char* category;
  json tx;
  const char* kind;
};

// The category is looked at before the amount: a deposit of 100 under investments is a transfer,
// although its sign alone would make it income. Then income and spending are tried, and what is
// neither, such as a card payment or a missing amount, is a transfer.
TEST(SignRulesTest, ClassifyTxType) {
  const KindCase cases[] = {
      {"investments in lower case", "investments", tx("100", "depository"), "transfer"},
      {"transfers and fees", "TRANSFERS & FEES", tx("-100", "depository"), "transfer"},
      {"loan and debt", "Loan & Debt", tx("-100", "depository"), "transfer"},
      {"loan and debt in lower case falls through", "loan & debt", tx("-100", "depository"), "expense"},
      {"deposit", "Income", tx("100", "depository"), "income"},
      {"spending", "Groceries", tx("-100", "depository"), "expense"},
      {"refund deposit", "Shopping", tx("100", "depository", "refund"), "transfer"},
      {"card charge", "Shopping", tx("100", "credit"), "expense"},
      {"card payment", "Shopping", tx("-100", "credit"), "transfer"},
      {"no amount", "Shopping", tx(nullptr, "credit"), "transfer"},
  };
  for (const KindCase& c : cases) EXPECT_EQ(classify_tx_type(c.category, c.tx), c.kind) << c.name;
}

// The guard takes the amount as a number, unlike the functions above, which read it as text from
// the transaction. NaN and infinity can therefore reach it and have their own cases.
struct GuardCase {
  const char* name;
  const char* proposed;
  const char* account_type;
  const char* description;
  const char* counterparty;
  double amount;
  const char* result;
};

// The cases show an order of precedence. A zero or non-finite amount keeps the proposal, even with
// a transfer descriptor. Next, a transfer descriptor wins for either sign. Only then does the sign
// count: money in turns a spending category, Tax or Uncategorized into Income, and money out
// proposed as Income becomes Loan & Debt with payment or collection wording, otherwise Transfers &
// Fees.
TEST(SignRulesTest, SignGuard) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const GuardCase cases[] = {
      {"zero changes nothing", "Shopping", "depository", "ONLINE BANKING TRANSFER", "", 0, "Shopping"},
      {"nan changes nothing", "Tax", "depository", "ONLINE BANKING TRANSFER", "", nan, "Tax"},
      {"infinity changes nothing", "Tax", "depository", "", "", -inf, "Tax"},
      {"deposit proposed as shopping", "Shopping", "depository", "ACME", "", 1500, "Income"},
      {"debit proposed as income, payment descriptor", "Income", "depository", "ACME DES:PAYMENT", "", -200,
       "Loan & Debt"},
      {"debit proposed as income, lower case descriptor", "Income", "depository", "acme loan pmt", "", -200,
       "Loan & Debt"},
      {"debit proposed as income, collection counterparty", "Income", "depository", "ACME", "Acme Collections", -200,
       "Loan & Debt"},
      {"debit proposed as income", "Income", "depository", "ACME", "", -50, "Transfers & Fees"},
      {"deposit proposed as investments", "Investments", "depository", "ACME", "", 12, "Investments"},
      {"card refund proposed as groceries", "Groceries", "CREDIT_CARD", "ACME", "", -30, "Income"},
      {"card charge proposed as groceries", "Groceries", "credit", "ACME", "", 30, "Groceries"},
      {"deposit proposed as tax", "Tax", "checking", "IRS", "", 300, "Income"},
      {"deposit proposed as uncategorized", "Uncategorized", "", "X", "", 3, "Income"},
      {"deposit proposed as income", "Income", "", "X", "", 3, "Income"},
      {"spending names are exact", "groceries", "", "X", "", 3, "groceries"},
      {"transfer descriptor wins", "Income", "depository", "Transfer to Chk 1234", "", 500, "Transfers & Fees"},
      {"transfer descriptor on money out", "Groceries", "depository", "TRANSFER FROM ACCT 9", "", -5,
       "Transfers & Fees"},
      {"debit proposed as shopping stays", "Shopping", "depository", "ACME", "", -5, "Shopping"},
  };
  for (const GuardCase& c : cases) {
    // On a card the sign is turned round: -30 on CREDIT_CARD is money in and becomes Income, while
    // a charge of 30 keeps Groceries. The account type may be in upper case here, unlike in
    // spending_amount.
    EXPECT_EQ(sign_guard(c.proposed, c.account_type, c.description, c.counterparty, c.amount), c.result) << c.name;
  }
}

using Pair = std::pair<std::string, std::string>;

// A name added to the spending categories also changes the guard, which turns deposits proposed
// under such a name into Income.
TEST(SignRulesTest, CategoryVocabularyAndResolution) {
  for (const char* category : {"Food & Dining", "Groceries", "Shopping", "Transportation", "Travel", "Entertainment",
                               "Health & Medical", "Personal Care", "Education", "Housing", "Utilities & Phone",
                               "Insurance", "Software & Subscriptions", "Charity & Gifts", "Business"}) {
    EXPECT_TRUE(is_spending_category(category)) << category;
  }
  // Case matters, so "groceries" is no spending category. This agrees with the guard's case that
  // leaves the lower-case name alone.
  for (const char* category : {"groceries", "Income", "Tax", "Uncategorized", "Loan & Debt", "Investments", ""}) {
    EXPECT_FALSE(is_spending_category(category)) << category;
  }
  // Investments is accepted in lower case, but the full name is needed: "Transfers" alone does not
  // match "Transfers & Fees".
  EXPECT_TRUE(is_non_spending("investments"));
  EXPECT_TRUE(is_non_spending("Transfers & Fees"));
  EXPECT_FALSE(is_non_spending("Transfers"));

  // The fourth field of a record is the category and the fifth is the name that the pair returns.
  // Record b has a name without a category.
  const IntelligenceMap intelligence = {{"a", {"a", "expense", "", "Groceries", "Wholesale Club"}},
                                        {"b", {"b", "expense", "", "", "Orphan"}}};
  EXPECT_EQ(resolve_category(intelligence, "a"), "Groceries");
  EXPECT_EQ(resolve_category(intelligence, "b"), "Uncategorized") << "an empty category";
  EXPECT_EQ(resolve_category(intelligence, "zz"), "Uncategorized") << "no record";
  EXPECT_EQ(resolve_category_pair(intelligence, "a"), (Pair("Groceries", "Wholesale Club")));
  // The fallback replaces only the empty category; the name beside it is kept. Without a record,
  // the name is empty too.
  EXPECT_EQ(resolve_category_pair(intelligence, "b"), (Pair("Uncategorized", "Orphan")));
  EXPECT_EQ(resolve_category_pair(intelligence, "zz"), (Pair("Uncategorized", "")));
  // The plain map follows the same rule: an empty text counts as no category, just like a missing
  // id.
  const CategoryMap categories = {{"a", "Travel"}, {"b", ""}};
  EXPECT_EQ(resolve_category_str(categories, "a"), "Travel");
  EXPECT_EQ(resolve_category_str(categories, "b"), "Uncategorized");
  EXPECT_EQ(resolve_category_str(categories, "c"), "Uncategorized");
}

}  // namespace
}  // namespace wexo::teller::finance
