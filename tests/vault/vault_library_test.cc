// The vault library against its file on disk: the format (decrypted here
// independently), the backup, recovery, and every way a load can go wrong.
#include "wexo_vault/vault.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <thread>

#include "common/json.h"
#include "vault/locked_memory.h"
#include "vault/scratch.h"
#include "wexo_vault/crypto.h"

namespace wexo_vault {
namespace {

namespace fs = std::filesystem;
using wexo::json;
using wexo::testing::read_bytes;
using wexo::testing::write_bytes;

const VaultKeyMaterial kMaterial{
    .word = "test-word!", .separator = "##", .host_fallback = "nohost-42", .user_fallback = "nouser-42",
    .salt = "test-salt-18-bytes"};

// The key that a vault file of host `host` and user `user` is sealed under.
std::string key_for(const std::string& host, const std::string& user, const VaultKeyMaterial& m = kMaterial) {
  std::string key;
  EXPECT_TRUE(pbkdf2_hmac_sha256(m.word + m.separator + host + m.separator + user, m.salt, 100000, &key).ok());
  return key;
}

std::string seal(const std::string& key, const std::string& plaintext) {
  std::string sealed;
  EXPECT_TRUE(aes_gcm_seal(key, plaintext, &sealed).ok());
  return sealed;
}

// The plaintext of a vault file, or "" when it does not open under `key`.
std::string open_file(const fs::path& file, const std::string& key) {
  std::string plaintext;
  return aes_gcm_open(key, read_bytes(file), &plaintext).ok() ? plaintext : "";
}

std::optional<std::string> get_value(std::string_view key) {
  std::optional<std::string> value;
  const Status status = get(key, &value);
  EXPECT_TRUE(status.ok()) << status.message();
  return value;
}

void set_value(std::string_view key, std::string_view value) {
  const Status status = set(key, value);
  ASSERT_TRUE(status.ok()) << status.message();
}

std::vector<fs::path> files_named(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
  }
  return found;
}

class VaultLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("COMPUTERNAME", "host-a");
    env_.set("HOSTNAME", std::nullopt);
    env_.set("USERNAME", "user-a");
    env_.set("USER", std::nullopt);
    set_key_material(kMaterial);
    dir_ = wexo::testing::scratch_dir() / "missing" / ".wexo";
    reopen();
  }

  // Marks the vault unloaded, so that the next operation reads the file again.
  void reopen(const std::string& name = "vault.enc") { set_path(dir_ / name); }

  fs::path vault_file() const { return dir_ / "vault.enc"; }
  fs::path backup_file() const { return dir_ / "vault.enc.bak"; }

  wexo::testing::ScopedEnv env_;
  fs::path dir_;
};

TEST_F(VaultLibraryTest, SavesTheWholeVaultSealedAndKeepThePreviousFileAsBackup) {
  EXPECT_EQ(get_value("teller.app_id"), std::nullopt);
  EXPECT_FALSE(fs::exists(dir_)) << "a read creates nothing";

  set_value("teller.app_id", "app-secret-1");
  ASSERT_TRUE(fs::exists(vault_file())) << "the first save creates the folder and its missing parents";
  EXPECT_FALSE(fs::exists(backup_file())) << "there was no previous file";
  EXPECT_EQ(wexo::testing::mode_of(dir_), 0700);
  EXPECT_EQ(wexo::testing::mode_of(vault_file()), 0600);
  const std::string first = read_bytes(vault_file());

  set_value("teller.key_pem", "-----BEGIN PRIVATE KEY----- pem-secret-2");
  EXPECT_EQ(read_bytes(backup_file()), first);

  // Nonce, ciphertext and tag of the compact JSON object, under the key of
  // these host and user names; no stored text appears in the clear.
  const std::string file = read_bytes(vault_file());
  const std::string plaintext = open_file(vault_file(), key_for("host-a", "user-a"));
  EXPECT_EQ(json::parse(plaintext),
            (json{{"teller.app_id", "app-secret-1"}, {"teller.key_pem", "-----BEGIN PRIVATE KEY----- pem-secret-2"}}));
  EXPECT_EQ(file.size(), 12 + plaintext.size() + 16);
  for (const char* secret : {"app-secret-1", "pem-secret-2", "teller.app_id", "PRIVATE KEY"}) {
    EXPECT_EQ(file.find(secret), std::string::npos) << secret;
  }
  EXPECT_TRUE(files_named(dir_, ".vault.enc.tmp").empty()) << "no temporary file is left behind";

  reopen();
  EXPECT_EQ(get_value("teller.app_id"), "app-secret-1");
}

