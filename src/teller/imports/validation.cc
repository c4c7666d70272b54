#include "teller/imports/validation.h"

#include <cstdint>
#include <string>

#include "teller/cache/imports.h"
#include "teller/imports/fingerprint.h"
#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {

Result<json> validate(std::string_view job_id) {
  auto stored = stored_fingerprints();
  if (!stored) return std::move(stored).take_error();
  auto reading = job_reading(job_id);
  if (!reading) return std::move(reading).take_error();
  const StagedReading unmapped;  // a job without a job row has no rows either

  std::int64_t valid = 0, duplicates = 0, errors = 0;
  json listed = json::array();
  auto rows = cache::for_each_import_staging_row(job_id, [&](const cache::StagingRow& row) {
    const MappedRow mapped = map_record(*reading ? **reading : unmapped, row.record_text);
    if (!mapped.error.empty()) {
      ++errors;
      if (listed.size() < kListedErrors) {
        listed.push_back(
            {{"row_no", row.row_no}, {"error", "row " + std::to_string(row.row_no) + ": " + mapped.error}});
      }
    } else if ((*stored)->contains(duplicate_key(mapped.tx))) {
      ++duplicates;
    } else {
      ++valid;
    }
  });
  if (!rows) return std::move(rows).take_error();
  if (*rows == 0) return fail("No staging rows for job " + std::string(job_id));
  return json{{"job_id", job_id},
              {"valid_count", valid},
              {"duplicate_count", duplicates},
              {"error_count", errors},
              {"errors", std::move(listed)}};
}

}  // namespace wexo::teller::imports
