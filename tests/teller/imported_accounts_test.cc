// The accounts of the CSV import: how a file's account names become typed
// accounts, and how a row is filed under one with its sign and category.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "teller/imported_accounts.h"
#include "teller/imports/filing.h"

namespace wexo::teller {
namespace {

// The id is all that passes from the first call to the second, so the shown name, type and subtype
// must be recoverable from it alone. That is what lets a stored row, which keeps an account id,
// lead back to a typed account.
TEST(ImportedAccountsTest, NamesBecomeTypedAccounts) {
  struct Case {
    const char* name;
    const char* account_name;
    const char* id;
    // The name read back out of the id, so it is the tidied form and not the raw text. A blank
    // name leaves nothing to read back, and the default name stands in.
    const char* shown;
    const char* type;
    const char* subtype;
  } cases[] = {
      {"a checking account", "Everyday Checking", "import:Everyday Checking", "Everyday Checking", "depository",
       "checking"},
      {"a card by its network", "Household Visa", "import:Household Visa", "Household Visa", "credit", "credit_card"},
      {"a card by the word", "Rewards credit CARD", "import:Rewards credit CARD", "Rewards credit CARD", "credit",
       "credit_card"},
      {"a debit card spends from the bank", "Debit Card", "import:Debit Card", "Debit Card", "depository", "checking"},
      {"savings", "Rainy Day Savings", "import:Rainy Day Savings", "Rainy Day Savings", "depository", "savings"},
      {"a word inside another is none", "Cardinal Bank", "import:Cardinal Bank", "Cardinal Bank", "depository",
       "checking"},
      {"white space is tidied", "  Household \t Visa ", "import:Household Visa", "Household Visa", "credit",
       "credit_card"},
      {"no name", " ", "import", kImportedAccountName, "depository", "checking"},
  };
  // Traced for the white space case: "  Household \t Visa " loses its outer blanks, its inner run
  // becomes one space, the id is "import:Household Visa", and the word Visa then makes it credit
  // and credit_card. A blank name gives "import", without the colon.
  for (const Case& c : cases) {
    const std::string id = imported_account_id(c.account_name);
    EXPECT_EQ(id, c.id) << c.name;
    const ImportedAccount account = describe_imported_account(id);
    EXPECT_EQ(account.name, c.shown) << c.name;
    EXPECT_EQ(account.type, c.type) << c.name;
    EXPECT_EQ(account.subtype, c.subtype) << c.name;
  }
  // Ids the import did not form from a name, as rows stored before names were read carry.
  for (const char* id : {"import", "csv-savings", "import:"}) {
    // "import:" has the prefix but no name after it, and "csv-savings" has no prefix. Both fall
    // back to the default name and the depository type, so an unknown id still describes an
    // account instead of failing.
    const ImportedAccount account = describe_imported_account(id);
    EXPECT_EQ(account.name, kImportedAccountName) << id;
    EXPECT_EQ(account.type, "depository") << id;
  }
  // The whole object is compared, so a missing or extra key fails as surely as a changed value.
  // The balances are null, while the other unknown fields are empty strings.
  EXPECT_EQ(imported_account_row("import:Household Visa"),
            (json{{"balance_available", nullptr},
                  {"balance_ledger", nullptr},
                  {"enrollment_id", ""},
                  {"id", "import:Household Visa"},
                  {"institution", kImportedInstitution},
                  {"last_four", ""},
                  {"name", "Household Visa"},
                  {"subtype", "credit_card"},
                  {"type", "credit"}}));
}

// The sign depends on the account that the name leads to: a row of a credit account is stored with
// its sign turned, so a charge of "-12.68" becomes "12.68", and a depository row keeps its sign.
TEST(ImportFilingTest, RowsTakeTheirAccountsSign) {
  struct Case {
    const char* name;
    // When set, this is the account id as it stands and the amount is kept as written. The last
    // case names a Visa card, which would otherwise turn "-3.00" into "3.00".
    std::optional<std::string> chosen;
    const char* account_name;
    const char* amount;
    const char* account_id;
    // Compared as text, so the exact form counts: "+5.00" becomes "-5.00" with the plus gone, and
    // "0.00" must not become "-0.00".
    const char* stored;
  } cases[] = {
      {"a checking debit", std::nullopt, "Everyday Checking", "-12.68", "import:Everyday Checking", "-12.68"},
      {"a card charge", std::nullopt, "Household Visa", "-12.68", "import:Household Visa", "12.68"},
      {"a card refund", std::nullopt, "Household Visa", "64.99", "import:Household Visa", "-64.99"},
      {"a signed card refund", std::nullopt, "Household Visa", "+5.00", "import:Household Visa", "-5.00"},
      {"zero keeps no sign", std::nullopt, "Household Visa", "0.00", "import:Household Visa", "0.00"},
      {"no account column", std::nullopt, "", "-3.00", "import", "-3.00"},
      {"the commit's account wins", std::string("acc_card"), "Household Visa", "-3.00", "acc_card", "-3.00"},
  };
  for (const Case& c : cases) {
    const imports::RowFiling filed = imports::file_row(c.chosen, c.account_name, c.amount);
    EXPECT_EQ(filed.account_id, c.account_id) << c.name;
    EXPECT_EQ(filed.amount, c.stored) << c.name;
  }
}

// The type follows from the amount's sign, the account type and the category together. The
// category is stored without its outer blanks, and the transaction's id is carried over so that
// the classification can be joined to its row.
TEST(ImportFilingTest, TheFilesCategoryIsTheClassification) {
  CachedTransaction pay;
  pay.id = "imp_1";
  pay.amount = "4385.20";
  pay.tx_type = "credit";
  const auto income = imports::file_classification(pay, "depository", " Income ");
  ASSERT_TRUE(income);
  EXPECT_EQ(income->tx_id, "imp_1");
  EXPECT_EQ(income->category, "Income");
  EXPECT_EQ(income->tx_type, "income");
  EXPECT_EQ(income->subcategory, "");

  // A positive amount again, as in the income case above, but on a credit account: the same sign
  // now has to mean spending.
  CachedTransaction charge = pay;
  charge.amount = "12.68";
  charge.tx_type = "debit";
  EXPECT_EQ(imports::file_classification(charge, "credit", "Food & Dining")->tx_type, "expense")
      << "a card's positive amount is a charge";
  // Only the category differs from the check before, so here it outweighs the sign and the account
  // type.
  EXPECT_EQ(imports::file_classification(charge, "credit", "Transfers & Fees")->tx_type, "transfer");
  EXPECT_FALSE(imports::file_classification(charge, "credit", "  ")) << "no category in the file";
}

// The commit's classifier finds each type once, and always the one that
// file_classification gives the row.
TEST(ImportFilingTest, TheClassifierGivesWhatEachRowsClassificationIs) {
  // The rows vary sign, tx_type, account type and category one or two at a time, so an input left
  // out of the classifier's reckoning shows up as a wrong type. The first row comes again as the
  // ninth, which makes a repeat within one pass.
  struct Row {
    const char* amount;
    const char* tx_type;
    const char* account_type;
    const char* category;
  } rows[] = {
      {"4385.20", "credit", "depository", "Income"}, {"-4385.20", "credit", "depository", "Income"},
      {"0.00", "credit", "depository", "Income"},    {"12.68", "debit", "credit", "Food & Dining"},
      {"-12.68", "debit", "credit", "Food & Dining"}, {"-12.68", "debit", "depository", "Food & Dining"},
      {"12.68", "transfer", "depository", "Food & Dining"}, {"12.68", "", "depository", " Food & Dining "},
      {"4385.20", "credit", "depository", "Income"}, {"-3.00", "", "credit", "  "},
  };
  // Made once, outside the loop, so the second pass meets whatever the classifier kept from the
  // first. Made anew for each pass, it would be tested for reuse by the repeated row alone.
  imports::FileClassifier classifier;
  for (int pass = 0; pass < 2; ++pass) {
    int i = 0;
    for (const Row& r : rows) {
      CachedTransaction tx;
      // The first and ninth rows are alike except for their ids, imp_0 and imp_8. A remembered
      // result handed back with its old id would therefore fail the tx_id check.
      tx.id = "imp_" + std::to_string(i++);
      tx.amount = r.amount;
      tx.tx_type = r.tx_type;
      const auto expected = imports::file_classification(tx, r.account_type, r.category);
      const auto got = classifier.classify(tx, r.account_type, r.category);
      // Must stop the test on a mismatch, because the checks below read through both optionals.
      // The row with the blank category has neither, and is passed over.
      ASSERT_EQ(got.has_value(), expected.has_value()) << r.amount << " " << r.category;
      if (!got) continue;
      EXPECT_EQ(got->tx_id, tx.id);
      EXPECT_EQ(got->tx_type, expected->tx_type) << r.amount << " " << r.tx_type << " " << r.account_type << " "
                                                 << r.category;
      EXPECT_EQ(got->category, expected->category);
    }
  }
}

}  // namespace
}  // namespace wexo::teller
