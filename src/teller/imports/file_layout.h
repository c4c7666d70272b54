// What the preview learns of a whole file and the later steps read back:
// its delimiter, its header fields and how each column writes amounts and
// dates. Kept once per job, not on every staged row.
//
// Pure and thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "teller/imports/cell_formats.h"

namespace wexo::teller::imports {

struct FileLayout {
  char delimiter = ',';
  std::vector<std::string> headers;
  std::vector<std::size_t> decimal_comma_columns;  // ascending
  std::vector<std::size_t> day_first_columns;      // ascending

  ColumnFormat format_of(std::size_t column) const;
};

// The layout of a file of `delimiter` and `headers` whose rows `evidence`
// has seen.
FileLayout layout_of(char delimiter, std::vector<std::string> headers, const FormatEvidence& evidence);

// The layout as JSON text {"delimiter": text of one character, "headers":
// [...], "decimal_comma": [...], "day_first": [...]}, and back. A text that
// does not read gives a layout of ',' without headers in which every column
// keeps the long-standing reading.
std::string layout_text(const FileLayout& layout);
FileLayout layout_from_text(std::string_view text);

}  // namespace wexo::teller::imports
