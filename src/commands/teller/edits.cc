/*
 * Forwards the user's transaction edits to the domain. Category, tag and exclusion commands take a
 * JSON value of transaction ids, while notes, splits and the edit state work on a single id.
 */
#include "commands/teller/edits.h"

#include "teller/edits/bulk_edit.h"
#include "teller/edits/transaction_edits.h"

namespace wexo::commands::teller {

namespace edits = wexo::teller::transaction_edits;

Result<json> transaction_category_override(const host::Call& call) {
  return edits::category_override(call.value("tx_ids_json"), call.text("category"), call.text("subcategory"));
}

Result<json> transaction_note_set(const host::Call& call) {
  return edits::note_set(call.text("tx_id"), call.text("note"));
}

Result<json> transaction_tags_add(const host::Call& call) {
  return edits::tags_add(call.value("tx_ids_json"), call.value("tag_ids_json"));
}

Result<json> transaction_tags_remove(const host::Call& call) {
  return edits::tags_remove(call.value("tx_ids_json"), call.value("tag_ids_json"));
}

Result<json> transaction_exclude_toggle(const host::Call& call) {
  // The wanted state comes from the page as "excluded"; the command itself does not look up the
  // current state to flip it.
  return edits::exclude_toggle(call.value("tx_ids_json"), call.flag("excluded"));
}

Result<json> transaction_split_set(const host::Call& call) {
  return edits::split_set(call.text("tx_id"), call.value("split_lines_json"));
}

Result<json> transaction_split_clear(const host::Call& call) { return edits::split_clear(call.text("tx_id")); }

Result<json> transaction_edit_state_get(const host::Call& call) { return edits::edit_state(call.text("tx_id")); }

// The whole request is one JSON value, so its shape is settled in bulk_edit and not in the command
// table.
Result<json> transaction_bulk_edit(const host::Call& call) { return edits::bulk_edit(call.value("apply_json")); }

}  // namespace wexo::commands::teller
