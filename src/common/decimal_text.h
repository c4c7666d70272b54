// Numbers written as the decimal text that the store and the bank use.
#pragma once

#include <string>

namespace wexo {

// The shortest decimal text that reads back as the same double, never with
// an exponent: 100 gives "100", 1234.5 gives "1234.5", 0.1 gives "0.1".
// Infinities and NaN give "inf", "-inf" and "nan".
std::string shortest_decimal_text(double value);

}  // namespace wexo
