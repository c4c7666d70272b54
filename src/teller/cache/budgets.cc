#include "teller/cache/budgets.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "teller/cache/connection.h"
#include "teller/log.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kSelectMonth =
    "SELECT month, income_planned, expense_planned, rollover_in, rollover_out, closed, closed_at "
    "FROM budget_months WHERE month = ?1";

// ORDER BY uses the column's default collation, byte order: "Travel" sorts
// before "groceries".
constexpr const char* kSelectCategories =
    "SELECT id, month, category, budgeted, spent, rollover_mode, rollover_amount "
    "FROM budget_categories WHERE month = ?1 ORDER BY category";

// Only the planned amounts change on an existing month: its rollovers and
// closed mark belong to the rollover and close operations.
constexpr const char* kUpsertMonth =
    "INSERT INTO budget_months (month, income_planned, expense_planned) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(month) DO UPDATE SET income_planned = excluded.income_planned, "
    "expense_planned = excluded.expense_planned";

// Keyed by (month, category), so that setting a month again updates its rows
// in place: an existing row keeps its id, `spent` and `rollover_amount`.
constexpr const char* kUpsertCategory =
    "INSERT INTO budget_categories (id, month, category, budgeted, rollover_mode) VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(month, category) DO UPDATE SET budgeted = excluded.budgeted, "
    "rollover_mode = excluded.rollover_mode";

constexpr const char* kUpsertMonthError = "Failed to upsert budget month: ";
constexpr const char* kUpsertCategoryError = "Failed to upsert budget category: ";

// One budget_categories element as it is written.
struct CategoryRow {
  std::string id;
  std::string category;
  double budgeted = 0;
  std::string rollover_mode;
};

std::string string_member(const json& element, const char* key, const char* fallback) {
  const auto it = element.find(key);  // end() for an element that is not an object
  return it != element.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

CategoryRow category_row(const json& element) {
  const auto budgeted = element.find("budgeted");
  return {string_member(element, "id", ""), string_member(element, "category", ""),
          budgeted != element.end() && budgeted->is_number() ? budgeted->get<double>() : 0.0,
          string_member(element, "rollover_mode", "carry_positive")};
}

// How a column is read into its key of the JSON record.
enum class Kind { Text, Real, Flag32 };

struct Column {
  const char* key;
  Kind kind;
};

// The columns of kSelectMonth and kSelectCategories, in order.
constexpr Column kMonthColumns[] = {{"month", Kind::Text},         {"income_planned", Kind::Real},
                                    {"expense_planned", Kind::Real}, {"rollover_in", Kind::Real},
                                    {"rollover_out", Kind::Real},    {"closed", Kind::Flag32},
                                    {"closed_at", Kind::Text}};
constexpr Column kCategoryColumns[] = {{"id", Kind::Text},       {"month", Kind::Text},
                                       {"category", Kind::Text}, {"budgeted", Kind::Real},
                                       {"spent", Kind::Real},    {"rollover_mode", Kind::Text},
                                       {"rollover_amount", Kind::Real}};

// A flag is read as a 32-bit integer and is true when it is not 0.
Result<json> read_column(RowReader& row, int index, Kind kind) {
  switch (kind) {
    case Kind::Text: return json(row.text(index));
    case Kind::Real: return json(row.real(index));
    case Kind::Flag32: break;
  }
  const std::int64_t flag = row.integer(index);
  if (flag < std::numeric_limits<std::int32_t>::min() || flag > std::numeric_limits<std::int32_t>::max()) {
    return fail("column " + std::to_string(index) + " holds " + std::to_string(flag) + ", outside the 32-bit range");
  }
  return json(flag != 0);
}

template <std::size_t N>
Result<json> map_columns(RowReader& row, const Column (&columns)[N]) {
  json record = json::object();
  for (int index = 0; index < static_cast<int>(N); ++index) {
    auto value = read_column(row, index, columns[index].kind);
    if (!value) return std::move(value).take_error();
    record[columns[index].key] = std::move(value).value();
  }
  return row.finish(std::move(record));
}

Result<json> map_category(RowReader& row) { return map_columns(row, kCategoryColumns); }

std::optional<json> read_month(Connection& conn, std::string_view month) {
  auto stmt = conn.prepare(kSelectMonth);
  if (!stmt || !stmt->bind_text(1, month) || stmt->step() != SQLITE_ROW) return std::nullopt;
  RowReader row(stmt->get());
  auto info = map_columns(row, kMonthColumns);
  if (!info) return std::nullopt;
  return std::move(info).value();
}

// The month's categories; a query that cannot be prepared or bound is
// logged and gives the empty list, since the month itself was read.
json read_categories(Connection& conn, std::string_view month) {
  json categories = json::array();
  auto stmt = conn.prepare(kSelectCategories);
  if (!stmt) {
    log::warn("[TellerCache] budget_categories prepare failed: " + stmt.error());
    return categories;
  }
  if (Status bound = stmt->bind_text(1, month); !bound) {
    log::warn("[TellerCache] budget_categories query_map failed: " + bound.error());
    return categories;
  }
  read_rows(*stmt, map_category, [&categories](json category) { categories.push_back(std::move(category)); });
  return categories;
}

Status upsert_month(Connection& conn, std::string_view month, double income_planned, double expense_planned) {
  auto stmt = conn.prepare(kUpsertMonth);
  if (!stmt) return std::move(stmt).take_error();
  Status done = stmt->bind_text(1, month);
  if (done) done = stmt->bind_real(2, income_planned);
  if (done) done = stmt->bind_real(3, expense_planned);
  if (done) done = stmt->run();
  return done;
}

Status upsert_category(Statement& stmt, std::string_view month, const CategoryRow& row) {
  stmt.reset();
  Status done = stmt.bind_text(1, row.id);
  if (done) done = stmt.bind_text(2, month);
  if (done) done = stmt.bind_text(3, row.category);
  if (done) done = stmt.bind_real(4, row.budgeted);
  if (done) done = stmt.bind_text(5, row.rollover_mode);
  if (done) done = stmt.run();
  return done;
}

Status bind_value(Statement& stmt, int index, std::string_view text) { return stmt.bind_text(index, text); }
Status bind_value(Statement& stmt, int index, double real) { return stmt.bind_real(index, real); }

// Runs one UPDATE whose parameters are the month (?1) and then `tail`,
// texts and reals in order. An update that matches no row succeeds.
template <class... Tail>
Status update_month_rows(const char* sql, const char* error, std::string_view month, const Tail&... tail) {
  auto conn = db();
  if (!conn) return fail(error + conn.error());
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) return fail(error + stmt.error());
  Status done = stmt->bind_text(1, month);
  int index = 1;
  [[maybe_unused]] const auto bind_next = [&](const auto& value) {
    if (done) done = bind_value(*stmt, ++index, value);
  };
  (bind_next(tail), ...);
  if (done) done = stmt->run();
  if (!done) return fail(error + done.error());
  return {};
}

}  // namespace

