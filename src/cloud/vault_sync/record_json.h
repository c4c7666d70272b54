// Strict reading of the JSON records that travel between devices (the
// backup bundle and its plaintext): a key given twice in any object is an
// error, and so is a required member that is missing or of the wrong type.
// Other members are ignored. Every failure is one text. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::cloud::vault_sync {

// The value of `text`. Fails with the parser's message, "duplicate key
// \"K\" in a JSON object", or "JSON nested deeper than 256 levels".
Result<json> parse_strict(std::string_view text);

// `object` when it is a JSON object, else "invalid type: expected a JSON
// object for WHAT".
Result<const json*> require_object(const json& value, std::string_view what);

// Member `key` of `object`. Fails with "missing field `key`".
Result<const json*> required_member(const json& object, std::string_view key);

// Member `key` as text. Fails as required_member or with "invalid type for
// `key`: expected a string".
Result<std::string> required_text_member(const json& object, std::string_view key);

}  // namespace wexo::cloud::vault_sync
