/*
 * Reads and writes the rows of the category rules, and runs the two transaction queries that serve
 * them: a count of a merchant's transactions in a category and a row-by-row scan for testing a
 * rule. Creating and updating check the nesting depth of both JSON texts before the database is
 * touched. Readers take columns by position and ask `finish` at the end whether every read
 * succeeded, so the column order of each SELECT and its reader must change together.
 */
#include "teller/cache/category_rules.h"

#include <optional>
#include <utility>

#include "common/json_depth.h"
#include "common/uuid.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// CASE compares with the column's collation, byte order: "Pre" is no "pre".
constexpr const char* kSelectCategoryRules =
    "SELECT id, stage, conditions_json, actions_json, enabled, sort_order, source, match_count, created_at, "
    "updated_at FROM category_rules "
    "ORDER BY CASE stage WHEN 'pre' THEN 0 WHEN 'default' THEN 1 WHEN 'post' THEN 2 ELSE 3 END, sort_order";

constexpr const char* kCreateRule =
    "INSERT INTO category_rules (id, conditions_json, actions_json, stage, source) VALUES (?1, ?2, ?3, ?4, ?5)";

constexpr const char* kUpdateRule =
    "UPDATE category_rules SET conditions_json = ?2, actions_json = ?3, stage = ?4, enabled = ?5, "
    "updated_at = datetime('now') WHERE id = ?1";

// The addition happens inside the database, so no count is read out and written back. `updated_at`
// is left alone and keeps telling when the rule was last edited.
constexpr const char* kIncrementMatchCount = "UPDATE category_rules SET match_count = match_count + 1 WHERE id = ?1";

// Through the date index read backwards, as the common loader orders its
// rows, without the classification join that the test does not need.
constexpr const char* kSelectRuleTestRows =
    "SELECT id, account_id, amount, date, description, counterparty FROM transactions INDEXED BY idx_txn_date "
    "ORDER BY date DESC";

// The join leaves out transactions without a classification. The key must arrive in lower case and
// escaped: "50%" has to come as "50\%" to match a literal percent sign. An empty key gives the
// pattern '%%', which matches any text that is not NULL.
constexpr const char* kCountMerchantInCategory =
    "SELECT COUNT(*) FROM transactions t JOIN transaction_intelligence i ON i.tx_id = t.id "
    "WHERE i.category = ?2 AND (lower(t.counterparty) LIKE '%' || ?1 || '%' ESCAPE '\\' "
    "OR lower(t.description) LIKE '%' || ?1 || '%' ESCAPE '\\')";

constexpr const char* kDeleteRule = "DELETE FROM category_rules WHERE id = ?1";

std::optional<CategoryRule> map_category_rule(RowReader& row) {
  CategoryRule rule;
  rule.id = row.text(0);
  rule.stage = row.text(1);
  rule.conditions_json = row.text(2);
  rule.actions_json = row.text(3);
  // Any stored value other than 0 counts as enabled.
  rule.enabled = row.int32(4) != 0;
  rule.sort_order = row.int32(5);
  rule.source = row.text(6);
  rule.match_count = row.integer(7);
  rule.created_at = row.text(8);
  rule.updated_at = row.text(9);
  // The reads above do not report failure one by one; `finish` does so for all of them, which is
  // why it must come last. The 0 is a mere placeholder, as only `ok()` is looked at.
  if (!row.finish(0).ok()) return std::nullopt;
  return rule;
}

// The rule texts are kept as they come, JSON or not; only a text nested too
// deeply for the rules' readers to handle safely is refused.
Status check_rule_texts(std::string_view prefix, std::string_view conditions_json, std::string_view actions_json) {
  // The conditions are checked first, so when both texts are too deep the error names
  // conditions_json.
  if (exceeds_json_depth(conditions_json)) return fail(std::string(prefix) + "conditions_json is " + too_deep_reason());
  if (exceeds_json_depth(actions_json)) return fail(std::string(prefix) + "actions_json is " + too_deep_reason());
  return {};
}

}  // namespace

