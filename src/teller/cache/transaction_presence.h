// Whether the store holds any transaction, answered without loading one:
// for callers that only need to know the store is not empty before they
// answer from a cache. Thread-safe: takes the store's lock for one query.
#pragma once

namespace wexo::teller::cache {

// True when at least one transaction is stored (pending and excluded ones
// count); false also when the store cannot be opened or read, as for an
// empty store.
bool has_transactions();

}  // namespace wexo::teller::cache
