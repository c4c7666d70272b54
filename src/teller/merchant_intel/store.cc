/*
 * Keeps the merchant records of the process in memory and mirrors them to a protected file. The
 * first ensure_loaded fills the store from that file or, failing that, from the embedded seed;
 * access then goes through the lock-holding objects that read_store and write_store return. A seed
 * merge appends records with unknown names, extends the indexes, drops the cached revision and
 * saves, all under one write lock. The helpers that are handed a store or a record list take no
 * lock, so they can run while their caller holds it.
 */
#include "teller/merchant_intel/store.h"

#include <charconv>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "cloud/dpapi.h"
#include "common/json_depth.h"
#include "common/log.h"
#include "common/text.h"
#include "common/utf8.h"
#include "config/data_dir.h"
#include "teller/cache/fingerprints.h"
#include "teller/merchant_intel/cascade.h"
#include "teller/merchant_intel/process_wide.h"
#include "teller/merchant_intel/seed.h"
#include "wexo_vault/files.h"

namespace wexo::teller::merchant_intel {
namespace {

struct GuardedStore {
  std::shared_mutex mutex;
  SeedStore store;  // guarded by mutex
};

GuardedStore& guarded() { return process_wide<GuardedStore>(); }

std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// The canonical text of one record: compact, keys in byte order (the generic
// json type keeps them sorted). Ill-formed UTF-8 in a text is written as
// U+FFFD, so that one bad text never stops every later save.
std::string canonical_text(const json& record) { return record.dump(-1, ' ', false, json::error_handler_t::replace); }

// `text` parsed as a JSON array of any values.
Result<std::vector<json>> parse_record_array(std::string_view text) {
  Result<json> read = parse_json(text);
  if (!read) return std::move(read).take_error();
  json& value = *read;
  if (!value.is_array()) return fail(std::string("expected a JSON array, found ") + value.type_name());
  std::vector<json> records;
  records.reserve(value.size());
  // Moving is fine because the parsed array is owned here and discarded afterwards. The type of an
  // element is not checked: a number or null in the array becomes a record as well.
  for (json& element : value) records.push_back(std::move(element));
  return records;
}

// The records of the compiled-in seed.
Result<std::vector<json>> parse_seed() {
  Result<std::string> text = deobfuscate_seed();
  if (!text) return std::move(text).take_error();
  return parse_record_array(*text);
}

// The records of the store file, or none (with the reason logged).
std::optional<std::vector<json>> read_vault_file(const std::filesystem::path& file) {
  std::string bytes;
  // A first start normally ends here, so this case is logged at debug level, while the failures
  // below, which concern a file that does exist, are logged as errors.
  if (wexo_vault::Status read = wexo_vault::read_file(file, &bytes); !read.ok()) {
    log::event(log::Level::Debug, "[MerchantIntel] No vault file at " + quoted(file) + ": " + read.message());
    return std::nullopt;
  }
  Result<std::string> text = cloud::dpapi::unprotect(bytes);
  if (!text) {
    log::error("[MerchantIntel] LOAD FAILED — DPAPI unprotect: " + text.error());
    return std::nullopt;
  }
  if (!is_valid_utf8(*text)) {
    log::error("[MerchantIntel] LOAD FAILED — UTF-8: the text is not well-formed UTF-8");
    return std::nullopt;
  }
  Result<std::vector<json>> records = parse_record_array(*text);
  if (!records) {
    log::error("[MerchantIntel] LOAD FAILED — parse: " + records.error());
    return std::nullopt;
  }
  log::info("[MerchantIntel] Vault loaded: " + std::to_string(records->size()) + " entries from " + quoted(file));
  return std::move(*records);
}

// Moves a store file that exists but did not load out of the way of the
// bootstrap's save, so that its profiles can still be recovered. True when
// there is nothing in the way any more.
bool move_unloadable_file_aside(const std::filesystem::path& file) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // something in the way.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return true;
  std::filesystem::path moved_to;
  if (wexo_vault::Status moved = wexo_vault::move_aside(file, ".unloadable", &moved_to); !moved.ok()) {
    log::error("[MerchantIntel] Could not move the vault file that did not load aside (" + moved.message() +
               "); it is left in place and not overwritten");
    return false;
  }
  log::warn("[MerchantIntel] The vault file that did not load was moved to " + quoted(moved_to));
  return true;
}

// Fills the store from the seed and tries to save it. A seed that does not parse still marks the
// store loaded, with no records, so that later callers do not repeat the attempt; neither file is
// written then.
void bootstrap_from_seed(SeedStore& store, const std::filesystem::path& file) {
  Result<std::vector<json>> records = parse_seed();
  if (!records) {
    log::error("[MerchantIntel] Failed to parse bootstrap seed: " + records.error());
    store.loaded = true;
    return;
  }
  log::info("[MerchantIntel] Bootstrapping from embedded seed (" + std::to_string(records->size()) + " entries)");
  apply_indexes(store, *records);
  // Saves only when the path is free, since overwriting a file that could not be moved would
  // destroy the profiles in it. The store then lives in memory alone for this run.
  if (move_unloadable_file_aside(file)) save_vault(*records);
  write_seed_version();
  // The move comes last because the indexes and the save both read the same list.
  store.records = std::move(*records);
  store.loaded = true;
}

// Reads the file into a fresh store, or bootstraps it from the seed.
// Runs under the write lock.
void load(SeedStore& store) {
  const std::filesystem::path file = vault_path();
  if (std::optional<std::vector<json>> records = read_vault_file(file)) {
    log::info("[MerchantIntel] Loaded " + std::to_string(records->size()) + " entries from vault");
    apply_indexes(store, *records);
    store.records = std::move(*records);
    store.loaded = true;
    return;
  }
  bootstrap_from_seed(store, file);
}

}  // namespace

