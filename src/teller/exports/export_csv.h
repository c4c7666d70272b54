// The CSV export: one report of the stored data as CSV text, which the page
// saves itself (nothing here writes a file or to the store).
//
// The scope is any JSON value; one that is not an object holds no keys. Its
// "export_type" text picks the layout: "transactions" (also when the key is
// missing or not text), "bills_calendar", "monthly_summary",
// "budget_vs_actual" or "networth_timeline"; the other keys are read by the
// layout (layouts.h, cache::export_transactions_csv). Text is UTF-8, fields
// are separated by ",", every line ends in "\n" and there is no byte-order
// mark.
#pragma once

#include <chrono>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::exports {

// {"ok": true, "csv_data": the text, "row_count": the number of rows after
// the header (an unsigned integer)}. A row counts once even when a quoted
// field of it holds a line feed. Fails with "Unknown export_type: " and the
// text (not trimmed, case kept) for a layout name none of the five, and
// otherwise with the failing store reading's or the net-worth snapshot's
// error text unchanged. Takes the local date today for the net-worth row.
// Thread-safe; see layouts.h for the store's lock.
Result<json> export_csv(const json& scope);

// export_csv with the net-worth row dated `today`.
Result<json> export_csv_on(const json& scope, std::chrono::year_month_day today);

}  // namespace wexo::teller::exports
