/*
 * Bulk deletion in two forms: by account, driven by a table of DELETE steps, and by whole table,
 * driven by the name lists in the header. Both open a Transaction after db() and commit as the
 * last database step, so an early return undoes the deletions made so far. Clearing the computed
 * caches is also part of the account purge and joins its transaction, except when no accounts are
 * given. Row counts are gathered from the connection after each DELETE.
 */
#include "teller/cache/purge.h"

#include "common/log.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// One DELETE of the account purge, tied to the counter it feeds, so that a single loop can run
// every step and a further table needs only a further entry.
struct PurgeStep {
  const char* sql;  // ?1 is the account id
  std::int64_t PurgeStats::*field;
  const char* error;  // followed by the account id
};

// The rows that hang on an account's transactions go before the
// transactions themselves, since they are found through them.
constexpr PurgeStep kPurgeSteps[] = {
    {"DELETE FROM transaction_intelligence WHERE tx_id IN (SELECT id FROM transactions WHERE account_id = ?1)",
     &PurgeStats::intelligence, "Failed to purge intelligence for "},
    {"DELETE FROM transaction_edits WHERE tx_id IN (SELECT id FROM transactions WHERE account_id = ?1)",
     &PurgeStats::edits, "Failed to purge edits for "},
    {"DELETE FROM transaction_splits WHERE tx_id IN (SELECT id FROM transactions WHERE account_id = ?1)",
     &PurgeStats::splits, "Failed to purge splits for "},
    {"DELETE FROM transaction_tag_map WHERE tx_id IN (SELECT id FROM transactions WHERE account_id = ?1)",
     &PurgeStats::tag_map, "Failed to purge tag map for "},
    {"DELETE FROM transaction_notes WHERE tx_id IN (SELECT id FROM transactions WHERE account_id = ?1)",
     &PurgeStats::notes, "Failed to purge notes for "},
    {"DELETE FROM transactions WHERE account_id = ?1", &PurgeStats::transactions, "Failed to purge transactions for "},
    {"DELETE FROM balance_history WHERE account_id = ?1", &PurgeStats::balance_history,
     "Failed to purge balance history for "},
    {"DELETE FROM cached_accounts WHERE id = ?1", &PurgeStats::accounts, "Failed to purge cached_accounts for "},
};

// Runs "DELETE FROM <table>" (the table name comes from a fixed list).
Status delete_all(Connection& conn, std::string_view table) {
  // SQL cannot bind a table name as a parameter, so the name is joined into the text; pass only
  // names from the constant lists, never input.
  const std::string sql = "DELETE FROM " + std::string(table);
  return conn.exec(sql.c_str());
}

Status purge_one_account(Connection& conn, const std::string& account_id, PurgeStats& stats) {
  for (const PurgeStep& step : kPurgeSteps) {
    // For account "a1" the first step's error starts "Failed to purge intelligence for a1: ".
    if (Status done = execute(conn, step.error + account_id + ": ", step.sql, {account_id}); !done) return done;
    // changes() reports the latest DELETE only, so it is read before the next step runs. The sum
    // spans accounts: 3 notes from one and 4 from another give 7, and an id listed twice adds
    // nothing the second time because its rows are gone.
    stats.*step.field += conn.changes();
  }
  return {};
}

void log_purge(const PurgeStats& s) {
  log::info("[TellerCache] purge_account_data: " + std::to_string(s.accounts) + " accounts, " +
            std::to_string(s.transactions) + " txns, " + std::to_string(s.balance_history) + " bal_hist, " +
            std::to_string(s.intelligence) + " intel, " + std::to_string(s.edits) + " edits, " +
            std::to_string(s.splits) + " splits, " + std::to_string(s.tag_map) + " tags, " +
            std::to_string(s.notes) + " notes, " + std::to_string(s.global_caches_cleared) + " global caches");
}

}  // namespace

// Stops at the first failure without undoing earlier tables: if the third fails, the first two
// stay empty unless the caller's transaction rolls back.
Result<std::int64_t> clear_global_caches(Connection& connection) {
  std::int64_t cleared = 0;
  for (std::string_view table : kGlobalCaches) {
    if (Status deleted = delete_all(connection, table); !deleted) {
      return fail("Failed to clear " + std::string(table) + ": " + deleted.error());
    }
    cleared += connection.changes();
  }
  return cleared;
}

Result<PurgeStats> purge_account_data(const std::vector<std::string>& account_ids) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  Connection& c = **conn;
  PurgeStats stats;
  if (account_ids.empty()) {
    auto cleared = clear_global_caches(c);
    if (!cleared) return std::move(cleared).take_error();
    stats.global_caches_cleared = *cleared;
    return stats;
  }
  // Declared after `conn`, so on an early return the guard is destroyed first and rolls back while
  // the connection handle still exists.
  auto purge = Transaction::begin(c);
  if (!purge) return fail("Failed to begin purge transaction: " + purge.error());
  for (const std::string& account_id : account_ids) {
    if (Status purged = purge_one_account(c, account_id, stats); !purged) return std::move(purged).take_error();
  }
  // Cleared before the commit, so no cached result computed from the removed accounts outlives
  // them.
  auto cleared = clear_global_caches(c);
  if (!cleared) return std::move(cleared).take_error();
  stats.global_caches_cleared = *cleared;
  if (Status committed = purge->commit(); !committed) {
    return fail("Failed to commit purge transaction: " + committed.error());
  }
  // Logged only once the commit has succeeded, so the counts describe deletions that took effect.
  log_purge(stats);
  return stats;
}

Status wipe_all_user_data() {
  auto conn = db();
  if (!conn) return fail("Failed to wipe user data: " + conn.error());
  Connection& c = **conn;
  auto wipe = Transaction::begin(c);
  if (!wipe) return fail("Failed to wipe user data: " + wipe.error());
  // Each table is emptied without looking at another, so rows need not be found through
  // `transactions` first, as they must be in kPurgeSteps.
  for (std::string_view table : kUserTables) {
    if (Status deleted = delete_all(c, table); !deleted) {
      const std::string detail = std::string(table) + ": " + deleted.error();
      log::warn("[TellerCache] wipe failed for " + detail);
      return fail("Failed to wipe " + detail);  // the Transaction guard rolls every table back
    }
  }
  if (Status committed = wipe->commit(); !committed) return fail("Failed to wipe user data: " + committed.error());
  log::info("[TellerCache] Wiped " + std::to_string(kUserTables.size()) + " user tables");
  return {};
}

}  // namespace wexo::teller::cache
