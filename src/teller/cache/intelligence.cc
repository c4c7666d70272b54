/*
 * Stores, reads and clears the classifications kept for transactions, and answers which
 * transactions carry a category the user chose. The batch writer and IntelligenceWriter share one
 * replace statement: the first opens its own transaction, the second runs inside its caller's.
 * Full reads stream rows through a single mapper, and the map loader is built on that stream.
 * Clearing spares the same transactions that the own-category query selects.
 */
#include "teller/cache/intelligence.h"

#include "common/log.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kReplace =
    "INSERT OR REPLACE INTO transaction_intelligence (tx_id, tx_type, tx_subtype, category, subcategory, "
    "classified_at) VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))";

// map_intelligence reads these columns by position, and load_tx_categories repeats the same list
// to share that mapper, so a change of order must reach all three.
constexpr const char* kSelectAll =
    "SELECT tx_id, tx_type, tx_subtype, category, subcategory FROM transaction_intelligence";

constexpr const char* kOverriddenIds =
    "SELECT DISTINCT tx_id FROM transaction_edits WHERE op_type = 'category_override'";
// UNION drops duplicates, so an imported row that was also overridden comes once. The DELETE in
// clear_auto_tx_intelligence spells out the same two conditions; a new kind of user choice has to
// be added to both.
constexpr const char* kOwnCategoryIds =
    "SELECT tx_id FROM transaction_edits WHERE op_type = 'category_override' "
    "UNION SELECT id FROM transactions WHERE source_type = 'import' AND category <> ''";

Result<TxIntelligence> map_intelligence(RowReader& row) {
  TxIntelligence record;
  record.tx_id = row.text(0);
  record.tx_type = row.text(1);
  record.tx_subtype = row.text(2);
  record.category = row.text(3);
  record.subcategory = row.text(4);
  return row.finish(std::move(record));
}

// The ids that `query` answers in its first column.
std::unordered_set<std::string> ids_of(const char* query) {
  std::unordered_set<std::string> ids;
  auto conn = db();
  if (!conn) return ids;
  auto stmt = (*conn)->prepare(query);
  if (!stmt) return ids;
  // Any result but a row ends the loop, an engine error included, so the ids gathered up to then
  // are still answered.
  while (stmt->step() == SQLITE_ROW) {
    RowReader row(stmt->get());
    std::string id = row.text(0);
    if (row.finish(0).ok()) ids.insert(std::move(id));  // an unreadable row is left out silently
  }
  return ids;
}

}  // namespace

void save_tx_intelligence(const std::vector<TxIntelligence>& records) {
  save_tx_intelligence_each(records.size(), [&records](std::size_t i) { return records[i]; });
}

void save_tx_intelligence_each(std::size_t count, const std::function<TxIntelligence(std::size_t)>& record_at) {
  const auto give_up = [](const std::string& error) {
    log::error("[TellerCache] save_tx_intelligence failed: " + error);
  };
  auto conn = db();
  if (!conn) return give_up(conn.error());
  // Tested after the connection, so an empty batch still logs a missing connection, but it opens
  // no transaction.
  if (count == 0) return;
  // One transaction for the batch: one journal commit instead of one per
  // record (90,000 autocommits took sixteen times as long), and no batch
  // half written after a crash.
  auto batch = Transaction::begin(**conn);
  if (!batch) return give_up(batch.error());
  auto stmt = (*conn)->prepare(kReplace);
  if (!stmt) return give_up(stmt.error());
  for (std::size_t i = 0; i < count; ++i) {
    // Made once per index in rising order and kept for the loop body, because both the binding and
    // the warning below read it.
    const TxIntelligence record = record_at(i);
    const Status saved =
        stmt->run_with({record.tx_id, record.tx_type, record.tx_subtype, record.category, record.subcategory});
    if (saved) continue;
    log::warn("[TellerCache] save_tx_intelligence failed for " + record.tx_id + ": " + saved.error());
    // A constraint failure undoes only its own statement; an I/O or memory
    // failure makes the engine roll the whole transaction back, and with it
    // the records written before.
    if (!(*conn)->in_transaction()) {
      // Going on would write the remaining records outside any transaction, each committed on its
      // own, and the batch would end up half stored.
      return give_up("the batch of " + std::to_string(count) + " records was rolled back");
    }
  }
  // Nothing is stored before this commit; each earlier return leaves the batch to be rolled back.
  if (Status committed = batch->commit(); !committed) give_up(committed.error());
}

