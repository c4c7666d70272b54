// The reports that read only the rows from one date on (this month's
// summary, the daily average), so that a question routed to one of them by
// the keyword rules is answered from those rows alone, read through the
// store's date index, rather than from every stored row.
//
// Pure and thread-safe.
#pragma once

#include <optional>
#include <string>

#include "teller/chat/dispatch.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {

// The lowest date text that `call`'s report reads as of `clock` (a prefix
// such as "2025-06" counts as the lowest date of its month): every row whose
// date is below it leaves the report unchanged. Nothing for a report that
// may read any row.
std::optional<std::string> first_date_read(const ReportCall& call, const ReportClock& clock);

}  // namespace wexo::teller::chat
