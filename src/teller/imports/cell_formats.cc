#include "teller/imports/cell_formats.h"

#include <chrono>

#include "common/calendar.h"
#include "common/money.h"
#include "common/text.h"

namespace wexo::teller::imports {
namespace {

// ---- amounts ----

// What a cell's marks say about the decimal mark.
enum class DecimalMark { Unknown, Comma, Point };

// A cell's number taken apart: its digits before and after the decimal
// mark, and whether the cell itself fixes which mark that is.
struct AmountShape {
  bool negative = false;
  std::string whole, fraction;
  DecimalMark certain = DecimalMark::Unknown;
};

constexpr std::string_view kCurrencySigns[] = {"$", "\xE2\x82\xAC", "\xC2\xA3"};  // $ € £

std::string without_currency_signs(std::string_view cell) {
  std::string text(cell);
  for (std::string_view sign : kCurrencySigns) text = replace_all(text, sign, "");
  return text;
}

bool is_mark(char c) { return c == ',' || c == '.'; }

// Digit groups split at marks, and the marks between them.
struct Groups {
  std::vector<std::string_view> digits;
  std::string marks;
};

Groups groups_of(std::string_view body) {
  Groups groups;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= body.size(); ++i) {
    if (i == body.size() || is_mark(body[i])) {
      groups.digits.push_back(body.substr(start, i - start));
      if (i < body.size()) groups.marks += body[i];
      start = i + 1;
    }
  }
  return groups;
}

// Thousands groups: a first group of one to three digits, then groups of
// exactly three.
bool grouped_in_thousands(const std::vector<std::string_view>& digits, std::size_t count) {
  if (count == 0 || digits[0].empty() || digits[0].size() > 3) return false;
  for (std::size_t i = 1; i < count; ++i) {
    if (digits[i].size() != 3) return false;
  }
  return true;
}

std::string joined(const std::vector<std::string_view>& digits, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += digits[i];
  return out;
}

DecimalMark mark_kind(char mark) { return mark == ',' ? DecimalMark::Comma : DecimalMark::Point; }
DecimalMark other_kind(char mark) { return mark == ',' ? DecimalMark::Point : DecimalMark::Comma; }

// The number of `groups` with its last group the fraction when
// `last_is_decimal`, the other marks grouping thousands.
std::optional<AmountShape> shape_with(const Groups& groups, bool last_is_decimal, DecimalMark certain) {
  const std::size_t count = groups.digits.size();
  const std::size_t whole_groups = last_is_decimal ? count - 1 : count;
  AmountShape shape;
  shape.certain = certain;
  if (last_is_decimal) {
    shape.fraction = std::string(groups.digits.back());
    if (shape.fraction.empty()) return std::nullopt;
    // One whole group of any length (empty in ".50"), or thousands groups.
    if (whole_groups > 1 && !grouped_in_thousands(groups.digits, whole_groups)) return std::nullopt;
  } else if (!grouped_in_thousands(groups.digits, whole_groups)) {
    return std::nullopt;
  }
  shape.whole = joined(groups.digits, whole_groups);
  return shape;
}

std::optional<AmountShape> shape_of(std::string_view body, const ColumnFormat& format) {
  if (body.empty()) return std::nullopt;
  for (const char c : body) {
    if (!is_ascii_digit(c) && !is_mark(c)) return std::nullopt;
  }
  const Groups groups = groups_of(body);
  const std::string& marks = groups.marks;
  if (marks.empty()) return AmountShape{false, std::string(body), "", DecimalMark::Unknown};

  const char last = marks.back();
  const bool one_kind = marks.find(last == ',' ? '.' : ',') == std::string::npos;
  if (!one_kind) {
    // Both marks: the last one is the decimal mark, written once, after
    // thousands groups of the other.
    if (marks.find(last) != marks.size() - 1) return std::nullopt;
    return shape_with(groups, true, mark_kind(last));
  }
  if (marks.size() > 1) return shape_with(groups, false, other_kind(last));  // "1.234.567"

  const std::string_view after = groups.digits.back();
  const std::string_view before = groups.digits.front();
  if (after.size() != 3 || before.empty() || before.size() > 3) return shape_with(groups, true, mark_kind(last));
  // One mark before three digits: "1,234" or "1.234" under the column's convention.
  const bool decimal = format.decimal_comma ? last == ',' : last == '.';
  return shape_with(groups, decimal, DecimalMark::Unknown);
}

std::optional<AmountShape> amount_shape(std::string_view cell, const ColumnFormat& format) {
  const std::string text = without_currency_signs(cell);
  std::string_view body = trim(text);
  bool negative = false;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    negative = body.front() == '-';
    body = trim(body.substr(1));
  }
  auto shape = shape_of(body, format);
  if (shape) shape->negative = negative;
  return shape;
}

