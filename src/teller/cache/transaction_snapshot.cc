#include "teller/cache/transaction_snapshot.h"

#include <utility>

#include "teller/cache/store_version.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {

namespace {

KeptWhileUnchanged<std::vector<CachedTransaction>>& kept_list() {
  static KeptWhileUnchanged<std::vector<CachedTransaction>> kept;
  return kept;
}

}  // namespace

Result<SharedTransactions> shared_cached_transactions() {
  // The version is read before the rows, so the rows show at least every
  // write it counts; a write between the two reads moves the version past
  // the kept one, and the next call reads again.
  auto version = read_store_version();
  if (!version) return std::move(version).take_error();
  return kept_list().get(*version, ensure_cached_transactions);
}

SharedTransactions kept_cached_transactions() {
  auto version = read_store_version();
  return version ? kept_list().kept_at(*version) : nullptr;
}

}  // namespace wexo::teller::cache
