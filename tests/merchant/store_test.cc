// The merchant profile store across processes: the first start bootstraps
// from the seed and writes the store file and "seed_version", the next start
// loads that file, a file that does not load is moved aside, the seed merge,
// the revision token and the lookup memo. Each scenario that needs a fresh
// process-wide store runs in a child process (see teller/child_process.h)
// whose data directory the parent prepares and inspects.
#include "teller/merchant_intel/store.h"

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "cloud/dpapi.h"
#include "teller/cache/fingerprints.h"
#include "merchant/merchant_fixture.h"
#include "teller/child_process.h"
#include "teller/merchant_intel/cascade.h"
#include "teller/merchant_intel/seed.h"
#include "teller/store_fixture.h"

namespace wexo::teller::merchant_intel {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::TempDir;

// Environment variable through which the parent tells the UnloadableFile child how the logged
// error must begin.
constexpr const char* kExpectedError = "WEXO_TEST_EXPECTED_ERROR";

// The records that a bootstrapped store must hold, worked out afresh in whichever process asks,
// parent or child. A seed that cannot be read gives an empty list.
std::vector<json> stored_seed_records() {
  Result<std::string> text = deobfuscate_seed();
  return text ? json::parse(*text).get<std::vector<json>>() : std::vector<json>{};
}

// dump() without an indent writes no spaces or line breaks, which lets a test compare the text of
// the store file character by character.
std::string array_text(const std::vector<json>& records) { return json(records).dump(); }

// Binary mode keeps line feeds and protected bytes unchanged on Windows. The stream closes when
// the function returns, so a child started afterwards finds the complete file.
void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The store file that the child will find: `text` protected under the
// machine key of `dir` (created there when missing).
void write_vault(const fs::path& dir, const std::string& text) {
  Result<std::string> bytes = cloud::dpapi::protect(text, cloud::dpapi::machine_key_path(dir));
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  write_bytes(dir / "merchant_seed.vault", *bytes);
}

// The records of the store file in `dir`.
std::vector<json> read_vault(const fs::path& dir) {
  // The key comes from the same directory as the file, which is how the parent can open what its
  // child has saved.
  Result<std::string> text =
      cloud::dpapi::unprotect(testing::read_file(dir / "merchant_seed.vault"), cloud::dpapi::machine_key_path(dir));
  EXPECT_TRUE(text.ok()) << text.error();
  return text ? json::parse(*text).get<std::vector<json>>() : std::vector<json>{};
}

// Both the level and the whole message must match. Messages with a variable ending are counted by
// their beginning with count_prefix() instead.
bool logged(const LogCapture& log, log::Level level, const std::string& message) {
  for (const auto& e : log.events()) {
    if (e.level == level && e.message == message) return true;
  }
  return false;
}

std::size_t count_prefix(const LogCapture& log, const std::string& prefix) { return log.messages(prefix).size(); }

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// The child tests carry the DISABLED_ prefix, so an ordinary run passes over them and they are
// started by name from here. `env` is taken by value because the data directory is appended to
// whatever the caller supplies.
void run_child(const std::string& test, const fs::path& dir, std::vector<std::pair<std::string, std::string>> env = {}) {
  env.emplace_back(testing::kChildDataDir, dir.string());
  testing::run_child_test("MerchantStoreChild.DISABLED_" + test, env, dir);
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and that must be the
// test body. It comes first in a child test, before anything touches the store, so that the
// store's paths lie in the directory the parent prepared.
#define ENTER_CHILD()                                                                          \
  const fs::path child_dir = testing::enter_child_data_dir();                                  \
  if (child_dir.empty()) GTEST_SKIP() << "runs only as a child of a MerchantStore test";      \
  (void)child_dir

// ---- first start, second start ----

TEST(MerchantStoreChild, DISABLED_FirstStart) {
  ENTER_CHILD();
  const std::vector<json> seed = stored_seed_records();
  const std::string n = std::to_string(seed.size());
  // The capture starts before ensure_loaded(), since the messages checked below are logged during
  // that call.
  LogCapture log;
  ensure_loaded();
  EXPECT_EQ(count_prefix(log, "[MerchantIntel] No vault file at " + quoted(vault_path()) + ": "), 1u);
  EXPECT_TRUE(logged(log, log::Level::Info, "[MerchantIntel] Bootstrapping from embedded seed (" + n + " entries)"));
  // The byte count in the message is compared with the size of the file on disk, so it must
  // describe the protected file and not the JSON text inside it.
  EXPECT_TRUE(logged(log, log::Level::Info,
                     "[MerchantIntel] Vault saved: " + n + " entries, " +
                         std::to_string(fs::file_size(vault_path())) + " bytes → " + quoted(vault_path())));
  EXPECT_EQ(count_prefix(log, "[MerchantIntel] LOAD FAILED"), 0u);
  EXPECT_EQ(read_seed_version(), 2u);
  // Vectors compare in order, so the bootstrap has to keep the sequence of the seed. The revision
  // token below depends on that sequence too.
  EXPECT_EQ(read_store()->records, seed);
  ASSERT_TRUE(lookup("NETFLIX.COM"));
  EXPECT_EQ(lookup("NETFLIX.COM")->merchant_name, "Netflix");

  const std::string token = revision_token();
  // The token is rebuilt by hand: the number of records in decimal, followed by the compact text
  // of the records in store order, hashed as one string.
  EXPECT_EQ(token, cache::sha256_hex(n + [&] {
              std::string all;
              for (const json& r : seed) all += r.dump();
              return all;
            }()));
  EXPECT_EQ(revision_token(), token);
}

TEST(MerchantStoreChild, DISABLED_SecondStart) {
  ENTER_CHILD();
  // The parent has added one record to the file that the first start wrote, hence the seed size
  // plus one.
  const std::string n = std::to_string(stored_seed_records().size() + 1);
  LogCapture log;
  ensure_loaded();
  EXPECT_TRUE(logged(log, log::Level::Info,
                     "[MerchantIntel] Vault loaded: " + n + " entries from " + quoted(vault_path())));
  EXPECT_TRUE(logged(log, log::Level::Info, "[MerchantIntel] Loaded " + n + " entries from vault"));
  EXPECT_EQ(count_prefix(log, "[MerchantIntel] Bootstrapping"), 0u);
  EXPECT_EQ(count_prefix(log, "[MerchantIntel] Vault saved"), 0u) << "loading writes nothing";
  // The trailing number is not part of the stored name, so the lookup also shows that a loaded
  // record is indexed and found through its normalised key.
  const std::optional<MerchantProfile> added = lookup("ZEBRA TEST MERCHANT 0042");
  ASSERT_TRUE(added) << "the profile that only the file holds";
  EXPECT_EQ(added->display_category, "Travel");
}

TEST(MerchantStore, FirstStartWritesTheFileAndTheNextProcessLoadsIt) {
  TempDir dir;
  run_child("FirstStart", dir.path());

  const std::vector<json> seed = stored_seed_records();
  const std::string raw = testing::read_file(dir.path() / "merchant_seed.vault");
  // An unprotected store would be a JSON array and begin with this bracket.
  EXPECT_NE(raw.front(), '[') << "the file is protected";
  Result<std::string> text = cloud::dpapi::unprotect(raw, cloud::dpapi::machine_key_path(dir.path()));
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, array_text(seed)) << "one compact array of canonical records";
  EXPECT_EQ(testing::read_file(dir.path() / "seed_version"), "2");
  EXPECT_FALSE(fs::exists(dir.path() / "merchant_seed.vault.tmp"));

  // The second process must find what only the file holds.
  std::vector<json> records = read_vault(dir.path());
  // If the second process bootstrapped again instead of loading, this record would be absent and
  // its lookup would fail.
  records.push_back(json::parse(R"({"n": ["Zebra Test Merchant"], "dc": "Travel"})"));
  write_vault(dir.path(), array_text(records));
  // Comparing the raw bytes before and after the child shows that a start which loads the file
  // leaves it as it was.
  const std::string before = testing::read_file(dir.path() / "merchant_seed.vault");
  run_child("SecondStart", dir.path());
  EXPECT_EQ(testing::read_file(dir.path() / "merchant_seed.vault"), before);
}

// ---- a file that does not load ----

TEST(MerchantStoreChild, DISABLED_UnloadableFile) {
  ENTER_CHILD();
  // The parent sets the variable for this child alone. The read therefore follows ENTER_CHILD,
  // which has already left the test in a run without a parent.
  const std::string expected = std::getenv(kExpectedError);
  LogCapture log;
  ensure_loaded();
  bool found = false;
  // Only the beginning is compared, because several of the expected errors end in a colon and are
  // followed by the detail of the particular failure.
  for (const auto& e : log.events()) found |= e.level == log::Level::Error && e.message.starts_with(expected);
  EXPECT_TRUE(found) << "no error beginning with " << expected;
  EXPECT_EQ(count_prefix(log, "[MerchantIntel] The vault file that did not load was moved to "), 1u);
  EXPECT_EQ(count_prefix(log, "[MerchantIntel] Bootstrapping from embedded seed"), 1u);
  // After the failed load the store must equal the seed exactly, with nothing carried over from
  // the file.
  EXPECT_EQ(read_store()->records, stored_seed_records());
}

TEST(MerchantStore, AFileThatDoesNotLoadIsMovedAsideBeforeTheBootstrapSaves) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    const char* error;
  };
  // Declared before the cases because one of them captures it by reference. It has to outlive the
  // loop that calls them.
  const TempDir other_machine;
  // The cases fail at successive steps of loading. Five bytes are refused for their length, while
  // 64 bytes are long enough to reach decryption and fail there. The last three are protected
  // correctly, so they get as far as the UTF-8 check, the parser and the check for an array.
  const Case cases[] = {
      {"not protected", [](const fs::path& d) { write_bytes(d / "merchant_seed.vault", std::string(64, 'x')); },
       "[MerchantIntel] LOAD FAILED — DPAPI unprotect: AES-GCM decrypt failed: "},
      {"too short", [](const fs::path& d) { write_bytes(d / "merchant_seed.vault", "short"); },
       "[MerchantIntel] LOAD FAILED — DPAPI unprotect: ciphertext too short to contain nonce + tag"},
      {"another machine's key",
       [&other_machine](const fs::path& d) {
         // The content is a valid empty array, so nothing but the foreign key can make this file
         // fail.
         write_vault(other_machine.path(), "[]");
         fs::copy_file(other_machine.path() / "merchant_seed.vault", d / "merchant_seed.vault");
       },
       "[MerchantIntel] LOAD FAILED — DPAPI unprotect: AES-GCM decrypt failed: "},
      {"not UTF-8", [](const fs::path& d) { write_vault(d, "[\"\xff\"]"); }, "[MerchantIntel] LOAD FAILED — UTF-8: "},
      {"not JSON", [](const fs::path& d) { write_vault(d, "[1, 2"); }, "[MerchantIntel] LOAD FAILED — parse: "},
      {"not an array", [](const fs::path& d) { write_vault(d, R"({"n": ["Acme"]})"); },
       "[MerchantIntel] LOAD FAILED — parse: expected a JSON array, found object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.prepare(dir.path());
    // The bytes are kept before the child runs, since the child moves the file away and writes a
    // new one under the same name.
    const std::string original = testing::read_file(dir.path() / "merchant_seed.vault");
    // A file moved aside earlier is never replaced: this one gets the next name.
    write_bytes(dir.path() / "merchant_seed.vault.unloadable", "earlier");
    run_child("UnloadableFile", dir.path(), {{kExpectedError, c.error}});
    EXPECT_EQ(testing::read_file(dir.path() / "merchant_seed.vault.unloadable"), "earlier");
    // The plain ".unloadable" name is taken, so the file goes to "-1" with its bytes unchanged.
    EXPECT_EQ(testing::read_file(dir.path() / "merchant_seed.vault.unloadable-1"), original);
    EXPECT_EQ(read_vault(dir.path()), stored_seed_records()) << "the bootstrap wrote a new file";
  }
}

