// The merchant key: every example of the rules, and the edge cases of each
// step (markers, prefixes, the star rule, dropped words, trailing words).
#include "teller/analytics/merchant.h"
#include "teller/analytics/merchant_key_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace wexo::teller::analytics {
namespace {

// Checks how normalize_merchant turns a bank description into a merchant key, with one table of
// descriptions and expected keys serving three tests. The first calls the function directly, the
// second asks MerchantKeyMemo for the same keys twice, and the third feeds plain keys back in and
// expects them unchanged. The other tests pin the helpers for abbreviations, title case and
// country codes, and the handling of bytes that are not valid UTF-8.
struct Case {
  const char* name;
  std::string description;
  // An empty key means that nothing in the description was left to name a merchant.
  const char* key;
};

// Many rows pin the order of the steps. In "NETFLIX.COM 866-579-7172 CA" the state goes, the phone
// number goes because it holds 3 + 3 + 4 = 10 digits, and ".COM" goes, leaving NETFLIX; with one
// digit fewer the number stays. In "ACME DESREFUND DESPAYMENT" the keyword PAYMENT is tried before
// REFUND, so the company is all the text before DESPAYMENT. Moving a step or a keyword can
// therefore change keys that look unrelated.
const Case kCases[] = {
    // Empty and all-noise descriptions.
    {"empty", "", ""},
    {"single letters dropped", "A B C", ""},
    {"lone country code", "USA", ""},
    {"only noise words", "POS DEBIT CARD PURCHASE", ""},
    {"only white space", " \t\u00a0 ", ""},
    // Processor prefixes and markers.
    {"square prefix", "SQ *BLUE BOTTLE COFFEE", "BLUE BOTTLE COFFEE"},
    {"paypal prefix", "PP*ETSY SELLER", "ETSY SELLER"},
    {"marker in the middle", "SOMETHING SQ *COFFEE CORNER", "COFFEE CORNER"},
    {"marker with nothing after it is passed over", "ACME SQ *", "ACME SQ"},
    {"one prefix only", "SQ *TST* PIZZA", "PIZZA"},
    {"toast prefix lower case", "tst* joe's pizza", "JOE'S PIZZA"},
    // Amazon, chains, abbreviations.
    {"amazon marketplace", "AMZN Mktp US*2K4L12345", "AMAZON"},
    {"abbreviation alone", "AMZN", "AMAZON"},
    {"home depot code", "HD", "HOME DEPOT"},
    {"country code after a name", "SPOTIFY USA", "SPOTIFY"},
    {"domain suffix", "NETFLIX.COM", "NETFLIX"},
    {"ten digits across a phone number", "NETFLIX.COM 866-579-7172 CA", "NETFLIX"},
    {"nine digits stay", "NETFLIX.COM 866-579-717", "NETFLIX 866-579-717"},
    {".COM goes before .CO", "ACME.COMPANY", "ACME PANY"},
    {".CO hits the start of a longer suffix", "ACME.COOP", "ACME OP"},
    {"web address with a path", "WWW.EXAMPLE.COM/BILLING", "EXAMPLE /BILLING"},
    // Store numbers, states, cities after chains.
    {"target store and city", "TARGET 00012345 ANYTOWN MN", "TARGET"},
    {"two-word chain with city", "WAL MART 1234 ANYTOWN TX", "WAL MART"},
    {"two-word chain without city", "WAL MART TX", "WAL MART"},
    {"wholefds chain expanded", "WHOLEFDS MKT TX", "WHOLE FOODS MKT"},
    {"no chain keeps the city", "CHECKCARD 0115 STARBUCKS STORE 12345 SEATTLE WA", "STARBUCKS SEATTLE"},
    {"city not all letters stays", "TARGET T-100 MN", "TARGET T-100"},
    {"chain code first word", "CVS 1234 SPRINGFIELD IL", "CVS PHARMACY"},
    {"city needs three letters", "SHELL OK TX", "SHELL"},
    {"state alone", "CA", ""},
    {"state after a name", "ACME CA", "ACME"},
    {"two states", "ACME NY CA", "ACME"},
    {"state test only for a two-letter last word", "ACME CA USA", "ACME"},
    // ACH company names.
    {"ach line", "ACME UTILITIES CO DES:PAYMENT ID:XX1234 INDN:ACCOUNT HOLDER CO ID:XX5678 WEB", "ACME UTILITIES"},
    {"ach keyword without colon", "ACME DESPAYROLL", "ACME"},
    {"ach keyword after a blank", "CITY WATER DEPT DES PAYMENT", "CITY WATER DEPT"},
    {"ach company suffixes", "ACME FOODS INC LLC DES:PAYROLL", "ACME FOODS"},
    {"ach company kept at one word", "CORP DES:PAYROLL", "CORP"},
    {"ach company abbreviation", "NFLX DES:PAYMENT", "NETFLIX"},
    {"ach company keeps other characters", "CAFÉ Ünïon DES:PAYMENT", "CAFÉ ÜNïON"},
    {"ach company full upper mapping of the first character", "ßeta labs DES:PAYMENT", "SSETA LABS"},
    {"des at the start is no company and cuts everything", " DES:PAYROLL ACME", ""},
    {"keyword at the start is no company", "DESPAYROLL ACME", "DESPAYROLL ACME"},
    {"only the first occurrence of a pattern counts", "DESPAYROLL ACME DESPAYROLL", "DESPAYROLL ACME DESPAYROLL"},
    {"keywords tried in table order", "ACME DESREFUND DESPAYMENT", "ACME DESREFUND"},
    // Dates and numbers.
    {"iso date", "2024-01-15 COFFEE HOUSE", "COFFEE HOUSE"},
    {"us date with year", "01/15/24 JOE'S DINER", "JOE'S DINER"},
    {"short us date kept", "1/15 JOE'S DINER", "1/15 JOE'S DINER"},
    {"month and day", "01/15 JOE'S DINER", "JOE'S DINER"},
    {"ten digits in one word", "ACME X1234567890", "ACME"},
    {"six digits in a mixed word", "ACME A1B2C3D4E5F6", "ACME A1B2C3D4E5F6"},
    {"three digits stay", "ACME 123", "ACME 123"},
    {"single digit stays", "ACME 7", "ACME 7"},
    // The star rule.
    {"plan word after a long name", "HULUPLUSX*MONTHLY", "HULUPLUS"},
    {"blank before the star", "HULU 12*MONTHLY", "HULU 12"},
    {"short name before the star", "HULU*MONTHLY", "HULU"},
    {"long name, no plan word", "NETFLIXCOM*ABC", "NETFLIXCOM"},
    {"star first", "*ACME*SHOP", "ACME SHOP"},
    // Characters and suffixes.
    {"characters filtered", "JOE'S CAFÉ & BAR (DOWNTOWN)", "JOE'S CAF & BAR DOWNTOWN"},
    {"general suffixes", "ACME INC CORP", "ACME"},
    {"suffix never below one word", "CORP", "CORP"},
    {"cut markers", "ACME TRACE 12345 ID:99", "ACME"},
    {"unicode white space splits words", "BLUE\u2003BOTTLE", "BLUE BOTTLE"},
};

TEST(MerchantKeyTest, TableOfDescriptions) {
  for (const Case& c : kCases) {
    EXPECT_EQ(normalize_merchant(c.description), c.key) << c.name << ": " << c.description;
  }
}

TEST(MerchantKeyTest, TheMemoGivesTheKeyOfEveryDescriptionAndKeepsIt) {
  MerchantKeyMemo memo;
  // The first round meets each description as new and the second asks for it again, so a stored
  // key is compared as well as a computed one.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : kCases) {
      EXPECT_EQ(memo.key_of(c.description), c.key) << c.name << " in round " << round;
    }
  }
  // Held as a reference on purpose: the checks below need the address of the stored key, and a
  // copy would hide an entry that moved.
  const std::string& first = memo.key_of("SQ *BLUE BOTTLE 12");
  // A thousand different descriptions, from "ACME #0" to "ACME #999", so that growth would show if
  // it moved entries.
  for (int i = 0; i < 1000; ++i) memo.key_of("ACME #" + std::to_string(i));  // grows the table
  // Equal addresses prove that the second request found the old entry and that references handed
  // out earlier survive later insertions.
  EXPECT_EQ(&memo.key_of("SQ *BLUE BOTTLE 12"), &first) << "one entry per description, kept in place";
  EXPECT_EQ(first, "BLUE BOTTLE 12");
}

