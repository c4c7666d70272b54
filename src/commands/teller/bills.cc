/*
 * Turns each bills calendar command into one call of the domain code, whose answer or error goes
 * back to the page. Arguments are looked up by the names that the command table in bills.h
 * declares, so the two must change together. Only the refresh builds its own answer, because its
 * domain call yields a bare count.
 */
#include "commands/teller/bills.h"

#include <string>

#include "teller/bills/auto_events.h"
#include "teller/bills/calendar.h"

namespace wexo::commands::teller {

namespace domain = wexo::teller::bills_calendar;

Result<json> bills_calendar_get(const host::Call& call) {
  return domain::get_calendar(call.text("range_start"), call.text("range_end"));
}

Result<json> bills_calendar_create_event(const host::Call& call) {
  const std::string merchant_key = call.text("merchant_key");
  const std::string title = call.text("title");
  const std::string due_date = call.text("due_date");
  // C++ wants designated initialisers in the struct's declaration order, so a new field has to be
  // slotted in at its declared place.
  return domain::create_event({.merchant_key = merchant_key,
                               .title = title,
                               .expected_amount = call.number("expected_amount"),
                               .due_date = due_date,
                               .frequency_days = call.integer("frequency_days"),
                               .confidence = call.number("confidence")});
}

Result<json> bills_calendar_update_event(const host::Call& call) {
  return domain::update_event(call.text("event_id"), call.text("title"), call.number("expected_amount"),
                              call.text("due_date"));
}

Result<json> bills_calendar_delete_event(const host::Call& call) { return domain::delete_event(call.text("event_id")); }

Result<json> bills_calendar_skip(const host::Call& call) { return domain::mark_skipped(call.text("event_id")); }

Result<json> bills_calendar_mark_paid(const host::Call& call) {
  return domain::mark_paid(call.text("event_id"), call.text("paid_tx_id"));
}

Result<json> bills_calendar_refresh_auto_events(const host::Call&) {
  auto generated = domain::refresh_auto_bill_events_from_seed();
  // This tests for an error, not for a zero: a refresh that generates nothing still answers
  // {"generated_count": 0, "ok": true}.
  if (!generated) return std::move(generated).take_error();
  return json{{"generated_count", *generated}, {"ok", true}};
}

}  // namespace wexo::commands::teller
