#include "teller/cache/notifications.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kInsertRule =
    "INSERT INTO notification_rules (rule_id, rule_type, enabled, threshold_amount, days_before_due, "
    "quiet_hours_json, channel) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

// The replacement empties the table and inserts in list order, so rowid
// order is the order of the last replacement.
constexpr const char* kSelectRules =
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

std::string string_member(const json& rule, const char* key, const char* fallback) {
  const auto it = rule.find(key);  // end() for a rule that is not an object
  return it != rule.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

// A JSON integer within the signed 64-bit range; a number with a fraction
// or an exponent is a float in JSON terms and does not count.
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
  row.rule_id = string_member(rule, "rule_id", "");
  row.rule_type = string_member(rule, "rule_type", "");
  if (const auto it = rule.find("enabled"); it != rule.end() && it->is_boolean()) row.enabled = it->get<bool>();
  if (const auto it = rule.find("threshold_amount"); it != rule.end() && it->is_number()) {
    row.threshold_amount = it->get<double>();
  }
  row.days_before_due = int64_member(rule, "days_before_due").value_or(kDefaultDaysBeforeDue);
  if (const auto it = rule.find("quiet_hours"); it != rule.end()) row.quiet_hours = *it;
  row.channel = string_member(rule, "channel", "desktop");
  return row;
}

// The value's compact JSON text; fails with the serialiser's message (text
// that is not valid UTF-8 cannot be written as JSON).
Result<std::string> json_text(const json& value) {
  try {
    return value.dump();
  } catch (const json::exception& e) {
    return fail(e.what());
  }
}

Status insert_rule(Statement& stmt, const RuleRow& rule) {
  auto quiet_hours = json_text(rule.quiet_hours);
  if (!quiet_hours) return std::move(quiet_hours).take_error();
  stmt.reset();
  Status done = stmt.bind_text(1, rule.rule_id);
  if (done) done = stmt.bind_text(2, rule.rule_type);
  if (done) done = stmt.bind_int(3, rule.enabled ? 1 : 0);
  if (done) done = stmt.bind_real(4, rule.threshold_amount);
  if (done) done = stmt.bind_int(5, rule.days_before_due);
  if (done) done = stmt.bind_text(6, *quiet_hours);
  if (done) done = stmt.bind_text(7, rule.channel);
  if (done) done = stmt.run();
  return done;
}

// Callers read both integers as 32-bit values.
Result<int> int32_column(RowReader& row, int column, const char* name) {
  const std::int64_t value = row.integer(column);
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return fail(std::string(name) + " " + std::to_string(value) + " is outside the 32-bit range");
  }
  return static_cast<int>(value);
}

Result<json> map_rule(RowReader& row) {
  json rule = json::object();
  rule["rule_id"] = row.text(0);
  rule["rule_type"] = row.text(1);
  auto enabled = int32_column(row, 2, "enabled");
  if (!enabled) return std::move(enabled).take_error();
  rule["enabled"] = *enabled != 0;
  rule["threshold_amount"] = row.real(3);
  auto days = int32_column(row, 4, "days_before_due");
  if (!days) return std::move(days).take_error();
  rule["days_before_due"] = *days;
  const json quiet_hours = json::parse(row.text(5), nullptr, /*allow_exceptions=*/false);
  rule["quiet_hours"] = quiet_hours.is_discarded() ? json(nullptr) : quiet_hours;
  rule["channel"] = row.text(6);
  return row.finish(std::move(rule));
}

}  // namespace

Result<std::vector<json>> get_notification_rules() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(kSelectRules);
  if (!stmt) return std::move(stmt).take_error();
  std::vector<json> rules;
  read_rows(*stmt, map_rule, [&rules](json rule) { rules.push_back(std::move(rule)); });
  return rules;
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
  auto stmt = (*conn)->prepare("SELECT 1 FROM notification_events WHERE rule_id = ?1 AND entity_key = ?2 LIMIT 1");
  if (!stmt || !stmt->bind_text(1, rule_id) || !stmt->bind_text(2, entity_key)) return false;
  return stmt->step() == SQLITE_ROW;
}

Status record_notification_sent(std::string_view id, std::string_view rule_id, std::string_view entity_key,
                                const json& payload) {
  constexpr const char* kError = "Failed to record notification: ";
  auto payload_text = json_text(payload);  // before the lock: nothing to undo on failure
  if (!payload_text) return fail(kError + payload_text.error());
  auto conn = db();
  if (!conn) return fail(kError + conn.error());
  auto stmt = (*conn)->prepare(kRecordSent);
  if (!stmt) return fail(kError + stmt.error());
  Status done = stmt->bind_text(1, id);
  if (done) done = stmt->bind_text(2, rule_id);
  if (done) done = stmt->bind_text(3, entity_key);
  if (done) done = stmt->bind_text(4, *payload_text);
  if (done) done = stmt->run();
  if (!done) return fail(kError + done.error());
  return {};
}

}  // namespace wexo::teller::cache
