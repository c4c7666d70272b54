// Amount texts: the complete-number reader, money text, and rounding halves
// away from zero (kept apart from the text).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "common/money.h"

namespace wexo {
namespace {

// Shared by the tables of both number readers. An empty value means the text is refused, which
// differs from reading it as 0.
struct DecimalCase {
  const char* text;
  std::optional<double> value;
};

// A sign, digits on at least one side of the point and an optional exponent make a number. The
// whole text must match, so a blank, a currency sign or a bare "1e" refuses it, as does a value
// too large for a double.
const DecimalCase kDecimalCases[] = {
    {"-25.00", -25.0}, {"25", 25.0},          {"+25.5", 25.5},         {".5", 0.5},
    {"5.", 5.0},       {"1e3", 1000.0},       {"-1.5E-2", -0.015},     {"0", 0.0},
    {"", std::nullopt},       {"$25", std::nullopt},   {" 25", std::nullopt},  {"25 ", std::nullopt},
    {"1,000.00", std::nullopt}, {"inf", std::nullopt}, {"-nan", std::nullopt}, {"--5", std::nullopt},
    {"+-5", std::nullopt},    {"++5", std::nullopt},   {"1e", std::nullopt},   {"0x10", std::nullopt},
    {"1e999", std::nullopt},  {"-", std::nullopt},     {".", std::nullopt},
};

TEST(MoneyTest, CompleteDecimalNumbers) {
  for (const DecimalCase& c : kDecimalCases) {
    EXPECT_EQ(parse_decimal(c.text), c.value) << '"' << c.text << '"';
  }
}

// The money rule also reads the words and values beyond the double range,
// which the amount rule above refuses.
const DecimalCase kNumberCases[] = {
    {"-25.00", -25.0},  {"+5", 5.0},        {".5", 0.5},           {"5.", 5.0},          {"007", 7.0},
    {"1e3", 1000.0},    {"1E+3", 1000.0},   {"2.5e-1", 0.25},      {"", std::nullopt},   {".", std::nullopt},
    {"-", std::nullopt}, {"+", std::nullopt}, {" 12", std::nullopt}, {"12 ", std::nullopt}, {"1 2", std::nullopt},
    {"1,234.56", std::nullopt}, {"$5", std::nullopt}, {"1.2.3", std::nullopt}, {"1e", std::nullopt},
    {"1e+", std::nullopt}, {"e5", std::nullopt}, {"--5", std::nullopt}, {"+-5", std::nullopt},
    {"0x10", std::nullopt}, {"5f", std::nullopt}, {"infinit", std::nullopt}, {"nan(1)", std::nullopt},
    {"1e999", std::numeric_limits<double>::infinity()},   {"-1e999", -std::numeric_limits<double>::infinity()},
    {"123456789e99999999999999999999", std::numeric_limits<double>::infinity()},
    {"0.000e400", 0.0}, {"1e-999", 0.0}, {"0.0001e-330", 0.0}, {"1000e-326", 1e-323},
    {"inf", std::numeric_limits<double>::infinity()},     {"-INF", -std::numeric_limits<double>::infinity()},
    {"Infinity", std::numeric_limits<double>::infinity()}, {"+iNfInItY", std::numeric_limits<double>::infinity()},
    {"0.1", 0.1},       {"2.675", 2.675},
};

// Size does not refuse a text here: too large gives infinity and too small gives zero. Digits and
// exponent count together, so "1000e-326" is still the tiny 1e-323 although its exponent alone
// lies below the range, and "0.000e400" stays 0.
TEST(MoneyTest, DecimalNumberRule) {
  for (const DecimalCase& c : kNumberCases) {
    EXPECT_EQ(read_decimal_number(c.text), c.value) << '"' << c.text << '"';
  }
  // NaN equals nothing, itself included, so these texts cannot stand in the table that is compared
  // with EXPECT_EQ.
  for (const char* text : {"nan", "NaN", "-nan", "+NAN"}) {
    const auto value = read_decimal_number(text);
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_TRUE(std::isnan(*value)) << text;
  }
  // -0.0 compares equal to 0.0, so only the sign bit can show the difference.
  EXPECT_TRUE(std::signbit(*read_decimal_number("-1e-999"))) << "an underflow keeps its sign";
}

// The value is a plain double because parse_money has no failure result: absent and unreadable
// texts both give 0.
struct MoneyCase {
  const char* name;
  std::optional<std::string_view> text;
  double value;
};

// Dollars are dropped only at the very start, before the number is read. "$-12.50" leaves "-12.50"
// and reads as -12.5, while in "-$12.50" the sign comes first, the dollar stays and the result is
// 0.
const MoneyCase kMoneyCases[] = {
    {"absent", std::nullopt, 0},          {"empty", "", 0},
    {"lone dollar", "$", 0},               {"two dollars", "$$", 0},
    {"two leading dollars", "$$12.5", 12.5}, {"dollar then minus", "$-12.50", -12.5},
    {"minus then dollar", "-$12.50", 0},   {"leading blank", " 12", 0},
    {"trailing blank", "12 ", 0},          {"thousands separator", "1,234.56", 0},
    {"exponent", "$1e3", 1000},            {"plus sign", "+5", 5},
    {"currency code", "USD 12.5", 0},      {"trailing dollar", "12$", 0},
    {"inner dollar", "1$2", 0},            {"infinity", "$inf", std::numeric_limits<double>::infinity()},
};

TEST(MoneyTest, ParseMoney) {
  for (const MoneyCase& c : kMoneyCases) EXPECT_EQ(parse_money(c.text), c.value) << c.name;
  EXPECT_TRUE(std::isnan(parse_money("nan"))) << "NaN, not 0";
  EXPECT_TRUE(std::isnan(parse_money("$NaN")));
  EXPECT_EQ(parse_money("-0"), 0.0);
  EXPECT_TRUE(std::signbit(parse_money("-0"))) << "negative zero";
}

// The number rule is the one that accepts infinity and NaN, and refused texts become 0. "$5" is
// therefore 0 here, where a leading dollar would not stop parse_money.
TEST(MoneyTest, ParseAmtRemovesNoDollar) {
  EXPECT_EQ(parse_amt("$5"), 0);
  EXPECT_EQ(parse_amt("-42.10"), -42.1);
  EXPECT_EQ(parse_amt(""), 0);
  EXPECT_EQ(parse_amt("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(parse_amt("nan")));
  EXPECT_EQ(parse_amt(" 5"), 0);
}

struct FrequencyCase {
  const char* label;
  double monthly_of_120;
};

// The amount is multiplied by the payments in a year and divided by 12: weekly is 120 * 52 / 12 =
// 520, quarterly 120 * 4 / 12 = 40. Labels match exactly, so other case, a trailing blank or an
// unknown word leaves the amount as monthly.
const FrequencyCase kFrequencyCases[] = {
    {"weekly", 520},  {"biweekly", 260}, {"monthly", 120},  {"quarterly", 40}, {"semiannual", 20},
    {"annual", 10},   {"", 120},         {"Weekly", 120},   {"yearly", 120},   {"annually", 120},
    {"weekly ", 120},
};

TEST(MoneyTest, MonthlyEquivalent) {
  for (const FrequencyCase& c : kFrequencyCases) {
    EXPECT_EQ(monthly_equivalent(c.label, 120), c.monthly_of_120) << '"' << c.label << '"';
    EXPECT_EQ(monthly_equivalent(c.label, -120), c.monthly_of_120) << "the sign never matters: " << c.label;
  }
  EXPECT_EQ(monthly_equivalent("monthly", -30), 30);
  // Multiply first, then divide: 0.1 * 52 / 12 and 0.1 / 12 * 52 differ in the last bit.
  EXPECT_EQ(monthly_equivalent("weekly", 0.1), 0.1 * 52 / 12);
  // Two payments a year, which is how 120 semiannual becomes 120 * 2 / 12 = 20 a month.
  EXPECT_EQ(annual_multiplier("semiannual"), 2);
}

// The sign follows the dollar, and it stays even when the digits round to zero, as with -0.001.
// These texts can differ from round_to by a cent, so one must not replace the other.
TEST(MoneyTest, MoneyText) {
  EXPECT_EQ(fmt_money(3.14159), "$3.14");
  EXPECT_EQ(fmt_money(-12.5), "$-12.50");
  EXPECT_EQ(fmt_money(-150), "$-150.00");
  EXPECT_EQ(fmt_money(1234567.891), "$1234567.89") << "no thousands separator";
  EXPECT_EQ(fmt_money(0), "$0.00");
  EXPECT_EQ(fmt_money(0.125), "$0.12") << "text prints the exact binary value, an exact tie to even";
  EXPECT_EQ(fmt_money(2.675), "$2.67") << "2.675 is stored just below the half";
  EXPECT_EQ(fmt_money(1.005), "$1.00") << "just below the half";
  EXPECT_EQ(fmt_money(1.135), "$1.14") << "just above the half";
  EXPECT_EQ(fmt_money(-0.001), "$-0.00");
  EXPECT_EQ(fmt_money(-0.0), "$-0.00");
  EXPECT_EQ(fmt_money(1e21), "$1000000000000000000000.00") << "written in full, no exponent";
  EXPECT_EQ(fmt_money(std::numeric_limits<double>::quiet_NaN()), "$NaN");
  EXPECT_EQ(fmt_money(std::numeric_limits<double>::infinity()), "$inf");
  EXPECT_EQ(fmt_money(-std::numeric_limits<double>::infinity()), "$-inf");
  // The same digits without the dollar. 2.5 and 2.25 are exact in binary, so both are true ties
  // and go to the even digit: "2" and "2.2".
  EXPECT_EQ(format_fixed(320, 0), "320");
  EXPECT_EQ(format_fixed(2.5, 0), "2");
  EXPECT_EQ(format_fixed(2.25, 1), "2.2");
  EXPECT_EQ(format_fixed(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
  EXPECT_EQ(format_fixed(-std::numeric_limits<double>::infinity(), 2), "-inf");
}

// 0.125 becomes 0.13 here but "$0.12" in fmt_money. An amount that already has two decimals, such
// as -234.56, must come back as the same double.
TEST(MoneyTest, RoundingHalvesAwayFromZero) {
  EXPECT_EQ(round_to(0.125, 2), 0.13);
  EXPECT_EQ(round_to(-0.125, 2), -0.13);
  EXPECT_EQ(round_to(2.5, 0), 3);
  EXPECT_EQ(round_to(-2.5, 0), -3);
  EXPECT_EQ(round_to(1234.564, 2), 1234.56);
  EXPECT_EQ(round_to(-234.56, 2), -234.56);
}

}  // namespace
}  // namespace wexo
