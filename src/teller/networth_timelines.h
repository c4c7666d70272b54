// Net-worth series of the linked bank accounts alone, drawn from the
// store's balance history (cache/balance_history.h): by month and by
// snapshot date. Manual accounts do not enter them.
//
// Each gives the command's reply or the error text. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::networth_timelines {

inline constexpr std::int64_t kDefaultMonthsBack = 13;
inline constexpr std::int64_t kDefaultDaysBack = 180;
// The largest counts accepted: a century of months, and of days.
inline constexpr std::int64_t kMaxMonthsBack = 1200;
inline constexpr std::int64_t kMaxDaysBack = 36525;

// {"timeline": [{"month": "YYYY-MM", "net_worth"}, ...]}, months ascending:
// the last `months_back` months that have snapshots (13 when not given;
// every month when 0 or below). Fails with "months_back must be at most
// 1200, got N" for a larger count. A store failure gives an empty series.
Result<json> monthly(std::optional<std::int64_t> months_back);

// {"timeline": [{"date": "YYYY-MM-DD", "net_worth"}, ...]}, dates ascending:
// the last `days_back` dates that have snapshots (180 when not given; every
// date when 0 or below). Fails with "days_back must be at most 36525, got N"
// for a larger count. A store failure gives an empty series.
Result<json> daily(std::optional<std::int64_t> days_back);

}  // namespace wexo::teller::networth_timelines
