// What the last two steps of the import read of a staged row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::imports {

// The compact JSON text of `value`, or the empty text when it cannot be
// written (text that is not valid UTF-8).
std::string json_text_or_empty(const json& value);

// The job's staging rows as the store gives them, in row order. Fails with
// "No staging rows for job " and the id when it has none, and with the
// store's message when they cannot be read.
Result<std::vector<json>> staged_rows_of(std::string_view job_id);

// True when the row's "mapped" object holds "date", "amount" and
// "description" as non-empty texts.
bool is_complete(const json& row);

// The row's "row_no" when it is an integer that fits, else 0.
std::int32_t row_number(const json& row);

}  // namespace wexo::teller::imports
