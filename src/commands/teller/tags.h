// The tag catalogue: list, create, rename or recolour, delete. Linking tags
// to transactions is an edit, not part of this family. No command here
// writes the edit ledger.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// {"tags": [{"tag_id", "name", "color", "kind", "created_at"}, ...]} ordered
// by name in byte order.
Result<json> tags_list(const host::Call& call);

// Stores a "custom" tag under a new id, name and colour as given (an empty
// name is a name); answers {"tag": {"id", "name", "color"}}. Rejects with
// "Failed to create tag: " and the store's message, among others for a name
// that exists.
Result<json> tags_create(const host::Call& call);

// Sets the string "name" and "color" of `patch_json` that are not empty, both
// or neither; answers {"tag": {"id", "name", "color"}} with the patch's texts
// (empty for what was not a string). An unknown id changes nothing. Rejects
// with the store's message.
Result<json> tags_update(const host::Call& call);

// Deletes the tag and its links; answers {"status": "deleted"}, also for an
// unknown id. Rejects with the store's message.
Result<json> tags_delete(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kTagCommands[] = {
    {"tags_list", {}, tags_list},
    {"tags_create", {arg::text("name"), arg::text("color")}, tags_create},
    {"tags_update", {arg::text("tag_id"), arg::value("patch_json")}, tags_update},
    {"tags_delete", {arg::text("tag_id")}, tags_delete},
};

}  // namespace wexo::commands::teller
