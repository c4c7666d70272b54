#include "teller/exports/escape_csv.h"

#include "common/money.h"

namespace wexo::teller::exports {

std::string escape_csv(std::string_view text) {
  if (text.find_first_of(",\"\n") == std::string_view::npos) return std::string(text);
  std::string field = "\"";
  for (char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

std::string two_decimals(double value) {
  std::string text = format_fixed(value, 2);
  // A negative value too small to show (or a negative zero) prints as
  // "-0.00", a minus sign on a written zero.
  if (text == "-0.00") text.erase(0, 1);
  return text;
}

void append_row(std::string& csv, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) csv += ',';
    csv += field;
    first = false;
  }
  csv += '\n';
}

}  // namespace wexo::teller::exports
