/*
 * Parses JSON strictly and hands out checked members of the result. The require functions that
 * return a pointer point into the caller's tree, which must therefore outlive it, while
 * required_text_member returns a copy.
 */
#include "cloud/vault_sync/record_json.h"

#include <set>
#include <stdexcept>
#include <vector>

#include "common/json_depth.h"

namespace wexo::cloud::vault_sync {
namespace {

// Carries the message out of the parser callback, whose return value can only keep or drop an
// element, not stop the parse with a reason.
struct DuplicateKey : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

Result<json> parse_strict(std::string_view text) {
  if (exceeds_json_depth(text)) return fail("JSON " + too_deep_reason());
  std::vector<std::set<std::string>> open_objects;  // the keys seen in each object being read
  const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        // One set per open object, innermost last, so a key may recur at another level:
        // {"a":{"a":1}} passes, {"a":1,"a":2} fails at the second key.
        open_objects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        open_objects.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open_objects.back().insert(parsed.get<std::string>()).second) {
          throw DuplicateKey("duplicate key \"" + parsed.get<std::string>() + "\" in a JSON object");
        }
        break;
      default:
        break;
    }
    // True keeps the element; false would drop it from the result.
    return true;
  };
  try {
    return json::parse(text, watch);
  } catch (const DuplicateKey& e) {
    return fail(e.what());
  } catch (const json::exception& e) {
    return fail(e.what());
  }
}

Result<const json*> require_object(const json& value, std::string_view what) {
  if (!value.is_object()) return fail("invalid type: expected a JSON object for " + std::string(what));
  return &value;
}

Result<const json*> required_member(const json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) return fail("missing field `" + std::string(key) + "`");
  return &*found;
}

Result<std::string> required_text_member(const json& object, std::string_view key) {
  Result<const json*> member = required_member(object, key);
  if (!member) return std::move(member).take_error();
  if (!(*member)->is_string()) return fail("invalid type for `" + std::string(key) + "`: expected a string");
  return (*member)->get<std::string>();
}

}  // namespace wexo::cloud::vault_sync
