/*
 * Applies one bulk edit as a fixed sequence of steps on a single connection, inside one
 * transaction. The first step that fails ends the sequence, and its error travels up with the
 * step's name in front; the commit is reached only after the ledger rows are in.
 */
#include "teller/cache/bulk_changes.h"

#include <string_view>

#include "teller/cache/edits.h"
#include "teller/cache/tags.h"

namespace wexo::teller::cache {
namespace {

// Success passes through untouched; a failure with "x" in step "excluded" becomes "excluded: x".
Status named(std::string_view step, Status done) {
  if (done) return done;
  return fail(std::string(step) + ": " + done.error());
}

// The changes in order on `conn`; the caller's transaction makes them one.
Status make_changes(Connection& conn, const std::vector<std::string>& tx_ids, const BulkChanges& changes) {
  if (changes.category) {
    if (Status done = override_category_on(conn, tx_ids, *changes.category, changes.subcategory); !done) {
      return named("category_override", std::move(done));
    }
  }
  if (!changes.tags_add.empty()) {
    if (Status done = add_tags_on(conn, tx_ids, changes.tags_add); !done) return named("tags_add", std::move(done));
  }
  if (!changes.tags_remove.empty()) {
    if (Status done = remove_tags_on(conn, tx_ids, changes.tags_remove); !done) {
      return named("tags_remove", std::move(done));
    }
  }
  // Tests whether a value is present, not what it is, so 0 is written too.
  if (changes.excluded) {
    if (Status done = set_excluded_on(conn, tx_ids, *changes.excluded); !done) return named("excluded", std::move(done));
  }
  if (changes.merchant_override) {
    if (Status done = set_merchant_override_on(conn, tx_ids, *changes.merchant_override); !done) {
      return named("merchant_override", std::move(done));
    }
  }
  // Runs even when no change was asked for, and its result is the result of the whole sequence.
  return named("ledger", insert_transaction_edits(conn, changes.ledger));
}

}  // namespace

Status apply_bulk_changes(const std::vector<std::string>& tx_ids, const BulkChanges& changes) {
  auto conn = db();
  if (!conn) return fail("Failed to begin transaction: " + conn.error());
  auto tx = Transaction::begin(**conn);
  if (!tx) return fail("Failed to begin transaction: " + tx.error());
  // A failure leaves through `tx`, which rolls every change back.
  if (Status made = make_changes(**conn, tx_ids, changes); !made) return made;
  return named("commit", tx->commit());
}

}  // namespace wexo::teller::cache
