/*
 * Answers logo lookups without the cloud lock, while the community exchange runs with the shared
 * client locked.
 */
#include "commands/teller/merchant_intel.h"

#include "teller/merchant_intel/community_sync.h"
#include "teller/merchant_intel/logos.h"

namespace wexo::commands::teller {

namespace merchant_intel = wexo::teller::merchant_intel;

Result<json> get_merchant_logo(const host::Call& call) { return merchant_intel::get_merchant_logo(call.text("domain")); }

Result<json> merchant_intel_sync(const host::Call& call) {
  // The guard lives until the function returns, so the client stays locked while the sync uses it.
  auto client = call.state<CloudState>()->lock();
  merchant_intel::sync_on_startup(*client);
  // No outcome of the sync is read, so "ok" says only that the run ended.
  return json{{"ok", true}};
}

}  // namespace wexo::commands::teller
