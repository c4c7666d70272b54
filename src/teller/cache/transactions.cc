#include "teller/cache/transactions.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/log.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kUpsertTransaction =
    "INSERT INTO transactions (id, account_id, amount, date, description, category, counterparty, tx_type, "
    "status, source_type, import_job_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
    "ON CONFLICT(id) DO UPDATE SET account_id = excluded.account_id, amount = excluded.amount, "
    "date = excluded.date, description = excluded.description, category = excluded.category, "
    "counterparty = excluded.counterparty, tx_type = excluded.tx_type, status = excluded.status";

// The readers' columns: every field of CachedTransaction but the category.
#define WEXO_CACHED_TX_COLUMNS                                                                           \
  "t.id, t.account_id, t.amount, t.date, t.description, t.counterparty, t.tx_type, t.status, t.excluded, " \
  "t.merchant_override, t.source_type, t.import_job_id"

// One account's rows come through the index on `account_id`, each joined
// with its classification (column 12: its category, "Uncategorized" for
// none or an empty one).
constexpr const char* kSelectAccount =
    "SELECT " WEXO_CACHED_TX_COLUMNS ", COALESCE(NULLIF(i.category, ''), 'Uncategorized') "
    "FROM transactions t LEFT JOIN transaction_intelligence i ON i.tx_id = t.id "
    "WHERE t.account_id = ?1 ORDER BY t.date DESC, t.rowid";

// Every row through the date index, newest first, with its category as
// kSelectAccount gives it (column 12) and its rowid (column 13).
constexpr const char* kSelectNewestFirst =
    "SELECT " WEXO_CACHED_TX_COLUMNS ", COALESCE(NULLIF(i.category, ''), 'Uncategorized'), t.rowid "
    "FROM transactions t INDEXED BY idx_txn_date LEFT JOIN transaction_intelligence i ON i.tx_id = t.id "
    "ORDER BY t.date DESC";

// kSelectNewestFirst from one date on. Equal dates come in the order of
// kSelectDateOrder, both reading the date index backwards.
constexpr const char* kSelectSince =
    "SELECT " WEXO_CACHED_TX_COLUMNS ", COALESCE(NULLIF(i.category, ''), 'Uncategorized') "
    "FROM transactions t INDEXED BY idx_txn_date LEFT JOIN transaction_intelligence i ON i.tx_id = t.id "
    "WHERE t.date >= ?1 ORDER BY t.date DESC";

// All rows are read in one sequential pass and placed in date order by
// their rowid: the order comes from the date index alone, and the non-empty
// categories of the classifications from one pass that finds each
// classification's row through the covering index on `id`. A join and an
// ORDER BY through the date index would instead cost two index searches
// and a table search per row, several times the read itself at a hundred
// thousand rows.
constexpr const char* kSelectAll = "SELECT " WEXO_CACHED_TX_COLUMNS ", t.rowid FROM transactions t";
constexpr const char* kSelectDateOrder = "SELECT rowid FROM transactions ORDER BY date DESC";
constexpr const char* kSelectTransactionCategories =
    "SELECT t.rowid, i.category FROM transaction_intelligence i JOIN transactions t ON t.id = i.tx_id "
    "WHERE i.category <> ''";

#undef WEXO_CACHED_TX_COLUMNS

// Columns 0 to 11 of the readers into every field but the category.
void read_fields(RowReader& row, CachedTransaction& tx) {
  tx.id = row.text(0);
  tx.account_id = row.text(1);
  tx.amount = row.text(2);
  tx.date = row.text(3);
  tx.description = row.text(4);
  tx.counterparty = row.text(5);
  tx.tx_type = row.text(6);
  tx.status = row.text(7);
  tx.excluded = row.integer_or_none(8).value_or(0) != 0;  // an unreadable flag reads as not excluded
  tx.merchant_override = row.text(9);
  tx.source_type = row.text(10);
  tx.import_job_id = row.text(11);
}