// The number of `shape` with two decimals, as format_fixed writes it, "-0.00"
// as "0.00". A number of at most twelve whole digits and two decimals is
// written digit by digit: its nearest double lies within a thousandth of a
// cent of it, so that format_fixed would write the same digits.
std::string two_decimals(const AmountShape& shape) {
  std::string_view whole = shape.whole;
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  std::string text;
  if (whole.size() <= 12 && shape.fraction.size() <= 2) {
    text.reserve(whole.size() + 4);
    if (shape.negative) text += '-';
    text += whole.empty() ? "0" : whole;
    text += '.';
    text += shape.fraction;
    text.append(2 - shape.fraction.size(), '0');
  } else {
    const std::string number = (shape.negative ? "-" : "") + (shape.whole.empty() ? "0" : shape.whole) +
                               (shape.fraction.empty() ? "" : "." + shape.fraction);
    text = format_fixed(parse_decimal(number).value_or(0), 2);
  }
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// ---- dates ----

struct DateNumbers {
  int first = 0, second = 0, year = 0;
};

// The digits at the start of `text` (at least `min`, at most `max`) as a
// number, consumed; nothing otherwise.
std::optional<int> take_number(std::string_view& text, std::size_t min, std::size_t max) {
  std::size_t n = 0;
  int value = 0;
  while (n < text.size() && n < max && is_ascii_digit(text[n])) value = value * 10 + (text[n++] - '0');
  if (n < min) return std::nullopt;
  text.remove_prefix(n);
  return value;
}

bool take_separator(std::string_view& text, char separator) {
  if (text.empty() || text.front() != separator) return false;
  text.remove_prefix(1);
  return true;
}

// "A?B?C" with "?" the separator, A and B of one or two digits and C of
// `last_digits` digits ("B?C" reversed for the year-first layout).
std::optional<DateNumbers> three_numbers(std::string_view text, char separator, std::size_t first_digits,
                                         std::size_t last_digits) {
  DateNumbers numbers;
  const auto first = take_number(text, first_digits == 4 ? 4 : 1, first_digits);
  if (!first || !take_separator(text, separator)) return std::nullopt;
  const auto second = take_number(text, 1, 2);
  if (!second || !take_separator(text, separator)) return std::nullopt;
  const auto third = take_number(text, last_digits == 4 ? 4 : 1, last_digits);
  if (!third || !text.empty()) return std::nullopt;
  return DateNumbers{*first, *second, *third};
}

std::chrono::year_month_day ymd(int year, int month, int day) {
  return {std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
          std::chrono::day(static_cast<unsigned>(day))};
}

std::optional<std::string> calendar_date(int year, int month, int day) {
  const std::chrono::year_month_day date = ymd(year, month, day);
  if (!date.ok()) return std::nullopt;
  return format_date(date);
}

// Day and month before the year, with "/" or "-".
std::optional<DateNumbers> day_month_year(std::string_view text) {
  for (const char separator : {'/', '-'}) {
    if (auto numbers = three_numbers(text, separator, 2, 4)) return numbers;
  }
  return std::nullopt;
}

}  // namespace

CellReading read_amount_cell(std::string_view cell, const ColumnFormat& format) {
  const std::string_view text = trim(cell);
  if (text.empty()) return {std::nullopt, "no amount"};
  const auto shape = amount_shape(text, format);
  if (!shape) return {std::nullopt, "amount \"" + std::string(text) + "\" is not a number"};
  return {two_decimals(*shape), ""};
}

CellReading read_date_cell(std::string_view cell, const ColumnFormat& format) {
  const std::string_view text = trim(cell);
  if (text.empty()) return {std::nullopt, "no date"};
  std::optional<std::string> date;
  if (const auto numbers = three_numbers(text, '-', 4, 2)) {
    // Written as it is read already ("2024-03-05"): kept, not written anew.
    if (text.size() == 10 && ymd(numbers->first, numbers->second, numbers->year).ok()) return {std::string(text), ""};
    date = calendar_date(numbers->first, numbers->second, numbers->year);
  } else if (const auto dmy = day_month_year(text)) {
    if (!format.day_first) date = calendar_date(dmy->year, dmy->first, dmy->second);
    if (!date) date = calendar_date(dmy->year, dmy->second, dmy->first);
  }
  if (!date) return {std::nullopt, "date \"" + std::string(text) + "\" is not a date"};
  return {std::move(date), ""};
}

void FormatEvidence::see(const std::vector<std::string>& fields) {
  if (columns_.size() < fields.size()) columns_.resize(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string_view text = trim(fields[i]);
    // Only cells that start like a number or a date are looked at.
    if (text.empty() || !(is_ascii_digit(text.front()) || text.front() == '-' || text.front() == '+' ||
                          text.front() == '$' || static_cast<unsigned char>(text.front()) >= 0x80)) {
      continue;
    }
    Seen& seen = columns_[i];
    if (const auto dmy = day_month_year(text)) {
      if (dmy->first > 12 && dmy->second <= 12) seen.day_first = true;
      if (dmy->second > 12 && dmy->first <= 12) seen.month_first = true;
      continue;
    }
    if (const auto shape = amount_shape(text, ColumnFormat{})) {
      if (shape->certain == DecimalMark::Comma) seen.comma = true;
      if (shape->certain == DecimalMark::Point) seen.point = true;
    }
  }
}

void FormatEvidence::add(const FormatEvidence& other) {
  if (columns_.size() < other.columns_.size()) columns_.resize(other.columns_.size());
  for (std::size_t i = 0; i < other.columns_.size(); ++i) {
    const Seen& seen = other.columns_[i];
    Seen& kept = columns_[i];
    kept.comma = kept.comma || seen.comma;
    kept.point = kept.point || seen.point;
    kept.day_first = kept.day_first || seen.day_first;
    kept.month_first = kept.month_first || seen.month_first;
  }
}

ColumnFormat FormatEvidence::format_of(std::size_t column) const {
  if (column >= columns_.size()) return {};
  const Seen& seen = columns_[column];
  return {seen.comma && !seen.point, seen.day_first && !seen.month_first};
}

}  // namespace wexo::teller::imports