TEST_F(VaultLibraryTest, TheKeyComesFromTheHostAndUserVariablesInTheirOrder) {
  struct Case {
    const char* name;
    std::optional<std::string> computername, hostname, username, user;
    std::string host, user_name;  // what the password must hold
  };
  const Case cases[] = {
      {"first variables", "pc", "box", "ann", "bob", "pc", "ann"},
      {"second variables", std::nullopt, "box", std::nullopt, "bob", "box", "bob"},
      {"fallbacks", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "nohost-42", "nouser-42"},
      {"not UTF-8 counts as absent", "\xff\xfe", "box", "ann\xc3", std::nullopt, "box", "nouser-42"},
      {"empty values count", "", "box", "", "bob", "", ""},
  };
  for (const Case& c : cases) {
    env_.set("COMPUTERNAME", c.computername);
    env_.set("HOSTNAME", c.hostname);
    env_.set("USERNAME", c.username);
    env_.set("USER", c.user);
    fs::create_directories(dir_);
    write_bytes(vault_file(), seal(key_for(c.host, c.user_name), R"({"k":"opened"})"));
    reopen();
    EXPECT_EQ(get_value("k"), "opened") << c.name;
  }
}

TEST_F(VaultLibraryTest, AFileThatOpensToAnythingButAnObjectOfStringsIsAnEmptyVaultSilently) {
  const std::string key = key_for("host-a", "user-a");
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"12 bytes", std::string(12, 'x')},
      {"not JSON", seal(key, "not json")},
      {"an array", seal(key, R"(["a"])")},
      {"a value that is not a string", seal(key, R"({"a":"b","n":1})")},
  };
  fs::create_directories(dir_);
  for (const Case& c : cases) {
    write_bytes(vault_file(), c.file);
    reopen();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(get_value("a"), std::nullopt) << c.name;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
  }
}

TEST_F(VaultLibraryTest, AVaultOfOtherNamesIsNeverOverwrittenButMovedAside) {
  set_value("bank", "first");
  set_value("bank", "second");
  const std::string vault_bytes = read_bytes(vault_file());
  const std::string backup_bytes = read_bytes(backup_file());

  env_.set("USERNAME", "user-b");
  reopen();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(get_value("bank"), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vault: decryption failed, attempting backup recovery\n"
            "vault: backup recovery also failed, starting with empty vault\n");
  EXPECT_EQ(read_bytes(vault_file()), vault_bytes) << "the broken file stays until the next save";

  ::testing::internal::CaptureStderr();
  set_value("other", "value");
  const std::string moved_lines = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(moved_lines, ::testing::HasSubstr("vault.enc could not be decrypted; moved it aside to"));
  EXPECT_THAT(moved_lines, ::testing::HasSubstr("vault.enc.bak could not be decrypted; moved it aside to"));

  const auto moved_vaults = files_named(dir_, "vault.enc.unreadable-");
  const auto moved_backups = files_named(dir_, "vault.enc.bak.unreadable-");
  ASSERT_EQ(moved_vaults.size(), 1u);
  ASSERT_EQ(moved_backups.size(), 1u);
  EXPECT_EQ(read_bytes(moved_vaults[0]), vault_bytes);
  EXPECT_EQ(read_bytes(moved_backups[0]), backup_bytes);
  EXPECT_FALSE(fs::exists(backup_file())) << "nothing unreadable was copied over the backup";
  EXPECT_EQ(json::parse(open_file(vault_file(), key_for("host-a", "user-b"))), (json{{"other", "value"}}));
  // Under the old names the moved file still holds everything.
  EXPECT_EQ(json::parse(open_file(moved_vaults[0], key_for("host-a", "user-a"))), (json{{"bank", "second"}}));
}

