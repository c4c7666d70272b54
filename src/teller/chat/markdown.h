// What every chat report shares: how it reads a transaction's amount and
// category, how it writes money, signs and cells, and how it lays out lines.
//
// Texts that come from outside (bank descriptions, categories, account ids,
// merchant names typed in a question) are written through `cell`, which
// escapes every character that Markdown could read as markup, so that a
// description cannot become a link, an image, emphasis or a broken table
// row. All functions are pure and thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "teller/types.h"

namespace wexo::teller::chat {

using Transactions = std::vector<CachedTransaction>;

// The amount text read as a finite decimal number ("-12.34"); nothing for
// text that does not read as one.
std::optional<double> amount_value(const CachedTransaction& tx);

// amount_value, with 0 for text that does not read.
double amount_or_zero(const CachedTransaction& tx);

// "$" and `value` with two decimals, a negative value keeping its minus sign
// after the "$" ("$-12.50").
std::string money(double value);

// "-$4.50" for a value below zero, "+$10.00" otherwise: the sign, "$" and the
// absolute value with two decimals.
std::string signed_money(double value);

// `value` with exactly `decimals` decimals.
std::string fixed(double value, int decimals);

// `text` safe to stand in Markdown: every ASCII punctuation character gets a
// backslash before it and every control character (line breaks and tabs
// included) becomes a blank.
std::string cell(std::string_view text);

// A stored date: a "YYYY-MM-DD" text unchanged, anything else through cell.
std::string date_cell(std::string_view date);

// cell(category), or "—" (an em dash) for an empty category.
std::string category_cell(std::string_view category);

// `category`, or "Uncategorized" when it is empty.
std::string_view category_or_uncategorized(std::string_view category);

// True for the six categories that are not spending: "Transfers & Fees",
// "Investments", "Loan & Debt", "Income", "Uncategorized", "Transfer".
bool is_non_spending(std::string_view category);

// `text` with the ASCII letters of the label lowered ("Last 7 Days" gives
// "last 7 days").
std::string lower_label(std::string_view label);

// An answer built line by line: each line ends with a line feed except the
// one given to `last`, which ends the answer.
class Report {
 public:
  template <class... Pieces>
  Report& line(const Pieces&... pieces) {
    (text_.append(std::string_view(pieces)), ...);
    text_ += '\n';
    return *this;
  }
  Report& blank() {
    text_ += '\n';
    return *this;
  }
  template <class... Pieces>
  std::string last(const Pieces&... pieces) && {
    (text_.append(std::string_view(pieces)), ...);
    return std::move(text_);
  }
  // The answer as it stands, ending with the line feed of its last line.
  std::string done() && { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace wexo::teller::chat
