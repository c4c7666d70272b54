#include "teller/cache/transaction_snapshot.h"

#include <mutex>
#include <optional>
#include <utility>

#include "teller/cache/store_version.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {
namespace {

struct Snapshot {
  std::mutex mutex;
  std::optional<StoreVersion> version;  // guarded by mutex: the version read before `list`
  SharedTransactions list;              // guarded by mutex
};

Snapshot& snapshot() {
  static Snapshot instance;
  return instance;
}

}  // namespace

Result<SharedTransactions> shared_cached_transactions() {
  // The version is read before the rows, so the rows show at least every
  // write it counts; a write between the two reads moves the version past
  // the kept one, and the next call reads again.
  auto version = read_store_version();
  if (!version) return std::move(version).take_error();
  Snapshot& kept = snapshot();
  {
    std::lock_guard lock(kept.mutex);
    if (kept.version == *version) return kept.list;
  }
  auto txs = ensure_cached_transactions();
  if (!txs) return std::move(txs).take_error();
  auto list = std::make_shared<const std::vector<CachedTransaction>>(std::move(*txs));
  std::lock_guard lock(kept.mutex);
  kept.version = *version;
  kept.list = list;
  return SharedTransactions(std::move(list));
}

}  // namespace wexo::teller::cache