TEST_F(VaultLibraryTest, ADamagedVaultIsRecoveredFromItsBackupAndTheBackupIsKept) {
  set_value("bank", "first");
  set_value("bank", "second");
  const std::string backup_bytes = read_bytes(backup_file());
  std::string damaged = read_bytes(vault_file());
  damaged[20] ^= 0x01;
  write_bytes(vault_file(), damaged);

  reopen();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(get_value("bank"), "first");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vault: decryption failed, attempting backup recovery\nvault: recovered from backup\n");

  ::testing::internal::CaptureStderr();
  set_value("more", "x");
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_bytes(backup_file()), backup_bytes) << "the damaged file was not copied over the good backup";
  ASSERT_EQ(files_named(dir_, "vault.enc.unreadable-").size(), 1u);
  reopen();
  EXPECT_EQ(get_value("bank"), "first");
  EXPECT_EQ(get_value("more"), "x");
}

TEST_F(VaultLibraryTest, WithOnlyTheOlderFileNameItIsReadInThisFormatAndSavedAsVaultEnc) {
  fs::create_directories(dir_);
  const std::string older = seal(key_for("host-a", "user-a"), R"({"teller.app_id":"A"})");
  write_bytes(dir_ / "vault.json", older);
  reopen();
  EXPECT_EQ(get_value("teller.app_id"), "A");
  set_value("x", "y");
  EXPECT_EQ(json::parse(open_file(vault_file(), key_for("host-a", "user-a"))), (json{{"teller.app_id", "A"}, {"x", "y"}}));
  EXPECT_EQ(read_bytes(dir_ / "vault.json"), older);
  EXPECT_FALSE(fs::exists(backup_file()));
}

TEST_F(VaultLibraryTest, DeleteSavesOnlyWhenTheKeyWasPresent) {
  set_value("a", "1");
  const std::string before = read_bytes(vault_file());
  bool deleted = true;
  ASSERT_TRUE(delete_key("absent", &deleted).ok());
  EXPECT_FALSE(deleted);
  EXPECT_EQ(read_bytes(vault_file()), before);
  EXPECT_FALSE(fs::exists(backup_file()));

  ASSERT_TRUE(delete_key("a", &deleted).ok());
  EXPECT_TRUE(deleted);
  EXPECT_EQ(read_bytes(backup_file()), before);
  reopen();
  EXPECT_EQ(get_value("a"), std::nullopt);
}

TEST_F(VaultLibraryTest, ListComparesPrefixesByteByByte) {
  for (const char* key : {"teller.app_id", "teller.key_pem", "Teller.x", "llm.anthropic_api_key"}) set_value(key, "v");
  struct Case {
    const char* prefix;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"", {"Teller.x", "llm.anthropic_api_key", "teller.app_id", "teller.key_pem"}},
      {"teller.", {"teller.app_id", "teller.key_pem"}},
      {"Teller", {"Teller.x"}},
      {"teller.app_id.", {}},
      {"TELLER", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    ASSERT_TRUE(list(c.prefix, &keys).ok());
    EXPECT_THAT(keys, ::testing::UnorderedElementsAreArray(c.keys)) << c.prefix;
  }
}

TEST_F(VaultLibraryTest, WipeExceptKeepsTheListedKeysAndAlwaysSaves) {
  struct Case {
    const char* name;
    std::vector<std::string> keep;
    json left;
  };
  const Case cases[] = {
      {"empty list", {}, json::object()},
      {"some kept", {"teller.app_id", "not.there"}, {{"teller.app_id", "A"}}},
      {"nothing removed", {"teller.app_id", "llm.key"}, {{"llm.key", "K"}, {"teller.app_id", "A"}}},
  };
  for (const Case& c : cases) {
    set_value("teller.app_id", "A");
    set_value("llm.key", "K");
    const std::string before = read_bytes(vault_file());
    ASSERT_TRUE(wipe_except(c.keep).ok()) << c.name;
    EXPECT_NE(read_bytes(vault_file()), before) << c.name << ": saved again";
    EXPECT_EQ(json::parse(open_file(vault_file(), key_for("host-a", "user-a"))), c.left) << c.name;
  }
}

