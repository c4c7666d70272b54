#include "teller/imports/validation.h"

#include <cstdint>
#include <string>

#include "teller/cache/imports.h"
#include "teller/imports/fingerprint.h"

namespace wexo::teller::imports {

Result<json> validate(std::string_view job_id) {
  auto stored = stored_fingerprints();
  if (!stored) return std::move(stored).take_error();

  std::int64_t valid = 0, duplicates = 0, errors = 0;
  json listed = json::array();
  auto rows = cache::for_each_import_staging_check(job_id, [&](const cache::StagedCheck& row) {
    if (!row.complete) {
      ++errors;
      if (listed.size() < kListedErrors) {
        const std::string& reason = row.error.empty() ? std::string(kMissingFieldError) : row.error;
        listed.push_back({{"row_no", row.row_no}, {"error", "row " + std::to_string(row.row_no) + ": " + reason}});
      }
    } else if ((*stored)->contains(row.normalized_hash)) {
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
