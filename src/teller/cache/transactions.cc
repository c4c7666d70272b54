#include "teller/cache/transactions.h"

#include <string>

#include "teller/cache/connection.h"
#include "teller/log.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kUpsert =
    "INSERT INTO transactions (id, account_id, amount, date, description, category, counterparty, tx_type, "
    "status, source_type, import_job_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
    "ON CONFLICT(id) DO UPDATE SET account_id = excluded.account_id, amount = excluded.amount, "
    "date = excluded.date, description = excluded.description, category = excluded.category, "
    "counterparty = excluded.counterparty, tx_type = excluded.tx_type, status = excluded.status";

// The readers' columns, in the order of CachedTransaction's fields.
#define WEXO_CACHED_TX_SELECT                                                                           \
  "SELECT t.id, t.account_id, t.amount, t.date, t.description, "                                        \
  "COALESCE(NULLIF(i.category, ''), 'Uncategorized'), t.counterparty, t.tx_type, t.status, t.excluded, " \
  "t.merchant_override, t.source_type, t.import_job_id "                                                 \
  "FROM transactions t LEFT JOIN transaction_intelligence i ON i.tx_id = t.id "

constexpr const char* kSelectAccount = WEXO_CACHED_TX_SELECT "WHERE t.account_id = ?1 ORDER BY t.date DESC";
constexpr const char* kSelectAll = WEXO_CACHED_TX_SELECT "ORDER BY t.date DESC";

#undef WEXO_CACHED_TX_SELECT

Result<CachedTransaction> map_cached_transaction(RowReader& row) {
  CachedTransaction tx;
  tx.id = row.text(0);
  tx.account_id = row.text(1);
  tx.amount = row.text(2);
  tx.date = row.text(3);
  tx.description = row.text(4);
  tx.category = row.text(5);
  tx.counterparty = row.text(6);
  tx.tx_type = row.text(7);
  tx.status = row.text(8);
  tx.excluded = row.integer_or_none(9).value_or(0) != 0;  // an unreadable flag reads as not excluded
  tx.merchant_override = row.text(10);
  tx.source_type = row.text(11);
  tx.import_job_id = row.text(12);
  return row.finish(std::move(tx));
}

Result<std::vector<CachedTransaction>> read_cached_transactions(const char* sql, const std::string_view* account_id) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) return std::move(stmt).take_error();
  if (account_id) {
    if (Status bound = stmt->bind_text(1, *account_id); !bound) return std::move(bound).take_error();
  }
  std::vector<CachedTransaction> txs;
  read_rows(*stmt, map_cached_transaction, [&txs](CachedTransaction tx) { txs.push_back(std::move(tx)); });
  return txs;
}

Status bind_transaction(Statement& stmt, const CachedTransaction& tx) {
  const std::string_view fields[] = {tx.id,           tx.account_id, tx.amount,  tx.date,
                                     tx.description,  tx.category,   tx.counterparty, tx.tx_type,
                                     tx.status,       tx.source_type, tx.import_job_id};
  int index = 1;
  for (std::string_view field : fields) {
    if (Status bound = stmt.bind_text(index++, field); !bound) return bound;
  }
  return {};
}

void log_upsert_summary(std::size_t failed, std::size_t total) {
  if (failed == 0) return;
  log::error("[TellerCache] upsert_transactions: " + std::to_string(failed) + "/" + std::to_string(total) +
             " rows failed");
}

// Stores the batch inside `conn`'s open transaction; returns the number of
// records that failed, or nothing when the engine ended the transaction
// itself (then none of the batch is stored).
std::optional<std::size_t> upsert_in_transaction(Connection& conn, Statement& stmt,
                                                 const std::vector<CachedTransaction>& txs) {
  std::size_t failed = 0;
  for (const CachedTransaction& tx : txs) {
    Status stored = bind_transaction(stmt, tx);
    if (stored && stmt.step() != SQLITE_DONE) stored = fail(stmt.error());
    stmt.reset();
    if (stored) continue;
    ++failed;
    log::warn("[TellerCache] upsert_transactions failed for tx " + tx.id + ": " + stored.error());
    // A constraint failure undoes only its own statement; an I/O or memory
    // failure makes the engine roll the whole transaction back.
    if (!conn.in_transaction()) return std::nullopt;
  }
  return failed;
}

}  // namespace

void upsert_transactions(const std::vector<CachedTransaction>& txs) {
  const auto give_up = [&txs](const std::string& error) {
    log::error("[TellerCache] upsert_transactions failed: " + error);
    log_upsert_summary(txs.size(), txs.size());
  };
  auto conn = db();
  if (!conn) return give_up(conn.error());
  if (txs.empty()) return;
  // One transaction for the batch: one journal commit instead of one per
  // record, and no batch half stored after a crash.
  auto batch = Transaction::begin(**conn);
  if (!batch) return give_up(batch.error());
  auto stmt = (*conn)->prepare(kUpsert);
  if (!stmt) return give_up(stmt.error());
  std::optional<std::size_t> failed = upsert_in_transaction(**conn, *stmt, txs);
  if (!failed) return log_upsert_summary(txs.size(), txs.size());
  if (Status committed = batch->commit(); !committed) return give_up(committed.error());
  log_upsert_summary(*failed, txs.size());
}

Result<std::vector<CachedTransaction>> get_cached_transactions(std::string_view account_id) {
  return read_cached_transactions(kSelectAccount, &account_id);
}

Result<std::vector<CachedTransaction>> get_all_cached_transactions() {
  return read_cached_transactions(kSelectAll, nullptr);
}

Result<std::unordered_set<std::string>> cached_tx_ids_for_account(std::string_view account_id) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare("SELECT id FROM transactions WHERE account_id = ?1");
  if (!stmt) return std::move(stmt).take_error();
  if (Status bound = stmt->bind_text(1, account_id); !bound) return std::move(bound).take_error();
  std::unordered_set<std::string> ids;
  read_rows(*stmt, [](RowReader& row) { return row.finish(row.text(0)); },
            [&ids](std::string id) { ids.insert(std::move(id)); });
  return ids;
}

Result<std::vector<CachedTransaction>> ensure_cached_transactions() {
  auto txs = get_all_cached_transactions();  // the lock is released when it returns
  if (!txs) return txs;
  if (const std::size_t dropped = remove_pending_twins(*txs); dropped > 0) {
    log::info("[Teller] ensure_cached: dedup dropped " + std::to_string(dropped) + " pending twins");
  }
  return txs;
}

namespace detail {

std::size_t TwinKeyHash::operator()(const TwinKey& key) const noexcept {
  const std::hash<std::string_view> hash;
  std::size_t h = hash(key.account_id);
  h ^= hash(key.date) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= hash(key.amount) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

}  // namespace detail

}  // namespace wexo::teller::cache