TEST_F(VaultLibraryTest, SetPathLoadsTheOtherFileOnTheNextAccess) {
  set_value("where", "first file");
  reopen("other.enc");
  EXPECT_EQ(get_value("where"), std::nullopt);
  set_value("where", "second file");
  reopen();
  EXPECT_EQ(get_value("where"), "first file");
  EXPECT_TRUE(fs::exists(dir_ / "other.enc"));
}

TEST_F(VaultLibraryTest, AFailedSaveReportsAndKeepsTheChangeForTheNextSave) {
  fs::create_directories(vault_file());  // a folder where the file should be
  const Status failed = set("a", "1");
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(failed.message(), ::testing::StartsWith("vault write failed: "));
  EXPECT_EQ(get_value("a"), "1");
  fs::remove(vault_file());
  set_value("b", "2");
  reopen();
  EXPECT_EQ(get_value("a"), "1");
  EXPECT_EQ(get_value("b"), "2");
}

TEST_F(VaultLibraryTest, SetAllWritesEveryEntryInOneSave) {
  set_value("kept", "old");
  set_value("a", "old a");
  ASSERT_TRUE(set_all({{"a", "new a"}, {"b", "new b"}, {"a", "last a"}}).ok());
  reopen();
  EXPECT_EQ(get_value("a"), "last a");
  EXPECT_EQ(get_value("b"), "new b");
  EXPECT_EQ(get_value("kept"), "old");
}

TEST_F(VaultLibraryTest, AFailedSetAllLeavesNoneOfItsEntriesInMemoryOrOnDisk) {
  set_value("a", "old a");
  const fs::path saved = dir_ / "saved.enc";
  fs::rename(vault_file(), saved);
  fs::create_directories(vault_file());  // a folder where the file should be
  const Status failed = set_all({{"a", "new a"}, {"b", "new b"}});
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(failed.message(), ::testing::StartsWith("vault write failed: "));
  EXPECT_EQ(get_value("a"), "old a");
  EXPECT_EQ(get_value("b"), std::nullopt);
  fs::remove(vault_file());
  set_value("c", "later save");  // must not carry the failed entries along
  reopen();
  EXPECT_EQ(get_value("a"), "old a");
  EXPECT_EQ(get_value("b"), std::nullopt);
  EXPECT_EQ(get_value("c"), "later save");
}

TEST_F(VaultLibraryTest, SetAllWithOneTextThatIsNotUtf8WritesNothing) {
  EXPECT_EQ(set_all({{"a", "fine"}, {"b", "\xff"}}).message(), "vault keys and values must be valid UTF-8");
  EXPECT_EQ(get_value("a"), std::nullopt);
  EXPECT_FALSE(fs::exists(vault_file()));
}

TEST_F(VaultLibraryTest, TextsThatAreNotUtf8AreRefusedAndNothingChanges) {
  for (const auto& [key, value] : {std::pair{"k", "\xff"}, std::pair{"\xc3(", "v"}}) {
    const Status refused = set(key, value);
    EXPECT_EQ(refused.message(), "vault keys and values must be valid UTF-8");
  }
  std::vector<std::string> keys;
  ASSERT_TRUE(list("", &keys).ok());
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(fs::exists(vault_file()));
}

TEST_F(VaultLibraryTest, WithoutKeyMaterialEveryOperationFails) {
  set_key_material({});
  std::optional<std::string> value;
  EXPECT_EQ(get("a", &value).message(), "vault key material is not configured");
  EXPECT_EQ(set("a", "b").message(), "vault key material is not configured");
  EXPECT_FALSE(fs::exists(vault_file()));
}

TEST_F(VaultLibraryTest, ConcurrentWritersAllLand) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 6; ++t) {
    writers.emplace_back([t] { EXPECT_TRUE(set("key" + std::to_string(t), std::to_string(t)).ok()); });
  }
  for (auto& writer : writers) writer.join();
  reopen();
  std::vector<std::string> keys;
  ASSERT_TRUE(list("key", &keys).ok());
  EXPECT_EQ(keys.size(), 6u);
}

