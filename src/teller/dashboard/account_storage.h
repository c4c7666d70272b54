// What a live refresh leaves in the store for the accounts: the account rows,
// today's balance snapshots and the estimated balance history.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/json.h"

namespace wexo::teller::dashboard {

// Days of balance history estimated back from today for an account without
// older snapshots.
inline constexpr std::int64_t kBackfillDays = 90;

// The balance that the history walks back from: the first of "balance_ledger"
// and "balance_available" that is a text reading as a number or a JSON
// number; nothing when neither is.
std::optional<double> backfill_balance(const json& account_row);

// Stores today's snapshots of the rows whose balances were fetched now (not
// "balance_stale"), then backfills the history of each such row with a
// non-empty text "id" and a backfill balance. The store reports its own
// failures; this reports none.
void store_balance_snapshots(const std::vector<json>& account_rows);

}  // namespace wexo::teller::dashboard