// ---- concurrency ----

TEST(MerchantStoreChild, DISABLED_ConcurrentFirstCalls) {
  ENTER_CHILD();
  LogCapture log;
  constexpr int kThreads = 8;
  // The barrier releases the eight threads together, which makes their first calls to
  // ensure_loaded() overlap as far as possible.
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&start] {
      start.arrive_and_wait();
      ensure_loaded();
      // A thread that did not do the loading must still find the store loaded once its own call
      // returns.
      EXPECT_TRUE(read_store()->loaded);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(count_prefix(log, "[MerchantIntel] Vault loaded: "), 1u);
  // The single record comes from the prepared file; a bootstrap would have left the several
  // hundred records of the seed.
  EXPECT_EQ(read_store()->records.size(), 1u);
}

TEST(MerchantStore, ConcurrentFirstCallsReadTheFileOnce) {
  TempDir dir;
  write_vault(dir.path(), R"([{"n":["Acme"]}])");
  run_child("ConcurrentFirstCalls", dir.path());
}

// ---- the seed merge ----

TEST(MerchantStoreChild, DISABLED_MergeAddsWhatTheStoreLacks) {
  ENTER_CHILD();
  ensure_loaded();
  EXPECT_EQ(read_seed_version(), 1u);
  const std::string token = revision_token();
  // This lookup has to come before the merge. It leaves a miss in the memo, and the same lookup
  // afterwards succeeds only if the merge has cleared it.
  EXPECT_FALSE(lookup("HULU")) << "not in the file; the miss is memoised";
  const std::size_t seed_size = stored_seed_records().size();

  LogCapture log;
  merge_embedded_seed();
  EXPECT_TRUE(logged(log, log::Level::Info,
                     "[MerchantIntel] Seed upgrade: merging " + std::to_string(seed_size - 2) + " new entries into vault"));
  EXPECT_TRUE(logged(log, log::Level::Info, "[MerchantIntel] Seed upgrade complete: now at v2"));
  // The store starts with three records, two of them merchants that the seed also has. With a seed
  // of 300 the merge adds 298, and 3 + 298 gives 301, the seed size plus one.
  EXPECT_EQ(read_store()->records.size(), seed_size + 1) << "the two known merchants and the unindexable record stay";
  EXPECT_EQ(read_seed_version(), 2u);
  EXPECT_NE(revision_token(), token);
  ASSERT_TRUE(lookup("HULU")) << "the memo was emptied";
  EXPECT_EQ(lookup("SPOTIFY")->display_category, "Custom") << "a known merchant keeps its stored profile";

  log.clear();
  merge_embedded_seed_background();
  // The complete list of messages is compared: with the version already current, the call must log
  // this one line and nothing about a merge.
  EXPECT_EQ(log.messages(), std::vector<std::string>{
                                "[MerchantIntel] Seed v2 is current (embedded v2) — no upgrade needed"});
}

