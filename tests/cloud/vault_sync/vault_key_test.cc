// The vault key: its text form both ways against fixed values, its storage
// under the machine key, and the four key commands.
#include "cloud/vault_sync/vault_key.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <vector>

#include "cloud/dpapi.h"
#include "cloud/vault_sync/credentials_fixture.h"
#include "common/base64.h"
#include "support/test_app.h"
#include "wexo_vault/crypto.h"

namespace wexo::cloud::vault_sync {
namespace {

std::string bytes_0_to_31() {
  std::string key;
  for (int i = 0; i < 32; ++i) key += static_cast<char>(i);
  return key;
}

// Digits computed independently (Python's big integers) once and pinned.
TEST(VaultKeyText, Base62AgainstFixedValues) {
  struct Case {
    const char* name;
    std::string key;
    std::string digits;
  } cases[] = {
      {"zero bytes", std::string(32, '\0'), std::string(32, '0')},
      {"0x00 then 1..31: one leading zero digit", bytes_0_to_31(), "03aUlTJC7tjlCTQj2uNU3MFagCXG9LRKRcwGkBIDlf"},
      {"all 0xff: 43 digits", std::string(32, '\xff'), "yhjskwdA6OZ1AL1YmHWZWm8LLG7HjnuCA2j5rOw8Xp1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bytes_to_base62(c.key), c.digits) << c.name;
    auto parsed = parse_vault_key("wexo-vk-" + c.digits);
    ASSERT_TRUE(parsed.ok()) << c.name << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.key) << c.name;
  }
}

TEST(VaultKeyText, RandomKeysRoundTripInAtMost43Digits) {
  for (int i = 0; i < 200; ++i) {
    std::string key;
    ASSERT_TRUE(wexo_vault::random_bytes(32, &key).ok());
    if (i % 4 == 0) key[0] = '\0';
    const std::string digits = bytes_to_base62(key);
    EXPECT_LE(digits.size(), 43u) << digits;
    auto parsed = parse_vault_key("wexo-vk-" + digits);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, key) << digits;
  }
}

TEST(VaultKeyText, ParsingRefusesWithItsMessages) {
  const std::string valid = bytes_to_base62(std::string(32, '\xff'));
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: accepted
  } cases[] = {
      {"blanks around and between", " wexo-vk- " + valid + "\n", ""},
      {"capital prefix", "WEXO-VK-" + valid, "Vault key must start with 'wexo-vk-'"},
      {"seven characters", "wexo-vk", "Vault key must start with 'wexo-vk-'"},
      {"prefix alone", "wexo-vk-", "Invalid vault key length: expected 32 bytes, got 0"},
      {"33 bytes", "wexo-vk-" + valid + "0", "Invalid vault key length: expected 32 bytes, got 33"},
      {"hyphen", "wexo-vk-" + valid.substr(0, 10) + "-" + valid.substr(10), "Invalid base62 character: '-'"},
      {"plus", "wexo-vk-+" + valid, "Invalid base62 character: '+'"},
      {"underscore", "wexo-vk-" + valid + "_", "Invalid base62 character: '_'"},
      {"non-ASCII letter", "wexo-vk-\xc3\xa9" + valid, "Invalid base62 character: '\xc3\xa9'"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_vault_key(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed.ok()) << c.name << ": " << (parsed.ok() ? "" : parsed.error());
    } else {
      ASSERT_FALSE(parsed.ok()) << c.name;
      EXPECT_EQ(parsed.error(), c.error) << c.name;
    }
  }
}

using VaultKeyStorage = testing::FreshVault;

TEST_F(VaultKeyStorage, TheStoredEntryIsTheMachineKeyBlobInBase64) {
  ASSERT_FALSE(has_vault_key());
  auto shown = generate_vault_key();
  ASSERT_TRUE(shown.ok()) << shown.error();
  ASSERT_TRUE(has_vault_key());
  const std::optional<std::string> stored = entry(kVaultKeyEntry);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 80u);
  auto blob = base64::decode(*stored);
  ASSERT_TRUE(blob.ok());
  auto key = dpapi::unprotect(*blob);
  ASSERT_TRUE(key.ok());
  EXPECT_EQ("wexo-vk-" + bytes_to_base62(*key), *shown);
  EXPECT_EQ(log_.messages("[VaultSync]"), std::vector<std::string>{"[VaultSync] Generated new vault key"});
}

