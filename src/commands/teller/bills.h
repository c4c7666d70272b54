// The bills calendar commands: read the calendar between two dates, create,
// edit, delete, skip and pay bill events, and regenerate the events inferred
// from recurring charges.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

Result<json> bills_calendar_get(const host::Call& call);
Result<json> bills_calendar_create_event(const host::Call& call);
Result<json> bills_calendar_update_event(const host::Call& call);
Result<json> bills_calendar_delete_event(const host::Call& call);
Result<json> bills_calendar_skip(const host::Call& call);
Result<json> bills_calendar_mark_paid(const host::Call& call);

// {"generated_count", "ok": true} after the automatic events were rewritten.
Result<json> bills_calendar_refresh_auto_events(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kBillCommands[] = {
    {"bills_calendar_get", {arg::text("range_start"), arg::text("range_end")}, bills_calendar_get},
    {"bills_calendar_create_event",
     {arg::text("merchant_key"), arg::text("title"), arg::number("expected_amount"), arg::text("due_date"),
      arg::i64("frequency_days"), arg::number("confidence")},
     bills_calendar_create_event},
    {"bills_calendar_update_event",
     {arg::text("event_id"), arg::text("title"), arg::number("expected_amount"), arg::text("due_date")},
     bills_calendar_update_event},
    {"bills_calendar_delete_event", {arg::text("event_id")}, bills_calendar_delete_event},
    {"bills_calendar_skip", {arg::text("event_id")}, bills_calendar_skip},
    {"bills_calendar_mark_paid", {arg::text("event_id"), arg::text("paid_tx_id")}, bills_calendar_mark_paid},
    {"bills_calendar_refresh_auto_events", {}, bills_calendar_refresh_auto_events},
};

}  // namespace wexo::commands::teller
