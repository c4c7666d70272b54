/*
 * Writes ledger rows through one shared insert statement, in three ways that differ in who takes
 * the lock and what a failing row does: a single insert that reports it, a batch on the caller's
 * connection that stops at it, and a batch in its own transaction that skips it. Each turns the
 * payload into text before binding its row.
 */
#include "teller/cache/edit_ledger.h"

#include <string>

#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// SQLite's datetime('now') is UTC in whole seconds, so rows written within one second can share a
// created_at.
constexpr const char* kInsertEdit =
    "INSERT INTO transaction_edits (id, tx_id, op_type, op_payload_json, actor_id, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))";

}  // namespace

Status insert_transaction_edit(std::string_view id, std::string_view tx_id, std::string_view op_type,
                               const json& payload, std::string_view actor_id) {
  // Before the lock: a payload that cannot be written costs no hold.
  auto payload_text = compact_text(payload);
  if (!payload_text) return fail("Failed to serialize edit payload: " + payload_text.error());
  return db_execute("Failed to insert edit: ", kInsertEdit, {id, tx_id, op_type, *payload_text, actor_id});
}

Status insert_transaction_edits(Connection& conn, const std::vector<EditRow>& rows) {
  auto stmt = conn.prepare(kInsertEdit);
  if (!stmt) return fail("Failed to insert edit: " + stmt.error());
  for (const EditRow& row : rows) {
    auto payload_text = compact_text(row.payload);
    if (!payload_text) return fail("Failed to serialize edit payload: " + payload_text.error());
    if (Status done = stmt->run_with({row.id, row.tx_id, row.op_type, *payload_text, row.actor_id}); !done) {
      return fail("Failed to insert edit: " + done.error());
    }
  }
  return {};
}

void append_transaction_edits(const std::vector<EditRow>& rows) {
  // Every failure here is dropped on purpose (see the header).
  if (rows.empty()) return;
  auto conn = db();
  if (!conn) return;
  auto tx = Transaction::begin(**conn);
  if (!tx) return;
  auto stmt = (*conn)->prepare(kInsertEdit);
  if (!stmt) return;
  for (const EditRow& row : rows) {
    auto payload_text = compact_text(row.payload);
    if (payload_text) (void)stmt->run_with({row.id, row.tx_id, row.op_type, *payload_text, row.actor_id});
  }
  // Leaves no run of the insert open for the commit: SQLite refuses a COMMIT while a write
  // statement is still in progress.
  stmt->reset();
  (void)tx->commit();
}

}  // namespace wexo::teller::cache
