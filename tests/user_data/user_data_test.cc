// The per-user data guard: the user id rules, the marker, and what a
// sign-in wipes and keeps.
#include "user_data/user_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/data_dir.h"
#include "teller/cache/transactions.h"
#include "teller/child_process.h"
#include "teller/store_fixture.h"
#include "vault/vault.h"

namespace wexo::user_data {
namespace {

namespace fs = std::filesystem;
using testing::store_count;
using testing::store_exec;

// The tests fill the vault, the store and the data folder with one user's data, pass an account to
// the guard, and check what is left and which user the marker names. The marker decides the
// outcome: the same id keeps everything, while another id or no marker leads to a wipe, and the
// new id is recorded only if the wipe was complete. The lists here serve both to create the data
// and to check it, so an entry added to one is covered by both steps.
const std::vector<std::string> kKeptKeys = {"teller.app_id", "teller.application_id", "teller.cert_pem",
                                            "teller.key_pem", "teller.environment"};
const std::vector<std::string> kWipedKeys = {"teller.enrollments", "llm.anthropic_api_key", "brandfetch_api_key",
                                             "vault_sync.key"};
// Each SQLite database is listed with its -shm and -wal files. The -wal file can hold committed
// rows that are not yet in the main file, so the old user's data could outlive the database
// without it.
const std::vector<std::string> kWipedFiles = {
    "schedules.json", "playbook.json", "playbooks.json", "user_profile.json", "installed_skills.json",
    "skills_backup.json", "learnings.json", "payee_categories.json", "mobile.json", "relay.json",
    "relay_token.json", "gateway_token", "device.json",
    "learnings.db", "learnings.db-shm", "learnings.db-wal", "memory.db", "memory.db-shm", "memory.db-wal",
    "wexo.db", "wexo.db-shm", "wexo.db-wal", "trace.db", "trace.db-shm", "trace.db-wal",
};
const std::vector<std::string> kWipedFolders = {"audit", "insights", "screenshots", "sessions", "user_files",
                                                "cache", "canvas"};
const std::vector<std::string> kKeptFiles = {"llm_config.json", "auth.json", "device_id.json", "merchant_seed.vault"};

fs::path in_data_dir(const std::string& name) { return config::data_dir() / name; }

// The temporary stream closes at the end of the statement, so the text is in the file when the
// function returns. An existing file is replaced.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Sorted, so that comparisons do not depend on the order in which the vault lists its keys. If
// listing fails, the failure is recorded and an empty list is returned.
std::vector<std::string> vault_keys() {
  auto keys = vault::list("");
  EXPECT_TRUE(keys.ok()) << keys.error();
  std::vector<std::string> sorted = keys.ok() ? *keys : std::vector<std::string>{};
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// Works on its own copy, which leaves the constant lists unchanged.
std::vector<std::string> sorted(std::vector<std::string> values) {
  std::sort(values.begin(), values.end());
  return values;
}

class UserDataTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The checks compare the vault's complete key list, so a key left by an earlier test would
    // make them fail.
    ASSERT_TRUE(vault::wipe_except({}).ok());
    std::error_code ignored;
    // The marker is usually absent here; the error code overload keeps the removal from throwing
    // whatever happens.
    fs::remove(in_data_dir(".last_user_id"), ignored);
  }

  // One user's data everywhere the guard looks, and the data that it keeps.
  void seed() {
    // A failed assertion here ends only seed(), not the test that called it.
    for (const auto& key : kKeptKeys) ASSERT_TRUE(vault::set(key, "kept " + key).ok());
    for (const auto& key : kWipedKeys) ASSERT_TRUE(vault::set(key, "secret " + key).ok());
    teller::cache::upsert_transactions({testing::make_tx("t1", "a", "1", "2024-01-01")});
    // The tag must go with the user, while the logo and the rule must survive. All three live in
    // the same database as the transactions.
    store_exec("INSERT INTO tags (tag_id, name) VALUES ('g', 'tag');"
               "INSERT INTO merchant_logos (domain) VALUES ('shop.example');"
               "INSERT INTO category_rules (id, stage, conditions_json, actions_json, source) "
               "VALUES ('r', 'pre', '[]', '[]', 'user');");
    for (const auto& name : kWipedFiles) write(in_data_dir(name), "old user's " + name);
    for (const auto& name : kWipedFolders) {
      // The inner folder makes sure that the wipe removes a whole tree; a plain remove fails on a
      // folder that is not empty.
      fs::create_directories(in_data_dir(name) / "nested");
      write(in_data_dir(name) / "nested" / "file.txt", "old user's file");
    }
    for (const auto& name : kKeptFiles) write(in_data_dir(name), "kept");
    // Last, so that the tests see only the messages of the guard's own calls.
    log_.clear();
  }

