// The commands of the user's transaction edits: category overrides, notes,
// tags, exclusion, split lines, the edit state of one transaction, and the
// bulk edit. Each reads its arguments and makes one call of
// teller/edits/; the domain's error text is the rejection.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// {"ok", "tx_count", "category", "subcategory"}.
Result<json> transaction_category_override(const host::Call& call);
// {"ok", "tx_id"}.
Result<json> transaction_note_set(const host::Call& call);
// {"ok", "tx_count", "tag_count"}.
Result<json> transaction_tags_add(const host::Call& call);
Result<json> transaction_tags_remove(const host::Call& call);
// {"ok", "tx_count", "excluded"}.
Result<json> transaction_exclude_toggle(const host::Call& call);
// {"ok", "tx_id", "split_count"}.
Result<json> transaction_split_set(const host::Call& call);
// {"ok", "tx_id"}.
Result<json> transaction_split_clear(const host::Call& call);
// {"tx_id", "note", "tags", "splits"}.
Result<json> transaction_edit_state_get(const host::Call& call);
// {"ok", "affected"} and "errors" when a change failed; never rejects.
Result<json> transaction_bulk_edit(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kEditCommands[] = {
    {"transaction_category_override",
     {arg::value("tx_ids_json"), arg::text("category"), arg::text("subcategory")},
     transaction_category_override},
    {"transaction_note_set", {arg::text("tx_id"), arg::text("note")}, transaction_note_set},
    {"transaction_tags_add", {arg::value("tx_ids_json"), arg::value("tag_ids_json")}, transaction_tags_add},
    {"transaction_tags_remove", {arg::value("tx_ids_json"), arg::value("tag_ids_json")}, transaction_tags_remove},
    {"transaction_exclude_toggle", {arg::value("tx_ids_json"), arg::flag("excluded")}, transaction_exclude_toggle},
    {"transaction_split_set", {arg::text("tx_id"), arg::value("split_lines_json")}, transaction_split_set},
    {"transaction_split_clear", {arg::text("tx_id")}, transaction_split_clear},
    {"transaction_edit_state_get", {arg::text("tx_id")}, transaction_edit_state_get},
    {"transaction_bulk_edit", {arg::value("apply_json")}, transaction_bulk_edit},
};

}  // namespace wexo::commands::teller
