#include "teller/cache/notes.h"

#include <utility>

#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

// Inserts the note with `first_writer` as `updated_by`, or updates the text
// and time of the row that exists, keeping its first writer.
Status write_note(std::string_view tx_id, std::string_view note, std::string_view first_writer) {
  const std::string error = "Failed to set note: ";
  auto conn = db();
  if (!conn) return fail(error + conn.error());
  auto stmt = (*conn)->prepare(
      "INSERT INTO transaction_notes (tx_id, note, updated_at, updated_by) VALUES (?1, ?2, datetime('now'), ?3) "
      "ON CONFLICT(tx_id) DO UPDATE SET note = excluded.note, updated_at = excluded.updated_at");
  if (!stmt) return fail(error + stmt.error());
  Status done = stmt->bind_text(1, tx_id);
  if (done) done = stmt->bind_text(2, note);
  if (done) done = stmt->bind_text(3, first_writer);
  if (done) done = stmt->run();
  if (!done) return fail(error + done.error());
  return {};
}

}  // namespace

Status set_note(std::string_view tx_id, std::string_view note) { return write_note(tx_id, note, "local_user"); }

Status set_transaction_note(std::string_view tx_id, std::string_view note) {
  return write_note(tx_id, note, "import");
}

std::optional<std::string> get_note(std::string_view tx_id) {
  auto conn = db();
  if (!conn) return std::nullopt;
  auto stmt = (*conn)->prepare("SELECT note FROM transaction_notes WHERE tx_id = ?1");
  if (!stmt || !stmt->bind_text(1, tx_id) || stmt->step() != SQLITE_ROW) return std::nullopt;
  RowReader row(stmt->get());
  std::string note = row.text(0);
  if (!row.finish(0).ok()) return std::nullopt;
  return note;
}

Result<std::unordered_map<std::string, std::string>> get_all_notes() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare("SELECT tx_id, note FROM transaction_notes");
  if (!stmt) return std::move(stmt).take_error();
  std::unordered_map<std::string, std::string> notes;
  read_rows(
      *stmt,
      [](RowReader& row) {
        std::string tx_id = row.text(0);
        std::string note = row.text(1);
        return row.finish(std::pair(std::move(tx_id), std::move(note)));
      },
      [&notes](std::pair<std::string, std::string> note) { notes.insert_or_assign(std::move(note.first), std::move(note.second)); });
  return notes;
}

}  // namespace wexo::teller::cache
