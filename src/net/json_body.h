// Reading a response body as JSON, with the one error text that every
// client of the HTTP client gives for a body it cannot use.
#pragma once

#include "common/json.h"
#include "common/result.h"
#include "net/http_client.h"

namespace wexo::net {

// The body of `response` as JSON, whatever its status. Fails with "error
// decoding response body: " followed by the transfer's message when the
// body did not arrive whole, "the body is not JSON", or "the body is
// nested deeper than 256 levels" (a value that deep could not be handled safely).
Result<json> decode_json_body(const HttpResponse& response);

}  // namespace wexo::net