std::optional<json> get_budget_month(std::string_view month) {
  auto conn = db();
  if (!conn) return std::nullopt;
  auto info = read_month(**conn, month);
  if (!info) return std::nullopt;
  json result = json::object();
  result["month_info"] = std::move(*info);
  result["categories"] = read_categories(**conn, month);
  return result;
}

Status set_budget_month(std::string_view month, const std::vector<json>& categories, double income_planned,
                        double expense_planned) {
  auto conn = db();
  if (!conn) return fail(kUpsertMonthError + conn.error());
  if (Status month_written = upsert_month(**conn, month, income_planned, expense_planned); !month_written) {
    return fail(kUpsertMonthError + month_written.error());
  }
  if (categories.empty()) return {};
  auto stmt = (*conn)->prepare(kUpsertCategory);
  if (!stmt) return fail(kUpsertCategoryError + stmt.error());
  for (const json& element : categories) {
    if (Status written = upsert_category(*stmt, month, category_row(element)); !written) {
      return fail(kUpsertCategoryError + written.error());
    }
  }
  return {};
}

Status close_budget_month(std::string_view month) {
  return update_month_rows("UPDATE budget_months SET closed = 1, closed_at = datetime('now') WHERE month = ?1",
                           "Failed to close budget month: ", month);
}

Status set_month_rollover(std::string_view month, double rollover_in, double rollover_out) {
  return update_month_rows("UPDATE budget_months SET rollover_in = ?2, rollover_out = ?3 WHERE month = ?1",
                           "Failed to set month rollover: ", month, rollover_in, rollover_out);
}

Status set_rollover_amounts(std::string_view month, std::string_view category, double amount) {
  return update_month_rows(
      "UPDATE budget_categories SET rollover_amount = ?3 WHERE month = ?1 AND category = ?2",
      "Failed to set rollover amount: ", month, category, amount);
}

Result<std::vector<std::string>> list_budget_months() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare("SELECT month FROM budget_months ORDER BY month");
  if (!stmt) return std::move(stmt).take_error();
  std::vector<std::string> months;
  read_rows(*stmt, [](RowReader& row) { return row.finish(row.text(0)); },
            [&months](std::string month) { months.push_back(std::move(month)); });
  return months;
}

}  // namespace wexo::teller::cache
