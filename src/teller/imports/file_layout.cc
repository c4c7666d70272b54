/*
 * Turns the format evidence gathered over a file's rows into a FileLayout, writes that layout as
 * JSON text and reads it back. The column lists stay ascending on both paths, in layout_of by the
 * order of its loop and in columns_member by sorting, because format_of looks columns up by binary
 * search. Reading back reports no error: a member that is missing or of the wrong type leaves its
 * default in place.
 */
#include "teller/imports/file_layout.h"

#include <algorithm>

#include "common/json.h"

namespace wexo::teller::imports {
namespace {

// Entries that are not unsigned integers are skipped one by one, so [3, "x", -1, 1] gives {1, 3}.
std::vector<std::size_t> columns_member(const json& layout, const char* key) {
  std::vector<std::size_t> columns;
  const auto it = layout.find(key);
  if (it == layout.end() || !it->is_array()) return columns;
  for (const json& column : *it) {
    if (column.is_number_unsigned()) columns.push_back(column.get<std::size_t>());
  }
  std::sort(columns.begin(), columns.end());
  return columns;
}

bool holds(const std::vector<std::size_t>& columns, std::size_t column) {
  return std::binary_search(columns.begin(), columns.end(), column);
}

}  // namespace

ColumnFormat FileLayout::format_of(std::size_t column) const {
  return {holds(decimal_comma_columns, column), holds(day_first_columns, column)};
}

FileLayout layout_of(char delimiter, std::vector<std::string> headers, const FormatEvidence& evidence) {
  FileLayout layout;
  layout.delimiter = delimiter;
  // Rows may be wider than the header; their extra columns count too.
  for (std::size_t column = 0; column < evidence.columns(); ++column) {
    const ColumnFormat format = evidence.format_of(column);
    if (format.decimal_comma) layout.decimal_comma_columns.push_back(column);
    if (format.day_first) layout.day_first_columns.push_back(column);
  }
  layout.headers = std::move(headers);
  return layout;
}

std::string layout_text(const FileLayout& layout) {
  const json value = {{"delimiter", std::string(1, layout.delimiter)},
                      {"headers", layout.headers},
                      {"decimal_comma", layout.decimal_comma_columns},
                      {"day_first", layout.day_first_columns}};
  // With the replace handler, a header holding invalid UTF-8 is written with replacement
  // characters; the library's default handler would throw.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

FileLayout layout_from_text(std::string_view text) {
  const json value = parse_or_null(text);
  FileLayout layout;
  if (!value.is_object()) return layout;
  if (const auto delimiter = value.find("delimiter");
      delimiter != value.end() && delimiter->is_string() && delimiter->get_ref<const std::string&>().size() == 1) {
    layout.delimiter = delimiter->get_ref<const std::string&>()[0];
  }
  if (const auto headers = value.find("headers"); headers != value.end() && headers->is_array()) {
    // A header that is not a string becomes empty text instead of being dropped, so the headers
    // after it keep their column index.
    for (const json& header : *headers) layout.headers.push_back(header.is_string() ? header.get<std::string>() : "");
  }
  layout.decimal_comma_columns = columns_member(value, "decimal_comma");
  layout.day_first_columns = columns_member(value, "day_first");
  return layout;
}

}  // namespace wexo::teller::imports
