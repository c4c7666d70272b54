/*
 * Answers from the process itself: a constant, a loopback address built from the environment, and
 * the launch of an opener, where success means that it started.
 */
#include "commands/backend.h"

#include <cstdlib>
#include <string>

#include "common/utf8.h"
#include "host/opener.h"

namespace wexo::commands::backend {

Result<json> is_backend_ready(const host::Call&) { return json(true); }

Result<json> get_backend_url(const host::Call&) {
  const char* port = std::getenv("WEXO_BACKEND_PORT");
  const std::string value = port && is_valid_utf8(port) ? std::string(port) : std::string("7878");
  return json("http://127.0.0.1:" + value);
}

Result<json> open_external(const host::Call& call) {
  if (Status opened = host::open_detached(call.text("url")); !opened.ok()) return std::move(opened).take_error();
  return json(nullptr);
}

}  // namespace wexo::commands::backend
