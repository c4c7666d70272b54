// The categories of the stored classifications alone, for a caller that
// reads no other field of them: a hundred thousand whole classifications
// cost several times the memory and the time of their categories.
#pragma once

#include <string>
#include <unordered_map>

#include "common/result.h"

namespace wexo::teller::cache {

// Transaction id to the category of its classification (the empty text
// too), of exactly the classifications that load_all_tx_intelligence gives
// (those whose every column is text). Takes the store's lock while it
// reads; thread-safe. Fails with the engine's message when the store
// cannot be opened or the statement cannot be prepared.
Result<std::unordered_map<std::string, std::string>> load_all_tx_categories();

}  // namespace wexo::teller::cache
