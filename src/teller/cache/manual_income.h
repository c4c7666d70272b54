// Manual income sources (`manual_income_sources`): income that does not
// arrive through the linked bank accounts, entered by the user. A source's
// `normalized_token` names the income stream it stands for (empty: none).
//
// The store checks no values. Every operation takes the store's lock for
// its whole run. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::cache {

// Every source as {"amount" (number), "category", "created_at", "frequency",
// "name", "normalized_token", "notes", "source_id", "subcategory",
// "updated_at"}, ordered by name in byte order (upper case before lower
// case). Fails with the engine's message when the statement cannot be
// prepared; unreadable rows are logged and left out.
Result<std::vector<json>> list_manual_income_sources();

// Stores the source keyed by the object's "source_id". A member that is
// missing or of another JSON type takes its default: the empty text for
// "source_id", "name", "subcategory", "normalized_token" and "notes",
// "monthly" for "frequency", "Income" for "category", 0 for "amount" (which
// must be a JSON number). An existing source keeps its `created_at`; every
// other column is replaced and `updated_at` is the database's current time.
// Fails with "Failed to upsert manual income source: " and the engine's
// message.
Status upsert_manual_income_source(const json& source);

// Deletes the source; an id that no row has succeeds. Fails with "Failed to
// delete manual income source: " and the engine's message.
Status delete_manual_income_source(std::string_view source_id);

// Deletes every source and returns how many went. Fails with "Failed to
// clear manual income sources: " and the engine's message.
Result<std::int64_t> clear_manual_income_sources();

// The distinct non-empty tokens, exactly as stored. Fails with the engine's
// message when the statement cannot be prepared; unreadable rows are logged
// and left out.
Result<std::unordered_set<std::string>> list_manual_income_tokens();

// The lower-case hexadecimal SHA-256 of "mi|<row count>|<latest
// updated_at>|<rows>", which keys the cached results that read the sources.
// <rows> is every source, by source_id, as its columns in table order joined
// by "," (texts as SQL literals by quote(), the amount by shortest_decimal_text), the
// sources joined by ";". So it changes with every change of any source, also
// within one second. Never fails: a part that cannot be read counts as 0 or
// as the empty text.
std::string manual_income_fingerprint();

}  // namespace wexo::teller::cache
