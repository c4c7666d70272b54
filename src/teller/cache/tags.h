// Tags and their links to transactions (`tags`, `transaction_tag_map`).
//
// Every operation takes the store's lock for its whole run. Thread-safe.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::cache {

// For every transaction with links: its tags as {"tag_id", "name", "color"}
// objects, in the order the join gives them; links to a missing tag drop
// out. Fails with the engine's message when the statement cannot be
// prepared; unreadable rows are logged and left out.
Result<std::unordered_map<std::string, std::vector<json>>> get_all_transaction_tags();

}  // namespace wexo::teller::cache