TEST(MerchantStore, TheMergeAddsTheSeedRecordsTheStoreLacks) {
  TempDir dir;
  std::vector<json> records;
  // One seed record is copied unchanged, so the store already knows this merchant exactly as the
  // seed has it.
  for (const json& r : stored_seed_records()) {
    if (r["n"][0] == "Netflix") records.push_back(r);
  }
  // This merchant shares its name with a seed record but has another category, which shows whether
  // the merge would overwrite a stored profile.
  records.push_back(json::parse(R"({"n": ["Spotify"], "dc": "Custom"})"));
  // An empty name gives no key to index. The record still counts towards the size of the store and
  // must survive the merge.
  records.push_back(json::parse(R"({"n": [""]})"));
  write_vault(dir.path(), array_text(records));
  // Spaces and a plus sign are accepted, so this reads as version 1, which is below the embedded
  // version 2 and makes the merge due.
  write_bytes(dir.path() / "seed_version", " +1 ");
  run_child("MergeAddsWhatTheStoreLacks", dir.path());
  EXPECT_EQ(read_vault(dir.path()).size(), stored_seed_records().size() + 1);
}

TEST(MerchantStoreChild, DISABLED_MergeInTheBackgroundFindsNothingNew) {
  ENTER_CHILD();
  ensure_loaded();
  LogCapture log;
  merge_embedded_seed_background();
  // The version file holds no number and so reads as 0. The announcement must already be logged
  // when the call returns, before the merge thread has finished.
  EXPECT_EQ(log.messages().at(0),
            "[MerchantIntel] Seed upgrade: vault v0 → embedded v2 — starting background merge");
  // The test has no handle on the merge thread, so it polls for the version, the result it can
  // observe. The limit of 20 seconds turns a merge that never finishes into a failure instead of a
  // hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (read_seed_version() != 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(read_seed_version(), 2u) << "the merge thread writes the version";
  // This relies on the merge logging its result before it writes the version, since the wait above
  // ends as soon as the version can be read.
  EXPECT_TRUE(logged(log, log::Level::Info, "[MerchantIntel] Seed upgrade: 0 new entries — vault already complete"));
  EXPECT_EQ(count_prefix(log, "[MerchantIntel] Vault saved"), 0u);
}

