/*
 * Parses a displayed figure through parse_amt and turns a NaN result into 0.
 */
#include "teller/detectors/shown_number.h"

#include <cmath>

#include "common/money.h"

namespace wexo::teller::analytics {

double shown_number(std::string_view text) {
  const double value = parse_amt(text);
  return std::isnan(value) ? 0 : value;
}

}  // namespace wexo::teller::analytics
