// The institutions that the bank API supports, cached for 7 days in
// "teller_institutions.json" in the data directory.
#pragma once

#include <chrono>
#include <filesystem>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller {

// The cache file while it is fresh (modified less than 7 days ago, or in the
// future); else a fetch of base URL + "/institutions" without credentials
// (15 s), stored as {"cached_at", "count", "institutions"}. An error status
// falls back to the cache file of any age. Fails with "Failed to fetch
// Teller institutions: <reason>", "Teller API returned <status> <reason>" or
// the parser's text.
Result<json> list_institutions();

}  // namespace wexo::teller