TEST(MerchantStore, AMergeThatFindsNothingNewStillWritesTheVersion) {
  TempDir dir;
  write_vault(dir.path(), array_text(stored_seed_records()));
  // Text that is no number counts as version 0. If the merge left it in place, the store would
  // still look outdated the next time the version is read.
  write_bytes(dir.path() / "seed_version", "not a number");
  run_child("MergeInTheBackgroundFindsNothingNew", dir.path());
  EXPECT_EQ(testing::read_file(dir.path() / "seed_version"), "2");
}

TEST(MerchantStore, RecordsAreNewWhenNoneOfTheirNamesIsKnown) {
  const std::vector<json> seed = testing::records_of(
      {R"({"n": ["Hulu", "Netflix"]})", R"({"n": "Acme"})", R"({"n": [5, "Zeta"]})", R"({"n": ["Brand New"]})",
       R"(7)", R"({"n": []})"});
  // The first record is dropped because its second name is known, although its first is not. The
  // text "Acme" and the number 7 have no array of names. A number among the names is passed over,
  // and an empty array holds no known name, so both of those records stay.
  EXPECT_EQ(records_not_known(seed, {"NETFLIX"}),
            testing::records_of({R"({"n": [5, "Zeta"]})", R"({"n": ["Brand New"]})", R"({"n": []})"}));
  EXPECT_EQ(records_not_known(seed, {}).size(), 4u) << "every value with an \"n\" array";
}

