// Notes (`transaction_notes`): one free-text note per transaction.
//
// A note row remembers its first writer in `updated_by`: "local_user" for
// set_note, "import" for set_transaction_note; later writes change only the
// text and `updated_at`. No operation here deletes a note, and an empty note
// is stored as the empty text.
//
// Every operation takes the store's lock for its whole run. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/result.h"
#include "teller/cache/connection.h"

namespace wexo::teller::cache {

// The user's note edit: writes the transaction's note. Fails with "Failed to
// set note: " followed by the engine's message.
Status set_note(std::string_view tx_id, std::string_view note);

// The CSV import's note: as set_note, a new row naming "import" as its writer.
Status set_transaction_note(std::string_view tx_id, std::string_view note);

// set_transaction_note for a store operation that holds the connection
// already; used only under that hold.
class ImportNoteWriter {
 public:
  // Fails with the engine's message.
  static Result<ImportNoteWriter> prepare(Connection& connection);
  // Fails with "Failed to set note: " followed by the engine's message.
  Status write(std::string_view tx_id, std::string_view note);

 private:
  explicit ImportNoteWriter(Statement stmt) : stmt_(std::move(stmt)) {}
  Statement stmt_;
};

// The transaction's note, or nothing when it has none or it cannot be read.
std::optional<std::string> get_note(std::string_view tx_id);

// Every transaction's note by transaction id. Fails with the engine's
// message when the statement cannot be prepared; unreadable rows are logged
// and left out.
Result<std::unordered_map<std::string, std::string>> get_all_notes();

}  // namespace wexo::teller::cache
