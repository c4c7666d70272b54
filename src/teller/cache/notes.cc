/*
 * Both kinds of writer share one upsert, differing only in the name they pass for a new row. The
 * one-off setters run it through db_execute, while ImportNoteWriter prepares it once on a
 * connection its caller already holds and reruns it for each note. Reads go straight to the table,
 * either for one id or as a map of every row.
 */
#include "teller/cache/notes.h"

#include <utility>

#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// Inserts the note with ?3 as `updated_by`, or updates the text and time of
// the row that exists, keeping its first writer.
constexpr const char* kWriteNote =
    "INSERT INTO transaction_notes (tx_id, note, updated_at, updated_by) VALUES (?1, ?2, datetime('now'), ?3) "
    "ON CONFLICT(tx_id) DO UPDATE SET note = excluded.note, updated_at = excluded.updated_at";
constexpr const char* kNoteError = "Failed to set note: ";

Status write_note(std::string_view tx_id, std::string_view note, std::string_view first_writer) {
  return db_execute(kNoteError, kWriteNote, {tx_id, note, first_writer});
}

}  // namespace

Status set_note(std::string_view tx_id, std::string_view note) { return write_note(tx_id, note, "local_user"); }

Status set_transaction_note(std::string_view tx_id, std::string_view note) {
  // The name "import" counts only when the row is new: after set_note("t1", "a"), an import of "b"
  // leaves the text "b" but `updated_by` stays "local_user".
  return write_note(tx_id, note, "import");
}

Result<ImportNoteWriter> ImportNoteWriter::prepare(Connection& connection) {
  auto stmt = connection.prepare(kWriteNote);
  if (!stmt) return std::move(stmt).take_error();
  // The writer takes ownership of the prepared statement, so many notes cost one preparation.
  return ImportNoteWriter(std::move(*stmt));
}

Status ImportNoteWriter::write(std::string_view tx_id, std::string_view note) {
  if (Status written = stmt_.run_with({tx_id, note, "import"}); !written) return fail(kNoteError + written.error());
  return {};
}

std::optional<std::string> get_note(std::string_view tx_id) {
  return db_read_first("SELECT note FROM transaction_notes WHERE tx_id = ?1", {tx_id}, first_column_text);
}

Result<std::unordered_map<std::string, std::string>> get_all_notes() {
  std::unordered_map<std::string, std::string> notes;
  Status read = db_read_each(
      "SELECT tx_id, note FROM transaction_notes", {},
      [](RowReader& row) {
        std::string tx_id = row.text(0);
        std::string note = row.text(1);
        return row.finish(std::pair(std::move(tx_id), std::move(note)));
      },
      [&notes](std::pair<std::string, std::string> note) {
        notes.insert_or_assign(std::move(note.first), std::move(note.second));
      });
  if (!read) return std::move(read).take_error();
  return notes;
}

}  // namespace wexo::teller::cache
