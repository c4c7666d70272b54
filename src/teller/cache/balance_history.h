// One balance snapshot per bank account and local calendar day
// (`balance_history`), and the net-worth timelines drawn from them.
//
// An account's value in a timeline is its ledger balance when that parses as
// a decimal number, else its available balance when that parses, else 0;
// an account of type exactly "credit", "loan" or "line_of_credit" counts as
// minus the value's magnitude, every other type with the value's own sign.
//
// Every operation takes the store's lock for its whole run; none reports a
// failure to its caller. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace wexo::teller::cache {

// One point of a timeline: a month "YYYY-MM" or a date "YYYY-MM-DD", and the
// sum of the account values of that point.
struct BalancePoint {
  std::string period;
  double total = 0;

  bool operator==(const BalancePoint&) const = default;
};

// True for the account types whose balance is a debt.
bool is_debt_account_type(std::string_view account_type);

// Writes today's (local date) snapshot of each account object in list order,
// replacing one written earlier today: its balances by balance_text
// (cache/accounts.h) and its "type". An object without a non-empty string
// "id", or with neither balance usable, is skipped; so is a row that fails.
// When the statement cannot be prepared nothing is written.
void upsert_balance_snapshots(const std::vector<json>& accounts);

// Rebuilds the end-of-day ledger balances of the last `days` days (today
// included, days + 1 dates in all) from the account's stored transactions,
// walking back from `current_balance`, for an account that has no snapshot
// dated before today; existing rows are never overwritten. Does nothing for
// an empty id or days below 1. Logs "[TellerCache] backfilled N
// balance_history rows for account ID (D days)"; when a statement cannot be
// prepared or the transactions cannot be read it logs "[TellerCache]
// backfill prepare failed: ", "backfill query failed: " or "backfill insert
// prepare failed: " with the error and writes nothing.
void backfill_balance_history_from_transactions(std::string_view account_id, std::string_view account_type,
                                                std::int64_t days, double current_balance);

// Net worth by month, months ascending: per account the snapshot with the
// latest date of each month counts. With `months` above 0 only the most
// recent `months` points remain. A failure gives an empty list and logs
// "[TellerCache] balance timeline query failed: " (the statement) or
// "[TellerCache] balance timeline row map failed: " (reading the rows); a
// row that cannot be read is left out silently.
std::vector<BalancePoint> load_balance_timeline(std::int32_t months);

// Net worth by snapshot date, dates ascending: every snapshot counts on its
// own date, nothing is carried forward. With `days` above 0 only the most
// recent `days` points remain. Fails like load_balance_timeline, logging
// "[TellerCache] daily balance timeline query failed: " or "[TellerCache]
// daily balance timeline row map failed: ".
std::vector<BalancePoint> load_balance_timeline_daily(std::int32_t days);

}  // namespace wexo::teller::cache
