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

// {"fields": [...]}.
std::string raw_json_text(const std::vector<std::string>& fields);

// The mapped record as an object of its nine texts.
std::string mapped_json_text(const MappedTransaction& tx);

// The mapped record of a row that cannot be stored: {"error": reason}.
std::string error_json_text(std::string_view reason);

// True when the row's mapped record holds "date", "amount" and
// "description" as non-empty texts.
bool is_complete(const cache::StagedMapped& row);

}  // namespace wexo::teller::imports
