// How the later steps of the import read the job's staged rows: each
// record's text parsed under the file's delimiter and mapped under the
// job's column mapping as it is read, so that a mapping rewrites no row.
#pragma once

#include <optional>
#include <string_view>

#include "common/result.h"
#include "teller/imports/file_layout.h"
#include "teller/imports/mapping.h"

namespace wexo::teller::imports {

// The reason of a row of a job that was never mapped.
inline constexpr const char* kMissingFieldError = "Missing required field (date, amount, or description)";

// What reading a job's records takes: the file's layout, and the columns
// of the job's mapping with the formats of its date and amount columns
// (nothing before the first mapping).
struct StagedReading {
  FileLayout layout;
  std::optional<ColumnMapping> columns;
  MappingFormats formats;
};

// The reading of a file of `layout` under `columns`.
StagedReading reading_of(FileLayout layout, std::optional<ColumnMapping> columns);

// The reading of job `job_id` as the store keeps it; nothing for an id
// without a job. Fails with the store's message.
Result<std::optional<StagedReading>> job_reading(std::string_view job_id);

// One staged record read: its fields mapped (map_fields), or, for a job
// never mapped, the reason kMissingFieldError.
MappedRow map_record(const StagedReading& reading, std::string_view record_text);

}  // namespace wexo::teller::imports
