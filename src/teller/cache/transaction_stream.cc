#include "teller/cache/transaction_stream.h"

#include <utility>
#include <vector>

#include "teller/cache/statements.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {
namespace {

// Through the date index read backwards (newest date first, on equal dates
// the higher rowid first, the common loader's order), each row finding its
// classification through the classifications' primary key: one pass, no
// sort, and no map of the classifications.
constexpr const char* kSelectByDate =
    "SELECT t.account_id, t.amount, t.date, t.status, t.excluded, t.description, t.counterparty, "
    "COALESCE(NULLIF(i.category, ''), 'Uncategorized') "
    "FROM transactions t LEFT JOIN transaction_intelligence i ON i.tx_id = t.id "
    "ORDER BY t.date DESC, t.rowid DESC";

Result<StreamedTransaction> map_streamed(RowReader& row) {
  StreamedTransaction tx;
  tx.account_id = row.text(0);
  tx.amount = row.text(1);
  tx.date = row.text(2);
  tx.status = row.text(3);
  tx.excluded = row.integer_or_none(4).value_or(0) != 0;  // an unreadable flag reads as not excluded
  tx.description = row.text(5);
  tx.counterparty = row.text(6);
  tx.category = row.text(7);
  return row.finish(std::move(tx));
}

// The rows of one date, handed over once the date is complete.
class DateGroup {
 public:
  explicit DateGroup(const std::function<void(const StreamedTransaction&)>& take) : take_(take) {}

  void add(StreamedTransaction tx) {
    if (!rows_.empty() && rows_.front().date != tx.date) flush();
    rows_.push_back(std::move(tx));
  }

  void flush() {
    remove_pending_twins(rows_);
    for (const StreamedTransaction& tx : rows_) take_(tx);
    rows_.clear();  // keeps the capacity for the next date
  }

 private:
  const std::function<void(const StreamedTransaction&)>& take_;
  std::vector<StreamedTransaction> rows_;
};

}  // namespace

Status for_each_transaction_by_date(const std::function<void(const StreamedTransaction&)>& take) {
  DateGroup group(take);
  Status read =
      db_read_each(kSelectByDate, {}, map_streamed, [&group](StreamedTransaction tx) { group.add(std::move(tx)); });
  if (!read) return read;
  group.flush();  // the last date, after the lock is released
  return {};
}

}  // namespace wexo::teller::cache
