// What the later steps of the import share about the job's staged rows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/cache/imports.h"

namespace wexo::teller::imports {

// The compact JSON text of `value`, or the empty text when it cannot be
// written (text that is not valid UTF-8).
std::string json_text_or_empty(const json& value);

// `rows` as one of the store's staging readers gave them, but failing with
// "No staging rows for job " and the id when the job has none.
template <class Row>
Result<std::vector<Row>> require_staged_rows(Result<std::vector<Row>> rows, std::string_view job_id) {
  if (rows && rows->empty()) return fail("No staging rows for job " + std::string(job_id));
  return rows;
}

// True when the row's mapped record holds "date", "amount" and
// "description" as non-empty texts.
bool is_complete(const cache::StagedMapped& row);

}  // namespace wexo::teller::imports
