/*
 * Evaluates the stored notification rules against cached bills and transactions and emits an event
 * for each match not sent before. check_and_notify walks the rules, is_active drops those not due
 * for evaluation, and check_bills or check_transactions finds the matches and passes each to
 * send_once. The claims in the store, keyed by rule and entity, are the shared state that stops
 * repeated or simultaneous checks from sending twice. Store and send failures are logged and lower
 * the count, while the reply stays ok. test_notification goes round rules and claims and emits a
 * sample.
 */
#include "teller/notifications/check.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "common/log.h"
#include "common/money.h"
#include "common/uuid.h"
#include "teller/cache/bills.h"
#include "teller/cache/notifications.h"
#include "teller/cache/transactions.h"
#include "teller/notifications/rules.h"

namespace wexo::teller::notifications {
namespace {

namespace store = ::wexo::teller::cache;
using Seconds = std::chrono::duration<double>;

constexpr std::int64_t kDefaultDaysBeforeDue = 3;

// "HH:MM" as the time of day it names.
std::optional<Seconds> read_clock_time(const json& object, std::string_view key) {
  const auto text = find_text(object, key);
  if (!text) return std::nullopt;
  std::tm parsed{};
  if (!strptime(std::string(*text).c_str(), "%H:%M", &parsed)) return std::nullopt;
  // "22:15" gives 22 * 3600 + 15 * 60 = 80100 seconds after midnight.
  return Seconds(parsed.tm_hour * 3600.0 + parsed.tm_min * 60.0);
}

// The rule's look-ahead: a whole `days_before_due` of either sign, else 3;
// a count beyond the bound reads as just beyond it.
std::int64_t days_before_due(const json& rule) {
  const auto days = rule.find("days_before_due");
  // A fraction such as 3.5 or a text such as "5" is no integer and takes the default as well.
  if (days == rule.end() || !days->is_number_integer()) return kDefaultDaysBeforeDue;
  // Compared as unsigned because a value above the signed 64-bit range would come out of the cast
  // below as a negative number and pass for a window in the past.
  if (days->is_number_unsigned() && days->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxDaysBeforeDue)) {
    return kMaxDaysBeforeDue + 1;
  }
  return days->get<std::int64_t>();
}

// Sends one notification unless this rule has sent it already; true when it
// went out. The claim comes first, so that of two checks at once only one
// sends, and is given back when the send fails, so that nothing is lost.
bool send_once(const host::Emit& emit, const std::string& rule_id, const std::string& entity_key,
               const json& payload) {
  // The result has three cases: an error, false when the claim was already taken, and true when
  // this call owns it. Only the owner goes on to emit.
  auto claimed = store::claim_notification(new_uuid_v4(), rule_id, entity_key, payload);
  if (!claimed) {
    // Unrecorded, it would go out again at every check; it waits for the next.
    log::warn("[Notifications] Failed to record notification: " + claimed.error());
    return false;
  }
  if (!*claimed) return false;  // another check sent it meanwhile
  if (Status sent = emit(kNotificationEvent, payload); !sent) {
    log::warn("[Notifications] Failed to emit notification: " + sent.error());
    if (Status released = store::release_notification(rule_id, entity_key); !released) {
      log::warn("[Notifications] Failed to release notification: " + released.error());
    }
    return false;
  }
  return true;
}

// The texts are read first because the message repeats them. Title "Rent" and amount 49.9 give
// "Bill due: Rent - $49.90 on " and the due date; an event without a title is called "Bill".
json bill_payload(const json& event) {
  const std::string title = text_member(event, "title", "Bill");
  const std::string due_date = text_member(event, "due_date");
  const double amount = number_member(event, "expected_amount");
  return json{{"type", "bill_due"},
              {"event_id", text_member(event, "event_id")},
              {"title", title},
              {"due_date", due_date},
              {"expected_amount", amount},
              {"message", "Bill due: " + title + " - $" + format_fixed(amount, 2) + " on " + due_date}};
}

json transaction_payload(const CachedTransaction& tx, double amount) {
  return json{{"type", "large_txn"},
              {"tx_id", tx.id},
              {"amount", amount},
              {"description", tx.description},
              {"date", tx.date},
              {"message", "Large transaction: $" + format_fixed(std::fabs(amount), 2) + " at " + tx.description}};
}

std::size_t check_bills(const host::Emit& emit, const json& rule, const std::string& rule_id,
                        std::chrono::year_month_day today) {
  const std::int64_t days = days_before_due(rule);
  // Also catches the value just beyond the bound that days_before_due returns for huge counts,
  // before any date arithmetic is done with it.
  if (days > kMaxDaysBeforeDue) return 0;  // saved before the bound: no sane window
  if (days < 0) return 0;                  // a window that ends before today holds no bill
  const std::string first = format_date(today).value_or("");
  // The range starts today: with 3 days on the 10th of a month, the calendar is asked for the 10th
  // to the 13th.
  const std::string last = add_days(first, days).value_or("");
  if (first.empty() || last.empty()) return 0;
  auto events = store::get_bill_calendar(first, last);
  if (!events) {
    log::warn("[Notifications] Failed to read the bills calendar: " + events.error());
    return 0;
  }
  std::size_t sent = 0;
  for (const json& event : *events) {
    if (text_member(event, "status") != "upcoming") continue;
    // The prefix keeps the two kinds of entity apart under one rule id: id 7 is "bill_7" here and
    // "txn_7" for a transaction.
    const std::string key = "bill_" + text_member(event, "event_id");
    // Saves building a payload and trying a claim for what has already gone out. The claim in
    // send_once still decides, since another check may come in between.
    if (store::has_notification_been_sent(rule_id, key)) continue;
    if (send_once(emit, rule_id, key, bill_payload(event))) ++sent;
  }
  return sent;
}

std::size_t check_transactions(const host::Emit& emit, const json& rule, const std::string& rule_id) {
  const std::optional<double> threshold = find_number(rule, "threshold_amount");
  // The negated comparison refuses NaN along with zero and negative numbers. A threshold of 0
  // would match every transaction.
  if (!threshold || !(*threshold > 0)) return 0;
  auto transactions = store::get_all_cached_transactions();
  if (!transactions) {
    log::warn("[Notifications] Failed to read the transactions: " + transactions.error());
    return 0;
  }
  std::size_t sent = 0;
  for (const CachedTransaction& tx : *transactions) {
    // An amount that does not parse counts as 0, which lies below any accepted threshold, so the
    // transaction is passed over.
    const double amount = parse_decimal(tx.amount).value_or(0);
    // Size counts, not direction: a threshold of 500 takes -500 and 750.25 but not 499.99.
    if (std::fabs(amount) < *threshold) continue;
    const std::string key = "txn_" + tx.id;
    if (store::has_notification_been_sent(rule_id, key)) continue;
    if (send_once(emit, rule_id, key, transaction_payload(tx, amount))) ++sent;
  }
  return sent;
}

// True when the rule is to be evaluated now.
bool is_active(const json& rule, Seconds time_of_day) {
  const auto enabled = rule.find("enabled");
  // Only a JSON true switches a rule on; a missing member, 1 or "true" leaves it off. A rule that
  // is not an object finds no member and also stops here, which matters because value() below
  // throws on anything but an object.
  if (enabled == rule.end() || !enabled->is_boolean() || !enabled->get<bool>()) return false;
  // Without the member, the null default reads as no quiet hours.
  if (in_quiet_hours(rule.value("quiet_hours", json()), time_of_day)) return false;
  return text_member(rule, "channel") != "mobile";
}

}  // namespace

