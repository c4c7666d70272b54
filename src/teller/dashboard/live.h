// The live dashboard: every linked account's balance and new transactions
// asked of the bank now, the store as the fallback for whatever the bank does
// not deliver, categories derived afresh, and the store brought up to date.
#pragma once

#include <string>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::dashboard {

// {"accounts", "failed_accounts", "transactions"}: one account row per stored
// account of every enrollment whose token decrypts (in stored order, with
// "balance_stale": true where the balance came from the store) followed by
// the imported accounts (load_imported_accounts), a failed row per account
// whose token did not decrypt or whose balance failed, and the new and
// stored transactions, pending twins of posted ones removed, newest
// date first, each with its merchant-derived sign-guarded category (or the
// user's manual one, else "Uncategorized").
//
// Stores the new transactions, writes back the categories that changed
// (of imported rows too), replaces the stored bank accounts and today's
// balance snapshots (never of an imported account), and backfills
// the balance history. Fails only with the credentials' text or the client's
// text; every later failure still gives a reply. Writes "[Teller][perf]"
// timing lines to standard error. Blocks for the bank's answers, asking
// several accounts at a time. Thread-safe; two concurrent calls write the
// same rows, each write an upsert.
Result<json> live_dashboard();

// live_dashboard() as the compact JSON text that the page receives (keys in
// ascending order, text that is not UTF-8 with U+FFFD in place of its
// ill-formed bytes), its rows written one by one without building the
// value: at a hundred thousand rows the value takes several times the
// memory of its text. The same refresh, the same writes; fails as
// live_dashboard() does.
Result<std::string> live_dashboard_text();

}  // namespace wexo::teller::dashboard
