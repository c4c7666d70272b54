// How an imported file writes its amounts and dates, and the reading of one
// amount or date cell.
//
// A cell can say its own convention ("12,50" has a decimal comma, "31/03/2025"
// puts the day first) or leave it open ("1,234" may be a thousand or one
// point two; "05/03/2025" may be March or May). A file's columns are read
// under the convention that its own certain cells give; where none of them
// does, or they contradict each other, an open cell keeps the long-standing
// reading (comma groups thousands, point is decimal, month comes first).
//
// Pure and thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexo::teller::imports {

// How one column writes its values, as its certain cells tell.
struct ColumnFormat {
  bool decimal_comma = false;  // "1.234,56": the comma is the decimal mark
  bool day_first = false;      // "31/03/2025": day before month
};

// An amount or a date read from a cell, or why it cannot be: "no amount"
// for an empty cell, "amount \"X\" is not a number" for one that is no
// number (X the trimmed cell).
struct CellReading {
  std::optional<std::string> value;  // an amount as "-1234.50", a date as "YYYY-MM-DD"
  std::string error;
};

// The amount of a cell: "$", "€" and "£" are dropped, then an optional sign
// and digits with "," and "." as group and decimal marks. A cell with both
// marks, or with one mark not followed by exactly three digits, or with one
// mark repeated between groups of three, says its own convention; a single
// mark before three digits is read under `format`. Written with two
// decimals, "-0.00" as "0.00".
CellReading read_amount_cell(std::string_view cell, const ColumnFormat& format);

// The date of a cell: year-month-day ("2024-03-05", one or two digits for
// month and day), or two numbers and a four-digit year separated by "/" or
// "-": read month first unless `format` says day first or the first number
// cannot be a month. A date that is no calendar date (31/02/2025) is an
// error: "no date", or "date \"X\" is not a date".
CellReading read_date_cell(std::string_view cell, const ColumnFormat& format);

// Gathers, over every row of a file, what its certain cells say about each
// column's convention.
class FormatEvidence {
 public:
  // Looks at each field of one row.
  void see(const std::vector<std::string>& fields);

  // Takes in what `other` saw, as if its rows had been seen here.
  void add(const FormatEvidence& other);

  // The convention of column `column`: a decimal comma when some of its
  // cells are certain to have one and none certain to have a decimal
  // point; day first likewise against month first.
  ColumnFormat format_of(std::size_t column) const;

  // The number of columns seen: the widest row's.
  std::size_t columns() const { return columns_.size(); }

 private:
  struct Seen {
    bool comma = false, point = false, day_first = false, month_first = false;
  };
  std::vector<Seen> columns_;
};

}  // namespace wexo::teller::imports
