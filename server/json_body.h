// Reading a request's JSON body and its members, refusing bad input with
// 400 and a message that names what is wrong: "invalid_json" for a body
// that is not a JSON object (or nests too deeply), "invalid_request" for a
// member that is missing or of the wrong type.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "server/refusal.h"

namespace wexo::server {

// The deepest nesting a body may have; the account bodies are flat.
inline constexpr std::size_t kMaxBodyDepth = 16;

Outcome<json> read_json_object(std::string_view body);

// Member `key` of `object` when it is a JSON text of at most `max_bytes`
// bytes (0: any length within the body's limit); "invalid_request"
// otherwise.
Outcome<std::string> required_text(const json& object, std::string_view key, std::size_t max_bytes = 0);

// Member `key` when it is a JSON text of at most `max_bytes` bytes (0: any),
// `fallback` when it is missing or null.
Outcome<std::string> optional_text(const json& object, std::string_view key, std::size_t max_bytes = 0,
                                   std::string_view fallback = {});

}  // namespace wexo::server
