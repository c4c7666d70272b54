#include "teller/cache/transaction_snapshot.h"

#include <utility>

#include "teller/cache/store_version.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {

Result<SharedTransactions> shared_cached_transactions() {
  // The version is read before the rows, so the rows show at least every
  // write it counts; a write between the two reads moves the version past
  // the kept one, and the next call reads again.
  auto version = read_store_version();
  if (!version) return std::move(version).take_error();
  static KeptWhileUnchanged<std::vector<CachedTransaction>> kept;
  return kept.get(*version, ensure_cached_transactions);
}

}  // namespace wexo::teller::cache
