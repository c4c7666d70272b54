// The report layouts of the CSV export other than "transactions" (which the
// store writes, cache::export_transactions_csv). Each gives the whole text:
// its header line, then one line per row, every line ended by "\n"; text
// fields go through escape_csv and amounts through two_decimals. Each fails
// with the store's error text when a store reading fails. None writes to the
// store. Each store reading holds the store's lock for its own duration
// only, so a layout made of several readings may see writes between them.
// Thread-safe.
#pragma once

#include <chrono>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::exports {

inline constexpr const char* kBillsCalendarHeader = "event_id,title,due_date,expected_amount,status,confidence";
inline constexpr const char* kMonthlySummaryHeader = "month,income,spending,net";
inline constexpr const char* kBudgetVsActualHeader = "month,category,budgeted,spent,remaining,rollover_mode";
inline constexpr const char* kNetworthTimelineHeader = "date,total_assets,total_liabilities,net_worth";

// One row per bill event due from the scope's "date_from" to its "date_to"
// (each taken when it is text, the empty text included; "2020-01-01" and
// "2099-12-31" otherwise), skipped events left out, by due date.
Result<std::string> bills_calendar_csv(const json& scope);

// One row per calendar month of every stored transaction (excluded and
// pending ones included): the month key (the date's first seven bytes; a
// shorter date is left out), income (the sum of the amounts above 0),
// spending (the sum of the magnitudes of the others) and net (income minus
// spending); an amount that does not read as a decimal number counts as 0.
// Months ascend by their bytes. A non-empty text "date_from" / "date_to"
// keeps only the months not below / not above its first seven bytes.
Result<std::string> monthly_summary_csv(const json& scope);

// One row per budget category row, in category order, of the scope's
// "month" when that is a non-empty text, else of every budgeted month
// ascending; a month without a record gives no rows. Missing numbers count
// as 0; remaining is budgeted minus spent; a rollover mode that is not text
// is written "none".
Result<std::string> budget_vs_actual_csv(const json& scope);

// One row dated `today` ("YYYY-MM-DD") from the net-worth snapshot taken on
// `today` with the scope as its range: total_assets sums the linked bank
// accounts not of a debt type and the manual accounts whose kind does not
// begin with "liability", as they stand; total_liabilities sums the
// magnitudes of the others; net_worth is the snapshot's. Fails with the
// snapshot's error text unchanged (networth_timeline.cc says why one row).
Result<std::string> networth_timeline_csv(const json& scope, std::chrono::year_month_day today);

}  // namespace wexo::teller::exports
