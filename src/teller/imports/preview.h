// The import's first step: read the file, find its delimiter and columns,
// open a job and stage every data record unchanged.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::imports {

// Previews the CSV file at `file_path` for an import of `source_type`:
// creates a job ("uploaded") and stages each non-blank data record under
// the number of its first line among the data lines (the first line after
// the header is 1). Answers {"job_id", "detected_columns", "headers",
// "sample_rows" (at most ten, each header text to its field), "row_count"}.
// Fails before any job is created with read_import_file's texts (the data
// directory being `data_dir`) or "CSV file is empty"; afterwards with the
// store's text, the job then holding the rows staged before the failure.
Result<json> preview(std::string_view file_path, std::string_view source_type,
                     const std::filesystem::path& data_dir);

}  // namespace wexo::teller::imports