TEST(MerchantKeyTest, KeyIsStableUnderItsOwnNormalisation) {
  for (const Case& c : kCases) {
    const std::string key = normalize_merchant(c.description);
    // The cast is needed where char is signed: a byte of 0x80 or more would be negative there and
    // pass as ASCII. Keys with such bytes are left out because an ACH company name keeps them, as
    // in "CAFÉ ÜNïON", while an ordinary description loses them, so a second pass would change the
    // key.
    const bool ascii = std::all_of(key.begin(), key.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    // A key that still holds "DES" and a keyword reads as an ACH line the second time.
    if (key.empty() || !ascii || key.find("DES") != std::string::npos) continue;
    // Lookups normalise a key again; a plain key must survive that unchanged.
    EXPECT_EQ(normalize_merchant(key), key) << c.name;
  }
}

TEST(MerchantKeyTest, Helpers) {
  EXPECT_EQ(expand_abbreviation("AMZN MKTPLACE"), "AMAZON");
  EXPECT_EQ(expand_abbreviation("CHICK FIL"), "CHICK-FIL-A");
  EXPECT_EQ(expand_abbreviation("AMZN "), "AMZN ") << "whole text only";
  EXPECT_EQ(expand_abbreviation("amzn"), "amzn") << "case-sensitive";
  // Blanks at both ends disappear and a run of blanks between words becomes one.
  EXPECT_EQ(title_case("  hELLO   wORLD "), "Hello World");
  // The accented capital inside the second word keeps its case, while the plain T beside it is
  // lowered.
  EXPECT_EQ(title_case("ÉCOLE ÉTÉ"), "École ÉtÉ") << "only A-Z lower-cased after the first character";
  // The first character is the single ligature U+FB01, whose upper-case form is the two letters F
  // and I.
  EXPECT_EQ(title_case("ﬁne"), "FIne") << "one character may become several";
  EXPECT_EQ(title_case(""), "");
  for (const char* code : {"US", "UK", "GB", "USA", "CAN"}) EXPECT_TRUE(is_country_code(code)) << code;
  // "CA" is no country code here, although the table above drops it as a trailing state; the two
  // tests are separate. Lower case does not match either.
  for (const char* code : {"us", "CA", "MX", ""}) EXPECT_FALSE(is_country_code(code)) << code;
  // The order of this list decides which keyword is tried first, so its two ends are pinned.
  EXPECT_EQ(ACH_DES_KEYWORDS.front(), "PAYMENT");
  EXPECT_EQ(ACH_DES_KEYWORDS.back(), "CONTRIBUTION");
}

TEST(MerchantKeyTest, IllFormedBytesNeverBreakIt) {
  // Neither 0xff nor 0xfe can occur in UTF-8; they vanish without splitting or joining the words
  // around them.
  EXPECT_EQ(normalize_merchant("ACME\xff\xfe SHOP"), "ACME SHOP");
  // The first byte of a two-byte character with its second missing: reading must stop at the end
  // of the text.
  EXPECT_EQ(normalize_merchant("\xc3"), "");
  // Two bytes of an unfinished three-byte character stand before the ACH marker. The company name
  // keeps them as they are, so a key is not always valid UTF-8.
  EXPECT_EQ(normalize_merchant("\xe2\x80 DES:PAYMENT"), "\xe2\x80");
}

}  // namespace
}  // namespace wexo::teller::analytics
