#include "teller/cache/result_caches.h"

#include <initializer_list>
#include <string>

#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

struct Cache {
  const char* save_sql;  // ?1 the row (period key only), then the key and the payload text
  const char* load_sql;  // gives the key and the payload text; ?1 the period key (sankey only)
  const char* serialize_error;
  const char* save_error;
};

// The single-row caches hold the row whose id is 1.
constexpr Cache kSnapshot = {
    "INSERT INTO classified_snapshot (id, tx_fingerprint, payload_json, computed_at) "
    "VALUES (1, ?1, ?2, datetime('now')) ON CONFLICT(id) DO UPDATE SET tx_fingerprint = excluded.tx_fingerprint, "
    "payload_json = excluded.payload_json, computed_at = excluded.computed_at",
    "SELECT tx_fingerprint, payload_json FROM classified_snapshot WHERE id = 1",
    "Failed to serialize snapshot payload: ", "Failed to save classified snapshot: "};

#define WEXO_SINGLE_ROW_CACHE(table, serialize_error, save_error)                                              \
  Cache {                                                                                                       \
    "INSERT INTO " table " (id, cache_key, payload_json, computed_at) VALUES (1, ?1, ?2, datetime('now')) "     \
    "ON CONFLICT(id) DO UPDATE SET cache_key = excluded.cache_key, payload_json = excluded.payload_json, "      \
    "computed_at = excluded.computed_at",                                                                       \
        "SELECT cache_key, payload_json FROM " table " WHERE id = 1", serialize_error, save_error               \
  }

constexpr Cache kAnalysis =
    WEXO_SINGLE_ROW_CACHE("cached_analysis", "Failed to serialize analysis: ", "Failed to save cached analysis: ");
constexpr Cache kInsights =
    WEXO_SINGLE_ROW_CACHE("cached_insights", "Failed to serialize insights: ", "Failed to save cached insights: ");
constexpr Cache kPlan =
    WEXO_SINGLE_ROW_CACHE("cached_financial_plan", "Failed to serialize plan: ", "Failed to save cached plan: ");

#undef WEXO_SINGLE_ROW_CACHE

constexpr Cache kSankey = {
    "INSERT INTO cashflow_sankey_cache (period_key, snapshot_key, payload_json, computed_at) "
    "VALUES (?1, ?2, ?3, datetime('now')) ON CONFLICT(period_key) DO UPDATE SET "
    "snapshot_key = excluded.snapshot_key, payload_json = excluded.payload_json, computed_at = excluded.computed_at",
    "SELECT snapshot_key, payload_json FROM cashflow_sankey_cache WHERE period_key = ?1",
    "Failed to serialize sankey: ", "Failed to save sankey cache: "};

// The payload's compact text; fails with the serialiser's message (text
// that is not valid UTF-8 cannot be written as JSON).
Result<std::string> serialize(const json& payload) {
  try {
    return payload.dump();
  } catch (const json::exception& e) {
    return fail(e.what());
  }
}

// Saves the payload under `keys`, bound in order as ?1, ?2, ...; the payload text comes last.
Status save(const Cache& cache, std::initializer_list<std::string_view> keys, const json& payload) {
  auto text = serialize(payload);  // before the lock: the table stays untouched on failure
  if (!text) return fail(cache.serialize_error + text.error());
  auto conn = db();
  if (!conn) return fail(cache.save_error + conn.error());
  auto stmt = (*conn)->prepare(cache.save_sql);
  if (!stmt) return fail(cache.save_error + stmt.error());
  int index = 1;
  Status saved;
  for (std::string_view key : keys) {
    if (saved) saved = stmt->bind_text(index++, key);
  }
  if (saved) saved = stmt->bind_text(index, *text);
  if (saved) saved = stmt->run();
  if (!saved) return fail(cache.save_error + saved.error());
  return {};
}

struct StoredEntry {
  std::string key;
  json payload;
};

// The entry of the row that `cache.load_sql` selects, or nothing.
std::optional<StoredEntry> load(const Cache& cache, std::optional<std::string_view> period_key) {
  auto conn = db();
  if (!conn) return std::nullopt;
  auto stmt = (*conn)->prepare(cache.load_sql);
  if (!stmt) return std::nullopt;
  if (period_key && !stmt->bind_text(1, *period_key)) return std::nullopt;
  if (stmt->step() != SQLITE_ROW) return std::nullopt;
  RowReader row(stmt->get());
  StoredEntry entry{row.text(0), json()};
  const std::string text = row.text(1);
  if (!row.finish(0).ok()) return std::nullopt;
  entry.payload = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (entry.payload.is_discarded()) return std::nullopt;
  return entry;
}

std::optional<json> load_keyed(const Cache& cache, std::string_view key,
                               std::optional<std::string_view> period_key = std::nullopt) {
  auto entry = load(cache, period_key);
  if (!entry || entry->key != key) return std::nullopt;
  return std::move(entry->payload);
}

}  // namespace

Status save_classified_snapshot(std::string_view tx_fingerprint, const json& payload) {
  return save(kSnapshot, {tx_fingerprint}, payload);
}

std::optional<ClassifiedSnapshot> load_classified_snapshot() {
  auto entry = load(kSnapshot, std::nullopt);
  if (!entry) return std::nullopt;
  return ClassifiedSnapshot{std::move(entry->key), std::move(entry->payload)};
}

Status save_cached_analysis(std::string_view key, const json& payload) { return save(kAnalysis, {key}, payload); }
std::optional<json> load_cached_analysis(std::string_view key) { return load_keyed(kAnalysis, key); }

Status save_cached_insights(std::string_view key, const json& payload) { return save(kInsights, {key}, payload); }
std::optional<json> load_cached_insights(std::string_view key) { return load_keyed(kInsights, key); }

Status save_cached_plan(std::string_view key, const json& payload) { return save(kPlan, {key}, payload); }
std::optional<json> load_cached_plan(std::string_view key) { return load_keyed(kPlan, key); }

Status save_sankey_cache(std::string_view period_key, std::string_view snapshot_key, const json& payload) {
  return save(kSankey, {period_key, snapshot_key}, payload);
}

std::optional<json> load_sankey_cache(std::string_view period_key, std::string_view snapshot_key) {
  return load_keyed(kSankey, snapshot_key, period_key);
}

}  // namespace wexo::teller::cache
