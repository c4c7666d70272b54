// Amounts: reading decimal text, money text for people, and rounding.
//
// Money text and rounding are kept apart on purpose: `fmt_money` and
// `format_fixed` print the exact binary value to the given number of
// decimals (an exact tie goes to the even digit, like printf), while
// `round_to` rounds numbers that stay numbers, halves away from zero.
// All functions are pure and thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wexo {

// The decimal number rule of money texts: the whole text is an optional "+"
// or "-", then either a mantissa (digits with at most one ".", at least one
// digit: "5", "5.", ".5", "007") with an optional exponent ("e" or "E", an
// optional sign, digits), or one of the words "inf", "infinity" and "nan" in
// any letter case. The value is the nearest double; a magnitude beyond the
// double range gives an infinity, one too small a (signed) zero. Anything
// else gives nothing: the empty text, blanks anywhere, a "$", thousands
// separators, any trailing character.
std::optional<double> read_decimal_number(std::string_view text);

// The amount rule of stored and bank amounts, stricter than
// read_decimal_number: the same mantissa and exponent, but the words and any
// value beyond the range of a double (an overflow or an underflow) give
// nothing, so every amount it reads is finite.
std::optional<double> parse_decimal(std::string_view text);

// `text` without all its leading "$" signs, read by read_decimal_number; an
// absent or unreadable text gives 0 ("nan" gives NaN, "-0" negative zero).
double parse_money(std::optional<std::string_view> text);

// `text` read by read_decimal_number, with no "$" removed; an unreadable text
// gives 0 (so "$5" gives 0).
double parse_amt(std::string_view text);

// `value` with exactly `decimals` decimals ("%.*f"); "NaN", "inf" and "-inf"
// for values that are not finite.
std::string format_fixed(double value, int decimals);

// format_fixed(value, 0): the value rounded to a whole number ("1235").
std::string format_whole(double value);

// "$" and format_fixed(value, 2); a negative value keeps its minus sign after
// the "$" ("$-150.00").
std::string fmt_money(double value);

// The yearly multiplier of a charge's frequency label: 52 for "weekly", 26
// for "biweekly", 12 for "monthly", 4 for "quarterly", 2 for "semiannual",
// 1 for "annual", and 12 for any other text (labels compared exactly).
double annual_multiplier(std::string_view frequency);

// The monthly amount of a charge of `amount` at `frequency`: the absolute
// amount times annual_multiplier(frequency), then divided by 12.
double monthly_equivalent(std::string_view frequency, double amount);

// `value` rounded to `decimals` decimals: round(value * 10^decimals) / 10^decimals,
// halves away from zero on the scaled value.
double round_to(double value, int decimals);

}  // namespace wexo
