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

// The value of `text` when the whole text is one decimal number: an optional
// "+" or "-", digits with an optional fraction, an optional exponent ("12",
// "-25.00", ".5", "1e3"). Anything else gives nothing: surrounding blanks, a
// "$", thousands separators, "inf", "nan", or a value beyond the range of a
// double.
std::optional<double> parse_decimal(std::string_view text);

// `text` without all its leading "$" signs, read by parse_decimal; an absent
// or unreadable text gives 0.
double parse_money(std::optional<std::string_view> text);

// `value` with exactly `decimals` decimals ("%.*f"); "NaN", "inf" and "-inf"
// for values that are not finite.
std::string format_fixed(double value, int decimals);

// "$" and format_fixed(value, 2); a negative value keeps its minus sign after
// the "$" ("$-150.00").
std::string fmt_money(double value);

// `value` rounded to `decimals` decimals: round(value * 10^decimals) / 10^decimals,
// halves away from zero on the scaled value.
double round_to(double value, int decimals);

}  // namespace wexo
