/*
 * Reduces the stored transactions and their classifications to two short texts and hashes each
 * one. A summary function holds the connection from db() until it returns and joins its parts with
 * '|'. The fingerprint functions hand their summary function to hashed, which runs it and digests
 * the text.
 */
#include "teller/cache/fingerprints.h"

#include "common/hex.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// The one value of a one-row count, "0" when it cannot be read.
std::string count_or_zero(Connection& conn, const char* sql) { return std::to_string(integer_or_zero(conn, sql)); }

template <class Summary>
Result<std::string> hashed(Summary summary) {
  auto text = summary();
  // A summary that fails passes its error on, so no hash is made for it.
  if (!text) return text;
  return sha256_hex(*text);
}

}  // namespace

Result<std::string> transaction_summary() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  Connection& c = **conn;
  std::string summary = count_or_zero(c, "SELECT COUNT(*) FROM transactions");
  summary += '|';
  summary += text_or_empty(c, "SELECT COALESCE(MAX(date), '') FROM transactions");
  summary += '|';
  // The limit sits in the inner query: the aggregate gives one row, which an outer LIMIT would not
  // cut.
  summary += text_or_empty(c,
                           "SELECT COALESCE(GROUP_CONCAT(amount, ','), '') FROM "
                           "(SELECT amount FROM transactions ORDER BY id LIMIT 500)");
  summary += '|';
  // The id breaks ties between equal dates, so unchanged rows give the same list again.
  auto ids = c.prepare("SELECT id FROM transactions ORDER BY date DESC, id DESC LIMIT 10");
  if (!ids) return std::move(ids).take_error();
  bool first = true;
  read_rows(*ids, [](RowReader& row) { return row.finish(row.text(0)); },
            [&](std::string id) {
              if (!first) summary += ',';
              summary += id;
              first = false;
            });
  // An empty table gives "0|||".
  return summary;
}

Result<std::string> intelligence_summary() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  Connection& c = **conn;
  // With all three tables empty the text is "0||0|0".
  return count_or_zero(c, "SELECT COUNT(*) FROM transaction_intelligence") + "|" +
         text_or_empty(c, "SELECT COALESCE(MAX(classified_at), '') FROM transaction_intelligence") + "|" +
         count_or_zero(c, "SELECT COUNT(*) FROM transaction_edits") + "|" +
         count_or_zero(c, "SELECT COUNT(*) FROM transaction_splits");
}

Result<std::string> transaction_fingerprint() { return hashed(transaction_summary); }

Result<std::string> intelligence_fingerprint() { return hashed(intelligence_summary); }

}  // namespace wexo::teller::cache