Result<std::vector<CategoryRule>> list_rules() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(kSelectCategoryRules);
  if (!stmt) return std::move(stmt).take_error();
  std::vector<CategoryRule> rules;
  // Declared outside the loop because its last value tells a normal end from an error afterwards.
  int rc;
  // Unlike the store's other readers, an unreadable rule is left out
  // silently: the rules engine neither applies nor shows it.
  while ((rc = stmt->step()) == SQLITE_ROW) {
    RowReader row(stmt->get());
    if (auto rule = map_category_rule(row)) rules.push_back(std::move(*rule));
  }
  // An error while stepping ends the listing with the rules read before it.
  if (rc != SQLITE_DONE) log_skipped_row(stmt->error());
  return rules;
}

Result<std::string> create_rule(std::string_view conditions_json, std::string_view actions_json, std::string_view stage,
                                std::string_view source) {
  if (Status checked = check_rule_texts("Failed to create rule: ", conditions_json, actions_json); !checked) {
    return std::move(checked).take_error();
  }
  // The id is made here rather than by the database, so it can be returned without reading the row
  // back.
  std::string id = new_uuid_v4();
  if (Status created =
          db_execute("Failed to create rule: ", kCreateRule, {id, conditions_json, actions_json, stage, source});
      !created) {
    return std::move(created).take_error();
  }
  return id;
}

Status update_rule(std::string_view id, std::string_view conditions_json, std::string_view actions_json,
                   std::string_view stage, bool enabled) {
  if (Status checked = check_rule_texts("Failed to update rule: ", conditions_json, actions_json); !checked) {
    return checked;
  }
  // SQLite counts the rows that the WHERE matched, even when the new values equal the old ones.
  // Saving an unchanged rule therefore gives 1, and 0 means that no row has the id.
  auto changed = db_execute_counted("Failed to update rule: ", kUpdateRule,
                                    {id, conditions_json, actions_json, stage, enabled ? 1 : 0});
  if (!changed) return std::move(changed).take_error();
  if (*changed == 0) return fail("Rule not found: " + std::string(id));
  return {};
}

void increment_match_count(std::string_view id) {
  (void)db_execute("", kIncrementMatchCount, {id});  // dropped on purpose: see the header
}

Status delete_rule(std::string_view id) {
  return db_execute("Failed to delete rule: ", kDeleteRule, {id});
}

Result<std::int64_t> count_merchant_transactions_in_category(std::string_view lower_key, std::string_view category) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = prepare_bound(**conn, kCountMerchantInCategory, {escape_like(lower_key), category});
  if (!stmt) return std::move(stmt).take_error();
  // COUNT(*) without grouping yields exactly one row, 0 included, so anything but a row is an
  // error.
  if (stmt->step() != SQLITE_ROW) return fail(stmt->error());
  RowReader row(stmt->get());
  const std::int64_t count = row.integer(0);
  return row.finish(count);
}

// Steps the statement lazily: the next row is fetched only after `take` has answered true for the
// current one. Stopping early is a success, like reaching the end.
Status for_each_rule_test_row(const std::function<bool(const RuleTestRow&)>& take) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(kSelectRuleTestRows);
  if (!stmt) return std::move(stmt).take_error();
  for (;;) {
    const int rc = stmt->step();
    // A stepping error is logged and still returns success, so the status alone does not show that
    // the scan was complete.
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) log_skipped_row(stmt->error());
      return {};
    }
    RowReader row(stmt->get());
    // The braces fill RuleTestRow in member order, which has to match the column order of
    // kSelectRuleTestRows. All six are texts, so the compiler would not notice a swap.
    RuleTestRow read{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5)};
    std::optional<RuleTestRow> mapped = log_row_err(row.finish(std::move(read)));
    // `mapped` is tested first, so an unreadable row neither reaches `take` nor ends the scan.
    if (mapped && !take(*mapped)) return {};
  }
}

}  // namespace wexo::teller::cache
