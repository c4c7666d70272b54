#include "teller/cache/notifications.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kInsertRule =
    "INSERT INTO notification_rules (rule_id, rule_type, enabled, threshold_amount, days_before_due, "
    "quiet_hours_json, channel) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

// The replacement empties the table and inserts in list order, so rowid
// order is the order of the last replacement.
constexpr const char* kSelectNotificationRules =
    "SELECT rule_id, rule_type, enabled, threshold_amount, days_before_due, quiet_hours_json, channel "
    "FROM notification_rules ORDER BY rowid";

// Only a second record of the same (rule, entity key) is ignored: a clash of
// ids between different pairs is reported, since ignoring it would leave the
// pair unrecorded and notify about it again at every check.
constexpr const char* kRecordSent =
    "INSERT INTO notification_events (id, rule_id, entity_key, payload_json, sent_at) "
    "VALUES (?1, ?2, ?3, ?4, datetime('now')) ON CONFLICT(rule_id, entity_key) DO NOTHING";

constexpr int kDefaultDaysBeforeDue = 3;

// One rule as it is written.
struct RuleRow {
  std::string rule_id;
  std::string rule_type;
  bool enabled = true;
  double threshold_amount = 0;
  std::int64_t days_before_due = kDefaultDaysBeforeDue;
  json quiet_hours;  // null when the rule has none
  std::string channel;
};

// A JSON integer within the signed 64-bit range; a number with a fraction
// or an exponent is a float in JSON terms and does not count (so not
// number_member, which takes every number).
std::optional<std::int64_t> int64_member(const json& rule, const char* key) {
  const auto it = rule.find(key);
  if (it == rule.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t{std::numeric_limits<std::int64_t>::max()}) {
    return std::nullopt;
  }
  return it->get<std::int64_t>();
}

RuleRow rule_row(const json& rule) {
  RuleRow row;
  row.rule_id = text_member(rule, "rule_id");
  row.rule_type = text_member(rule, "rule_type");
  if (const auto it = rule.find("enabled"); it != rule.end() && it->is_boolean()) row.enabled = it->get<bool>();
  row.threshold_amount = number_member(rule, "threshold_amount");
  row.days_before_due = int64_member(rule, "days_before_due").value_or(kDefaultDaysBeforeDue);
  if (const auto it = rule.find("quiet_hours"); it != rule.end()) row.quiet_hours = *it;
  row.channel = text_member(rule, "channel", "desktop");
  return row;
}

Status insert_rule(Statement& stmt, const RuleRow& rule) {
  auto quiet_hours = compact_text(rule.quiet_hours);
  if (!quiet_hours) return std::move(quiet_hours).take_error();
  return stmt.run_with({rule.rule_id, rule.rule_type, rule.enabled ? 1 : 0, rule.threshold_amount, rule.days_before_due,
                        *quiet_hours, rule.channel});
}

// Callers read both integers as 32-bit values.
Result<json> map_notification_rule(RowReader& row) {
  json rule = json::object();
  rule["rule_id"] = row.text(0);
  rule["rule_type"] = row.text(1);
  rule["enabled"] = row.int32(2) != 0;
  rule["threshold_amount"] = row.real(3);
  rule["days_before_due"] = row.int32(4);
  rule["quiet_hours"] = parse_or_null(row.text(5));
  rule["channel"] = row.text(6);
  return row.finish(std::move(rule));
}

}  // namespace

Result<std::vector<json>> get_notification_rules() {
  return db_read_all(kSelectNotificationRules, {}, map_notification_rule);
}

Status set_notification_rules(const std::vector<json>& rules) {
  auto conn = db();
  if (!conn) return fail("Failed to begin transaction: " + conn.error());
  // The rule set is replaced whole or not at all; the Transaction rolls back
  // on every early return.
  auto replacement = Transaction::begin(**conn);
  if (!replacement) return fail("Failed to begin transaction: " + replacement.error());
  if (Status cleared = (*conn)->exec("DELETE FROM notification_rules"); !cleared) {
    return fail("Failed to clear notification rules: " + cleared.error());
  }
  auto stmt = (*conn)->prepare(kInsertRule);
  if (!stmt) return fail("Failed to prepare notification rule insert: " + stmt.error());
  for (const json& rule : rules) {
    if (Status inserted = insert_rule(*stmt, rule_row(rule)); !inserted) {
      return fail("Failed to insert notification rule: " + inserted.error());
    }
  }
  if (Status committed = replacement->commit(); !committed) {
    return fail("Failed to commit notification rules: " + committed.error());
  }
  return {};
}

bool has_notification_been_sent(std::string_view rule_id, std::string_view entity_key) {
  auto conn = db();
  if (!conn) return false;
  return integer_or_zero(**conn, "SELECT 1 FROM notification_events WHERE rule_id = ?1 AND entity_key = ?2 LIMIT 1",
                         {rule_id, entity_key}) != 0;
}

Status record_notification_sent(std::string_view id, std::string_view rule_id, std::string_view entity_key,
                                const json& payload) {
  constexpr const char* kError = "Failed to record notification: ";
  auto payload_text = compact_text(payload);  // before the lock: nothing to undo on failure
  if (!payload_text) return fail(kError + payload_text.error());
  return db_execute(kError, kRecordSent, {id, rule_id, entity_key, *payload_text});
}

Result<bool> claim_notification(std::string_view id, std::string_view rule_id, std::string_view entity_key,
                                const json& payload) {
  constexpr const char* kError = "Failed to record notification: ";
  auto payload_text = compact_text(payload);
  if (!payload_text) return fail(kError + payload_text.error());
  auto inserted = db_execute_counted(kError, kRecordSent, {id, rule_id, entity_key, *payload_text});
  if (!inserted) return std::move(inserted).take_error();
  return *inserted > 0;
}

Status release_notification(std::string_view rule_id, std::string_view entity_key) {
  return db_execute("Failed to release notification: ",
                    "DELETE FROM notification_events WHERE rule_id = ?1 AND entity_key = ?2", {rule_id, entity_key});
}

}  // namespace wexo::teller::cache
