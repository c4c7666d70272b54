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

struct MappedTransaction;

// The texts the steps stage, each written as compact_text would write the
// JSON value (keys in sorted order), or the empty text when it cannot be
// written (a text that is not valid UTF-8). They write the text directly:
// a value built only to be written costs more than the writing, ten
// thousand rows at a time.

// {"fields": [...]} and, when given, "headers" beside it.
std::string raw_json_text(const std::vector<std::string>& fields, const std::vector<std::string>* headers = nullptr);

// The mapped record as an object of its nine texts.
std::string mapped_json_text(const MappedTransaction& tx);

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
