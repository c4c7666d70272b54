#include "teller/cache/bills.h"

#include <cstdint>
#include <string>
#include <utility>

#include "teller/cache/connection.h"
#include "teller/log.h"

namespace wexo::teller::cache {
namespace {

// The event's keys in column order, with what is written for a key that is
// missing or of another type.
struct EventField {
  const char* key;
  bool is_number;        // a real column; else text
  const char* fallback;  // texts only; numbers fall back to 0
};

constexpr EventField kEventFields[] = {
    {"event_id", false, ""},  {"merchant_key", false, ""}, {"title", false, ""},
    {"expected_amount", true, ""}, {"due_date", false, ""}, {"confidence", true, ""},
    {"source", false, "recurring_detect"}, {"status", false, "upcoming"},
};

#define WEXO_BILL_COLUMNS "event_id, merchant_key, title, expected_amount, due_date, confidence, source, status"

// An upsert, not INSERT OR REPLACE: the replacement would delete the row and
// insert a new one with a new rowid, and the de-duplication keeps the row
// with the smallest rowid of each group.
constexpr const char* kUpsert =
    "INSERT INTO bill_calendar_events (" WEXO_BILL_COLUMNS ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
    "ON CONFLICT(event_id) DO UPDATE SET merchant_key = excluded.merchant_key, title = excluded.title, "
    "expected_amount = excluded.expected_amount, due_date = excluded.due_date, "
    "confidence = excluded.confidence, source = excluded.source, status = excluded.status";

constexpr const char* kSelectOne = "SELECT " WEXO_BILL_COLUMNS " FROM bill_calendar_events WHERE event_id = ?1";

// Served by the index on (due_date, status).
constexpr const char* kSelectRange =
    "SELECT " WEXO_BILL_COLUMNS " FROM bill_calendar_events "
    "WHERE due_date >= ?1 AND due_date <= ?2 AND status <> 'skipped' ORDER BY due_date";

#undef WEXO_BILL_COLUMNS

// The table's rowids grow with every insert (an upsert keeps the row's own),
// so the smallest rowid of a group is the event the table received first.
// trim() removes only spaces and lower() touches only A to Z.
constexpr const char* kDedup =
    "DELETE FROM bill_calendar_events WHERE rowid NOT IN ("
    "SELECT MIN(rowid) FROM bill_calendar_events "
    "GROUP BY merchant_key, due_date, source, status, ROUND(expected_amount, 2), LOWER(TRIM(title)))";

Status bind_event(Statement& stmt, const json& event) {
  int index = 0;
  for (const EventField& field : kEventFields) {
    ++index;
    const auto it = event.find(field.key);  // end() for an event that is not an object
    const bool present = it != event.end();
    Status bound = field.is_number
                       ? stmt.bind_real(index, present && it->is_number() ? it->get<double>() : 0.0)
                       : stmt.bind_text(index, present && it->is_string() ? it->get_ref<const std::string&>()
                                                                          : std::string_view(field.fallback));
    if (!bound) return bound;
  }
  return {};
}

Result<json> map_event(RowReader& row) {
  json event = json::object();
  int column = 0;
  for (const EventField& field : kEventFields) {
    if (field.is_number) {
      event[field.key] = row.real(column++);
    } else {
      event[field.key] = row.text(column++);
    }
  }
  return row.finish(std::move(event));
}

// Runs one statement whose only parameter is the event id (?1) and gives the
// number of rows it changed; fails with `error` and the engine's message.
Result<std::int64_t> run_for_event(const char* sql, const char* error, std::string_view event_id) {
  auto conn = db();
  if (!conn) return fail(error + conn.error());
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) return fail(error + stmt.error());
  Status done = stmt->bind_text(1, event_id);
  if (done) done = stmt->run();
  if (!done) return fail(error + done.error());
  return (*conn)->changes();
}

Status set_status(const char* sql, const char* error, std::string_view event_id) {
  auto changed = run_for_event(sql, error, event_id);
  if (!changed) return std::move(changed).take_error();
  return {};  // an id without an event is no error
}

}  // namespace

Status upsert_bill_event(const json& event) {
  constexpr const char* kError = "Failed to upsert bill event: ";
  auto conn = db();
  if (!conn) return fail(kError + conn.error());
  auto stmt = (*conn)->prepare(kUpsert);
  if (!stmt) return fail(kError + stmt.error());
  Status done = bind_event(*stmt, event);
  if (done) done = stmt->run();
  if (!done) return fail(kError + done.error());
  return {};
}

std::optional<json> get_bill_event(std::string_view event_id) {
  auto conn = db();
  if (!conn) return std::nullopt;
  auto stmt = (*conn)->prepare(kSelectOne);
  if (!stmt || !stmt->bind_text(1, event_id) || stmt->step() != SQLITE_ROW) return std::nullopt;
  RowReader row(stmt->get());
  auto event = map_event(row);
  if (!event) return std::nullopt;
  return std::move(event).value();
}

Result<std::vector<json>> get_bill_calendar(std::string_view start, std::string_view end) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(kSelectRange);
  if (!stmt) return std::move(stmt).take_error();
  Status bound = stmt->bind_text(1, start);
  if (bound) bound = stmt->bind_text(2, end);
  if (!bound) return std::move(bound).take_error();
  std::vector<json> events;
  read_rows(*stmt, map_event, [&events](json event) { events.push_back(std::move(event)); });
  return events;
}

bool bill_event_exists(std::string_view merchant_key, std::string_view due_date) {
  auto conn = db();
  if (!conn) return false;
  auto stmt = (*conn)->prepare(
      "SELECT EXISTS (SELECT 1 FROM bill_calendar_events WHERE merchant_key = ?1 AND due_date = ?2)");
  if (!stmt || !stmt->bind_text(1, merchant_key) || !stmt->bind_text(2, due_date)) return false;
  if (stmt->step() != SQLITE_ROW) return false;
  return RowReader(stmt->get()).integer_or_none(0).value_or(0) != 0;
}

Status mark_bill_paid(std::string_view event_id) {
  return set_status("UPDATE bill_calendar_events SET status = 'paid' WHERE event_id = ?1",
                    "Failed to mark bill paid: ", event_id);
}

Status mark_bill_skipped(std::string_view event_id) {
  return set_status("UPDATE bill_calendar_events SET status = 'skipped' WHERE event_id = ?1",
                    "Failed to mark bill skipped: ", event_id);
}

Status delete_bill_event(std::string_view event_id) {
  auto deleted = run_for_event("DELETE FROM bill_calendar_events WHERE event_id = ?1",
                               "Failed to delete bill event: ", event_id);
  if (!deleted) return std::move(deleted).take_error();
  if (*deleted == 0) return fail("bill event not found: " + std::string(event_id));
  return {};
}

void dedup_bill_events() {
  auto conn = db();
  if (!conn) return log::warn("[TellerCache] dedup_bill_events failed: " + conn.error());
  // Ignored on purpose beyond the log line: the duplicates stay until the
  // next refresh tries again.
  if (Status done = (*conn)->exec(kDedup); !done) {
    log::warn("[TellerCache] dedup_bill_events failed: " + done.error());
  }
}

}  // namespace wexo::teller::cache
