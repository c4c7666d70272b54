#include "teller/cache/classified_transactions.h"

#include <optional>
#include <utility>

#include "teller/cache/statements.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {
namespace {

// The rows come through the date index, in its order read backwards: newest
// date first and, on equal dates, the higher rowid first, which is the
// common loader's order. Each finds its classification through the
// classifications' primary key.
#define WEXO_CLASSIFIED_SELECT                                                                                   \
  "SELECT t.account_id, t.amount, t.date, t.status, t.excluded, t.counterparty, t.tx_type, "                     \
  "COALESCE(NULLIF(i.category, ''), 'Uncategorized'), COALESCE(i.tx_type, '') "                                 \
  "FROM transactions t LEFT JOIN transaction_intelligence i ON i.tx_id = t.id "

constexpr const char* kSelectFrom = WEXO_CLASSIFIED_SELECT "WHERE t.date >= ?1 ORDER BY t.date DESC, t.rowid DESC";
constexpr const char* kSelectBetween =
    WEXO_CLASSIFIED_SELECT "WHERE t.date >= ?1 AND t.date < ?2 ORDER BY t.date DESC, t.rowid DESC";

#undef WEXO_CLASSIFIED_SELECT

// The number of rows of each, from the date index alone.
constexpr const char* kCountFrom = "SELECT COUNT(*) FROM transactions WHERE date >= ?1";
constexpr const char* kCountBetween = "SELECT COUNT(*) FROM transactions WHERE date >= ?1 AND date < ?2";

// The least text above every text that starts with `prefix`, in the
// engine's byte order; nothing when there is none (an empty prefix, or
// one of 0xFF bytes only).
std::optional<std::string> prefix_end(std::string_view prefix) {
  std::string end(prefix);
  while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xFF) end.pop_back();
  if (end.empty()) return std::nullopt;
  end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
  return end;
}

Result<ClassifiedTransaction> map_classified(RowReader& row) {
  ClassifiedTransaction tx;
  tx.account_id = row.text(0);
  tx.amount = row.text(1);
  tx.date = row.text(2);
  tx.status = row.text(3);
  tx.excluded = row.integer_or_none(4).value_or(0) != 0;  // an unreadable flag reads as not excluded
  tx.counterparty = row.text(5);
  tx.tx_type = row.text(6);
  tx.category = row.text(7);
  tx.classified_type = row.text(8);
  return row.finish(std::move(tx));
}

// The rows of `select` under one hold of the lock, in a list sized by
// `count` first: grown by doubling instead, a year's list would at its last
// step be held twice over.
Result<std::vector<ClassifiedTransaction>> read_classified(const char* select, const char* count, Parameters params) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  std::vector<ClassifiedTransaction> txs;
  txs.reserve(static_cast<std::size_t>(integer_or_zero(**conn, count, params)));
  auto stmt = prepare_bound(**conn, select, params);
  if (!stmt) return std::move(stmt).take_error();
  read_rows(*stmt, map_classified, [&txs](ClassifiedTransaction tx) { txs.push_back(std::move(tx)); });
  return txs;
}

}  // namespace

Result<std::vector<ClassifiedTransaction>> load_classified_transactions(std::string_view date_prefix) {
  const std::optional<std::string> end = prefix_end(date_prefix);
  auto txs = end ? read_classified(kSelectBetween, kCountBetween, {date_prefix, *end})
                 : read_classified(kSelectFrom, kCountFrom, {date_prefix});  // the lock is released when it returns
  if (txs) remove_pending_twins(*txs);
  return txs;
}

}  // namespace wexo::teller::cache
