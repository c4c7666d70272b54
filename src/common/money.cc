#include "common/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "common/text.h"

namespace wexo {

namespace {

// True when `body` (the text after its sign) is a mantissa with an optional
// exponent: digits with at most one ".", at least one digit, then
// optionally "e" or "E", a sign and at least one digit.
bool is_mantissa_with_exponent(std::string_view body) {
  std::size_t i = 0;
  std::size_t digits = 0;
  bool point = false;
  for (; i < body.size(); ++i) {
    if (is_ascii_digit(body[i])) {
      ++digits;
    } else if (body[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i == body.size()) return true;
  if (body[i] != 'e' && body[i] != 'E') return false;
  ++i;
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
  const std::size_t exponent_start = i;
  while (i < body.size() && is_ascii_digit(body[i])) ++i;
  return i > exponent_start && i == body.size();
}

// For a well-formed mantissa whose value a double cannot hold: true when it
// lies above the range, false when below. The order of magnitude of the
// leading significant digit decides; the exponent saturates, so any written
// exponent is safe.
bool lies_above_range(std::string_view body) {
  long long integer_digits = 0;  // significant digits before the point
  long long zeros_after_point = 0;  // zeros between the point and the first significant digit
  bool point = false;
  bool significant = false;
  std::size_t i = 0;
  for (; i < body.size() && body[i] != 'e' && body[i] != 'E'; ++i) {
    if (body[i] == '.') {
      point = true;
    } else if (body[i] != '0' || significant) {
      significant = true;
      if (!point) ++integer_digits;
    } else if (point) {
      ++zeros_after_point;
    }
  }
  long long exponent = 0;
  if (i < body.size()) {
    ++i;
    const bool negative = i < body.size() && body[i] == '-';
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    for (; i < body.size(); ++i) exponent = std::min(exponent * 10 + (body[i] - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  const long long order = integer_digits > 0 ? integer_digits + exponent : exponent - zeros_after_point;
  return order > 0;
}

enum class Reading { kAmount, kNumber };

// The one reader behind both rules: kNumber is read_decimal_number, kAmount
// parse_decimal (no words, nothing beyond the range).
std::optional<double> read_decimal(std::string_view text, Reading reading) {
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (reading == Reading::kNumber) {
    if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity")) {
      return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (equals_ignoring_ascii_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  }
  if (!is_mantissa_with_exponent(body)) return std::nullopt;
  // from_chars takes no "+", so the sign is applied here; it rounds correctly.
  double value = 0;
  const char* end = body.data() + body.size();
  const auto [stop, error] = std::from_chars(body.data(), end, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    if (reading == Reading::kAmount) return std::nullopt;
    value = lies_above_range(body) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

std::optional<double> read_decimal_number(std::string_view text) { return read_decimal(text, Reading::kNumber); }

std::optional<double> parse_decimal(std::string_view text) { return read_decimal(text, Reading::kAmount); }

double parse_money(std::optional<std::string_view> text) {
  if (!text) return 0;
  std::string_view rest = *text;
  while (!rest.empty() && rest.front() == '$') rest.remove_prefix(1);
  return read_decimal_number(rest).value_or(0);
}

double parse_amt(std::string_view text) { return read_decimal_number(text).value_or(0); }

std::string format_whole(double value) { return format_fixed(value, 0); }

std::string format_fixed(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[400];  // the longest finite double with a few decimals fits
  const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string fmt_money(double value) {
  std::string text = "$";
  text += format_fixed(value, 2);
  return text;
}

double annual_multiplier(std::string_view frequency) {
  struct Multiplier {
    std::string_view label;
    double per_year;
  };
  static constexpr Multiplier kMultipliers[] = {{"weekly", 52}, {"biweekly", 26}, {"monthly", 12},
                                                {"quarterly", 4}, {"semiannual", 2}, {"annual", 1}};
  for (const Multiplier& m : kMultipliers) {
    if (m.label == frequency) return m.per_year;
  }
  return 12;
}

double monthly_equivalent(std::string_view frequency, double amount) {
  return std::fabs(amount) * annual_multiplier(frequency) / 12;
}

double round_to(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

}  // namespace wexo