// A row of the readers that give the category in column 12.
Result<CachedTransaction> read_categorised(RowReader& row) {
  CachedTransaction tx;
  read_fields(row, tx);
  tx.category = row.text(12);
  return row.finish(std::move(tx));
}

// The number of rows that `sql` counts, a hint for reserving memory (0 when unknown).
std::size_t row_count(Connection& conn, const char* sql) {
  return static_cast<std::size_t>(integer_or_zero(conn, sql));
}

// The place of each row by its rowid: a flat array over the rowid range
// when the range is dense (the usual case: rowids are handed out in
// sequence, and only purges leave gaps), a hash map otherwise.
class PlaceByRowid {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // `rowids` in their places' order.
  explicit PlaceByRowid(const std::vector<std::int64_t>& rowids) : size_(rowids.size()) {
    if (rowids.empty()) return;
    const auto [low, high] = std::minmax_element(rowids.begin(), rowids.end());
    const auto span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
    if (span < 4 * static_cast<std::uint64_t>(rowids.size()) + 1024) {
      first_ = *low;
      flat_.assign(span + 1, kNone);
      for (std::uint32_t place = 0; place < rowids.size(); ++place) flat_[rowids[place] - first_] = place;
    } else {
      hashed_.reserve(rowids.size());
      for (std::uint32_t place = 0; place < rowids.size(); ++place) hashed_.emplace(rowids[place], place);
    }
  }

  // The place of `rowid`, or kNone.
  std::uint32_t find(std::int64_t rowid) const {
    if (!flat_.empty()) {
      const auto offset = static_cast<std::uint64_t>(rowid) - static_cast<std::uint64_t>(first_);
      return offset < flat_.size() ? flat_[offset] : kNone;
    }
    const auto it = hashed_.find(rowid);
    return it == hashed_.end() ? kNone : it->second;
  }

  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  std::int64_t first_ = 0;
  std::vector<std::uint32_t> flat_;
  std::unordered_map<std::int64_t, std::uint32_t> hashed_;
};

// Where each row goes, and the category of each place.
struct Placement {
  PlaceByRowid place;  // newest date first
  // The few distinct category texts, once each; nothing for a category that
  // is not text, whose transaction then cannot be mapped.
  std::vector<std::optional<std::string>> texts;
  std::vector<std::uint32_t> category;  // by place: an index into `texts`, or kNoCategory

  static constexpr std::uint32_t kNoCategory = UINT32_MAX;
};

// The rowids of `transactions`, newest date first, from the date index alone.
Result<std::vector<std::int64_t>> read_date_order(Connection& conn) {
  auto stmt = conn.prepare(kSelectDateOrder);
  if (!stmt) return std::move(stmt).take_error();
  std::vector<std::int64_t> rowids;
  rowids.reserve(row_count(conn, "SELECT COUNT(*) FROM transactions"));
  int rc;
  while ((rc = stmt->step()) == SQLITE_ROW) rowids.push_back(sqlite3_column_int64(stmt->get(), 0));
  if (rc != SQLITE_DONE) return fail(stmt->error());
  return rowids;
}

Status read_transaction_categories(Connection& conn, Placement& placement) {
  auto stmt = conn.prepare(kSelectTransactionCategories);
  if (!stmt) return std::move(stmt).take_error();
  std::unordered_map<std::string, std::uint32_t> text_index;
  int rc;
  while ((rc = stmt->step()) == SQLITE_ROW) {
    const std::uint32_t place = placement.place.find(sqlite3_column_int64(stmt->get(), 0));
    if (place == PlaceByRowid::kNone) continue;
    RowReader row(stmt->get());
    std::string text = row.text(1);
    std::uint32_t index;
    if (!row.finish(0).ok()) {
      index = static_cast<std::uint32_t>(placement.texts.size());
      placement.texts.emplace_back(std::nullopt);
    } else if (auto [it, added] = text_index.try_emplace(text, placement.texts.size()); added) {
      index = it->second;
      placement.texts.emplace_back(std::move(text));
    } else {
      index = it->second;
    }
    placement.category[place] = index;
  }
  // Without every classification the categories would be wrong, not missing.
  if (rc != SQLITE_DONE) return fail(stmt->error());
  return {};
}

