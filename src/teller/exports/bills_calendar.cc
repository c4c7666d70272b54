// The "bills_calendar" layout.
#include <utility>

#include "teller/cache/bills.h"
#include "teller/exports/escape_csv.h"
#include "teller/exports/layouts.h"

namespace wexo::teller::exports {

Result<std::string> bills_calendar_csv(const json& scope) {
  const std::string date_from = text_member(scope, "date_from", "2020-01-01");
  const std::string date_to = text_member(scope, "date_to", "2099-12-31");
  auto events = cache::get_bill_calendar(date_from, date_to);
  if (!events) return std::move(events).take_error();

  std::string csv = kBillsCalendarHeader;
  csv += '\n';
  for (const json& event : *events) {
    // Every text field goes through escape_csv, so that an id, date or
    // status holding a comma, quote or line feed cannot shift the columns;
    // the ordinary ones are written bare.
    append_row(csv, {escape_csv(text_member(event, "event_id")), escape_csv(text_member(event, "title")),
                     escape_csv(text_member(event, "due_date")), two_decimals(number_member(event, "expected_amount")),
                     escape_csv(text_member(event, "status")), two_decimals(number_member(event, "confidence"))});
  }
  return csv;
}

}  // namespace wexo::teller::exports
