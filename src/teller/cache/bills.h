// The bill calendar (`bill_calendar_events`): one row per expected bill
// payment, keyed by `event_id`.
//
// An event travels as a JSON object with the keys "event_id",
// "merchant_key", "title", "due_date", "source", "status" (strings) and
// "expected_amount", "confidence" (numbers). The program's sources are
// "manual" and "recurring_detect", its statuses "upcoming", "paid" and
// "skipped"; the store checks none of the values. Dates are "YYYY-MM-DD"
// texts compared as texts.
//
// Every operation is one statement under the store's lock (connection.h).
// Thread-safe.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::cache {

// Writes the event's eight values; a key that is missing or of another type
// is written as the empty string, 0 for the two numbers, "recurring_detect"
// for "source" and "upcoming" for "status"; other keys are not stored. An
// existing event_id has its seven other columns replaced in place (the row
// keeps its position in insertion order, which dedup_bill_events relies
// on). Fails with "Failed to upsert bill event: " and the engine's message;
// nothing is written then.
Status upsert_bill_event(const json& event);

// The event with exactly this id, or nothing when there is none or it
// cannot be read.
std::optional<json> get_bill_event(std::string_view event_id);

// The events due from `start` to `end`, both included, whose status is not
// "skipped", earliest due date first (no fixed order within a date). Fails
// with the engine's message when the query cannot be prepared or bound;
// unreadable rows are logged and left out.
Result<std::vector<json>> get_bill_calendar(std::string_view start, std::string_view end);

// True when some event, whatever its source and status, has exactly this
// merchant key and due date; false otherwise and when the query fails.
bool bill_event_exists(std::string_view merchant_key, std::string_view due_date);

// Set the status to "paid" / "skipped" whatever it was; an id without an
// event succeeds and changes nothing. Fail with "Failed to mark bill paid: "
// / "Failed to mark bill skipped: " and the engine's message.
Status mark_bill_paid(std::string_view event_id);
Status mark_bill_skipped(std::string_view event_id);

// Deletes the event. Fails with "Failed to delete bill event: " and the
// engine's message, or with "bill event not found: " and the id when no row
// had it.
Status delete_bill_event(std::string_view event_id);

// Keeps, of every group of events equal in merchant key, due date, source,
// status, amount rounded to cents and title (spaces trimmed from both ends,
// ASCII letters lowered), only the one the table received first. A failure
// is logged ("[TellerCache] dedup_bill_events failed: ") and not reported.
void dedup_bill_events();

}  // namespace wexo::teller::cache
