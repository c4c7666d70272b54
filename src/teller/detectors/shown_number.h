// The number that a figure shown as text sorts by.
#pragma once

#include <string_view>

namespace wexo::teller::analytics {

// `text` read by the decimal number rule (read_decimal_number); 0 when it
// does not read, and 0 for "nan" too, so that a sort by it stays a strict
// ordering. Pure and thread-safe.
double shown_number(std::string_view text);

}  // namespace wexo::teller::analytics
