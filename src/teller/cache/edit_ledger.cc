#include "teller/cache/edit_ledger.h"

#include <string>

#include "teller/cache/connection.h"

namespace wexo::teller::cache {

Status insert_transaction_edit(std::string_view id, std::string_view tx_id, std::string_view op_type,
                               const json& payload, std::string_view actor_id) {
  std::string payload_text;
  try {
    payload_text = payload.dump();  // before the lock: a payload that cannot be written costs no hold
  } catch (const json::exception& e) {
    return fail(std::string("Failed to serialize edit payload: ") + e.what());
  }
  const std::string error = "Failed to insert edit: ";
  auto conn = db();
  if (!conn) return fail(error + conn.error());
  auto stmt = (*conn)->prepare(
      "INSERT INTO transaction_edits (id, tx_id, op_type, op_payload_json, actor_id, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))");
  if (!stmt) return fail(error + stmt.error());
  Status done;
  int index = 1;
  for (std::string_view text : {id, tx_id, op_type, std::string_view(payload_text), actor_id}) {
    if (done) done = stmt->bind_text(index++, text);
  }
  if (done) done = stmt->run();
  if (!done) return fail(error + done.error());
  return {};
}

}  // namespace wexo::teller::cache
