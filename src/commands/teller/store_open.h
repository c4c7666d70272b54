// The guard of the commands that answer from the transaction store.
#pragma once

#include "host/call.h"
#include "teller/cache/connection.h"

namespace wexo::commands::teller {

// `handler`, run only when the store is open: otherwise the command fails
// with the store's error, so that a store that cannot be opened is never
// answered as an empty one (no anomalies, an empty sankey).
template <host::Handler handler>
Result<json> when_store_opens(const host::Call& call) {
  if (Status opened = wexo::teller::cache::open_store(); !opened) return std::move(opened).take_error();
  return handler(call);
}

}  // namespace wexo::commands::teller
