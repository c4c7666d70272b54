// The one-time migration of the older vault file, through the start-up of a
// second process (init() on a fresh data directory), and its two steps.
#include "vault/migration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "cloud/dpapi.h"
#include "vault/helper_process.h"
#include "vault/scratch.h"
#include "wexo_vault/crypto.h"

namespace wexo::vault {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::run_vault_helper;
using testing::write_bytes;

// Builds older vault files byte by byte, lets a helper process start on them, and compares what it
// prints and leaves on disk. The flattening and decryption steps are also called directly. For a
// full run, a test writes the encrypted file and its protected passphrase into a new home, runs
// "init", then reads the entries back through a separate "dump" run, so only what reached the disk
// counts. The passphrase must be written under the machine key of the same data directory. These
// two lines are expected when "init" finds vault.json but no vault.enc and the migration succeeds.
constexpr const char* kLibraryLines =
    "vault: decryption failed, attempting backup recovery\n"
    "vault: backup recovery also failed, starting with empty vault\n";

// The older file's bytes: 32-byte salt, then nonce, ciphertext and tag under
// PBKDF2-HMAC-SHA256 (600,000 iterations) of the passphrase.
std::string legacy_vault_bytes(const std::string& plaintext, const std::string& passphrase) {
  std::string salt;
  std::string key;
  std::string sealed;
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
  // string.
  EXPECT_TRUE(wexo_vault::random_bytes(32, &salt).ok());
  EXPECT_TRUE(wexo_vault::pbkdf2_hmac_sha256(passphrase, salt, 600000, &key).ok());
  EXPECT_TRUE(wexo_vault::aes_gcm_seal(key, plaintext, &sealed).ok());
  // The overhead is 32 + 12 + 16 = 60 bytes, so "{}" makes a file of 62.
  return salt + sealed;
}

// ".vault_passphrase": the passphrase protected by the machine key of `dir`.
void write_passphrase(const fs::path& dir, const std::string& passphrase) {
  // Creates the machine key file in `dir` if there is none yet.
  const auto blob = cloud::dpapi::protect(passphrase, cloud::dpapi::machine_key_path(dir));
  // A failure here returns from this function only; the calling test goes on without a passphrase
  // file.
  ASSERT_TRUE(blob.ok()) << blob.error();
  write_bytes(dir / ".vault_passphrase", *blob);
}

// A fresh HOME whose data directory exists.
struct Home {
  fs::path home = testing::scratch_dir();
  // Built from `home`, so it must be declared after it.
  fs::path dir = home / ".wexo";
  Home() { fs::create_directories(dir); }

