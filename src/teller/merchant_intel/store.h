// The merchant profile store: every profile the program knows, once per
// process, kept on disk in one machine-key protected file of the data
// directory ("merchant_seed.vault"), filled from the compiled-in seed on the
// first start of a machine.
//
// Invariants (checked where they can be):
//  1. `records` is the only source of truth; the indexes are derived from it
//     and change only together with it, under the write lock.
//  2. Whoever changes `records` clears `cached_revision`, calls save_vault
//     before releasing the write lock, and empties the lookup memo
//     (invalidate_lookup_cache) after releasing it.
//  3. One process-wide read-write lock guards the store. No function of this
//     module that holds it takes it again or takes the lookup memo's lock,
//     and none holds it across a network request or a model call. A holder
//     that leaves by an exception releases it (there is no poisoned state).
//  4. `loaded` goes from false to true once, in ensure_loaded, and never back.
//
// The store file is the UTF-8 JSON text of `records` as one array without
// white space, each record in canonical form (keys in byte order), protected
// by cloud::dpapi::protect. It is replaced through a temporary file and a
// rename, so a crash leaves the old file or the new one. "seed_version"
// holds the version of the seed whose records the store holds, as ASCII
// digits without a line end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/json.h"
#include "teller/merchant_intel/indexes.h"

namespace wexo::teller::merchant_intel {

struct SeedStore {
  std::vector<json> records;  // compact profile records, in load and append order
  MerchantIndexes indexes;
  std::optional<std::string> cached_revision;  // cleared whenever `records` change
  bool loaded = false;
};

// The store under its read lock, held while this object lives.
class StoreReader {
 public:
  const SeedStore& operator*() const { return *store_; }
  const SeedStore* operator->() const { return store_; }

 private:
  friend StoreReader read_store();
  StoreReader(std::shared_mutex& mutex, const SeedStore& store) : lock_(mutex), store_(&store) {}
  std::shared_lock<std::shared_mutex> lock_;
  const SeedStore* store_;
};

// The store under its write lock, held while this object lives.
class StoreWriter {
 public:
  SeedStore& operator*() const { return *store_; }
  SeedStore* operator->() const { return store_; }

 private:
  friend StoreWriter write_store();
  StoreWriter(std::shared_mutex& mutex, SeedStore& store) : lock_(mutex), store_(&store) {}
  std::unique_lock<std::shared_mutex> lock_;
  SeedStore* store_;
};

// The one process-wide store, created empty and not loaded. Blocks until
// the lock is free. Callers that read profiles call ensure_loaded first.
StoreReader read_store();
StoreWriter write_store();

// "merchant_seed.vault" and "seed_version" in the data directory.
std::filesystem::path vault_path();
std::filesystem::path seed_version_path();

// The version of the compiled-in seed; the merge compares "seed_version"
// with it.
inline constexpr std::uint32_t kEmbeddedSeedVersion = 2;

// Loads the store once per process: from the store file, or, when there is
// none or it does not load, from the compiled-in seed, which is then saved
// (after a file that exists but did not load has been moved aside, so that
// its profiles are not lost). Concurrent callers wait; exactly one loads.
// Reports no failure: every failure is logged and leaves the store loaded,
// empty when even the seed does not parse. Thread-safe.
void ensure_loaded();

// Replaces the store's indexes with those of `records`; records,
// cached_revision and loaded are left alone. Callers hold the write lock.
void apply_indexes(SeedStore& store, const std::vector<json>& records);

// Writes `records` to the store file, replacing it whole; every failure is
// logged and otherwise ignored (the records stay in memory). Callers hold
// the write lock.
void save_vault(const std::vector<json>& records);

// The revision token of the store's records, cached until they change.
// Loads the store first. Thread-safe.
std::string revision_token();

// The revision token of `records`: the SHA-256, in 64 lower-case hexadecimal
// digits, of the decimal number of records followed by each record's
// canonical compact JSON text (nothing in between). Pure.
std::string revision_of(const std::vector<json>& records);

// Writes kEmbeddedSeedVersion to "seed_version"; a failure is ignored.
void write_seed_version();

// The number in "seed_version": trimmed, one leading "+" allowed, an
// unsigned 32-bit decimal; 0 for a missing file or any other text.
std::uint32_t read_seed_version();

// When "seed_version" holds a number below kEmbeddedSeedVersion, starts a
// detached thread that adds the records of the compiled-in seed whose names
// the store does not know yet, then writes "seed_version"; returns at once.
// Callers load the store first.
void merge_embedded_seed_background();

// The body of that thread, run on the caller's thread (for tests).
void merge_embedded_seed();

// The values of `seed` that the merge adds: those with an "n" array none of
// whose names normalises to a key in `known` (a name that is not a string
// counts as the empty text). Pure.
std::vector<json> records_not_known(const std::vector<json>& seed, const std::unordered_set<std::string>& known);

}  // namespace wexo::teller::merchant_intel
