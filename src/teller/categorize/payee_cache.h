// The payee cache: per payee and direction of money, the category that was
// last settled for it, so that a payee categorised once (by a merchant
// profile, a user rule or the language model) is answered locally next time.
//
// One process-wide map behind one mutex, persisted as "payee_categories.json"
// in the data directory: one JSON object from payee-cache key to category,
// pretty-printed with two-space indentation, members in the map's order.
// The file is read at most once per process (by the first load); from then
// on memory is the authority. Callers load a copy at the start of a run,
// work on it and save it whole at the end (the last save wins).
//
// Invariants:
//   1. The map is guarded by the cache's mutex; no other lock is taken while
//      it is held.
//   2. Every save writes the file while holding that mutex, through a
//      temporary file of its own that is renamed over the file, so two saves
//      never interleave and the file is always one save's complete text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wexo::teller::categorize {

// Payee-cache key to category.
using PayeeCache = std::unordered_map<std::string, std::string>;

// "payee_categories.json" in the data directory.
std::filesystem::path payee_cache_path();

// The payee-cache key of a transaction: the normalised payee, "|" and "in"
// or "out" (the direction of money: on an account whose type contains
// "credit" in any ASCII case a negative amount is money in, elsewhere a
// positive one), or the payee alone for a zero or non-finite amount. The
// payee is the counterparty lower-cased (ASCII) and trimmed, unless it is
// empty or a payment processor ("paypal", "venmo", ...); then the first five
// words of two bytes or more of the description's ASCII letters, "&" and
// apostrophes, lower-cased; when that leaves nothing, the description
// lower-cased and trimmed. Pure.
std::string cache_key(std::string_view description, std::string_view counterparty, std::string_view account_type,
                      double amount);

// A copy of the whole map. The first call of the process reads the file
// (under the lock, so concurrent first loads read it once); a missing,
// unreadable or malformed file (not an object of strings) gives an empty
// map, silently. Blocking; thread-safe; never fails.
PayeeCache load_cache();

// Replaces the in-memory map by `cache` and rewrites the whole file with it,
// under the lock (see invariant 2). A file that cannot be written is logged
// ("[Categorizer] Failed to write temp payee cache: ...") and the file left
// as it was; the in-memory map is replaced all the same. Blocking;
// thread-safe; never fails.
void save_cache(const PayeeCache& cache);

}  // namespace wexo::teller::categorize
