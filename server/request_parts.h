// Parts of a request that several endpoints read: the bearer token and
// form-encoded fields (a query or a form body).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "server/http.h"

namespace wexo::server {

// The token of "Authorization: Bearer TOKEN" (scheme in any case), or empty.
std::string_view bearer_token(const Request& request);

using Fields = std::map<std::string, std::string, std::less<>>;

// "a=1&b=2" as form encoding reads it ("+" is a blank); the first of two
// equal names counts.
Fields parse_fields(std::string_view text);

// The field's value, or empty when it is absent.
std::string_view field(const Fields& fields, std::string_view name);

}  // namespace wexo::server
