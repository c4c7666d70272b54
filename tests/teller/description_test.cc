// Bank description parsing: company, descriptor and summary of ACH lines,
// the fixed text of transfers between one's own accounts, and the ACH
// descriptor keyword.
#include "teller/analytics/description.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wexo::teller::analytics {
namespace {

// One row is a raw bank line with the three texts the parser must return for it. An empty
// descriptor means none was found, and summary then shows what stands in for the joined form.
struct ParseCase {
  const char* name;
  const char* description;
  const char* company;
  const char* descriptor;
  const char* summary;
};

// The summary is "company --- descriptor" when both exist, the company alone without a descriptor,
// and the description itself when no company is found, as for "A B C". End markers go by rank, not
// by position: in the first row ID: comes earlier in the text, yet the descriptor runs on to INDN:
// and so keeps "ID:XX1234".
const ParseCase kParseCases[] = {
    {"full ach line, INDN: before ID:", "ACME UTILITIES CO DES:PAYMENT ID:XX1234 INDN:ACCOUNT HOLDER CO ID:XX5678 WEB",
     "ACME UTILITIES CO", "PAYMENT ID:XX1234", "ACME UTILITIES CO --- PAYMENT ID:XX1234"},
    {"ends at CO", "ACME DES:PAYROLL CO XYZ", "ACME", "PAYROLL", "ACME --- PAYROLL"},
    {"leading colons kept in the descriptor", "ACME CORP DES::PAYROLL INDN:X", "ACME CORP", ":PAYROLL",
     "ACME CORP --- PAYROLL"},
    {"no end marker", "ACME DES:PAYROLL", "ACME", "", "ACME"},
    {"ID: end marker", "  GUSTO DES:NET PAY ID:77  ", "GUSTO", "NET PAY", "GUSTO --- NET PAY"},
    {"blank before the colon: a company but no descriptor", "ACME DES :PAYROLL", "ACME PAYROLL", "", "ACME PAYROLL"},
    {"online transfer", "Online banking transfer", "Online Banking", "Transfer between accounts",
     "Transfer between your accounts"},
    {"online transfer to savings", "ONLINE BANKING TRANSFER TO SAV", "Online Banking", "Transfer between accounts",
     "Transfer between your accounts"},
    {"one letter short", "ONLINE BANKING TRANSFE", "TRANSFE", "", "TRANSFE"},
    {"processor prefix", "SQ *BLUE BOTTLE COFFEE", "BLUE BOTTLE COFFEE", "", "BLUE BOTTLE COFFEE"},
    {"no merchant", "A B C", "", "", "A B C"},
    {"lower case des is not searched", "acme des:payroll", "ACME", "", "ACME"},
    {"des at the start names no company", "DES:PAYROLL INDN:X", "PAYROLL", "", "PAYROLL"},
    {"unicode blanks trimmed", "\u00a0ACME DES:PAYROLL ID:1\u3000", "ACME", "PAYROLL", "ACME --- PAYROLL"},
};

TEST(DescriptionParseTest, TableOfDescriptions) {
  for (const ParseCase& c : kParseCases) {
    const ParsedDescription parsed = parse_transaction_description(c.description);
    EXPECT_EQ(parsed.company, c.company) << c.name;
    EXPECT_EQ(parsed.descriptor, c.descriptor) << c.name;
    EXPECT_EQ(parsed.summary, c.summary) << c.name;
  }
}

// The piece comes back untrimmed, hence the trailing blank in "PAYROLL ", while the table above
// expects trimmed descriptors. An empty piece is reported as nullopt, not as an empty text.
TEST(DescriptionParseTest, ExtractBetween) {
  EXPECT_EQ(extract_between("ACME DES:PAYROLL ID:1", "ID:"), std::optional<std::string_view>("PAYROLL "));
  EXPECT_EQ(extract_between("ACME DES:ID:1", "ID:"), std::nullopt) << "nothing in between";
  EXPECT_EQ(extract_between("ACME DES:PAYROLL", "ID:"), std::nullopt) << "no end marker";
  EXPECT_EQ(extract_between("ID:1 ACME PAYROLL", "ID:"), std::nullopt) << "no DES:";
  EXPECT_EQ(extract_between("ID:0 DES:X ID:1", "ID:"), std::optional<std::string_view>("X "))
      << "the end marker is searched after DES: only";
}

struct AchCase {
  const char* description;
  std::optional<std::string_view> keyword;
};

// A keyword has to follow DES directly or after a colon, so the blank in "DES: PAYROLL" defeats
// it. It matches as a prefix (PAYMENTS gives PAYMENT), in either case, and is returned in
// capitals. ACH PMT is found only without the colon. A DES with no keyword behind it does not end
// the search: "DES:XYZ DESREFUND" still gives REFUND.
const AchCase kAchCases[] = {
    {"ACME UTILITIES CO DES:PAYMENT ID:XX1234 INDN:ACCOUNT HOLDER CO ID:XX5678 WEB", "PAYMENT"},
    {"ACME DES:PAYROLL", "PAYROLL"},
    {"acme des:payroll", "PAYROLL"},
    {"ACME DESPAYROLL", "PAYROLL"},
    {"ACME DES:PAYMENTS ID:1", "PAYMENT"},
    {"ACME DES:PAY", std::nullopt},
    {"DES: PAYROLL", std::nullopt},
    {"ACME DES:ACH PMT", std::nullopt},
    {"ACME DESACH PMT", "ACH PMT"},
    {"ACME DES:EPAYMENT", "EPAYMENT"},
    {"ACME DES:XYZ DESREFUND", "REFUND"},
    {"SSA TREAS DESSOC SEC", "SOC SEC"},
    {"ACME PAYROLL", std::nullopt},
    {"", std::nullopt},
};

TEST(DescriptionParseTest, AchDescriptorKeyword) {
  for (const AchCase& c : kAchCases) {
    EXPECT_EQ(extract_ach_des(c.description), c.keyword) << c.description;
  }
}

}  // namespace
}  // namespace wexo::teller::analytics
