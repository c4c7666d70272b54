#include "teller/cache/edits.h"

#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// A new row takes the empty `tx_type` and `tx_subtype` defaults; an
// existing one keeps its own.
constexpr const char* kOverrideCategory =
    "INSERT INTO transaction_intelligence (tx_id, category, subcategory, classified_at) "
    "VALUES (?1, ?2, ?3, datetime('now')) ON CONFLICT(tx_id) DO UPDATE SET category = excluded.category, "
    "subcategory = excluded.subcategory, classified_at = excluded.classified_at";
constexpr const char* kPrepareOverrideError = "Failed to prepare category override: ";
constexpr const char* kOverrideError = "Failed to override category: ";

Status run_override(Statement& stmt, const std::vector<std::string>& tx_ids, std::string_view category,
                    std::string_view subcategory) {
  for (const std::string& tx_id : tx_ids) {
    if (Status done = stmt.run_with({tx_id, category, subcategory}); !done) return fail(kOverrideError + done.error());
  }
  return {};
}

// Prepares `sql` once and runs it for each id, bound as ?1, after `run`
// (Statement&, transaction id to Status) has bound the edit's own values
// from ?2 on and run it; all in one committed transaction (see
// db_with_statement_committed), the ids before a failing one keeping the
// change.
template <class Run>
Status for_each_tx(const char* sql, const char* prepare_error, const char* tx_error,
                   const std::vector<std::string>& tx_ids, Run&& run) {
  return db_with_statement_committed(prepare_error, tx_error, sql, [&](Statement& stmt) -> Status {
    for (const std::string& tx_id : tx_ids) {
      if (Status done = run(stmt, tx_id); !done) return fail(tx_error + done.error());
    }
    return {};
  });
}

}  // namespace

Status override_category(const std::vector<std::string>& tx_ids, std::string_view category,
                         std::string_view subcategory) {
  return db_with_statement(kPrepareOverrideError, kOverrideCategory, [&](Statement& stmt) {
    return run_override(stmt, tx_ids, category, subcategory);
  });
}

Status override_category_recorded(const std::vector<std::string>& tx_ids, std::string_view category,
                                  std::string_view subcategory, const std::vector<EditRow>& ledger) {
  auto conn = db();
  if (!conn) return fail("Failed to begin transaction: " + conn.error());
  auto tx = Transaction::begin(**conn);
  if (!tx) return fail("Failed to begin transaction: " + tx.error());
  // Every failure below leaves through `tx`, which rolls the whole change back.
  auto stmt = (*conn)->prepare(kOverrideCategory);
  if (!stmt) return fail(kPrepareOverrideError + stmt.error());
  if (Status done = run_override(*stmt, tx_ids, category, subcategory); !done) return done;
  if (Status recorded = insert_transaction_edits(**conn, ledger); !recorded) return recorded;
  if (Status committed = tx->commit(); !committed) {
    return fail("Failed to commit category override: " + committed.error());
  }
  return {};
}

Status set_merchant_override(const std::vector<std::string>& tx_ids, std::string_view merchant_override) {
  return for_each_tx("UPDATE transactions SET merchant_override = ?2 WHERE id = ?1",
                     "Failed to prepare merchant override: ", "Failed to set merchant override: ", tx_ids,
                     [merchant_override](Statement& stmt, std::string_view tx_id) {
                       return stmt.run_with({tx_id, merchant_override});
                     });
}

Status set_excluded(const std::vector<std::string>& tx_ids, std::int32_t excluded) {
  return for_each_tx("UPDATE transactions SET excluded = ?2 WHERE id = ?1", "Failed to prepare exclude update: ",
                     "Failed to set excluded: ", tx_ids,
                     [excluded](Statement& stmt, std::string_view tx_id) { return stmt.run_with({tx_id, excluded}); });
}

}  // namespace wexo::teller::cache