  void expect_wiped() {
    EXPECT_EQ(vault_keys(), sorted(kKeptKeys));
    EXPECT_EQ(store_count("transactions"), 0);
    EXPECT_EQ(store_count("tags"), 0);
    // These two tables keep their rows, so the wipe has to choose by table and cannot simply
    // delete the database file, whose presence is checked below.
    EXPECT_EQ(store_count("merchant_logos"), 1);
    EXPECT_EQ(store_count("category_rules"), 1);
    for (const auto& name : kWipedFiles) EXPECT_FALSE(fs::exists(in_data_dir(name))) << name;
    for (const auto& name : kWipedFolders) EXPECT_FALSE(fs::exists(in_data_dir(name))) << name;
    for (const auto& name : kKeptFiles) EXPECT_TRUE(fs::exists(in_data_dir(name))) << name;
    EXPECT_TRUE(fs::exists(in_data_dir("teller_cache.db")));
  }

  void expect_kept() {
    // The expected list is the kept and the wiped keys together, so a lost key fails the check as
    // well as an added one.
    EXPECT_EQ(vault_keys(), sorted([] {
                auto all = kKeptKeys;
                all.insert(all.end(), kWipedKeys.begin(), kWipedKeys.end());
                return all;
              }()));
    EXPECT_EQ(store_count("transactions"), 1);
    EXPECT_EQ(store_count("tags"), 1);
    for (const auto& name : kWipedFiles) EXPECT_TRUE(fs::exists(in_data_dir(name))) << name;
    for (const auto& name : kWipedFolders) EXPECT_TRUE(fs::exists(in_data_dir(name) / "nested")) << name;
  }
};

struct IdCase {
  const char* name;
  json account_info;
  // No value means that the account has no usable id.
  std::optional<std::string> id;
};

TEST(UserId, FirstUsableMemberGivesTheId) {
  // An unusable member is passed over instead of ending the search: an empty id leads on to
  // user_id, and UINT64_MAX, which does not fit a signed 64-bit integer, leads on to sub. The
  // number 5.0 gives no id because JSON holds it as a floating-point value, even though it is
  // whole. The e-mail counts only when no id member is usable, and its lower-casing covers Ä as
  // well as ASCII.
  const IdCase cases[] = {
      {"id string", {{"id", "abc"}, {"user_id", "other"}}, "abc"},
      {"empty id passed over", {{"id", ""}, {"user_id", "u"}}, "u"},
      {"integer", {{"id", 42}}, "42"},
      {"negative integer", {{"uid", -7}}, "-7"},
      {"largest signed integer", {{"id", INT64_MAX}}, "9223372036854775807"},
      {"smallest signed integer", {{"id", INT64_MIN}}, "-9223372036854775808"},
      {"too large an integer", {{"id", UINT64_MAX}, {"sub", "s"}}, "s"},
      {"fraction", {{"id", 1.5}, {"uid", "x"}}, "x"},
      {"whole number written as a fraction", {{"id", 5.0}}, std::nullopt},
      {"boolean, null, array, object", {{"id", true}, {"user_id", nullptr}, {"uid", {1}}, {"sub", {{"a", 1}}}},
       std::nullopt},
      {"sub last", {{"sub", "oidc|1"}}, "oidc|1"},
      {"e-mail lower-cased", {{"email", "Ann@Example.COM"}}, "ann@example.com"},
      {"e-mail lower-cased beyond ASCII", {{"email", "ÄNNE@Straße.DE"}}, "änne@straße.de"},
      {"ids win over the e-mail", {{"email", "a@b"}, {"uid", 3}}, "3"},
      {"empty e-mail", {{"email", ""}}, std::nullopt},
      {"e-mail not a string", {{"email", 5}}, std::nullopt},
      {"not an object", json::array({"id"}), std::nullopt},
      {"null", nullptr, std::nullopt},
  };
  for (const IdCase& c : cases) EXPECT_EQ(extract_user_id(c.account_info), c.id) << c.name;
}

TEST_F(UserDataTest, MarkerIsTrimmedAndWrittenWhole) {
  EXPECT_FALSE(read_marker());
  write_marker("user-1");
  // The file holds exactly the id, with no newline after it.
  EXPECT_EQ(testing::read_file(in_data_dir(".last_user_id")), "user-1");
  EXPECT_EQ(read_marker(), "user-1");
  // The trimming covers the no-break space U+00A0 at the end, while the space inside the id stays.
  write(in_data_dir(".last_user_id"), " \t user 2\n\u00a0");
  EXPECT_EQ(read_marker(), "user 2");
  write(in_data_dir(".last_user_id"), " \n\t ");
  EXPECT_FALSE(read_marker()) << "empty after trimming counts as none";
}

TEST_F(UserDataTest, FirstSignInWipesAndRecordsTheUser) {
  // Data exists but no marker says whose it is, so the guard treats it as another user's and wipes
  // it.
  seed();
  on_login({{"id", "u1"}, {"email", "u1@example.com"}});
  expect_wiped();
  EXPECT_EQ(read_marker(), "u1");
  EXPECT_EQ(log_.messages("[UserData]"),
            (std::vector<std::string>{"[UserData] No prior user marker — wiping local data and stamping for u1",
                                      "[UserData] Local user data wipe complete"}));
}

TEST_F(UserDataTest, SameUserKeepsEverything) {
  // Written before seed(), which clears the log, so that the check for an empty log sees only the
  // sign-in.
  write_marker("u1");
  seed();
  on_login({{"id", "u1"}});
  expect_kept();
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(UserDataTest, AnotherUserWipesAndIsRecorded) {
  write_marker("u1");
  seed();
  // This account has only an e-mail. It is lower-cased before it is recorded, so the same address
  // in another spelling is the same user.
  on_login({{"email", "Other@Example.com"}});
  expect_wiped();
  EXPECT_EQ(read_marker(), "other@example.com");
  EXPECT_EQ(log_.messages("[UserData] User switch"),
            std::vector<std::string>{
                "[UserData] User switch detected (u1 -> other@example.com). Wiping local user data."});
}

TEST_F(UserDataTest, FailedWipeKeepsTheOldMarkerAndTheNextSignInTriesAgain) {
  write_marker("u1");
  seed();
  // The trigger fires for each deleted row, so it needs the transaction that seed() stored in
  // order to refuse anything.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE DELETE ON transactions BEGIN SELECT RAISE(ABORT, 'refused'); END");
  on_login({{"id", "u2"}});
  store_exec("DROP TRIGGER temp.refuse");
  EXPECT_EQ(read_marker(), "u1") << "an incomplete wipe records nobody";
  EXPECT_EQ(store_count("transactions"), 1) << "the store's wipe is all or nothing";
  const auto warnings = log_.messages("[UserData] store wipe failed: ");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings.front(), "[UserData] store wipe failed: Failed to wipe transactions: refused");

  // The marker still names u1, so u2 counts as a switch again. Whatever the first attempt already
  // removed must not make this one fail.
  on_login({{"id", "u2"}});
  expect_wiped();
  EXPECT_EQ(read_marker(), "u2");
}

TEST_F(UserDataTest, FileThatCannotBeRemovedKeepsTheOldMarker) {
  write_marker("u1");
  seed();
  fs::remove(in_data_dir("schedules.json"));
  // The inner folder matters: fs::remove deletes an empty folder without complaint but fails on
  // one with content.
  fs::create_directories(in_data_dir("schedules.json") / "inside");  // a folder in the file's place
  on_login({{"id", "u2"}});
  EXPECT_EQ(read_marker(), "u1");
  EXPECT_EQ(log_.messages("[UserData] failed"),
            std::vector<std::string>{"[UserData] failed to remove schedules.json: Directory not empty"});
  EXPECT_FALSE(fs::exists(in_data_dir("user_profile.json"))) << "the other steps still ran";
  // The store is emptied even though one file could not be removed. Only the marker is held back,
  // and so the next sign-in repeats the wipe.
  EXPECT_EQ(store_count("transactions"), 0);
}

TEST_F(UserDataTest, AccountWithoutUserIdChangesNothing) {
  // No marker exists, so an account with an id would cause a wipe here. Without an id the guard
  // can compare nothing and leaves both data and marker alone.
  seed();
  on_login({{"name", "No Id"}});
  expect_kept();
  EXPECT_FALSE(read_marker());
  EXPECT_EQ(log_.messages(), std::vector<std::string>{
                                 "[UserData] Could not extract user id from account_info; skipping isolation check"});
}

TEST_F(UserDataTest, RestoredSessionStampsOnlyAnEmptyMarkerAndNeverWipes) {
  seed();
  // Without an id this call does nothing and, unlike on_login, logs nothing.
  ensure_marker_for_existing_session({{"name", "no id"}});
  EXPECT_FALSE(read_marker());
  EXPECT_TRUE(log_.messages().empty());
  ensure_marker_for_existing_session({{"id", 7}});
  EXPECT_EQ(read_marker(), "7");
  // A different id neither replaces the marker nor starts a wipe; that is left to on_login.
  ensure_marker_for_existing_session({{"id", 8}});
  EXPECT_EQ(read_marker(), "7");
  // Checked once at the end, which covers all three calls. The single message comes from the
  // second one.
  expect_kept();
  EXPECT_EQ(log_.messages(),
            std::vector<std::string>{"[UserData] Stamping initial user marker for restored session"});
}

// The vault's backup copy after a sign-in's wipe: a process whose vault file
// no longer decrypts falls back to the backup, which must hold only the
// entries that the wipe kept.
TEST(UserDataChild, DISABLED_VaultStep) {
  // Outside a child process no data folder is passed in, and the test stops before it touches a
  // vault.
  if (testing::enter_child_data_dir().empty()) GTEST_SKIP() << "runs only as a child of UserData.VaultBackup...";
  vault::init();
  // The parent must set this variable for each run, because a string cannot be built from a null
  // pointer.
  const std::string step = std::getenv("WEXO_TEST_STEP");
  if (step == "sign_in") {
    for (const auto& key : kKeptKeys) ASSERT_TRUE(vault::set(key, "kept").ok());
    for (const auto& key : kWipedKeys) ASSERT_TRUE(vault::set(key, "secret").ok());
    // The child's folder has no marker yet, so this sign-in wipes. The check of the marker below
    // proves that the wipe was complete.
    on_login({{"id", "u1"}});
    ASSERT_EQ(read_marker(), "u1");
  } else {
    EXPECT_EQ(vault_keys(), sorted(kKeptKeys));
  }
}

// Two processes share one folder. The second starts with nothing of the vault in memory, so the
// keys that it lists must come from disk.
TEST(UserData, VaultBackupHoldsNoWipedEntryAfterTheWipe) {
  testing::TempDir dir;
  const std::pair<std::string, std::string> data_dir{testing::kChildDataDir, dir.path().string()};
  testing::run_child_test("UserDataChild.DISABLED_VaultStep", {data_dir, {"WEXO_TEST_STEP", "sign_in"}}, dir.path());
  // Without a backup file the second step would have nothing to fall back on.
  ASSERT_TRUE(fs::exists(dir.path() / "vault.enc.bak"));
  write(dir.path() / "vault.enc", std::string(64, 'x'));  // the vault itself no longer decrypts
  // The child must find exactly the five kept keys. A backup that still dated from before the wipe
  // would also show the four wiped ones.
  testing::run_child_test("UserDataChild.DISABLED_VaultStep", {data_dir, {"WEXO_TEST_STEP", "read_backup"}},
                          dir.path());
}

}  // namespace
}  // namespace wexo::user_data
