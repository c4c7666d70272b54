// The import's third step: how a mapped job would commit, without changing
// anything.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {

// How many rows with errors the summary lists; the count holds them all.
inline constexpr std::size_t kListedErrors = 500;

// Counts the job's staging rows, each mapped under the job's last mapping:
// {"job_id", "valid_count" (complete rows not already stored),
// "duplicate_count" (complete rows whose key a stored transaction has),
// "error_count" (rows that cannot be stored), "errors" ({"row_no", "error"}
// for the first kListedErrors of them in row order, "error" reading "row 7:
// no amount" with the mapping's reason, or kMissingFieldError in a job never
// mapped)}. Fails with "No staging rows for job " and the id, or with the
// store's message.
Result<json> validate(std::string_view job_id);

}  // namespace wexo::teller::imports