// The statement is compiled once and then reused by every write, which spares a caller with many
// records the repeated preparing.
Result<IntelligenceWriter> IntelligenceWriter::prepare(Connection& connection) {
  auto stmt = connection.prepare(kReplace);
  if (!stmt) return std::move(stmt).take_error();
  return IntelligenceWriter(std::move(*stmt));
}

// Opens no transaction and logs nothing: the caller decides what a refused record means for its
// own transaction.
Status IntelligenceWriter::write(const TxIntelligence& record) {
  return stmt_.run_with({record.tx_id, record.tx_type, record.tx_subtype, record.category, record.subcategory});
}

Status for_each_tx_intelligence(const std::function<void(TxIntelligence&&)>& take) {
  return db_read_each(kSelectAll, {}, map_intelligence, [&take](TxIntelligence record) { take(std::move(record)); });
}

Result<std::unordered_map<std::string, TxIntelligence>> load_all_tx_intelligence() {
  std::unordered_map<std::string, TxIntelligence> by_id;
  Status read = for_each_tx_intelligence([&by_id](TxIntelligence&& record) {
    // The key is copied out first because the next call moves the whole record, its tx_id
    // included, into the map.
    std::string key = record.tx_id;
    by_id.insert_or_assign(std::move(key), std::move(record));
  });
  if (!read) return std::move(read).take_error();
  return by_id;
}

// Runs one query per id, so the cost grows with the list. An id without a classification gets no
// entry, a repeated id just writes its entry again, and a failed query discards what was found
// before it.
Result<std::unordered_map<std::string, std::string>> load_tx_categories(const std::vector<std::string>& tx_ids) {
  std::unordered_map<std::string, std::string> by_id;
  for (const std::string& id : tx_ids) {
    Status read = db_read_each("SELECT tx_id, tx_type, tx_subtype, category, subcategory FROM transaction_intelligence "
                               "WHERE tx_id = ?1",
                               {id}, map_intelligence,
                               [&by_id](TxIntelligence record) { by_id[record.tx_id] = std::move(record.category); });
    if (!read) return std::move(read).take_error();
  }
  return by_id;
}

std::unordered_set<std::string> manual_override_tx_ids() { return ids_of(kOverriddenIds); }

std::unordered_set<std::string> own_category_tx_ids() { return ids_of(kOwnCategoryIds); }

Result<ClearedIntelligence> clear_auto_tx_intelligence() {
  auto conn = db();
  if (!conn) return fail("clear_auto_tx_intelligence failed: " + conn.error());
  Connection& c = **conn;
  ClearedIntelligence cleared;
  // Counts transactions, not edits: two overrides of one transaction and one of another give 2.
  // Imported rows that the deletion also spares are not in this number.
  cleared.preserved_overrides =
      integer_or_zero(c, "SELECT COUNT(DISTINCT tx_id) FROM transaction_edits WHERE op_type = 'category_override'");
  // An imported row's own category (the one its file gave) is the user's
  // choice as much as an override is.
  if (Status deleted = c.exec("DELETE FROM transaction_intelligence WHERE tx_id NOT IN (SELECT DISTINCT tx_id "
                              "FROM transaction_edits WHERE op_type = 'category_override') AND tx_id NOT IN "
                              "(SELECT id FROM transactions WHERE source_type = 'import' AND category <> '')");
      !deleted) {
    return fail("clear_auto_tx_intelligence failed: " + deleted.error());
  }
  // Read directly after the deletion, since a later write on this connection would replace the
  // count.
  cleared.deleted = c.changes();
  return cleared;
}

}  // namespace wexo::teller::cache
