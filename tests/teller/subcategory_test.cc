// Subcategory inference: the examples of the keyword table, one case per
// category, and the whole-word fee keywords.
#include "teller/analytics/subcategory.h"

#include <gtest/gtest.h>

namespace wexo::teller::analytics {
namespace {

struct Case {
  // Compared exactly, including case and blanks; it selects which keywords are tried.
  const char* category;
  // As the bank writes it, mostly in capitals. infer_subcategory lower-cases it before the search,
  // since has_kw does not.
  const char* description;
  // Searched like the description, so a keyword found only here is enough, as in the Netflix row.
  const char* counterparty;
  // An empty label means that the category has no subcategories or is unknown.
  const char* label;
};

// The category is part of each case because the same word can mean different things: "UBER" gives
// Rideshare under Transportation but Delivery with "EATS" under Food & Dining, and "VANGUARD"
// gives Investment under Investments but Dividends with "DIVIDEND" under Income. Text without a
// keyword gets the category's own fallback, such as "Travel Other" or plain "Transfer". Personal
// Care stays empty even with Spotify as the counterparty. The two rows without a fee hide one
// inside a word: "nsf" in "transfer" and "atm" in "treatment".
const Case kCases[] = {
    {"Travel", "DELTA AIR LINES 0062", "", "Flights"},
    {"Travel", "DELTA", "", "Travel Other"},  // "delta " needs its blank
    {"Travel", "MARRIOTT HOTELS", "", "Lodging"},
    {"Travel", "HERTZ RENT A CAR", "", "Car Rental"},
    {"Transportation", "UBER *TRIP", "", "Rideshare"},
    {"Food & Dining", "UBER EATS", "", "Delivery"},
    {"Transportation", "SHELL OIL 123", "", "Gas & Fuel"},
    {"Transportation", "CITY PARKING", "", "Parking"},
    {"Transportation", "E-ZPASS REPLENISH", "", "Tolls"},
    {"Transportation", "BART TRANSIT", "", "Public Transit"},
    {"Transportation", "ZIPCAR", "", "Transportation Other"},
    {"Groceries", "COSTCO WHSE #0123", "", "Wholesale Club"},
    {"Groceries", "TRADER JOE'S #123", "", "Specialty Grocery"},
    {"Groceries", "SAFEWAY 1234", "", "General Grocery"},
    {"Entertainment", "", "Netflix", "Streaming Video"},
    {"Entertainment", "SPOTIFY USA", "", "Streaming Music"},
    {"Entertainment", "STEAMGAMES.COM", "", "Gaming"},
    {"Entertainment", "AMC 1234", "", "Events & Movies"},
    {"Entertainment", "BOWLING ALLEY", "", "Entertainment Other"},
    {"Shopping", "TARGET", "", "General Shopping"},
    {"Shopping", "AMZN MKTP US", "", "Online Shopping"},
    {"Shopping", "GAP OUTLET", "", "Clothing & Apparel"},
    {"Shopping", "APPLE.COM/BILL", "", "Electronics"},
    {"Shopping", "APPLE STORE R123", "", "Electronics"},
    {"Shopping", "THE HOME DEPOT", "", "Home Improvement"},
    {"Shopping", "CHEWY.COM", "", "Pet Supplies"},
    {"Personal Care", "GREAT CLIPS", "", ""},
    {"Personal Care", "anything at all", "Spotify", ""},
    {"Income", "ACME PAYROLL", "", "Payroll"},
    {"Income", "INTEREST PAYMENT", "", "Interest"},
    {"Income", "VANGUARD DIVIDEND", "", "Dividends"},
    {"Income", "IRS TREAS 310 TAX REF", "", "Tax Refund"},
    {"Income", "UPWORK INVOICE 55", "", "Freelance"},
    {"Income", "MOBILE DEPOSIT", "", "Other Income"},
    {"Housing", "WELLS MORTGAGE", "", "Mortgage"},
    {"Housing", "RENT PAYMENT", "", "Rent"},
    {"Housing", "OAKS HOA DUES", "", "HOA"},
    {"Housing", "COUNTY PROPERTY TAX", "", "Property Tax"},
    {"Housing", "PLUMBER", "", "Housing Other"},
    {"Insurance", "GEICO AUTO PAY", "", "Auto Insurance"},
    {"Insurance", "DELTA DENTAL", "", "Health Insurance"},
    {"Insurance", "LEMONADE RENTERS", "", "Home Insurance"},
    {"Insurance", "TERM LIFE POLICY", "", "Life Insurance"},
    {"Insurance", "UMBRELLA", "", "Insurance Other"},
    {"Investments", "FIDELITY 401K", "", "Retirement"},
    {"Investments", "COINBASE", "", "Brokerage"},
    {"Investments", "VANGUARD", "", "Investment"},
    {"Food & Dining", "STARBUCKS STORE", "", "Coffee & Tea"},
    {"Food & Dining", "CHIPOTLE 0912", "", "Fast Food"},
    {"Food & Dining", "OLIVE GARDEN", "", "Restaurants"},
    {"Food & Dining", "THE PUB CRAWL", "", "Bars & Alcohol"},
    {"Food & Dining", "FOOD TRUCK", "", "Dining Other"},
    {"Health & Medical", "CVS PHARMACY", "", "Pharmacy"},
    {"Health & Medical", "SMILE DENTIST", "", "Dental"},
    {"Health & Medical", "KAISER", "", "Medical"},
    {"Health & Medical", "GYM", "", "Health Other"},
    {"Utilities & Phone", "VERIZON WIRELESS", "", "Phone"},
    {"Utilities & Phone", "COMCAST", "", "Internet"},
    {"Utilities & Phone", "PG&E", "", "Electric"},
    {"Utilities & Phone", "CITY WATER BILL", "", "Water"},
    {"Utilities & Phone", "NATURAL GAS CO", "", "Gas"},
    {"Utilities & Phone", "TRASH", "", "Utilities Other"},
    {"Software & Subscriptions", "ADOBE", "", "Creative Tools"},
    {"Software & Subscriptions", "GITHUB", "", "Developer Tools"},
    {"Software & Subscriptions", "DROPBOX", "", "Productivity"},
    {"Software & Subscriptions", "OPENAI", "", "AI Services"},
    {"Software & Subscriptions", "NOTION", "", "Software Other"},
    {"Transfers & Fees", "ZELLE TO JOHN", "", "P2P Transfer"},
    {"Transfers & Fees", "MONTHLY SERVICE FEE", "", "Bank Fees"},
    {"Transfers & Fees", "NSF FEE", "", "Bank Fees"},
    {"Transfers & Fees", "NSF-RETURNED ITEM", "", "Bank Fees"},
    {"Transfers & Fees", "ATM WITHDRAWAL", "", "ATM"},
    {"Transfers & Fees", "ATM#0042", "", "ATM"},
    // Fee words inside ordinary words are no fees.
    {"Transfers & Fees", "TRANSFER TO SAVINGS", "", "Transfer"},
    {"Transfers & Fees", "TREATMENT CENTER", "", "Transfer"},
    {"Transfers & Fees", "WIRE TRANSFER", "Bank Fee Refund", "Bank Fees"},
    // Category names are exact.
    {"travel", "DELTA AIR LINES", "", ""},
    {"Travel ", "DELTA AIR LINES", "", ""},
    // Only A-Z are lower-cased.
    {"Food & Dining", "CAFÉ ROUGE", "", "Dining Other"},
};

TEST(SubcategoryTest, TableOfTransactions) {
  for (const Case& c : kCases) {
    // The rows have no names, so the message prints all three inputs to identify the one that
    // failed. EXPECT_ lets the remaining rows run, which shows the full effect of a changed
    // keyword.
    EXPECT_EQ(infer_subcategory(c.category, c.description, c.counterparty), c.label)
        << c.category << " / " << c.description << " / " << c.counterparty;
  }
}

// Tests the search on its own, without the lower-casing that infer_subcategory does first. The
// texts here are therefore already in lower case, except where case is the point.
TEST(SubcategoryTest, HasKeyword) {
  // Plain keywords match anywhere in a text, even inside a longer word. The blank in "cafe " is
  // the only thing that keeps it from matching a longer word that starts the same way.
  const Keyword coffee[] = {"coffee", "cafe "};
  EXPECT_TRUE(has_kw("blue bottle coffee", "", coffee));
  EXPECT_TRUE(has_kw("", "cafe rouge", coffee)) << "the second text is searched too";
  EXPECT_FALSE(has_kw("cafe", "", coffee)) << "the trailing blank is part of the keyword";
  EXPECT_FALSE(has_kw("COFFEE", "", coffee)) << "case-sensitive";
  // word() asks for a whole word: the characters next to the match must not be letters. The start
  // and the end of the text count as boundaries too.
  const Keyword fees[] = {word("nsf")};
  EXPECT_TRUE(has_kw("nsf", "", fees));
  // The blank before and the full stop after are both boundaries.
  EXPECT_TRUE(has_kw("returned nsf.", "", fees));
  EXPECT_TRUE(has_kw("nsf123", "", fees)) << "digits are no letters";
  // "nsf" stands at offset 3 of "transfer", between "a" and "e", so letters touch it on both
  // sides.
  EXPECT_FALSE(has_kw("transfer", "", fees));
  // The match at offset 3 is rejected and the one at offset 9 accepted. A search that gave up
  // after the first occurrence would miss the fee.
  EXPECT_TRUE(has_kw("transfer nsf", "", fees)) << "a later whole-word occurrence counts";
}

}  // namespace
}  // namespace wexo::teller::analytics
