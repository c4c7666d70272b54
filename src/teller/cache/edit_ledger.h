// The edit ledger (`transaction_edits`): an append-only audit list with one
// row per recorded edit of a transaction. The callers choose the row's id
// (a new version-4 UUID), the operation name and the actor; rows are never
// updated here. Other store readers count the rows (the intelligence
// fingerprint) and look for "category_override" rows (intelligence.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/cache/connection.h"

namespace wexo::teller::cache {

// Appends one row with `payload` as compact JSON text and `created_at` now.
// Fails with "Failed to serialize edit payload: " and the JSON writer's
// message (for instance a text that is not UTF-8; nothing is written and the
// store is not touched), or with "Failed to insert edit: " and the engine's
// message (for instance an id that is taken). Takes the store's lock for the
// insert only. Thread-safe.
Status insert_transaction_edit(std::string_view id, std::string_view tx_id, std::string_view op_type,
                               const json& payload, std::string_view actor_id);

// One ledger row for the writers that append rows together with the change
// they record (edits.h).
struct EditRow {
  std::string id;
  std::string tx_id;
  std::string op_type;
  json payload;
  std::string actor_id;
};

// Appends each of `rows`, in order, in one database transaction: for the
// writers of one row per transaction of a long list. A row that cannot be
// written is skipped and the others are written; nothing is reported, since
// a ledger row is never worth failing the edit it records.
void append_transaction_edits(const std::vector<EditRow>& rows);

// Appends `rows` in order on a connection the caller holds under the store's
// lock, normally inside the caller's database transaction. Stops at the
// first row that fails, with insert_transaction_edit's texts; the rows
// before it are written unless the caller rolls back.
Status insert_transaction_edits(Connection& conn, const std::vector<EditRow>& rows);

}  // namespace wexo::teller::cache
