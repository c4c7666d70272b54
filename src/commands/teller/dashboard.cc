#include "commands/teller/dashboard.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "host/json_text.h"
#include "teller/cache/transaction_months.h"
#include "teller/dashboard/cached.h"
#include "teller/dashboard/live.h"

namespace wexo::commands::teller {

// Written as text at once, as the cached dashboard's rows are.
Result<json> teller_get_dashboard(const host::Call&) {
  Result<std::string> text = wexo::teller::dashboard::live_dashboard_text();
  if (!text) return std::move(text).take_error();
  return host::json_text_answer(std::move(text).value());
}

// Every stored row goes to the page: written as text at once rather than
// built as a value for the host to serialise. With `newest`, only that many
// of the newest rows, which the page shows while the whole list travels.
Result<json> teller_get_dashboard_cached(const host::Call& call) {
  namespace dashboard = wexo::teller::dashboard;
  if (const std::optional<std::int64_t> newest = call.opt_integer("newest")) {
    Result<std::string> text = dashboard::cached_dashboard_newest_text(static_cast<std::size_t>(*newest));
    if (!text) return std::move(text).take_error();
    return host::json_text_answer(std::move(text).value());
  }
  Result<dashboard::SharedText> text = dashboard::cached_dashboard_text();
  if (!text) return std::move(text).take_error();
  // The kept text stays for the next call; the answer takes one copy of it.
  return host::json_text_answer(**text);
}

Result<json> teller_transaction_months(const host::Call&) {
  auto months = wexo::teller::cache::listed_transaction_months();
  if (!months) return std::move(months).take_error();
  return json{{"months", std::move(*months)}};
}

}  // namespace wexo::commands::teller
