#include "teller/cache/manual_income.h"

#include <iterator>
#include <optional>
#include <utility>

#include "teller/cache/connection.h"
#include "teller/cache/fingerprints.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::cache {
namespace {

// The source object's keys in the order of the listing's columns; column
// kAmountColumn is the one number.
constexpr const char* kSourceKeys[] = {"source_id",  "name",        "amount",           "frequency",
                                       "category",   "subcategory", "normalized_token", "notes",
                                       "created_at", "updated_at"};
constexpr int kAmountColumn = 2;

// ORDER BY uses the column's default collation, byte order.
constexpr const char* kSelectSources =
    "SELECT source_id, name, amount, frequency, category, subcategory, normalized_token, notes, created_at, "
    "updated_at FROM manual_income_sources ORDER BY name";

// The text members of an upserted source with their defaults, bound as ?1
// to ?7; the amount is ?8.
struct TextMember {
  const char* key;
  const char* fallback;
};
constexpr TextMember kUpsertTexts[] = {
    {"source_id", ""},        {"name", ""},  {"frequency", "monthly"}, {"category", "Income"}, {"subcategory", ""},
    {"normalized_token", ""}, {"notes", ""},
};

constexpr const char* kUpsertSource =
    "INSERT INTO manual_income_sources (source_id, name, frequency, category, subcategory, normalized_token, notes, "
    "amount, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, datetime('now'), datetime('now')) "
    "ON CONFLICT(source_id) DO UPDATE SET name = excluded.name, frequency = excluded.frequency, "
    "category = excluded.category, subcategory = excluded.subcategory, "
    "normalized_token = excluded.normalized_token, notes = excluded.notes, amount = excluded.amount, "
    "updated_at = datetime('now')";

constexpr const char* kDeleteSource = "DELETE FROM manual_income_sources WHERE source_id = ?1";
constexpr const char* kClearSources = "DELETE FROM manual_income_sources";
constexpr const char* kSelectTokens = "SELECT normalized_token FROM manual_income_sources WHERE normalized_token != ''";
constexpr const char* kCountSources = "SELECT COUNT(*) FROM manual_income_sources";
constexpr const char* kLatestUpdate = "SELECT COALESCE(MAX(updated_at), '') FROM manual_income_sources";

double number_or_zero(const json& object, const char* key) {
  if (!object.is_object()) return 0;
  const auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : 0;
}

Result<json> map_source(RowReader& row) {
  json source = json::object();
  for (int column = 0; column < static_cast<int>(std::size(kSourceKeys)); ++column) {
    source[kSourceKeys[column]] = column == kAmountColumn ? json(row.real(column)) : json(row.text(column));
  }
  return row.finish(std::move(source));
}

// Column 0 of the one row of `sql`, read by `read`, or nothing on any failure.
template <class T, class Read>
std::optional<T> aggregate(Connection& conn, const char* sql, Read read) {
  auto stmt = conn.prepare(sql);
  if (!stmt || stmt->step() != SQLITE_ROW) return std::nullopt;
  RowReader row(stmt->get());
  T value = read(row);
  if (!row.finish(0).ok()) return std::nullopt;
  return value;
}

std::string fingerprint_text(Connection& conn) {
  const std::int64_t count =
      aggregate<std::int64_t>(conn, kCountSources, [](RowReader& row) { return row.integer(0); }).value_or(0);
  const std::string latest =
      aggregate<std::string>(conn, kLatestUpdate, [](RowReader& row) { return row.text(0); }).value_or("");
  return "mi|" + std::to_string(count) + "|" + latest;
}

}  // namespace

Result<std::vector<json>> list_manual_income_sources() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(kSelectSources);
  if (!stmt) return std::move(stmt).take_error();
  std::vector<json> sources;
  read_rows(*stmt, map_source, [&sources](json source) { sources.push_back(std::move(source)); });
  return sources;
}

Status upsert_manual_income_source(const json& source) {
  constexpr const char* kError = "Failed to upsert manual income source: ";
  auto conn = db();
  if (!conn) return fail(kError + conn.error());
  auto stmt = (*conn)->prepare(kUpsertSource);
  if (!stmt) return fail(kError + stmt.error());
  Status done;
  int index = 1;
  for (const TextMember& member : kUpsertTexts) {
    if (done) done = stmt->bind_text(index, finance::tx_text(source, member.key).value_or(member.fallback));
    ++index;
  }
  if (done) done = stmt->bind_real(index, number_or_zero(source, "amount"));
  if (done) done = stmt->run();
  if (!done) return fail(kError + done.error());
  return {};
}

Status delete_manual_income_source(std::string_view source_id) {
  constexpr const char* kError = "Failed to delete manual income source: ";
  auto conn = db();
  if (!conn) return fail(kError + conn.error());
  auto stmt = (*conn)->prepare(kDeleteSource);
  Status done = stmt ? stmt->bind_text(1, source_id) : Status(std::move(stmt).take_error());
  if (done) done = stmt->run();
  if (!done) return fail(kError + done.error());
  return {};
}

Result<std::int64_t> clear_manual_income_sources() {
  constexpr const char* kError = "Failed to clear manual income sources: ";
  auto conn = db();
  if (!conn) return fail(kError + conn.error());
  if (Status cleared = (*conn)->exec(kClearSources); !cleared) return fail(kError + cleared.error());
  return (*conn)->changes();
}

Result<std::unordered_set<std::string>> list_manual_income_tokens() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(kSelectTokens);
  if (!stmt) return std::move(stmt).take_error();
  std::unordered_set<std::string> tokens;
  read_rows(
      *stmt, [](RowReader& row) { return row.finish(row.text(0)); },
      [&tokens](std::string token) { tokens.insert(std::move(token)); });
  return tokens;
}

std::string manual_income_fingerprint() {
  auto conn = db();
  // A store that cannot be opened reads as an empty table, like any other
  // failure of the two aggregates.
  return sha256_hex(conn ? fingerprint_text(**conn) : "mi|0|");
}

}  // namespace wexo::teller::cache
