#include "teller/cache/bills.h"

#include <string>
#include <utility>

#include "common/log.h"
#include "teller/cache/record_columns.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// The event's members in column order, with what is written for one that is
// missing or of another type.
constexpr Member kEventMembers[] = {
    {"event_id"},
    {"merchant_key"},
    {"title"},
    {"expected_amount", Member::Real},
    {"due_date"},
    {"confidence", Member::Real},
    {"source", Member::Text, "recurring_detect"},
    {"status", Member::Text, "upcoming"},
};

#define WEXO_BILL_COLUMNS "event_id, merchant_key, title, expected_amount, due_date, confidence, source, status"

// An upsert, not INSERT OR REPLACE: the replacement would delete the row and
// insert a new one with a new rowid, and the de-duplication keeps the row
// with the smallest rowid of each group.
constexpr const char* kUpsertBill =
    "INSERT INTO bill_calendar_events (" WEXO_BILL_COLUMNS
    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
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

Result<json> map_event(RowReader& row) { return map_members(row, kEventMembers); }

}  // namespace

Status upsert_bill_event(const json& event) {
  return db_execute("Failed to upsert bill event: ", kUpsertBill, member_parameters(event, kEventMembers));
}

std::optional<json> get_bill_event(std::string_view event_id) {
  return db_read_first(kSelectOne, {event_id}, map_event);
}

Result<std::vector<json>> get_bill_calendar(std::string_view start, std::string_view end) {
  return db_read_all(kSelectRange, {start, end}, map_event);
}

bool bill_event_exists(std::string_view merchant_key, std::string_view due_date) {
  auto conn = db();
  if (!conn) return false;
  return integer_or_zero(**conn,
                         "SELECT EXISTS (SELECT 1 FROM bill_calendar_events WHERE merchant_key = ?1 AND due_date = ?2)",
                         {merchant_key, due_date}) != 0;
}

// An id without an event is no error for the two status changes.

Status mark_bill_paid(std::string_view event_id) {
  return db_execute("Failed to mark bill paid: ", "UPDATE bill_calendar_events SET status = 'paid' WHERE event_id = ?1",
                    {event_id});
}

Status mark_bill_skipped(std::string_view event_id) {
  return db_execute("Failed to mark bill skipped: ",
                    "UPDATE bill_calendar_events SET status = 'skipped' WHERE event_id = ?1", {event_id});
}

Status delete_bill_event(std::string_view event_id) {
  auto deleted = db_execute_counted("Failed to delete bill event: ",
                                    "DELETE FROM bill_calendar_events WHERE event_id = ?1", {event_id});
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
