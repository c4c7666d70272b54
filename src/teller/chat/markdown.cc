/*
 * Turns stored transaction fields and computed amounts into the text pieces that reports are made
 * of. Free text goes through the escaping in cell, while text that is known to be a date skips it.
 */
#include "teller/chat/markdown.h"

#include <array>
#include <cmath>

#include "common/calendar.h"
#include "common/money.h"
#include "common/text.h"

namespace wexo::teller::chat {
namespace {

constexpr std::array<std::string_view, 6> kNonSpending = {"Transfers & Fees", "Investments", "Loan & Debt",
                                                          "Income",           "Uncategorized", "Transfer"};

bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

}  // namespace

std::optional<double> amount_value(const CachedTransaction& tx) { return parse_decimal(tx.amount); }

double amount_or_zero(const CachedTransaction& tx) { return amount_value(tx).value_or(0.0); }

std::string money(double value) { return fmt_money(value); }

// The sign comes from the value before rounding, so -0.001 is written "-$0.00", while zero gets a
// plus. fabs keeps a second minus sign from appearing after the "$".
std::string signed_money(double value) {
  std::string out = value < 0 ? "-$" : "+$";
  out += format_fixed(std::fabs(value), 2);
  return out;
}

std::string fixed(double value, int decimals) { return format_fixed(value, decimals); }

std::string cell(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += ' ';
    } else {
      // "A*B" becomes "A\*B". Bytes of 0x80 and above match none of the punctuation ranges, so
      // multi-byte UTF-8 characters pass through whole.
      if (is_ascii_punctuation(c)) out += '\\';
      out += c;
    }
  }
  return out;
}

std::string date_cell(std::string_view date) {
  // A real date must skip cell, which would put a backslash before each of its hyphens.
  if (parse_date(date)) return std::string(date);
  return cell(date);
}

std::string category_cell(std::string_view category) { return category.empty() ? "\u2014" : cell(category); }

std::string_view category_or_uncategorized(std::string_view category) {
  return category.empty() ? std::string_view("Uncategorized") : category;
}

bool is_non_spending(std::string_view category) {
  for (const std::string_view name : kNonSpending) {
    if (category == name) return true;
  }
  return false;
}

std::string lower_label(std::string_view label) { return ascii_lower(label); }

}  // namespace wexo::teller::chat
