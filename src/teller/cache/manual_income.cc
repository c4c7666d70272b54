#include "teller/cache/manual_income.h"

#include <utility>

#include "common/decimal_text.h"
#include "teller/cache/fingerprints.h"
#include "teller/cache/record_columns.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// The source object as the listing's columns give it, in order.
constexpr Member kSourceRecord[] = {
    {"source_id"},        {"name"},  {"amount", Member::Real}, {"frequency"},  {"category"}, {"subcategory"},
    {"normalized_token"}, {"notes"}, {"created_at"},           {"updated_at"},
};

// ORDER BY uses the column's default collation, byte order.
constexpr const char* kSelectSources =
    "SELECT source_id, name, amount, frequency, category, subcategory, normalized_token, notes, created_at, "
    "updated_at FROM manual_income_sources ORDER BY name";

// The members of an upserted source with their defaults, bound as ?1 to ?8.
constexpr Member kIncomeUpsertMembers[] = {
    {"source_id"},
    {"name"},
    {"frequency", Member::Text, "monthly"},
    {"category", Member::Text, "Income"},
    {"subcategory"},
    {"normalized_token"},
    {"notes"},
    {"amount", Member::Real},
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
// Every source's columns around the amount, texts as SQL literals (quote()
// makes each unambiguous). The amount is written by shortest_decimal_text,
// which keeps every bit of the double.
constexpr const char* kSelectRowParts =
    "SELECT quote(source_id) || ',' || quote(name), amount, quote(frequency) || ',' || quote(category) || ',' || "
    "quote(subcategory) || ',' || quote(normalized_token) || ',' || quote(notes) || ',' || quote(created_at) || "
    "',' || quote(updated_at) FROM manual_income_sources ORDER BY source_id";

Result<json> map_source(RowReader& row) { return map_members(row, kSourceRecord); }

// Every source's values, so that a change within the second of the latest
// save (the database keeps times to the second) still changes the text.
// Empty when the statement cannot be prepared.
std::string rows_text(Connection& conn) {
  std::string text;
  auto stmt = conn.prepare(kSelectRowParts);
  if (!stmt) return text;
  read_rows(
      *stmt,
      [](RowReader& row) {
        return row.finish(row.text(0) + "," + shortest_decimal_text(row.real(1)) + "," + row.text(2));
      },
      [&text](const std::string& row) {
        if (!text.empty()) text += ';';
        text += row;
      });
  return text;
}

std::string fingerprint_text(Connection& conn) {
  const std::int64_t count = integer_or_zero(conn, kCountSources);
  return "mi|" + std::to_string(count) + "|" + text_or_empty(conn, kLatestUpdate) + "|" + rows_text(conn);
}

}  // namespace

Result<std::vector<json>> list_manual_income_sources() { return db_read_all(kSelectSources, {}, map_source); }

Status upsert_manual_income_source(const json& source) {
  return db_execute("Failed to upsert manual income source: ", kUpsertSource,
                    member_parameters(source, kIncomeUpsertMembers));
}

Status delete_manual_income_source(std::string_view source_id) {
  return db_execute("Failed to delete manual income source: ", kDeleteSource, {source_id});
}

Result<std::int64_t> clear_manual_income_sources() {
  constexpr const char* kError = "Failed to clear manual income sources: ";
  auto conn = db();
  if (!conn) return fail(kError + conn.error());
  if (Status cleared = (*conn)->exec(kClearSources); !cleared) return fail(kError + cleared.error());
  return (*conn)->changes();
}

Result<std::unordered_set<std::string>> list_manual_income_tokens() {
  std::unordered_set<std::string> tokens;
  Status read = db_read_each(kSelectTokens, {}, first_column_text,
                             [&tokens](std::string token) { tokens.insert(std::move(token)); });
  if (!read) return std::move(read).take_error();
  return tokens;
}

std::string manual_income_fingerprint() {
  auto conn = db();
  // A store that cannot be opened reads as an empty table, like any other
  // failure of the two aggregates.
  return sha256_hex(conn ? fingerprint_text(**conn) : "mi|0||");
}

}  // namespace wexo::teller::cache
