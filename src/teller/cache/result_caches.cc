/*
 * Keeps computed JSON results in SQLite, one constant of SQL and error texts for each cache, with
 * one save and one load shared by all of them. A save turns the payload into text and upserts it
 * beside its key; a load reads that row back, compares keys if asked to, and parses the text only
 * after the comparison and a depth check. The public functions merely choose the constant and pass
 * on the keys. Four caches hold a single row, while the sankey cache holds one for each period.
 */
#include "teller/cache/result_caches.h"

#include <optional>
#include <string>
#include <utility>

#include "common/json_depth.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// What sets one cache apart from another; everything else is common to save and load. A load
// statement must select the key as column 0 and the payload as column 1, because load reads them
// by position.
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

// The table name is pasted between adjacent string literals, so it must itself be a literal; the
// whole statement is then a compile-time constant. It fits only tables whose key column is called
// cache_key, which is why the snapshot, keyed by tx_fingerprint, is spelled out above.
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

// The conflict target is the period, not a fixed id: saving one period twice under different
// snapshot keys leaves one row with the later key, while another period gets a row of its own.
constexpr Cache kSankey = {
    "INSERT INTO cashflow_sankey_cache (period_key, snapshot_key, payload_json, computed_at) "
    "VALUES (?1, ?2, ?3, datetime('now')) ON CONFLICT(period_key) DO UPDATE SET "
    "snapshot_key = excluded.snapshot_key, payload_json = excluded.payload_json, computed_at = excluded.computed_at",
    "SELECT snapshot_key, payload_json FROM cashflow_sankey_cache WHERE period_key = ?1",
    "Failed to serialize sankey: ", "Failed to save sankey cache: "};

// Saves the payload under `key`, in the row of `period_key` when the cache
// has one.
Status save(const Cache& cache, std::optional<std::string_view> period_key, std::string_view key,
            const json& payload) {
  auto text = compact_text(payload);  // before the lock: the table stays untouched on failure
  if (!text) return fail(cache.serialize_error + text.error());
  if (period_key) return db_execute(cache.save_error, cache.save_sql, {*period_key, key, *text});
  return db_execute(cache.save_error, cache.save_sql, {key, *text});
}

struct StoredEntry {
  std::string key;
  json payload;
};

// The entry of the row that `cache.load_sql` selects, or nothing (also for
// a payload that is not JSON). With `expected_key`, an entry under another
// key is nothing as well, and its payload is neither copied nor parsed: a
// stale payload can be megabytes.
std::optional<StoredEntry> load(const Cache& cache, std::optional<std::string_view> period_key,
                                std::optional<std::string_view> expected_key = std::nullopt,
                                const json::parser_callback_t& keep = nullptr) {
  const auto map = [expected_key](RowReader& row) {
    std::string key = row.text(0);
    std::optional<std::string> text;
    // An empty optional marks a key mismatch and is kept apart from an empty text, which goes on
    // to the parser and is refused there as invalid JSON.
    if (!expected_key || key == *expected_key) text = row.text(1);
    return row.finish(std::pair(std::move(key), std::move(text)));
  };
  auto stored = period_key ? db_read_first(cache.load_sql, {*period_key}, map) : db_read_first(cache.load_sql, {}, map);
  // The depth is measured on the raw text, before the parser builds anything from it. A failed
  // read, a mismatched key and a payload nested too deeply all end here as the same miss.
  if (!stored || !stored->second || exceeds_json_depth(*stored->second)) return std::nullopt;
  json payload = json::parse(*stored->second, keep, /*allow_exceptions=*/false);
  // With exceptions off, the parser reports a syntax error as a discarded value. A `keep` that
  // refuses the whole document does not end here: nlohmann then returns null, which counts as a
  // hit with a null payload.
  if (payload.is_discarded()) return std::nullopt;
  return StoredEntry{std::move(stored->first), std::move(payload)};
}

std::optional<json> load_keyed(const Cache& cache, std::string_view key,
                               std::optional<std::string_view> period_key = std::nullopt) {
  // The key of the entry is dropped afterwards, since a hit means that it equals the one the
  // caller passed in.
  auto entry = load(cache, period_key, key);
  if (!entry) return std::nullopt;
  return std::move(entry->payload);
}

}  // namespace

Status save_classified_snapshot(std::string_view tx_fingerprint, const json& payload) {
  return save(kSnapshot, std::nullopt, tx_fingerprint, payload);
}

std::optional<ClassifiedSnapshot> load_classified_snapshot() {
  // No expected key is given, so whatever snapshot is stored comes back along with its
  // fingerprint, and its payload is parsed even when it is stale.
  auto entry = load(kSnapshot, std::nullopt);
  if (!entry) return std::nullopt;
  return ClassifiedSnapshot{std::move(entry->key), std::move(entry->payload)};
}

std::optional<ClassifiedSnapshot> load_classified_snapshot(std::string_view tx_fingerprint,
                                                           const json::parser_callback_t& keep) {
  auto entry = load(kSnapshot, std::nullopt, tx_fingerprint, keep);
  if (!entry) return std::nullopt;
  return ClassifiedSnapshot{std::move(entry->key), std::move(entry->payload)};
}

Status save_cached_analysis(std::string_view key, const json& payload) {
  return save(kAnalysis, std::nullopt, key, payload);
}
std::optional<json> load_cached_analysis(std::string_view key) { return load_keyed(kAnalysis, key); }

Status save_cached_insights(std::string_view key, const json& payload) {
  return save(kInsights, std::nullopt, key, payload);
}
std::optional<json> load_cached_insights(std::string_view key) { return load_keyed(kInsights, key); }

Status save_cached_plan(std::string_view key, const json& payload) { return save(kPlan, std::nullopt, key, payload); }
std::optional<json> load_cached_plan(std::string_view key) { return load_keyed(kPlan, key); }

Status save_sankey_cache(std::string_view period_key, std::string_view snapshot_key, const json& payload) {
  return save(kSankey, period_key, snapshot_key, payload);
}

std::optional<json> load_sankey_cache(std::string_view period_key, std::string_view snapshot_key) {
  // The order turns round here: the snapshot key is the one compared, and the period only selects
  // the row. Both are string views, so the compiler would not notice them swapped.
  return load_keyed(kSankey, snapshot_key, period_key);
}

}  // namespace wexo::teller::cache
