// The notification check: evaluates every enabled "bill_due" and
// "large_txn" rule that is outside its quiet hours and not a "mobile" one,
// and sends each bill or transaction that a rule matches once per rule as
// the event "wexo://notification" to the page.
//
// A notification is claimed in the store (an insert that does nothing when
// the rule and subject were recorded already) before it is sent, so two
// checks running at once never both send it; when the send fails, the claim
// is released and the next check sends it. Thread-safe.
#pragma once

#include <chrono>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "host/emit.h"

namespace wexo::teller::notifications {

inline constexpr std::string_view kNotificationEvent = "wexo://notification";

// The local moment that one check compares every rule with.
struct LocalNow {
  std::chrono::year_month_day today;
  std::chrono::duration<double> time_of_day;  // since local midnight, to the fraction of a second
};

// The machine's local date and time of day, read once.
LocalNow local_now();

// True when `time_of_day` lies in `quiet_hours` ({"start", "end"} texts read
// as "%H:%M"): start <= now < end, or, when the period runs over midnight
// (start > end), now >= start or now < end. Anything else, and a start equal
// to the end, is no quiet period.
bool in_quiet_hours(const json& quiet_hours, std::chrono::duration<double> time_of_day);

// Runs the check at `now`, sending through `emit`, and answers {"ok": true,
// "rules_checked" (every stored rule), "notifications_sent"}. Never fails:
// failures to read, record or send are logged and passed over.
Result<json> check_and_notify(const host::Emit& emit, const LocalNow& now);

// The same at local_now().
Result<json> check_and_notify(const host::Emit& emit);

// Sends the fixed test payload of `rule_type` ("large_txn", "bill_due", or
// a "test" one for any other text) dated `today`, consulting and recording
// nothing, and answers {"ok": true, "test_type", "payload"}. A failed send
// is ignored.
Result<json> test_notification(const host::Emit& emit, std::string_view rule_type,
                               std::chrono::year_month_day today);

// The same dated today.
Result<json> test_notification(const host::Emit& emit, std::string_view rule_type);

}  // namespace wexo::teller::notifications
