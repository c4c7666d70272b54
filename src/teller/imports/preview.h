// The import's first step: read the file, find its delimiter and columns,
// open a job and stage every data record unchanged.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "teller/cache/imports.h"

namespace wexo::teller::imports {

// Previews the CSV file at `file_path` for an import of `source_type`:
// creates a job ("uploaded") and stages each non-blank data record under
// the number of its first line among the data lines (the first line after
// the header is 1), keeping the header fields and how each column writes
// amounts and dates once for the job. The file is read twice in pieces (a
// check that it is text, then the records), so a file of any length takes
// the same memory. Answers {"job_id", "detected_columns", "headers",
// "sample_rows" (at most ten, each header text to its field), "row_count"}.
// Fails before any job is created with ImportFile::open's and check_text's
// texts (the data directory being `data_dir`) or "CSV file is empty";
// afterwards with the reader's or the store's text, and then the job keeps
// no staged rows. `progress` hears of the data lines done of the file's data
// lines.
Result<json> preview(std::string_view file_path, std::string_view source_type, const std::filesystem::path& data_dir,
                     const cache::ImportProgress& progress = {});

}  // namespace wexo::teller::imports
