// The import's third step: how a mapped job would commit, without changing
// anything.
#pragma once

#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::imports {

// The text of a validation error entry.
inline constexpr const char* kMissingFieldError = "Missing required field (date, amount, or description)";

// Counts the job's staging rows: {"job_id", "valid_count" (complete rows
// not already stored), "duplicate_count" (complete rows whose key a stored
// transaction has), "error_count" (incomplete rows), "errors" ({"row_no",
// "error"} per incomplete row, in row order)}. Fails with "No staging rows
// for job " and the id, or with the store's message.
Result<json> validate(std::string_view job_id);

}  // namespace wexo::teller::imports