Result<std::vector<CachedTransaction>> read_all_transactions() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto order = read_date_order(**conn);
  if (!order) return std::move(order).take_error();
  Placement placement{PlaceByRowid(*order), {}, std::vector<std::uint32_t>(order->size(), Placement::kNoCategory)};
  if (Status read = read_transaction_categories(**conn, placement); !read) return std::move(read).take_error();
  auto stmt = (*conn)->prepare(kSelectAll);
  if (!stmt) return std::move(stmt).take_error();

  // Each row goes straight to its place; a row that cannot be mapped leaves
  // a gap, closed at the end.
  std::vector<CachedTransaction> txs(placement.place.size());
  std::vector<bool> filled(txs.size(), false);
  const auto map = [&](RowReader& row) -> Result<std::uint32_t> {
    const std::uint32_t place = placement.place.find(sqlite3_column_int64(stmt->get(), 12));
    if (place == PlaceByRowid::kNone) return fail("a row outside the date index");
    CachedTransaction& tx = txs[place];
    read_fields(row, tx);
    if (const std::uint32_t category = placement.category[place]; category == Placement::kNoCategory) {
      tx.category = "Uncategorized";
    } else if (const auto& text = placement.texts[category]) {
      tx.category = *text;
    } else {
      return fail("the classification of " + tx.id + " holds a category that is not text");
    }
    return row.finish(place);
  };
  read_rows(*stmt, map, [&filled](std::uint32_t place) { filled[place] = true; });

  std::size_t kept = 0;
  for (std::size_t i = 0; i < txs.size(); ++i) {
    if (!filled[i]) continue;
    if (kept != i) txs[kept] = std::move(txs[i]);
    ++kept;
  }
  txs.erase(txs.begin() + static_cast<std::ptrdiff_t>(kept), txs.end());
  return txs;
}

Result<std::vector<CachedTransaction>> read_account_transactions(std::string_view account_id) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = prepare_bound(**conn, kSelectAccount, {account_id});
  if (!stmt) return std::move(stmt).take_error();
  // Reserved at the account's count: a hundred thousand records of twelve
  // texts would otherwise move several times over while the list grows.
  std::vector<CachedTransaction> txs;
  txs.reserve(static_cast<std::size_t>(
      integer_or_zero(**conn, "SELECT COUNT(*) FROM transactions WHERE account_id = ?1", {account_id})));
  read_rows(*stmt, read_categorised, [&txs](CachedTransaction tx) { txs.push_back(std::move(tx)); });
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

std::vector<std::string> all_ids(const std::vector<CachedTransaction>& txs) {
  std::vector<std::string> ids;
  ids.reserve(txs.size());
  for (const CachedTransaction& tx : txs) ids.push_back(tx.id);
  return ids;
}

// Stores the batch inside `conn`'s open transaction; returns the ids of the
// records that failed, or nothing when the engine ended the transaction
// itself (then none of the batch is stored).
std::optional<std::vector<std::string>> upsert_in_transaction(Connection& conn, Statement& stmt,
                                                              const std::vector<CachedTransaction>& txs) {
  std::vector<std::string> failed;
  for (const CachedTransaction& tx : txs) {
    Status stored = bind_transaction(stmt, tx);
    if (stored && stmt.step() != SQLITE_DONE) stored = fail(stmt.error());
    stmt.reset();
    if (stored) continue;
    failed.push_back(tx.id);
    log::warn("[TellerCache] upsert_transactions failed for tx " + tx.id + ": " + stored.error());
    // A constraint failure undoes only its own statement; an I/O or memory
    // failure makes the engine roll the whole transaction back.
    if (!conn.in_transaction()) return std::nullopt;
  }
  return failed;
}

}  // namespace

