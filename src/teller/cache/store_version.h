// The store's version: the engine's own account of change, for readers that
// keep what they read until the store changes.
//
// The version moves with every writer without any writer taking part: the
// rows this process's connection inserted, updated or deleted
// (sqlite3_total_changes64, any table), the commits of every other
// connection, in this process or another (PRAGMA data_version), and the
// schema's changes (PRAGMA schema_version). A write that changes nothing a
// reader shows still moves it.
//
// A reader that keeps a result reads the version before its rows: the rows
// then show at least every write that the version counts, and a write
// between the two reads moves the version past the kept one.
#pragma once

#include <cstdint>

#include "common/result.h"

namespace wexo::teller::cache {

// Every part only grows while the process's one connection lives
// (connection.cc, invariant 1), so an equal version means no write in between.
struct StoreVersion {
  std::int64_t own_changes = 0;
  std::int64_t data_version = 0;
  std::int64_t schema_version = 0;
  bool operator==(const StoreVersion&) const = default;
};

// The version now. Takes the store's lock for its own reads; thread-safe.
// Fails with the engine's message when the store cannot be opened or a
// pragma cannot be read.
Result<StoreVersion> read_store_version();

}  // namespace wexo::teller::cache
