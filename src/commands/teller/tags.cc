/*
 * Lists, creates, changes and deletes tags in the store. Create and update answer with the texts
 * they were given instead of reading the tag back, and both build that answer through one helper.
 * Only after the store call succeeds are those texts moved into the answer.
 */
#include "commands/teller/tags.h"

#include <optional>
#include <string>

#include "common/uuid.h"
#include "teller/cache/tags.h"

namespace wexo::commands::teller {
namespace {

namespace cache = wexo::teller::cache;

// The patch's string under `key`, else the empty text (also when the patch
// is not an object).
std::string patch_text(const json& patch, const char* key) {
  if (!patch.is_object()) return {};
  auto it = patch.find(key);
  // A value of another type counts as missing: {"name": 5} gives the empty text, as {} does.
  return it != patch.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Turns an empty text into no value for the store call, so {"color": ""} and a patch without
// "color" lead to the same update.
std::optional<std::string> unless_empty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

json tag_answer(std::string id, std::string name, std::string color) {
  return json{{"tag", {{"id", std::move(id)}, {"name", std::move(name)}, {"color", std::move(color)}}}};
}

}  // namespace

Result<json> tags_list(const host::Call&) {
  auto tags = cache::list_tags();
  if (!tags) return std::move(tags).take_error();
  // Starting from an explicit array makes an empty store answer [] instead of null.
  json listed = json::array();
  for (json& tag : *tags) listed.push_back(std::move(tag));
  return json{{"tags", std::move(listed)}};
}

Result<json> tags_create(const host::Call& call) {
  // The id is made here, before the store call, so the answer can name the new tag without a
  // second lookup.
  std::string id = new_uuid_v4();
  std::string name = call.text("name");
  std::string color = call.text("color");
  if (Status created = cache::create_tag(id, name, color); !created) return std::move(created).take_error();
  return tag_answer(std::move(id), std::move(name), std::move(color));
}

Result<json> tags_update(const host::Call& call) {
  std::string id = call.text("tag_id");
  const json& patch = call.value("patch_json");
  std::string name = patch_text(patch, "name");
  std::string color = patch_text(patch, "color");
  if (Status updated = cache::update_tag(id, unless_empty(name), unless_empty(color)); !updated) {
    return std::move(updated).take_error();
  }
  // A field that the patch leaves out comes back empty: {"name": "Food"} is answered with the name
  // "Food" and the color "".
  return tag_answer(std::move(id), std::move(name), std::move(color));
}

Result<json> tags_delete(const host::Call& call) {
  if (Status deleted = cache::delete_tag(call.text("tag_id")); !deleted) return std::move(deleted).take_error();
  return json{{"status", "deleted"}};
}

}  // namespace wexo::commands::teller
