// One run of the community profile exchange: pull the pool's profiles
// changed since this machine's newest stamp, merge them into the merchant
// profile store, and contribute the profiles that the model made here and
// that were not contributed before. Every failure is logged and swallowed.
#pragma once

#include "cloud/client.h"

namespace wexo::teller::merchant_intel {

// Runs the exchange with `client` (the caller holds CloudState for the
// whole run). Loads the store and starts the background merge of a newer
// compiled-in seed first. The store's lock is taken only around its own
// steps, never across a request. Reports nothing.
void sync_on_startup(cloud::CloudClient& client);

}  // namespace wexo::teller::merchant_intel