Result<TransactionWriter> TransactionWriter::prepare(Connection& connection) {
  auto stmt = connection.prepare(kUpsertTransaction);
  if (!stmt) return std::move(stmt).take_error();
  return TransactionWriter(std::move(*stmt));
}

Status TransactionWriter::write(const CachedTransaction& tx) {
  Status stored = bind_transaction(stmt_, tx);
  if (stored && stmt_.step() != SQLITE_DONE) stored = fail(stmt_.error());
  stmt_.reset();
  return stored;
}

std::vector<std::string> upsert_transactions(const std::vector<CachedTransaction>& txs) {
  const auto give_up = [&txs](const std::string& error) {
    log::error("[TellerCache] upsert_transactions failed: " + error);
    log_upsert_summary(txs.size(), txs.size());
    return all_ids(txs);
  };
  auto conn = db();
  if (!conn) return give_up(conn.error());
  if (txs.empty()) return {};
  // One transaction for the batch: one journal commit instead of one per
  // record, and no batch half stored after a crash.
  auto batch = Transaction::begin(**conn);
  if (!batch) return give_up(batch.error());
  auto stmt = (*conn)->prepare(kUpsertTransaction);
  if (!stmt) return give_up(stmt.error());
  std::optional<std::vector<std::string>> failed = upsert_in_transaction(**conn, *stmt, txs);
  if (!failed) {
    log_upsert_summary(txs.size(), txs.size());
    return all_ids(txs);
  }
  if (Status committed = batch->commit(); !committed) return give_up(committed.error());
  log_upsert_summary(failed->size(), txs.size());
  return std::move(*failed);
}

Result<std::vector<CachedTransaction>> get_cached_transactions(std::string_view account_id) {
  return read_account_transactions(account_id);
}

Result<std::vector<CachedTransaction>> get_all_cached_transactions() {
  return read_all_transactions();
}

Result<std::vector<CachedTransaction>> cached_transactions_since(std::string_view first_date) {
  auto txs = db_read_all(kSelectSince, {first_date}, read_categorised);
  if (txs) remove_pending_twins(*txs);
  return txs;
}

Status for_each_date_newest_first(const std::function<bool(std::vector<DatedTransaction>&&)>& take) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(kSelectNewestFirst);
  if (!stmt) return std::move(stmt).take_error();
  const auto map = [](RowReader& row) {
    const std::int64_t rowid = row.integer_or_none(13).value_or(0);
    auto tx = read_categorised(row);
    if (!tx) return Result<DatedTransaction>(std::move(tx).take_error());
    return Result<DatedTransaction>(DatedTransaction{std::move(*tx), rowid});
  };
  std::vector<DatedTransaction> day;
  for (;;) {
    const int rc = stmt->step();
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) log_skipped_row(stmt->error());
      break;
    }
    RowReader row(stmt->get());
    std::optional<DatedTransaction> dated = log_row_err(map(row));
    if (!dated) continue;
    if (!day.empty() && day.front().tx.date != dated->tx.date && !take(std::exchange(day, {}))) return {};
    day.push_back(std::move(*dated));
  }
  if (!day.empty()) take(std::move(day));
  return {};
}

Status for_each_transaction_key_fields(const std::function<void(const TransactionKeyFields&)>& take) {
  return db_read_each(
      "SELECT date, description, amount FROM transactions", {},
      [](RowReader& row) {
        TransactionKeyFields fields{row.text(0), row.text(1), row.text(2)};
        return row.finish(std::move(fields));
      },
      [&take](const TransactionKeyFields& fields) { take(fields); });
}

Result<std::unordered_set<std::string>> cached_tx_ids_for_account(std::string_view account_id) {
  std::unordered_set<std::string> ids;
  Status read = db_read_each("SELECT id FROM transactions WHERE account_id = ?1", {account_id}, first_column_text,
                             [&ids](std::string id) { ids.insert(std::move(id)); });
  if (!read) return std::move(read).take_error();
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
