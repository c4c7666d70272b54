// Category canonicalisation and refinement, and the category lookup that
// chains them to the profile store.
#include "teller/merchant_intel/categories.h"

#include <gtest/gtest.h>

namespace wexo::teller::merchant_intel {
namespace {

// Each row is one category, type and functional group with the name it must end up as. Type and
// group are consulted only when the category is exactly "Financial": "Groceries" with type "fee"
// and group "Loans" stays "Groceries", and a category that no rule knows passes through unchanged.
TEST(CanonicalizeCategory, MapsOldNamesAndDecidesFinancial) {
  struct Case {
    const char* category;
    const char* type;
    const char* group;
    const char* expected;
  };
  // The "Financial" rows fix the order of the decision. The type comes first, so "fee" with group
  // "Stock Trading" gives "Transfers & Fees" and not "Investments". A type such as "other" leaves
  // the choice to words inside the group, and a group without a known word falls back to
  // "Transfers & Fees". Both are compared without regard to case, as "CREDIT" and "Online STOCK
  // broker" show.
  const Case cases[] = {
      {"Government", "other", "", "Tax"},
      {"Charity", "other", "", "Charity & Gifts"},
      {"Health", "other", "", "Health & Medical"},
      {"Auto & Transport", "other", "", "Transportation"},
      {"Software & Tech", "other", "", "Software & Subscriptions"},
      {"Groceries", "fee", "Loans", "Groceries"},
      {"Uncategorized", "income", "", "Uncategorized"},
      {"Something Else", "other", "", "Something Else"},
      {"financial", "fee", "", "financial"},  // compared exactly
      {"Financial", "fee", "Stock Trading", "Transfers & Fees"},
      {"Financial", "income", "", "Income"},
      {"Financial", "Payroll", "", "Income"},
      {"Financial", "CREDIT", "Anything", "Loan & Debt"},
      {"Financial", "mortgage", "", "Loan & Debt"},
      {"Financial", "auto_loan", "", "Loan & Debt"},
      {"Financial", "credit_card_payment", "", "Loan & Debt"},
      {"Financial", "other", "Online STOCK broker", "Investments"},
      {"Financial", "other", "Charting tools", "Investments"},
      {"Financial", "other", "Life Insurance", "Insurance"},
      {"Financial", "other", "Personal loans", "Loan & Debt"},
      {"Financial", "other", "Debt relief", "Loan & Debt"},
      {"Financial", "other", "", "Transfers & Fees"},
      {"Financial", "bank", "Checking", "Transfers & Fees"},
  };
  for (const Case& c : cases) {
    // The rows have no name, so the three inputs are printed to tell which one failed.
    EXPECT_EQ(canonicalize_category_with_fg(c.category, c.type, c.group), c.expected)
        << c.category << " / " << c.type << " / " << c.group;
  }
}

TEST(RefineCategory, CorrectsFromDescriptionAndCounterparty) {
  struct Case {
    const char* name;
    const char* category;
    const char* description;
    const char* counterparty;
    const char* expected;
  };
  // Several rules can fit one description, so the rows also fix their rank. "ACME DIRECT DEP"
  // alone means "Income", but a counterparty with "Collection" turns it into "Loan & Debt". The
  // word PAYROLL has to stand apart or end the text, so "ACMEPAYROLL" changes nothing. "CHASE CARD
  // PAYMENT" corrects "Transfers & Fees" but leaves "Shopping" alone, while a transfer to an own
  // account replaces even "Housing" or "Income".
  const Case cases[] = {
      {"collection descriptor", "Shopping", "ACME DES:COLLECTION ID:1", "", "Loan & Debt"},
      {"collection glued", "Income", "ACME DESCOLLECTION", "", "Loan & Debt"},
      {"collection counterparty wins over payroll", "Income", "ACME DIRECT DEP", "Midland Collection", "Loan & Debt"},
      {"payroll descriptor", "Shopping", "ACME INC DES:PAYROLL ID:9", "", "Income"},
      {"direct deposit in lower case", "Shopping", "acme direct dep", "", "Income"},
      {"dir dep", "Transfers & Fees", "ACME DIR DEP", "", "Income"},
      {"payroll between spaces", "Shopping", "ACME PAYROLL 0315", "", "Income"},
      {"payroll before a tab", "Shopping", "ACME PAYROLL\tX", "", "Income"},
      {"payroll at the end", "Shopping", "ACME PAYROLL", "", "Income"},
      {"payroll glued to a word", "Shopping", "ACMEPAYROLL", "", "Shopping"},
      {"card payment booked as transfer", "Transfers & Fees", "CHASE CARD PAYMENT", "", "Loan & Debt"},
      {"card payment on another category", "Shopping", "CHASE CARD PAYMENT", "", "Shopping"},
      {"credit card payment code", "Transfers & Fees", "CAPITAL ONE DES:CRCARDPMT", "", "Loan & Debt"},
      {"e-payment", "Transfers & Fees", "DISCOVER E-PAYMENT", "", "Loan & Debt"},
      {"ach hold with payment", "Transfers & Fees", "ACH HOLD AMEX PAYMENT", "", "Loan & Debt"},
      {"ach hold alone", "Transfers & Fees", "ACH HOLD AMEX", "", "Transfers & Fees"},
      {"ach hold then own transfer", "Housing", "ACH HOLD TRANSFER TO ACCT 99", "", "Transfers & Fees"},
      {"own transfer", "Shopping", "TRANSFER TO CHK 1234", "", "Transfers & Fees"},
      {"online banking transfer", "Income", "ONLINE BANKING TRANSFER FROM SAV", "", "Transfers & Fees"},
      {"nothing to correct", "Groceries", "KROGER 123", "Kroger", "Groceries"},
      {"counterparty counts only for collections", "Groceries", "KROGER", "DIRECT DEP", "Groceries"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refine_category_with_context(c.category, c.description, c.counterparty), c.expected) << c.name;
  }
}

// The process-wide store is filled from the compiled-in seed here.
TEST(LookupCategory, ChainsTheLookupWithBothSteps) {
  // The expected categories come from seed profiles, so an edit to the seed entries of these
  // merchants can change the results here. This description holds nothing that refinement would
  // correct.
  EXPECT_EQ(lookup_category_with_context("NETFLIX", "NETFLIX.COM 866-579-7172 CA", ""), "Entertainment");
  // The description carries the card payment code that refinement turns from "Transfers & Fees"
  // into "Loan & Debt".
  EXPECT_EQ(lookup_category_with_context("CAPITAL ONE", "CAPITAL ONE DES:CRCARDPMT ID:XXXX", ""), "Loan & Debt");
  EXPECT_EQ(lookup_category_with_context("ADP", "ADP WAGE PAY DES:PAYROLL", ""), "Income");
  // One letter of the name is missing, so an exact key cannot match.
  EXPECT_EQ(lookup_category_with_context("STARBUKS", "STARBUKS 1234", ""), "Food & Dining") << "a fuzzy match";
  // DIRECT DEP would make refinement answer "Income" for a known merchant, so an empty result
  // shows that the lookup stopped before it.
  EXPECT_EQ(lookup_category_with_context("QQZX UNHEARD OF", "QQZX UNHEARD OF DIRECT DEP", ""), std::nullopt)
      << "no profile: neither step runs";
}

}  // namespace
}  // namespace wexo::teller::merchant_intel
