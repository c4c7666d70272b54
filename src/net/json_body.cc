/*
 * Turns a response body into JSON by ruling out, in order, a body cut short, one nested too deep
 * and one that does not parse.
 */
#include "net/json_body.h"

#include <string>

#include "common/json_depth.h"

namespace wexo::net {
namespace {

Error decoding_failure(std::string_view why) { return fail("error decoding response body: " + std::string(why)); }

}  // namespace

Result<json> decode_json_body(const HttpResponse& response) {
  if (response.body_error) return decoding_failure(*response.body_error);
  // Measured on the raw text, before the parser builds any value.
  if (exceeds_json_depth(response.body)) return decoding_failure("the body is " + too_deep_reason());
  json parsed = json::parse(response.body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return decoding_failure("the body is not JSON");
  return parsed;
}

}  // namespace wexo::net
