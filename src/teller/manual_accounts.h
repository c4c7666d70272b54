// Manual accounts and net worth: the assets and liabilities that the user
// keeps by hand, their valuations, and the net worth of the linked bank
// accounts and the manual accounts together.
//
// A manual account is a liability when its kind begins with "liability"
// (case-sensitive), an asset otherwise; a liability counts as minus its
// value's magnitude. A linked bank account of a debt type ("credit", "loan"
// or "line_of_credit") counts the same way.
//
// Each operation gives the command's reply or the error text. An operation
// makes several store calls and is not atomic: a write between two of them
// shows in one read and not in the other. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "teller/networth_timelines.h"

namespace wexo::teller::manual_accounts {

// The largest months_back the snapshot accepts, as for the bank timeline.
inline constexpr std::int64_t kMaxMonthsBack = networth_timelines::kMaxMonthsBack;

// True when a manual account of `kind` is a liability: the kind begins with
// "liability" (case-sensitive).
bool is_liability_kind(std::string_view kind);

// {"ok": true, "accounts": [{"account": account, "history": [valuation, ...]}, ...]}:
// every account in the store's order (by name) with its valuations, newest
// first; valuations of no account are left out. Fails with the store's error
// when a listing cannot be read at all.
Result<json> list();

// Stores `account` (a copy, with a fresh UUID as "account_id" when that is
// not a non-empty text) and answers {"ok": true, "account_id"}. Fails with
// "Account name is required" when "name" is not a text or is blank, with
// "Account kind is required (e.g. asset_cash, liability_credit)" when
// "account_kind" is not a non-empty text (both before anything is stored),
// or with the store's error.
Result<json> upsert(const json& account);

// Deletes the account and its valuations and answers {"ok": true,
// "account_id"}; an unknown id succeeds. Fails with the store's error.
Result<json> delete_account(std::string_view account_id);

// Records a valuation dated `effective_date` ("YYYY-MM-DD") and makes `value`
// the account's current value, whatever the date; answers {"ok": true, "id"
// (the new valuation's UUID), "account_id", "value", "effective_date"}. An
// unknown account still gets its valuation. Fails with "Invalid date format
// '<text>' — expected YYYY-MM-DD" (nothing stored) or with the store's error.
Result<json> history_add(std::string_view account_id, std::string_view effective_date, double value);

// The net-worth snapshot on the local date today; see networth_snapshot_on.
Result<json> networth_snapshot(const json& range);

// {"ok": true, "net_worth", "teller_total", "manual_total", "teller_accounts",
// "manual_accounts", "timeline"} as of `today`. The number of timeline points
// is `range`'s "months_back" when that is a non-negative JSON integer, else
// 12; point i of n is cut at `today` moved back n - i calendar months (the day
// clamped to the month's end) and sums each manual account's latest valuation
// on or before that date. Fails with "months_back must be at most 1200, got
// N" for a larger count, or with the store's error when a listing cannot be
// read at all.
Result<json> networth_snapshot_on(const json& range, std::chrono::year_month_day today);

}  // namespace wexo::teller::manual_accounts
