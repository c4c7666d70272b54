/*
 * Turns calendar commands into store calls and wraps each outcome as a reply object or one error
 * text. Creating an event runs the input through one refusal check and builds the stored object
 * from scratch. Updating loads the stored object, overwrites a few members and writes the whole
 * object back through the same upsert. Deleting and the two status marks leave finding the event
 * to the store. Only marking a bill paid touches a second table, the edit ledger.
 */
#include "teller/bills/calendar.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "common/calendar.h"
#include "common/text.h"
#include "common/uuid.h"
#include "teller/cache/bills.h"
#include "teller/cache/edit_ledger.h"

namespace wexo::teller::bills_calendar {
namespace {

namespace store = ::wexo::teller::cache;

constexpr std::string_view kBadDueDate = "due_date must be YYYY-MM-DD";
constexpr std::string_view kNegativeAmount = "expected_amount must be >= 0";

// The first failed test of a new event, checked in the order the page's
// messages are documented in; nothing when the event may be stored.
std::optional<std::string> create_refusal(const NewEvent& event, std::string_view merchant_key) {
  // The caller passes the key already trimmed, so a key of spaces alone is refused here as well.
  if (merchant_key.empty()) return "merchant_key is required";
  if (event.expected_amount < 0) return std::string(kNegativeAmount);
  if (event.frequency_days < 0) return "frequency_days must be >= 0";
  if (event.frequency_days > kMaxFrequencyDays) {
    return "frequency_days must be at most " + std::to_string(kMaxFrequencyDays);
  }
  if (!parse_date(event.due_date)) return std::string(kBadDueDate);
  // The store is asked last, so the query runs only for input that has passed every other test.
  if (store::bill_event_exists(merchant_key, event.due_date)) {
    return "bill event already exists for merchant and due date";
  }
  return std::nullopt;
}

}  // namespace

Result<json> get_calendar(std::string_view range_start, std::string_view range_end) {
  auto events = store::get_bill_calendar(range_start, range_end);
  if (!events) return std::move(events).take_error();
  // The count is taken before the events are moved into the reply, since the moved-from array
  // could no longer give it.
  const std::size_t count = events->size();
  return json{{"ok", true},
              {"range_start", range_start},
              {"range_end", range_end},
              {"events", std::move(*events)},
              {"count", count}};
}

Result<json> create_event(const NewEvent& event) {
  // The duplicate check and the stored event both use this trimmed key, so " ACME " and "ACME"
  // count as the same merchant.
  const std::string merchant_key(trim(event.merchant_key));
  if (auto refusal = create_refusal(event, merchant_key)) return fail(std::move(*refusal));
  const std::string_view title = trim(event.title);
  // Bounded above, so the date arithmetic cannot leave the calendar.
  const std::string last_date =
      event.frequency_days > 0 ? add_days(event.due_date, -event.frequency_days).value_or("") : "";
  json stored{{"event_id", new_uuid_v4()},
              {"merchant_key", merchant_key},
              {"title", title.empty() ? std::string_view(merchant_key) : title},
              {"expected_amount", event.expected_amount},
              {"due_date", event.due_date},
              {"confidence", std::clamp(event.confidence, 0.0, 1.0)},
              {"source", "manual"},
              {"status", "upcoming"}};
  if (Status saved = store::upsert_bill_event(stored); !saved) return std::move(saved).take_error();
  // Added after the write, so these two members reach only the reply and not the store. A due date
  // of 2024-03-31 with 30 days gives a last_date of 2024-03-01.
  stored["frequency_days"] = event.frequency_days;
  stored["last_date"] = last_date;
  return json{{"ok", true}, {"event", std::move(stored)}};
}

Result<json> update_event(std::string_view event_id, std::string_view title, double expected_amount,
                          std::string_view due_date) {
  // The trim serves this test only; the lookup below gets the id exactly as it was sent.
  if (trim(event_id).empty()) return fail("event_id is required");
  if (expected_amount < 0) return fail(std::string(kNegativeAmount));
  if (!parse_date(due_date)) return fail(std::string(kBadDueDate));
  // Starting from the stored object keeps the members that an edit does not name, such as its
  // status and confidence.
  std::optional<json> stored = store::get_bill_event(event_id);
  if (!stored) return fail("bill event not found: " + std::string(event_id));
  const std::string_view new_title = trim(title);
  if (new_title.empty()) return fail("title is required");
  (*stored)["title"] = new_title;
  (*stored)["expected_amount"] = expected_amount;
  (*stored)["due_date"] = due_date;
  if (text_member(*stored, "source") == "recurring_detect") (*stored)["source"] = "manual";
  if (Status saved = store::upsert_bill_event(*stored); !saved) return std::move(saved).take_error();
  return json{{"ok", true}, {"event", std::move(*stored)}};
}

Result<json> delete_event(std::string_view event_id) {
  if (trim(event_id).empty()) return fail("event_id is required");
  if (Status deleted = store::delete_bill_event(event_id); !deleted) return std::move(deleted).take_error();
  return json{{"ok", true}, {"event_id", event_id}};
}

Result<json> mark_skipped(std::string_view event_id) {
  // The reply names the status that was asked for; the event is not read back.
  if (Status marked = store::mark_bill_skipped(event_id); !marked) return std::move(marked).take_error();
  return json{{"ok", true}, {"event_id", event_id}, {"status", "skipped"}};
}

Result<json> mark_paid(std::string_view event_id, std::string_view paid_tx_id) {
  if (Status marked = store::mark_bill_paid(event_id); !marked) return std::move(marked).take_error();
  // A bill paid without a known transaction is filed in the ledger under its own event id. The
  // row's details and the reply still carry paid_tx_id as it was sent, even when empty.
  const std::string_view ledger_tx = paid_tx_id.empty() ? event_id : paid_tx_id;
  // The ledger row records the payment; the bill stays paid without it.
  (void)store::insert_transaction_edit(new_uuid_v4(), ledger_tx, "bill_paid",
                                       json{{"event_id", event_id}, {"paid_tx_id", paid_tx_id}}, "local_user");
  return json{{"ok", true}, {"event_id", event_id}, {"paid_tx_id", paid_tx_id}};
}

}  // namespace wexo::teller::bills_calendar
