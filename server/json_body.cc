/*
 * Turns a request body into a JSON object and takes text members out of it. Each step gives either
 * the value or a finished 400 refusal, which a caller can pass straight on as its answer.
 */
#include "server/json_body.h"

#include "common/json_depth.h"

namespace wexo::server {
namespace {

Refusal wrong_member(std::string_view key, std::string_view what) {
  return refuse(400, "INVALID_REQUEST", "The member \"" + std::string(key) + "\" " + std::string(what) + ".");
}

// The text of `value`, or the refusal for member `key`.
Outcome<std::string> bounded_text(const json& value, std::string_view key, std::size_t max_bytes) {
  if (!value.is_string()) return wrong_member(key, "must be a string");
  const auto& text = value.get_ref<const std::string&>();
  if (max_bytes != 0 && text.size() > max_bytes) {
    return wrong_member(key, "must be at most " + std::to_string(max_bytes) + " bytes long");
  }
  return text;
}

}  // namespace

Outcome<json> read_json_object(std::string_view body) {
  // Measured on the raw text, before the parser builds a value from it.
  if (exceeds_json_depth(body, kMaxBodyDepth)) {
    return refuse(400, "INVALID_JSON",
                  "The request body nests deeper than " + std::to_string(kMaxBodyDepth) + " levels.");
  }
  json value = json::parse(body, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a failed parse gives a discarded value. It is no object either, so this
  // test must come first to give the right message.
  if (value.is_discarded()) return refuse(400, "INVALID_JSON", "The request body is not valid JSON.");
  if (!value.is_object()) return refuse(400, "INVALID_JSON", "The request body must be a JSON object.");
  return value;
}

Outcome<std::string> required_text(const json& object, std::string_view key, std::size_t max_bytes) {
  const auto found = object.find(key);
  // Only an absent member is called missing; a null goes on to bounded_text and is refused as not
  // a string.
  if (found == object.end()) return wrong_member(key, "is missing");
  return bounded_text(*found, key, max_bytes);
}

Outcome<std::string> optional_text(const json& object, std::string_view key, std::size_t max_bytes,
                                   std::string_view fallback) {
  const auto found = object.find(key);
  // The fallback covers absence and null only: a number here is still refused. The fallback itself
  // is not measured against max_bytes.
  if (found == object.end() || found->is_null()) return std::string(fallback);
  return bounded_text(*found, key, max_bytes);
}

}  // namespace wexo::server