LocalNow local_now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Restores the part of a second that time_t cannot hold: 14:30:05.25 becomes 52205 + 0.25
  // seconds after midnight.
  const Seconds fraction = now - std::chrono::system_clock::from_time_t(seconds);
  const auto date = std::chrono::year(local.tm_year + 1900) / std::chrono::month(local.tm_mon + 1) /
                    std::chrono::day(local.tm_mday);
  return {date, Seconds(local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) + fraction};
}

bool in_quiet_hours(const json& quiet_hours, Seconds time_of_day) {
  if (!quiet_hours.is_object()) return false;
  const auto start = read_clock_time(quiet_hours, "start");
  const auto end = read_clock_time(quiet_hours, "end");
  if (!start || !end) return false;
  // The start belongs to the window and the end does not, so equal times make an empty window, not
  // a whole day.
  if (*start <= *end) return *start <= time_of_day && time_of_day < *end;
  // The window runs over midnight: 22:00 to 07:00 is quiet at 23:30 and at 06:59, but not at
  // 07:00.
  return time_of_day >= *start || time_of_day < *end;
}

Result<json> check_and_notify(const host::Emit& emit, const LocalNow& now) {
  auto rules = store::get_notification_rules();
  if (!rules) {
    log::warn("[Notifications] Failed to read the rules: " + rules.error());
    return json{{"ok", true}, {"rules_checked", 0}, {"notifications_sent", 0}};
  }
  std::size_t sent = 0;
  for (const json& rule : *rules) {
    // `now` is fixed for the whole run, so every rule is judged by the same moment however long
    // the sends take.
    if (!is_active(rule, now.time_of_day)) continue;
    const std::string rule_id = text_member(rule, "rule_id");
    const std::string type = text_member(rule, "rule_type");
    if (type == "bill_due") sent += check_bills(emit, rule, rule_id, now.today);
    if (type == "large_txn") sent += check_transactions(emit, rule, rule_id);
  }
  // rules_checked is the number of rules read, including those that is_active skipped and those of
  // a type not handled above.
  return json{{"ok", true}, {"rules_checked", rules->size()}, {"notifications_sent", sent}};
}

Result<json> check_and_notify(const host::Emit& emit) { return check_and_notify(emit, local_now()); }

// No claim is made, so a test can be repeated at will and does not keep a real notification from
// going out. The payload is returned as well, which shows the caller what was emitted; an unknown
// rule type gets a generic one instead of an error.
Result<json> test_notification(const host::Emit& emit, std::string_view rule_type, std::chrono::year_month_day today) {
  const std::string date = format_date(today).value_or("");
  json payload;
  if (rule_type == "large_txn") {
    payload = {{"type", "large_txn"},
               {"tx_id", "test_notification"},
               {"amount", 999.99},
               {"description", "Test Large Transaction"},
               {"date", date},
               {"message", "Test: Large transaction $999.99 at Test Merchant"}};
  } else if (rule_type == "bill_due") {
    payload = {{"type", "bill_due"},
               {"event_id", "test_notification"},
               {"title", "Test Bill"},
               {"due_date", date},
               {"expected_amount", 49.99},
               {"message", "Test: Bill due - Test Bill $49.99"}};
  } else {
    payload = {{"type", "test"}, {"message", "Test notification for rule type: " + std::string(rule_type)}};
  }
  (void)emit(kNotificationEvent, payload);  // a test that does not arrive changes nothing
  return json{{"ok", true}, {"test_type", rule_type}, {"payload", std::move(payload)}};
}

Result<json> test_notification(const host::Emit& emit, std::string_view rule_type) {
  return test_notification(emit, rule_type, local_now().today);
}

}  // namespace wexo::teller::notifications
