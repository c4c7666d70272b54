// Every stored transaction read once for a live refresh, and each account's
// rows found among them in the order the store gives one account's rows.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "teller/types.h"

namespace wexo::teller::dashboard {

struct StoredRows {
  // Every stored transaction as cache::get_all_cached_transactions gives it
  // (newest date first, on equal dates the later stored first). The refresh
  // moves the listed records' texts out.
  std::vector<CachedTransaction> rows;
  // Account id to its rows, as cache::get_cached_transactions orders them:
  // newest date first, on equal dates the earlier stored first.
  std::unordered_map<std::string, std::vector<CachedTransaction*>> by_account;
  bool read = false;  // false when the store could not be read
};

// The store's rows in one pass, each account's found. A store failure is
// logged and reads as nothing stored. Thread-safe.
StoredRows read_stored_rows();

// The rows of `account_id` (the pointers view `stored.rows`); none when it
// has none.
std::vector<CachedTransaction*> rows_of(const StoredRows& stored, const std::string& account_id);

}  // namespace wexo::teller::dashboard
