/*
 * Starts linking a bank through the browser; "connecting" reports only that the start succeeded,
 * as the outcome arrives later by event.
 */
#include "commands/teller/connect.h"

#include "host/app_handle.h"
#include "teller/link_flow.h"

namespace wexo::commands::teller {

Result<json> teller_start_connect(const host::Call& call) {
  const host::AppHandle& app = call.app();
  Status started = wexo::teller::start_bank_link(app.runtime(), app.emitter(), call.state<CloudState>());
  if (!started) return std::move(started).take_error();
  return json{{"status", "connecting"}};
}

}  // namespace wexo::commands::teller