StoreReader read_store() {
  GuardedStore& g = guarded();
  return StoreReader(g.mutex, g.store);
}

StoreWriter write_store() {
  GuardedStore& g = guarded();
  return StoreWriter(g.mutex, g.store);
}

std::filesystem::path vault_path() { return config::data_dir() / "merchant_seed.vault"; }
std::filesystem::path seed_version_path() { return config::data_dir() / "seed_version"; }

void ensure_loaded() {
  {
    // The usual call costs a shared lock only. The inner block ends the reader before the write
    // lock is requested: a shared_mutex cannot be upgraded, and a thread waiting for the write
    // lock while holding the read lock would block itself.
    const StoreReader store = read_store();
    if (store->loaded) return;
  }
  const StoreWriter store = write_store();
  if (store->loaded) return;  // another caller loaded it meanwhile
  load(*store);
}

// Builds the indexes from scratch out of the list it is given, which need not be in the store yet:
// both ways of loading call this before they move the records in.
void apply_indexes(SeedStore& store, const std::vector<json>& records) { store.indexes = rebuild_all_indexes(records); }

// Joins the same canonical texts that revision_of hashes. Two records {"n":["A"]} and {"n":["B"]}
// become [{"n":["A"]},{"n":["B"]}]; an empty list becomes [].
void save_vault(const std::vector<json>& records) {
  std::string text = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) text += ',';
    text += canonical_text(records[i]);
  }
  text += ']';
  Result<std::string> bytes = cloud::dpapi::protect(text);
  if (!bytes) {
    log::error("[MerchantIntel] SAVE FAILED — DPAPI protect: " + bytes.error());
    return;
  }
  const std::filesystem::path file = vault_path();
  if (wexo_vault::Status written = wexo_vault::write_file_durably(file, *bytes); !written.ok()) {
    log::error("[MerchantIntel] SAVE FAILED — write: " + written.message());
    return;
  }
  log::info("[MerchantIntel] Vault saved: " + std::to_string(records.size()) + " entries, " +
            std::to_string(bytes->size()) + " bytes → " + quoted(file));
}

std::string revision_token() {
  ensure_loaded();
  {
    const StoreReader store = read_store();
    // The return value is copied before the reader is destroyed, so a writer that clears the cache
    // later does not affect it.
    if (store->cached_revision) return *store->cached_revision;
  }
  const StoreWriter store = write_store();
  if (store->cached_revision) return *store->cached_revision;  // another caller computed it meanwhile
  // Hashing under the write lock keeps the records from changing between the computation and the
  // caching of its result.
  store->cached_revision = revision_of(store->records);
  return *store->cached_revision;
}

// The order of the records counts: {"a":1} followed by {"b":2} is hashed as 2{"a":1}{"b":2}, and
// the same two swapped give another token.
std::string revision_of(const std::vector<json>& records) {
  std::string text = std::to_string(records.size());
  for (const json& record : records) text += canonical_text(record);
  return cache::sha256_hex(text);
}

