#include "common/money.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "common/text.h"

namespace wexo {

std::optional<double> parse_decimal(std::string_view text) {
  // from_chars takes no "+" and also reads "inf" and "nan": a number starts
  // with a digit or a point, after at most one sign.
  std::size_t first = 0;
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  } else if (!text.empty() && text.front() == '-') {
    first = 1;
  }
  if (first >= text.size() || !(is_ascii_digit(text[first]) || text[first] == '.')) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

double parse_money(std::optional<std::string_view> text) {
  if (!text) return 0;
  std::string_view rest = *text;
  while (!rest.empty() && rest.front() == '$') rest.remove_prefix(1);
  return parse_decimal(rest).value_or(0);
}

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

double round_to(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

}  // namespace wexo
