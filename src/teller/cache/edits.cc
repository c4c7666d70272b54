#include "teller/cache/edits.h"

#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

// Prepares `sql` once and runs it for each id, bound as ?1 after
// `bind_rest` has bound the edit's own values from ?2 on.
template <class BindRest>
Status for_each_tx(const char* sql, const std::string& prepare_error, const std::string& tx_error,
                   const std::vector<std::string>& tx_ids, BindRest&& bind_rest) {
  auto conn = db();
  if (!conn) return fail(prepare_error + conn.error());
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) return fail(prepare_error + stmt.error());
  for (const std::string& tx_id : tx_ids) {
    Status done = stmt->bind_text(1, tx_id);
    if (done) done = bind_rest(*stmt);
    if (done) done = stmt->run();
    stmt->reset();
    if (!done) return fail(tx_error + done.error());
  }
  return {};
}

}  // namespace

Status override_category(const std::vector<std::string>& tx_ids, std::string_view category,
                         std::string_view subcategory) {
  // A new row takes the empty `tx_type` and `tx_subtype` defaults; an
  // existing one keeps its own.
  return for_each_tx(
      "INSERT INTO transaction_intelligence (tx_id, category, subcategory, classified_at) "
      "VALUES (?1, ?2, ?3, datetime('now')) ON CONFLICT(tx_id) DO UPDATE SET category = excluded.category, "
      "subcategory = excluded.subcategory, classified_at = excluded.classified_at",
      "Failed to prepare category override: ", "Failed to override category: ", tx_ids,
      [category, subcategory](Statement& stmt) {
        Status bound = stmt.bind_text(2, category);
        if (bound) bound = stmt.bind_text(3, subcategory);
        return bound;
      });
}

Status set_merchant_override(const std::vector<std::string>& tx_ids, std::string_view merchant_override) {
  return for_each_tx("UPDATE transactions SET merchant_override = ?2 WHERE id = ?1",
                     "Failed to prepare merchant override: ", "Failed to set merchant override: ", tx_ids,
                     [merchant_override](Statement& stmt) { return stmt.bind_text(2, merchant_override); });
}

Status set_excluded(const std::vector<std::string>& tx_ids, std::int32_t excluded) {
  return for_each_tx("UPDATE transactions SET excluded = ?2 WHERE id = ?1", "Failed to prepare exclude update: ",
                     "Failed to set excluded: ", tx_ids,
                     [excluded](Statement& stmt) { return stmt.bind_int(2, excluded); });
}

}  // namespace wexo::teller::cache
