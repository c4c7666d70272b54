/*
 * Forwards both commands to the pairing functions and returns their results as they come, with the
 * code text passed on unchanged.
 */
#include "commands/pairing.h"

#include "cloud/pairing/pairing.h"

namespace wexo::commands::pairing {

Result<json> pair_check_ready(const host::Call&) { return wexo::pairing::pair_check_ready(); }

Result<json> pair_complete_exchange(const host::Call& call) {
  return wexo::pairing::pair_complete_exchange(call.state<CloudState>(), call.text("code"));
}

}  // namespace wexo::commands::pairing
