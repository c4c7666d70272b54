// Amount texts: the complete-number reader, money text, and rounding halves
// away from zero (kept apart from the text).

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "common/money.h"

namespace wexo {
namespace {

struct DecimalCase {
  const char* text;
  std::optional<double> value;
};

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

TEST(MoneyTest, ParseMoney) {
  EXPECT_EQ(parse_money("$$12.5"), 12.5) << "every leading dollar sign goes";
  EXPECT_EQ(parse_money("USD 12.5"), 0);
  EXPECT_EQ(parse_money(std::nullopt), 0);
  EXPECT_EQ(parse_money("$-3"), -3);
  EXPECT_EQ(parse_money("12$"), 0);
  EXPECT_EQ(parse_money(""), 0);
}

TEST(MoneyTest, MoneyText) {
  EXPECT_EQ(fmt_money(3.14159), "$3.14");
  EXPECT_EQ(fmt_money(-12.5), "$-12.50");
  EXPECT_EQ(fmt_money(-150), "$-150.00");
  EXPECT_EQ(fmt_money(1234567.891), "$1234567.89") << "no thousands separator";
  EXPECT_EQ(fmt_money(0), "$0.00");
  EXPECT_EQ(fmt_money(0.125), "$0.12") << "text prints the exact binary value, an exact tie to even";
  EXPECT_EQ(fmt_money(2.675), "$2.67") << "2.675 is stored just below the half";
  EXPECT_EQ(format_fixed(320, 0), "320");
  EXPECT_EQ(format_fixed(2.5, 0), "2");
  EXPECT_EQ(format_fixed(2.25, 1), "2.2");
  EXPECT_EQ(format_fixed(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
  EXPECT_EQ(format_fixed(-std::numeric_limits<double>::infinity(), 2), "-inf");
}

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
