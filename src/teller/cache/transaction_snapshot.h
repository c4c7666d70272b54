// The stored transactions as ensure_cached_transactions gives them, kept in
// memory and shared by the readers that only read them (the chat, the
// simulator) until the store changes.
//
// The list is read again whenever the store's version (store_version.h)
// differs from the one taken before the kept list was read, so a list is
// never served after a write that it does not show.
//
// Thread-safe; each call takes the store's lock only for its own reads.
#pragma once

#include <memory>
#include <vector>

#include "common/result.h"
#include "teller/types.h"

namespace wexo::teller::cache {

using SharedTransactions = std::shared_ptr<const std::vector<CachedTransaction>>;

// The list of ensure_cached_transactions: the kept one while the store is
// unchanged, else one read now (and kept). Never null on success; the list
// stays valid for as long as the caller holds it, later writes leaving it
// as it was. Fails as ensure_cached_transactions does, or with the engine's
// message when the version cannot be read.
Result<SharedTransactions> shared_cached_transactions();

// The list that shared_cached_transactions would answer without reading
// the store's rows: the kept one while the store is unchanged since it was
// read; null when it is not (or the version cannot be read). Reads only the
// store's version.
SharedTransactions kept_cached_transactions();

}  // namespace wexo::teller::cache
