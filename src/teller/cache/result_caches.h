// The stored results of the expensive analyses. The store never builds a
// key and never looks inside a payload: each caller builds its key from the
// fingerprints and treats its entry as fresh while the key it computes now
// equals the stored one.
//
// A payload is stored as its compact JSON text. Each operation is one
// statement under the store's lock; loads turn every failure (no row, a
// database error, another key, a payload that no longer parses) into a miss
// and log nothing. Saves replace the previous entry whatever its key was;
// a failed save leaves it in place. Thread-safe.
#pragma once

#include <optional>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "teller/types.h"

namespace wexo::teller::cache {

// The classified snapshot, stored with the transaction fingerprint it was
// built from; its reader judges freshness itself. Fails with "Failed to
// serialize snapshot payload: " or "Failed to save classified snapshot: ".
Status save_classified_snapshot(std::string_view tx_fingerprint, const json& payload);
std::optional<ClassifiedSnapshot> load_classified_snapshot();
// The snapshot only when it was stored with `tx_fingerprint`; another one's
// payload is not parsed. `keep`, when given, is the JSON parser's callback
// (nlohmann's parser_callback_t): a member or element that it refuses is
// left out of the payload without being built.
std::optional<ClassifiedSnapshot> load_classified_snapshot(std::string_view tx_fingerprint,
                                                           const json::parser_callback_t& keep = nullptr);

// Fail with "Failed to serialize analysis: " or "Failed to save cached analysis: ".
Status save_cached_analysis(std::string_view key, const json& payload);
std::optional<json> load_cached_analysis(std::string_view key);

// Fail with "Failed to serialize insights: " or "Failed to save cached insights: ".
Status save_cached_insights(std::string_view key, const json& payload);
std::optional<json> load_cached_insights(std::string_view key);

// Fail with "Failed to serialize plan: " or "Failed to save cached plan: ".
Status save_cached_plan(std::string_view key, const json& payload);
std::optional<json> load_cached_plan(std::string_view key);

// One entry per period. Fail with "Failed to serialize sankey: " or "Failed
// to save sankey cache: ".
Status save_sankey_cache(std::string_view period_key, std::string_view snapshot_key, const json& payload);
std::optional<json> load_sankey_cache(std::string_view period_key, std::string_view snapshot_key);

}  // namespace wexo::teller::cache
