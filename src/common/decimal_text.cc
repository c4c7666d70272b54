#include "common/decimal_text.h"

#include <charconv>

namespace wexo {

std::string shortest_decimal_text(double value) {
  char buffer[512];  // fixed notation of the largest double has 309 digits
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace wexo
