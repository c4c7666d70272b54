/*
 * Applies the user's category, merchant and exclusion edits to a list of transaction ids,
 * preparing one statement and running it once per id. The loops are shared: the plain functions
 * reach them through the statement helpers, the `_on` functions through a connection the caller
 * already holds. The recorded override writes categories and ledger rows in one transaction under
 * one hold of the lock, so it builds on the functions that take a connection; the lock is not
 * re-entrant.
 */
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

// Binds in placeholder order: ?1 the id, ?2 the category, ?3 the subcategory. With ids a, b, c and
// a failure at b, a has been written and c is never tried; whether a's change lasts is up to the
// transaction around the loop.
Status run_override(Statement& stmt, const std::vector<std::string>& tx_ids, std::string_view category,
                    std::string_view subcategory) {
  for (const std::string& tx_id : tx_ids) {
    if (Status done = stmt.run_with({tx_id, category, subcategory}); !done) return fail(kOverrideError + done.error());
  }
  return {};
}

// An UPDATE that matches no row still succeeds in SQLite, so an unknown id does not stop the loop.
constexpr const char* kSetMerchantOverride = "UPDATE transactions SET merchant_override = ?2 WHERE id = ?1";
constexpr const char* kPrepareMerchantError = "Failed to prepare merchant override: ";
constexpr const char* kMerchantError = "Failed to set merchant override: ";
constexpr const char* kSetExcluded = "UPDATE transactions SET excluded = ?2 WHERE id = ?1";
constexpr const char* kPrepareExcludedError = "Failed to prepare exclude update: ";
constexpr const char* kExcludedError = "Failed to set excluded: ";

// Runs the prepared statement for each id, bound as ?1, with `value` as ?2.
template <class Value>
Status run_for_each_tx(Statement& stmt, const char* tx_error, const std::vector<std::string>& tx_ids,
                       const Value& value) {
  for (const std::string& tx_id : tx_ids) {
    if (Status done = stmt.run_with({tx_id, value}); !done) return fail(tx_error + done.error());
  }
  return {};
}

// run_for_each_tx on a statement prepared on `conn`.
template <class Value>
Status prepare_and_run(Connection& conn, const char* sql, const char* prepare_error, const char* tx_error,
                       const std::vector<std::string>& tx_ids, const Value& value) {
  // The two prefixes tell the failing step apart: prepare_error means no id was touched, tx_error
  // that a run failed after the ids before it were changed.
  auto stmt = conn.prepare(sql);
  if (!stmt) return fail(prepare_error + stmt.error());
  return run_for_each_tx(*stmt, tx_error, tx_ids, value);
}

// run_for_each_tx in one committed transaction of its own (see
// db_with_statement_committed), the ids before a failing one keeping the
// change.
template <class Value>
Status run_committed(const char* sql, const char* prepare_error, const char* tx_error,
                     const std::vector<std::string>& tx_ids, const Value& value) {
  // The loop's status is the callback's result, so the helper learns of a failing id, whose text
  // already carries tx_error.
  return db_with_statement_committed(prepare_error, tx_error, sql, [&](Statement& stmt) {
    return run_for_each_tx(stmt, tx_error, tx_ids, value);
  });
}

}  // namespace

Status override_category(const std::vector<std::string>& tx_ids, std::string_view category,
                         std::string_view subcategory) {
  return db_with_statement(kPrepareOverrideError, kOverrideCategory, [&](Statement& stmt) {
    return run_override(stmt, tx_ids, category, subcategory);
  });
}

Status override_category_on(Connection& conn, const std::vector<std::string>& tx_ids, std::string_view category,
                            std::string_view subcategory) {
  auto stmt = conn.prepare(kOverrideCategory);
  if (!stmt) return fail(kPrepareOverrideError + stmt.error());
  return run_override(*stmt, tx_ids, category, subcategory);
}

Status override_category_recorded(const std::vector<std::string>& tx_ids, std::string_view category,
                                  std::string_view subcategory, const std::vector<EditRow>& ledger) {
  // A store that cannot be opened is reported with the same prefix as a failed BEGIN.
  auto conn = db();
  if (!conn) return fail("Failed to begin transaction: " + conn.error());
  // Declared after `conn` and so destroyed before it: the rollback on an early return runs while
  // the lock is still held, and releasing the lock asserts that no transaction is open.
  auto tx = Transaction::begin(**conn);
  if (!tx) return fail("Failed to begin transaction: " + tx.error());
  // Every failure below leaves through `tx`, which rolls the whole change back.
  if (Status done = override_category_on(**conn, tx_ids, category, subcategory); !done) return done;
  // The categories are written but not committed here. If the second of two ledger rows has an id
  // that is taken, both the first ledger row and the category changes are undone.
  if (Status recorded = insert_transaction_edits(**conn, ledger); !recorded) return recorded;
  // A failed commit() has already rolled back and let go of the connection, so the destructor of
  // `tx` then does nothing.
  if (Status committed = tx->commit(); !committed) {
    return fail("Failed to commit category override: " + committed.error());
  }
  return {};
}

Status set_merchant_override(const std::vector<std::string>& tx_ids, std::string_view merchant_override) {
  return run_committed(kSetMerchantOverride, kPrepareMerchantError, kMerchantError, tx_ids, merchant_override);
}

Status set_merchant_override_on(Connection& conn, const std::vector<std::string>& tx_ids,
                                std::string_view merchant_override) {
  return prepare_and_run(conn, kSetMerchantOverride, kPrepareMerchantError, kMerchantError, tx_ids, merchant_override);
}

Status set_excluded(const std::vector<std::string>& tx_ids, std::int32_t excluded) {
  return run_committed(kSetExcluded, kPrepareExcludedError, kExcludedError, tx_ids, excluded);
}

// Takes no lock and commits nothing itself, unlike set_excluded: inside the caller's transaction
// the marks last only if the caller commits.
Status set_excluded_on(Connection& conn, const std::vector<std::string>& tx_ids, std::int32_t excluded) {
  return prepare_and_run(conn, kSetExcluded, kPrepareExcludedError, kExcludedError, tx_ids, excluded);
}

}  // namespace wexo::teller::cache