TEST(VaultLibraryDeathTest, AFailedHolderPoisonsTheLockForTheRestOfTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto poisoned_everywhere = [] {
    set_key_material(kMaterial);
    set_path(wexo::testing::scratch_dir() / "vault.enc");
    if (!set("before", "1").ok()) return false;
    test_fail_while_holding_lock();
    std::optional<std::string> value;
    bool deleted = false;
    std::vector<std::string> keys;
    const Status results[] = {get("before", &value), set("a", "b"), delete_key("before", &deleted), list("", &keys),
                              wipe_except({})};
    for (const Status& result : results) {
      if (result.message() != kPoisonedLock) return false;
    }
    set_path(wexo::testing::scratch_dir() / "other.enc");  // does nothing, reports nothing
    return get("before", &value).message() == kPoisonedLock;
  };
  EXPECT_EXIT(std::exit(poisoned_everywhere() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(VaultLibraryTest, TheKeyIsDerivedOnceForTheSameMaterialAndNames) {
  const std::size_t before = test_key_derivations();
  for (int i = 0; i < 5; ++i) {
    const std::string key = "k" + std::to_string(i);
    set_value(key, "v");
    reopen();
    EXPECT_EQ(get_value(key), "v");
  }
  EXPECT_EQ(test_key_derivations() - before, 1u) << "five saves and five loads";
  EXPECT_EQ(json::parse(open_file(vault_file(), key_for("host-a", "user-a"))).size(), 5u);
}

TEST_F(VaultLibraryTest, OtherNamesOrOtherMaterialNeverReuseTheKeptKey) {
  VaultKeyMaterial other_salt = kMaterial;
  other_salt.salt = "another-salt";
  VaultKeyMaterial other_word = kMaterial;
  other_word.word = "another-word";
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string key;  // the key that the next save must seal under
  };
  const Case cases[] = {
      {"other user name", [&] { env_.set("USERNAME", "user-b"); }, key_for("host-a", "user-b")},
      {"other host name", [&] { env_.set("COMPUTERNAME", "host-b"); }, key_for("host-b", "user-a")},
      {"other salt", [&] { set_key_material(other_salt); }, key_for("host-a", "user-a", other_salt)},
      {"other word", [&] { set_key_material(other_word); }, key_for("host-a", "user-a", other_word)},
  };
  for (const Case& c : cases) {
    env_.set("COMPUTERNAME", "host-a");
    env_.set("USERNAME", "user-a");
    set_key_material(kMaterial);
    reopen(std::string(c.name) + " before.enc");
    set_value("k", "before");  // the key of kMaterial, host-a and user-a is kept now
    c.change();
    reopen(std::string(c.name) + " after.enc");
    set_value("k", "after");
    EXPECT_EQ(open_file(dir_ / (std::string(c.name) + " after.enc"), c.key), R"({"k":"after"})") << c.name;
  }
}

TEST_F(VaultLibraryTest, TheKeptKeyLivesInLockedMemoryUntilTheMaterialChanges) {
  if (!wexo::testing::kMemoryLockingIsReal) GTEST_SKIP() << "AddressSanitizer makes mlock do nothing";
  const long without_key = wexo::testing::locked_bytes();  // SetUp set the material: no key is kept
  set_value("a", "1");
  EXPECT_EQ(wexo::testing::locked_bytes() - without_key, ::sysconf(_SC_PAGESIZE));
  set_key_material(kMaterial);
  EXPECT_EQ(wexo::testing::locked_bytes(), without_key) << "the dropped key's page is given back";
}

TEST(VaultLibraryDeathTest, WithoutLockableMemoryTheKeyIsDerivedForEveryUse) {
  if (!wexo::testing::kMemoryLockingIsReal) GTEST_SKIP() << "AddressSanitizer makes mlock do nothing";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto works_unlocked = [] {
    if (!wexo::testing::forbid_locking_memory()) return 2;
    set_key_material(kMaterial);
    set_path(wexo::testing::scratch_dir() / "vault.enc");
    const std::size_t before = test_key_derivations();
    ::testing::internal::CaptureStderr();
    const bool stored = set("a", "1").ok() && set("b", "2").ok();
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::optional<std::string> value;
    if (!stored || !get("a", &value).ok() || value != "1") return 3;
    if (test_key_derivations() - before != 2) return 4;
    const std::string line = "vault: the key cannot be kept in locked memory";
    if (said.find(line) != 0 || said.find(line, 1) != std::string::npos) return 5;  // said once
    return 0;
  };
  EXPECT_EXIT(std::exit(works_unlocked()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace wexo_vault
