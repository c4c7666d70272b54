#include "teller/cache/category_rules.h"

#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>

#include "common/uuid.h"
#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

// CASE compares with the column's collation, byte order: "Pre" is no "pre".
constexpr const char* kSelectRules =
    "SELECT id, stage, conditions_json, actions_json, enabled, sort_order, source, match_count, created_at, "
    "updated_at FROM category_rules "
    "ORDER BY CASE stage WHEN 'pre' THEN 0 WHEN 'default' THEN 1 WHEN 'post' THEN 2 ELSE 3 END, sort_order";

constexpr const char* kCreateRule =
    "INSERT INTO category_rules (id, conditions_json, actions_json, stage, source) VALUES (?1, ?2, ?3, ?4, ?5)";

constexpr const char* kUpdateRule =
    "UPDATE category_rules SET conditions_json = ?2, actions_json = ?3, stage = ?4, enabled = ?5, "
    "updated_at = datetime('now') WHERE id = ?1";

constexpr const char* kIncrementMatchCount = "UPDATE category_rules SET match_count = match_count + 1 WHERE id = ?1";

constexpr const char* kDeleteRule = "DELETE FROM category_rules WHERE id = ?1";

// The column as a signed 32-bit integer, or nothing (and the row unreadable).
std::optional<std::int32_t> int32_column(RowReader& row, int column) {
  const std::int64_t value = row.integer(column);
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<CategoryRule> map_rule(RowReader& row) {
  CategoryRule rule;
  rule.id = row.text(0);
  rule.stage = row.text(1);
  rule.conditions_json = row.text(2);
  rule.actions_json = row.text(3);
  const auto enabled = int32_column(row, 4);
  const auto sort_order = int32_column(row, 5);
  rule.source = row.text(6);
  rule.match_count = row.integer(7);
  rule.created_at = row.text(8);
  rule.updated_at = row.text(9);
  if (!enabled || !sort_order || !row.finish(0).ok()) return std::nullopt;
  rule.enabled = *enabled != 0;
  rule.sort_order = *sort_order;
  return rule;
}

// Prepares `sql` and binds `texts` as ?1, ?2, ...; fails with the engine's message.
Result<Statement> prepare_with_texts(Connection& conn, const char* sql, std::initializer_list<std::string_view> texts) {
  auto stmt = conn.prepare(sql);
  if (!stmt) return stmt;
  int index = 1;
  for (std::string_view text : texts) {
    if (Status bound = stmt->bind_text(index++, text); !bound) return std::move(bound).take_error();
  }
  return stmt;
}

}  // namespace

Result<std::vector<CategoryRule>> list_rules() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(kSelectRules);
  if (!stmt) return std::move(stmt).take_error();
  std::vector<CategoryRule> rules;
  int rc;
  // Unlike the store's other readers, an unreadable rule is left out
  // silently: the rules engine neither applies nor shows it.
  while ((rc = stmt->step()) == SQLITE_ROW) {
    RowReader row(stmt->get());
    if (auto rule = map_rule(row)) rules.push_back(std::move(*rule));
  }
  // An error while stepping ends the listing with the rules read before it.
  if (rc != SQLITE_DONE) log_skipped_row(stmt->error());
  return rules;
}

Result<std::string> create_rule(std::string_view conditions_json, std::string_view actions_json, std::string_view stage,
                                std::string_view source) {
  constexpr const char* kError = "Failed to create rule: ";
  std::string id = new_uuid_v4();
  auto conn = db();
  if (!conn) return fail(kError + conn.error());
  auto stmt = prepare_with_texts(**conn, kCreateRule, {id, conditions_json, actions_json, stage, source});
  Status done = stmt ? stmt->run() : Status(std::move(stmt).take_error());
  if (!done) return fail(kError + done.error());
  return id;
}

Status update_rule(std::string_view id, std::string_view conditions_json, std::string_view actions_json,
                   std::string_view stage, bool enabled) {
  constexpr const char* kError = "Failed to update rule: ";
  auto conn = db();
  if (!conn) return fail(kError + conn.error());
  auto stmt = prepare_with_texts(**conn, kUpdateRule, {id, conditions_json, actions_json, stage});
  Status done = stmt ? stmt->bind_int(5, enabled ? 1 : 0) : Status(std::move(stmt).take_error());
  if (done) done = stmt->run();
  if (!done) return fail(kError + done.error());
  if ((*conn)->changes() == 0) return fail("Rule not found: " + std::string(id));
  return {};
}

void increment_match_count(std::string_view id) {
  auto conn = db();
  if (!conn) return;
  auto stmt = prepare_with_texts(**conn, kIncrementMatchCount, {id});
  if (stmt) (void)stmt->run();  // dropped on purpose: see the header
}

Status delete_rule(std::string_view id) {
  constexpr const char* kError = "Failed to delete rule: ";
  auto conn = db();
  if (!conn) return fail(kError + conn.error());
  auto stmt = prepare_with_texts(**conn, kDeleteRule, {id});
  Status done = stmt ? stmt->run() : Status(std::move(stmt).take_error());
  if (!done) return fail(kError + done.error());
  return {};
}

}  // namespace wexo::teller::cache