  json entries() const {
    const auto dumped = run_vault_helper(home, {"dump"});
    EXPECT_EQ(dumped.exit_code, 0) << dumped.err;
    // With exceptions off, output that is not JSON gives a discarded value and the comparison in
    // the test fails, where a throw would hide it.
    return json::parse(dumped.out, nullptr, false);
  }
};

// Four leaves once flattened: two under "teller", then "count" and "flag". The migration messages
// below count these.
const json kNested = {{"teller", {{"app_id", "A"}, {"cert_pem", "B"}}}, {"count", 3}, {"flag", true}};

TEST(LegacyVault, FlattensNestedObjectsToDottedKeysAndOtherValuesToJsonText) {
  EXPECT_EQ(flatten_value_map(kNested), (std::map<std::string, std::string>{
                                             {"teller.app_id", "A"}, {"teller.cert_pem", "B"}, {"count", "3"}, {"flag", "true"}}));
  // An empty object has no leaf and so leaves no entry, while a list stays whole as one text.
  // "deep" holds "a", which holds "b", giving "deep.a.b".
  const json others = {{"n", nullptr}, {"list", {1, 2}}, {"empty", json::object()}, {"deep", {{"a", {{"b", 1.5}}}}}};
  EXPECT_EQ(flatten_value_map(others),
            (std::map<std::string, std::string>{{"n", "null"}, {"list", "[1,2]"}, {"deep.a.b", "1.5"}}));
}

TEST(LegacyVault, DecryptsOnlyUnderItsPassphraseAndOnlyAnObject) {
  const std::string bytes = legacy_vault_bytes(kNested.dump(), "right");
  const auto opened = decrypt_legacy_vault(bytes, "right");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(*opened, kNested);
  EXPECT_EQ(decrypt_legacy_vault(bytes, "wrong").error(), "decryption failed (wrong passphrase?)");
  // The passphrase is right here, so decryption succeeds and the error comes from the parser.
  EXPECT_THAT(decrypt_legacy_vault(legacy_vault_bytes("{not json", "p"), "p").error(), ::testing::StartsWith("JSON parse: "));
}

TEST(LegacyVaultMigration, MovesEveryEntryOnceAndKeepsValuesAlreadyInTheVault) {
  Home fresh;
  write_bytes(fresh.dir / "vault.json", legacy_vault_bytes(kNested.dump(), "pass phrase"));
  write_passphrase(fresh.dir, "pass phrase");
  write_bytes(fresh.dir / "vault.json.migrated", "an earlier leftover");

  const auto first = run_vault_helper(fresh.home, {"init"});
  // With no vault.enc yet, the library first reads vault.json as a vault file and cannot.
  EXPECT_EQ(first.err, std::string(kLibraryLines) + "vault migration: migrated 4 keys from vault.json to vault.enc\n");
  EXPECT_EQ(fresh.entries(), (json{{"teller.app_id", "A"}, {"teller.cert_pem", "B"}, {"count", "3"}, {"flag", "true"}}));
  EXPECT_FALSE(fs::exists(fresh.dir / "vault.json"));
  EXPECT_NE(read_bytes(fresh.dir / "vault.json.migrated"), "an earlier leftover") << "the old name is replaced";
  EXPECT_TRUE(fs::exists(fresh.dir / ".vault_passphrase"));
  // vault.json has been renamed and vault.enc exists, so neither the library nor the migration has
  // anything to report.
  EXPECT_EQ(run_vault_helper(fresh.home, {"init"}).err, "") << "the next start does nothing";

  Home existing;
  // Creates vault.enc first, so the library's two lines are not expected below. One of the four
  // keys is already taken, which leaves 3 to migrate.
  ASSERT_EQ(run_vault_helper(existing.home, {"set", "teller.app_id", "current"}).exit_code, 0);
  write_bytes(existing.dir / "vault.json", legacy_vault_bytes(kNested.dump(), "p"));
  write_passphrase(existing.dir, "p");
  EXPECT_EQ(run_vault_helper(existing.home, {"init"}).err, "vault migration: migrated 3 keys from vault.json to vault.enc\n");
  EXPECT_EQ(existing.entries()["teller.app_id"], "current");
}

TEST(LegacyVaultMigration, AFileThatCannotBeMigratedStaysForTheNextStart) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> prepare;
    std::string printed;  // by init(), exactly
  };
  const Case cases[] = {
      {"nothing there", [](const fs::path&) {}, ""},
      {"no passphrase file",
       [](const fs::path& dir) { write_bytes(dir / "vault.json", legacy_vault_bytes("{}", "p")); }, ""},
      {"44 bytes",
       [](const fs::path& dir) {
         // 44 is the 32-byte salt plus the 12-byte nonce, with nothing after them.
         write_bytes(dir / "vault.json", std::string(44, 'x'));
         write_passphrase(dir, "p");
       },
       "vault migration: vault.json too short, skipping\n"},
      {"45 bytes pass the length test",
       [](const fs::path& dir) {
         // Still below the 60 bytes of salt, nonce and tag, but the length test lets it through
         // and decryption refuses it.
         write_bytes(dir / "vault.json", std::string(45, 'x'));
         write_passphrase(dir, "p");
       },
       "vault migration: failed to decrypt vault.json: decryption failed (wrong passphrase?)\n"},
      {"wrong passphrase",
       [](const fs::path& dir) {
         write_bytes(dir / "vault.json", legacy_vault_bytes(kNested.dump(), "right"));
         write_passphrase(dir, "wrong");
       },
       "vault migration: failed to decrypt vault.json: decryption failed (wrong passphrase?)\n"},
      {"empty object",
       [](const fs::path& dir) {
         write_bytes(dir / "vault.json", legacy_vault_bytes("{}", "p"));
         write_passphrase(dir, "p");
       },
       "vault migration: old vault is empty, skipping\n"},
      {"passphrase blob too short",
       [](const fs::path& dir) {
         write_bytes(dir / "vault.json", legacy_vault_bytes(kNested.dump(), "p"));
         // Five bytes, refused by the length rule before any key is used.
         write_bytes(dir / ".vault_passphrase", "short");
       },
       "vault migration: failed to load passphrase: DPAPI unprotect: ciphertext too short to contain nonce + tag\n"},
      {"passphrase not UTF-8",
       [](const fs::path& dir) {
         // The vault file is sealed under the same byte, so the passphrase would match; only its
         // encoding stops the migration, as 0xff cannot occur in UTF-8.
         write_bytes(dir / "vault.json", legacy_vault_bytes(kNested.dump(), "\xff"));
         write_passphrase(dir, "\xff");
       },
       "vault migration: failed to load passphrase: UTF-8: invalid UTF-8 sequence\n"},
  };
  for (const Case& c : cases) {
    Home home;
    c.prepare(home.dir);
    // Empty stands for "no file", which is the first case only; the others write at least 44
    // bytes.
    const std::string before = fs::exists(home.dir / "vault.json") ? read_bytes(home.dir / "vault.json") : "";
    const auto started = run_vault_helper(home.home, {"init"});
    // A migration that cannot be done does not make the start fail.
    EXPECT_EQ(started.exit_code, 0) << c.name;
    // An exact match, so the library's two recovery lines must not appear in these cases.
    EXPECT_EQ(started.err, c.printed) << c.name;
    if (!before.empty()) {
      EXPECT_EQ(read_bytes(home.dir / "vault.json"), before) << c.name;
    }
    EXPECT_FALSE(fs::exists(home.dir / "vault.json.migrated")) << c.name;
    // No new vault may be left behind, since the next start has to find the same situation and try
    // again.
    EXPECT_FALSE(fs::exists(home.dir / "vault.enc")) << c.name;
  }
}

}  // namespace
}  // namespace wexo::vault