// ---- seed_version and the revision token ----

TEST(MerchantStore, SeedVersionReading) {
  // Surrounding white space, including the non-breaking and the ideographic space, is trimmed and
  // one plus sign allowed; the rest must be digits. 4294967295 is the largest 32-bit value, so one
  // more overflows and reads as 0, like other malformed text.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"2", 2}, {"2\n", 2}, {" +1 ", 1}, {"3", 3}, {"0002", 2}, {"", 0}, {"abc", 0}, {"-1", 0}, {"+", 0},
      {"++1", 0}, {"1 2", 0}, {"4294967295", 4294967295u}, {"4294967296", 0}, {"\u00a02\u3000", 2}};
  for (const auto& [text, expected] : cases) {
    // The same path is rewritten for each case, so read_seed_version() has to read the file anew
    // and not remember an earlier answer.
    write_bytes(seed_version_path(), text);
    EXPECT_EQ(read_seed_version(), expected) << '"' << text << '"';
  }
  fs::remove(seed_version_path());
  EXPECT_EQ(read_seed_version(), 0u) << "a missing file";
  write_seed_version();
  EXPECT_EQ(testing::read_file(seed_version_path()), "2");
}

TEST(MerchantStore, RevisionTokens) {
  EXPECT_EQ(revision_of({}), "5feceb66ffc86f38d952786c6d696c79c2dbc239dd4e91b46729d73a27fb57e9")
      << "the SHA-256 of \"0\"";
  const std::vector<json> one = testing::records_of({R"({"n": ["Acme"], "dc": "Shopping"})"});
  // The record is given with "n" first but hashed with "dc" first, because dump() writes the keys
  // in sorted order. The order of keys in the input therefore does not affect the token.
  EXPECT_EQ(revision_of(one), cache::sha256_hex(R"(1{"dc":"Shopping","n":["Acme"]})"));
  // Both lists hold one record, so the count is the same and the difference must come from the
  // content.
  const std::vector<json> changed = testing::records_of({R"({"n": ["Acme"], "dc": "Travel"})"});
  EXPECT_NE(revision_of(one), revision_of(changed));
}

// ---- the lookup memo ----

TEST(MerchantStoreChild, DISABLED_LookupIsMemoisedUntilInvalidated) {
  ENTER_CHILD();
  // No ensure_loaded() comes before this, so the lookup itself has to bring in the file.
  EXPECT_EQ(lookup("ACME 1234")->display_category, "Shopping");
  EXPECT_FALSE(lookup("QQZX"));
  // The hit and the miss each take one entry.
  EXPECT_EQ(lookup_memo().size(), 2u);
  EXPECT_FALSE(lookup("")) << "an empty key";
  EXPECT_FALSE(lookup("A B C")) << "a description without a key";
  EXPECT_EQ(lookup_memo().size(), 2u) << "empty keys are not memoised";

  {
    // The block ends the writer's access before the next lookup needs the store. Records and
    // indexes are replaced together, and the memo is deliberately left alone.
    const StoreWriter store = write_store();
    store->records = testing::records_of({R"({"n": ["Acme"], "dc": "Travel"})", R"({"n": ["QQZX"]})"});
    apply_indexes(*store, store->records);
  }
  // The earlier lookup was for "ACME 1234". That this one still gets the old category shows that
  // the memo is kept by normalised key and not by the text passed in.
  EXPECT_EQ(lookup("ACME")->display_category, "Shopping") << "answered from the memo";
  EXPECT_FALSE(lookup("QQZX")) << "a memoised miss";
  invalidate_lookup_cache();
  EXPECT_EQ(lookup("ACME")->display_category, "Travel");
  EXPECT_TRUE(lookup("QQZX"));
}

TEST(MerchantStore, LookupIsMemoisedUntilInvalidated) {
  TempDir dir;
  write_vault(dir.path(), R"([{"n":["Acme"],"dc":"Shopping"}])");
  run_child("LookupIsMemoisedUntilInvalidated", dir.path());
}

}  // namespace
}  // namespace wexo::teller::merchant_intel
