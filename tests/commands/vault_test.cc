// The vault commands: their answers, the key check with its exact texts, and
// what they write.
#include "commands/vault.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "host/ipc.h"
#include "support/busy_workers.h"
#include "support/test_app.h"
#include "vault/scratch.h"
#include "wexo_vault/vault.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using testing::invoke_and_wait;

// Each test points the vault at its own file before its first call. The file is not created here,
// so a test starts with no vault on disk.
class VaultCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { wexo_vault::set_path(vault_file_); }
  void TearDown() override { testing::stop_test_app(app_); }

  testing::Answer call(const char* command, json args) { return invoke_and_wait(app_, command, std::move(args)); }

  host::AppHandle app_ = testing::make_test_app();
  fs::path vault_file_ = testing::scratch_dir() / "vault.enc";
};

TEST_F(VaultCommandsTest, SetGetDeleteAndListAnswerTheirObjects) {
  // Reading from a vault that has no file yet is not an error: an unset key answers null.
  EXPECT_EQ(call("vault_get", {{"field_path", "never.set"}}).body, (json{{"value", nullptr}}));
  EXPECT_EQ(call("vault_set", {{"field_path", "llm.openai_api_key"}, {"value", "sk-1"}}).body, (json{{"status", "saved"}}));
  EXPECT_EQ(call("vault_set", {{"field_path", "llm.empty"}, {"value", ""}}).body, (json{{"status", "saved"}}));
  EXPECT_EQ(call("vault_get", {{"field_path", "llm.openai_api_key"}}).body, (json{{"value", "sk-1"}}));
  // A stored empty text comes back as "", which keeps it distinct from the null of a key that was
  // never set.
  EXPECT_EQ(call("vault_get", {{"field_path", "llm.empty"}}).body, (json{{"value", ""}}));

  const auto listed = call("vault_list", {{"prefix", "llm."}});
  ASSERT_TRUE(listed.ok);
  EXPECT_EQ(listed.body.size(), 1u);
  // Compared as sets, so the test does not depend on the order in which keys are listed.
  EXPECT_EQ(std::set<std::string>(listed.body["keys"].begin(), listed.body["keys"].end()),
            (std::set<std::string>{"llm.empty", "llm.openai_api_key"}));
  // The prefix is matched by case, and no match gives an empty array instead of null.
  EXPECT_EQ(call("vault_list", {{"prefix", "LLM."}}).body, (json{{"keys", json::array()}}));

  EXPECT_EQ(call("vault_delete", {{"field_path", "llm.empty"}}).body, (json{{"deleted", true}}));
  const std::string before = testing::read_bytes(vault_file_);
  EXPECT_EQ(call("vault_delete", {{"field_path", "llm.empty"}}).body, (json{{"deleted", false}}));
  EXPECT_EQ(testing::read_bytes(vault_file_), before) << "deleting an absent key rewrites nothing";
}

TEST_F(VaultCommandsTest, TheKeyCheckRejectsWithItsTextsAndListIsNotChecked) {
  struct Case {
    const char* name;
    std::string key;
    const char* error;  // nullptr: accepted
  };
  const std::string three_byte = "\xe2\x82\xac";  // the euro sign
  std::string key_171_chars;
  // 171 characters of three bytes each make 513 bytes. They are refused although far fewer than
  // 512 characters, so the limit counts bytes whatever the message says.
  for (int i = 0; i < 171; ++i) key_171_chars += three_byte;
  // The limits are tested from both sides: 512 bytes pass and 513 fail, and U+0085 is a control
  // character while U+00A0, just past that range, is accepted.
  const Case cases[] = {
      {"empty", "", "Field path must not be empty"},
      {"512 bytes", std::string(512, 'k'), nullptr},
      {"513 bytes", std::string(513, 'k'), "Field path too long (max 512 chars)"},
      {"171 three-byte characters", key_171_chars, "Field path too long (max 512 chars)"},
      {"tab", "a\tb", "Field path contains invalid characters"},
      {"newline", "a\nb", "Field path contains invalid characters"},
      {"NUL", std::string("a\0b", 3), "Field path contains invalid characters"},
      {"DEL", "a\x7f", "Field path contains invalid characters"},
      {"C1 control U+0085", "a\xc2\x85", "Field path contains invalid characters"},
      {"U+00A0 is printable", "a\xc2\xa0", nullptr},
      {"spaces, dots and slashes", "my key/with.dots and spaces", nullptr},
  };
  for (const Case& c : cases) {
    // Get runs before set, so an accepted key is first read while unset, and delete comes last and
    // removes it again. The value is sent to all three commands, and the two that have no use for
    // it ignore it.
    for (const char* command : {"vault_get", "vault_set", "vault_delete"}) {
      const auto answer = call(command, {{"field_path", c.key}, {"value", "v"}});
      if (c.error) {
        EXPECT_EQ(answer.error(), c.error) << c.name << " " << command;
      } else {
        EXPECT_TRUE(answer.ok) << c.name << " " << command << ": " << answer.body.dump();
      }
    }
  }
  // A prefix of 600 bytes, one with a tab and the empty one would all fail the key check, yet
  // listing accepts them.
  for (const std::string& prefix : {std::string(600, 'p'), std::string("a\tb"), std::string()}) {
    EXPECT_TRUE(call("vault_list", {{"prefix", prefix}}).ok);
  }
}

TEST_F(VaultCommandsTest, ArgumentsAreCheckedBeforeTheBody) {
  // A missing argument and one of the wrong type are both refused by name. The number 1 is not
  // turned into text, and neither call gets far enough to create the vault file.
  EXPECT_EQ(call("vault_set", {{"field_path", "k"}}).error(),
            "invalid args `value` for command `vault_set`: command vault_set missing required key value");
  EXPECT_TRUE(call("vault_set", {{"field_path", 1}, {"value", "v"}}).error().starts_with("invalid args `field_path`"));
  EXPECT_FALSE(fs::exists(vault_file_));
}

TEST_F(VaultCommandsTest, AVaultFailureRejectsWithItsText) {
  fs::create_directories(vault_file_);  // a folder where the file should be
  EXPECT_TRUE(call("vault_set", {{"field_path", "k"}, {"value", "v"}}).error().starts_with("vault write failed: "));
}

TEST_F(VaultCommandsTest, TheCommandsAnswerWhileEveryWorkerIsBusy) {
  // With every worker held, a command that needed one could not answer until busy is released, so
  // an answer inside the loop shows that it ran elsewhere.
  testing::BusyWorkers busy(app_.runtime());
  ASSERT_TRUE(busy.all_held());
  // The order matters: the first call stores the key that the later ones read, list and delete.
  const std::pair<const char*, json> calls[] = {
      {"vault_set", {{"field_path", "busy.key"}, {"value", "v"}}},
      {"vault_get", {{"field_path", "busy.key"}}},
      {"vault_list", {{"prefix", "busy."}}},
      {"vault_delete", {{"field_path", "busy.key"}}},
  };
  for (const auto& [command, args] : calls) {
    // The promise is shared with the responder because a failed wait leaves the test early, and a
    // late answer must still find a live promise to set.
    auto promise = std::make_shared<std::promise<testing::Answer>>();
    auto answer = promise->get_future();
    host::invoke(app_, host::Invocation{command, args, host::Responder([promise](bool ok, json body) {
                                          promise->set_value(testing::Answer{ok, std::move(body)});
                                        })});
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << command << " waited for a worker";
    EXPECT_TRUE(answer.get().ok) << command;
  }
}

}  // namespace
}  // namespace wexo
