#include "commands/teller/dashboard.h"

#include <string>
#include <utility>

#include "host/json_text.h"
#include "teller/dashboard/cached.h"
#include "teller/dashboard/live.h"

namespace wexo::commands::teller {

Result<json> teller_get_dashboard(const host::Call&) { return wexo::teller::dashboard::live_dashboard(); }

// Every stored row goes to the page: written as text at once rather than
// built as a value for the host to serialise.
Result<json> teller_get_dashboard_cached(const host::Call&) {
  Result<wexo::teller::dashboard::SharedText> text = wexo::teller::dashboard::cached_dashboard_text();
  if (!text) return std::move(text).take_error();
  return host::json_text_answer(**text);
}

}  // namespace wexo::commands::teller
