// Field writing shared by the CSV export's layouts: the quoting of text
// fields, the two-decimal form of amounts and the joining of a line. Pure and
// thread-safe.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace wexo::teller::exports {

// `text` as one CSV field: between double quotes, each inner double quote
// doubled, when it holds a comma, a double quote or a line feed; unchanged
// otherwise, the empty text included (a carriage return alone is not quoted).
std::string escape_csv(std::string_view text);

// `value` in fixed point with exactly two decimals, no digit grouping and a
// leading "-" only when the written value is below zero: a value that
// rounds to zero is written "0.00", never "-0.00".
std::string two_decimals(double value);

// Appends one line to `csv`: the fields, already written as fields, joined
// by "," and ended by "\n".
void append_row(std::string& csv, std::initializer_list<std::string_view> fields);

}  // namespace wexo::teller::exports