TEST_F(VaultKeyStorage, WithoutAKeyLoadingFailsAndTheDisplayIsNothing) {
  EXPECT_EQ(load_local_vault_key().error(), "No vault key stored locally \u2014 generate one first");
  auto shown = get_vault_key_display();
  ASSERT_TRUE(shown.ok());
  EXPECT_FALSE(shown->has_value());
}

TEST_F(VaultKeyStorage, AStoredKeyOfAnotherLengthIsPresentButCorrupt) {
  auto blob = dpapi::protect(std::string(31, 'k'));
  ASSERT_TRUE(blob.ok());
  ASSERT_TRUE(vault::set(kVaultKeyEntry, base64::encode(*blob)).ok());
  EXPECT_TRUE(has_vault_key());
  EXPECT_EQ(load_local_vault_key().error(), "Corrupt vault key: expected 32 bytes, got 31");
  EXPECT_EQ(get_vault_key_display().error(), "Corrupt vault key: expected 32 bytes, got 31");
  EXPECT_EQ(ensure_vault_key().error(), "Corrupt vault key: expected 32 bytes, got 31");
}

TEST_F(VaultKeyStorage, StoringAParsedKeyShowsTheSameText) {
  ASSERT_TRUE(store_vault_key(bytes_0_to_31()).ok());
  auto shown = get_vault_key_display();
  ASSERT_TRUE(shown.ok());
  EXPECT_EQ(**shown, "wexo-vk-03aUlTJC7tjlCTQj2uNU3MFagCXG9LRKRcwGkBIDlf");
  auto loaded = load_local_vault_key();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(*loaded, bytes_0_to_31());
}

// Without the one lock, two first calls could each generate a key and
// answer it while only the later one stays stored.
TEST_F(VaultKeyStorage, SimultaneousEnsuresAllAnswerTheKeyThatStaysStored) {
  std::vector<std::future<Result<std::string>>> calls;
  for (int i = 0; i < 6; ++i) calls.push_back(std::async(std::launch::async, ensure_vault_key));
  std::set<std::string> answered;
  for (auto& call : calls) {
    Result<std::string> shown = call.get();
    ASSERT_TRUE(shown.ok()) << shown.error();
    answered.insert(*shown);
  }
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(**get_vault_key_display(), *answered.begin());
  EXPECT_EQ(log_.messages("[VaultSync] Generated").size(), 1u);
}

class VaultKeyCommands : public testing::FreshVault {
 protected:
  void TearDown() override { testing::stop_test_app(app_); }
  testing::Answer call(const char* command) { return testing::invoke_and_wait(app_, command); }
  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(VaultKeyCommands, AnswerTheirObjects) {
  EXPECT_EQ(call("vault_has_key").body, (json{{"has_key", false}}));
  EXPECT_EQ(call("vault_get_key_display").body, (json{{"vault_key", nullptr}}));
  const testing::Answer ensured = call("vault_ensure_key");
  ASSERT_TRUE(ensured.ok) << ensured.body;
  EXPECT_EQ(call("vault_ensure_key").body, ensured.body);
  EXPECT_EQ(call("vault_get_key_display").body, ensured.body);
  EXPECT_EQ(call("vault_has_key").body, (json{{"has_key", true}}));

  const testing::Answer first = call("vault_generate_key");
  const testing::Answer second = call("vault_generate_key");
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_NE(first.body, second.body);
  EXPECT_NE(first.body, ensured.body);
  EXPECT_EQ(call("vault_get_key_display").body, second.body);
}

TEST_F(VaultKeyCommands, AnUndecodableEntryIsPresentAndTheDisplayRejects) {
  ASSERT_TRUE(vault::set(kVaultKeyEntry, "not base64!").ok());
  EXPECT_EQ(call("vault_has_key").body, (json{{"has_key", true}}));
  const testing::Answer shown = call("vault_get_key_display");
  ASSERT_FALSE(shown.ok);
  EXPECT_EQ(shown.error(), "Invalid symbol 32, offset 3.");
}

}  // namespace
}  // namespace wexo::cloud::vault_sync
