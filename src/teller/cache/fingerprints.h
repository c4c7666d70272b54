// Fingerprints of the stored data, from which the result caches build their
// keys: each is the lower-case hexadecimal SHA-256 of a short summary text.
//
// Both take the store's lock once, so their parts come from one state of
// the tables. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "common/hex.h"
#include "common/result.h"

namespace wexo::teller::cache {

using ::wexo::sha256_hex;

// The summary text "count|latest date|amounts of the 500 lowest ids|ids of
// the 10 newest" of `transactions`. An aggregate that cannot be read counts
// as 0 or empty; fails with the engine's message when the id query cannot
// be prepared.
Result<std::string> transaction_summary();
Result<std::string> transaction_fingerprint();  // sha256_hex(transaction_summary())

// The summary text "classifications|latest classified_at|edits|split lines";
// every part that cannot be read counts as 0 or empty. Fails only when the
// store cannot be opened.
Result<std::string> intelligence_summary();
Result<std::string> intelligence_fingerprint();  // sha256_hex(intelligence_summary())

}  // namespace wexo::teller::cache
