// Transaction classifications (`transaction_intelligence`): the batch
// writer, the loader, and the clearing of the automatic ones that keeps the
// user's own category choices. A transaction whose category the user chose
// has an edit whose `op_type` is exactly "category_override", or is an
// imported row whose file gave its category.
//
// Every operation takes the store's lock for its whole run. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/result.h"
#include "teller/cache/connection.h"
#include "teller/types.h"

namespace wexo::teller::cache {

// Writes each record in order, replacing any row of the same `tx_id` whole
// and setting `classified_at` to now, all in one database transaction, so
// that a batch is on disk wholly or not at all. A record that fails is
// logged ("[TellerCache] save_tx_intelligence failed for ...") and skipped
// while the others are written; a failure that ends the transaction (I/O,
// memory, a failed commit) leaves none of the batch written and is logged
// ("[TellerCache] save_tx_intelligence failed: ..."). The caller learns
// nothing.
void save_tx_intelligence(const std::vector<TxIntelligence>& records);

// save_tx_intelligence of the `count` records that `record_at` makes for
// 0 to count - 1, each made as it is written, so that a caller with many
// records need not hold them all as values at once. `record_at` runs under
// the store's lock, so it must not call the store.
void save_tx_intelligence_each(std::size_t count, const std::function<TxIntelligence(std::size_t)>& record_at);

// save_tx_intelligence's writing of one record, for a store operation that
// holds the connection (and its own database transaction) already. Used
// only under that hold.
class IntelligenceWriter {
 public:
  // Fails with the engine's message.
  static Result<IntelligenceWriter> prepare(Connection& connection);
  // Fails with the engine's message.
  Status write(const TxIntelligence& record);

 private:
  explicit IntelligenceWriter(Statement stmt) : stmt_(std::move(stmt)) {}
  Statement stmt_;
};

// Every classification by transaction id. Fails with the engine's message
// when the statement cannot be prepared; unreadable rows are logged and
// left out.
Result<std::unordered_map<std::string, TxIntelligence>> load_all_tx_intelligence();

// Every classification handed to `take` one row at a time, in no set order,
// for a reader that needs no map by id; unreadable rows are logged and left
// out. `take` runs under the store's lock, so it must not call the store.
// Fails with the engine's message when the statement cannot be prepared.
Status for_each_tx_intelligence(const std::function<void(TxIntelligence&&)>& take);

// The stored category of each of `tx_ids` that has a classification, by
// transaction id: a few lookups by key where the whole table is not needed.
// Fails with the engine's message when the statement cannot be prepared.
Result<std::unordered_map<std::string, std::string>> load_tx_categories(const std::vector<std::string>& tx_ids);

// The ids of the transactions whose category the user chose. Never fails:
// any failure gives an empty or shorter set, without a log line.
std::unordered_set<std::string> manual_override_tx_ids();

// manual_override_tx_ids and the imported rows whose file gave their
// category (source "import", stored category not empty): every transaction
// whose category the person chose. Never fails, as manual_override_tx_ids.
std::unordered_set<std::string> own_category_tx_ids();

struct ClearedIntelligence {
  std::int64_t deleted = 0;              // classification rows removed
  std::int64_t preserved_overrides = 0;  // transactions the user overrode (with or without a row)
};

// Deletes every classification whose transaction the user did not override
// and that is not an imported row's own (a transaction of source "import"
// whose stored category, the file's, is not empty).
// Fails with "clear_auto_tx_intelligence failed: " and the engine's message
// when the deletion fails; a count that cannot be read counts as 0.
Result<ClearedIntelligence> clear_auto_tx_intelligence();

}  // namespace wexo::teller::cache
