// Manual income sources: incomes that the user enters by hand (a salary, a
// regular payment), each with an amount and a frequency. Nothing here checks
// a source's values; its `normalized_token` is stored exactly as sent.
//
// Each operation is one store call and gives the command's reply or the
// store's error text. Thread-safe.
#pragma once

#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::manual_income {

// {"ok": true, "sources": [source, ...]}, ordered by name. Fails with the
// store's error when the listing cannot be read at all.
Result<json> list();

// Stores `source` (a JSON object; a copy, with a fresh UUID as "source_id"
// when that is not a non-empty text) and answers {"ok": true, "source_id"}.
// Fails with the store's error.
Result<json> upsert(const json& source);

// Deletes the source and answers {"ok": true, "source_id"}; an unknown id
// succeeds. Fails with the store's error.
Result<json> delete_source(std::string_view source_id);

// Deletes every source and answers {"ok": true, "removed": how many went}.
// Fails with the store's error.
Result<json> clear_all();

}  // namespace wexo::teller::manual_income