void write_seed_version() {
  // A failed write is ignored: the next merge call finds nothing new and
  // writes it again.
  (void)wexo_vault::write_file_durably(seed_version_path(), std::to_string(kEmbeddedSeedVersion));
}

// The fallback of 0 lies below the embedded version, so a missing or unreadable number leads to a
// merge, which skips the records whose names are already known.
std::uint32_t read_seed_version() {
  std::string text;
  if (!wexo_vault::read_file(seed_version_path(), &text).ok()) return 0;
  std::string_view digits = trim(text);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return 0;
  std::uint32_t version = 0;
  // from_chars accepts no plus sign, hence its removal above. "+2" reads as 2; "2a" gives 0
  // because parsing stops before the end, and "4294967296" gives 0 because it does not fit in 32
  // bits.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return version;
}

// One known name is enough to leave a record out, so a stored profile is not joined by a seed
// record that shares an alias with it. `known` is not extended on the way: two seed records that
// share an unknown name are both returned, and so is a record whose "n" array is empty.
std::vector<json> records_not_known(const std::vector<json>& seed, const std::unordered_set<std::string>& known) {
  std::vector<json> fresh;
  for (const json& value : seed) {
    if (!value.is_object()) continue;
    const auto names = value.find("n");
    if (names == value.end() || !names->is_array()) continue;
    bool is_known = false;
    for (const json& name : *names) {
      if (known.contains(name_key(name))) {
        is_known = true;
        break;
      }
    }
    if (!is_known) fresh.push_back(value);
  }
  return fresh;
}

void merge_embedded_seed_background() {
  const std::uint32_t version = read_seed_version();
  const std::string embedded = std::to_string(kEmbeddedSeedVersion);
  // A stored number above the embedded one counts as current too. With 2 embedded, a stored 0 or 1
  // starts the merge, and 2 or 3 does not.
  if (version >= kEmbeddedSeedVersion) {
    log::info("[MerchantIntel] Seed v" + std::to_string(version) + " is current (embedded v" + embedded +
              ") — no upgrade needed");
    return;
  }
  log::info("[MerchantIntel] Seed upgrade: vault v" + std::to_string(version) + " → embedded v" + embedded +
            " — starting background merge");
  try {
    // The std::thread constructor throws std::system_error when no thread can be started. Catching
    // it keeps the caller running, and as the version is not written, a later call tries again.
    std::thread(merge_embedded_seed).detach();
  } catch (const std::system_error& e) {
    log::error(std::string("[MerchantIntel] Could not start the seed merge: ") + e.what());
  }
}

void merge_embedded_seed() {
  Result<std::vector<json>> seed = parse_seed();
  if (!seed) {
    log::error("[MerchantIntel] Failed to parse embedded seed for upgrade: " + seed.error());
    return;
  }

  // The known names are read once; the merge itself then runs under the
  // write lock without looking at them again.
  std::unordered_set<std::string> known;
  {
    const StoreReader store = read_store();
    known.reserve(store->indexes.name_index.size());
    // The keys are copied so that the comparison with the seed can run after the lock is released,
    // without holding up writers.
    for (const auto& [key, profile] : store->indexes.name_index) known.insert(key);
  }
  std::vector<json> fresh = records_not_known(*seed, known);
  if (fresh.empty()) {
    log::info("[MerchantIntel] Seed upgrade: 0 new entries — vault already complete");
    // Recording the version although nothing was added spares later starts from parsing and
    // comparing the seed again.
    write_seed_version();
    return;
  }

  log::info("[MerchantIntel] Seed upgrade: merging " + std::to_string(fresh.size()) + " new entries into vault");
  {
    const StoreWriter store = write_store();
    // Must come before the insertion, which moves the json values out of `fresh` and leaves
    // nothing there to index.
    merge_indexes(store->indexes, rebuild_all_indexes(fresh));
    store->records.insert(store->records.end(), std::make_move_iterator(fresh.begin()),
                          std::make_move_iterator(fresh.end()));
    store->cached_revision.reset();
    save_vault(store->records);
  }
  invalidate_lookup_cache();
  // Written last: a process that ends before this point keeps the old number and merges again
  // later, when names that were already saved are recognised and skipped.
  write_seed_version();
  log::info("[MerchantIntel] Seed upgrade complete: now at v" + std::to_string(kEmbeddedSeedVersion));
}

}  // namespace wexo::teller::merchant_intel
