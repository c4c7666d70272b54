// The bills calendar: the dated bills that the user expects to pay, entered
// by hand (source "manual") or generated from recurring charges (source
// "recurring_detect", see auto_events.h). A bill event is the store's JSON
// object of eight keys (teller/cache/bills.h).
//
// Every function checks its input before it writes, returns the command's
// reply object ({"ok": true, ...}) or one error text, and keeps no state; each
// store call holds the store's lock for its own duration only. Thread-safe.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::bills_calendar {

// The largest billing period in days that an event may name: ten years, far
// beyond any bill, and well inside the calendar's range.
inline constexpr std::int64_t kMaxFrequencyDays = 3660;

// {"ok": true, "range_start", "range_end", "events", "count"}: the events
// due from `range_start` to `range_end` (both included, compared as text),
// skipped ones left out, earliest first. Fails with the store's error.
Result<json> get_calendar(std::string_view range_start, std::string_view range_end);

struct NewEvent {
  std::string_view merchant_key;
  std::string_view title;
  double expected_amount = 0;
  std::string_view due_date;
  std::int64_t frequency_days = 0;
  double confidence = 0;
};

// Stores a new "manual", "upcoming" event under a new UUID (merchant key and
// title trimmed, the title falling back to the key, the confidence clamped
// to 0..1) and answers {"ok": true, "event"} with the event's eight keys
// plus "frequency_days" and "last_date" (the due date minus that many days,
// empty for 0). Fails, before writing, with "merchant_key is required",
// "expected_amount must be >= 0", "frequency_days must be >= 0",
// "frequency_days must be at most 3660", "due_date must be YYYY-MM-DD" or
// "bill event already exists for merchant and due date"; then with the
// store's error.
Result<json> create_event(const NewEvent& event);

// Sets the title (trimmed), amount and due date of the stored event
// `event_id`; a generated event becomes "manual". Answers {"ok": true,
// "event"}. Fails with "event_id is required", "expected_amount must be >=
// 0", "due_date must be YYYY-MM-DD", "bill event not found: <id>" or "title
// is required", all before writing; then with the store's error.
Result<json> update_event(std::string_view event_id, std::string_view title, double expected_amount,
                          std::string_view due_date);

// Deletes the event; answers {"ok": true, "event_id"}. Fails with "event_id
// is required" or the store's "bill event not found: <id>" / database error.
Result<json> delete_event(std::string_view event_id);

// Marks the event "skipped" (an unknown id changes nothing); answers
// {"ok": true, "event_id", "status": "skipped"}. Fails with the store's error.
Result<json> mark_skipped(std::string_view event_id);

// Marks the event "paid" (an unknown id changes nothing) and appends a
// "bill_paid" row to the edit ledger (its failure ignored); answers
// {"ok": true, "event_id", "paid_tx_id"}. Fails with the store's error of
// the status write.
Result<json> mark_paid(std::string_view event_id, std::string_view paid_tx_id);

}  // namespace wexo::teller::bills_calendar
