#include "teller/imports/validation.h"

#include <cstdint>
#include <string>

#include "teller/cache/imports.h"
#include "teller/imports/fingerprint.h"
#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {

Result<json> validate(std::string_view job_id) {
  auto rows = require_staged_rows(cache::get_import_staging_checks(job_id), job_id);
  if (!rows) return std::move(rows).take_error();
  auto stored = stored_fingerprints();
  if (!stored) return std::move(stored).take_error();

  std::int64_t valid = 0, duplicates = 0;
  json errors = json::array();
  for (const cache::StagedCheck& row : *rows) {
    if (!row.complete) {
      errors.push_back({{"row_no", row.row_no}, {"error", kMissingFieldError}});
    } else if (stored->contains(row.normalized_hash)) {
      ++duplicates;
    } else {
      ++valid;
    }
  }
  return json{{"job_id", job_id},
              {"valid_count", valid},
              {"duplicate_count", duplicates},
              {"error_count", errors.size()},
              {"errors", std::move(errors)}};
}

}  // namespace wexo::teller::imports
