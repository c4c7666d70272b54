// Helpers for the merchant tests: a store of the test's own records,
// independent of the process-wide one.
#pragma once

#include <string>
#include <vector>

#include "common/json.h"
#include "teller/merchant_intel/store.h"

namespace wexo::testing {

// The records of `texts`, each a compact profile record in JSON text.
inline std::vector<json> records_of(const std::vector<std::string>& texts) {
  std::vector<json> records;
  for (const std::string& text : texts) records.push_back(json::parse(text));
  return records;
}

// A loaded store holding `records` and their indexes.
inline teller::merchant_intel::SeedStore store_of(const std::vector<json>& records) {
  teller::merchant_intel::SeedStore store;
  teller::merchant_intel::apply_indexes(store, records);
  store.records = records;
  store.loaded = true;
  return store;
}

inline teller::merchant_intel::SeedStore store_of(const std::vector<std::string>& texts) {
  return store_of(records_of(texts));
}

}  // namespace wexo::testing
