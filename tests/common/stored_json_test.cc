// The cap on what a command stores as JSON text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/data_dir.h"
#include "common/stored_json.h"
#include "llm/llm_config.h"
#include "support/test_app.h"
#include "vault/vault.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;

// A short text that pretty-prints long: `count` numbers `depth` levels down,
// each on its own line behind two spaces per level.
json deep_and_wide(std::size_t depth, std::size_t count) {
  // With depth 250 and count 5000 the compact text is 10,499 bytes, but each number gets a line
  // with 500 spaces before it, about 2.5 MB when pretty-printed.
  json value = json::array();
  for (std::size_t i = 0; i < count; ++i) value.push_back(0);
  // The innermost array is already level one, so the loop adds depth - 1 wrappers.
  for (std::size_t level = 1; level < depth; ++level) value = json::array({std::move(value)});
  return value;
}

// A file that cannot be opened reads as an empty text, not as an error.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StoredJson, WritesPrettyTextUpToTheCap) {
  const json small = {{"name", "Ada"}, {"avoid", {"x"}}};
  const auto text = stored_json_text(small);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, small.dump(2));

  const json exact = std::string(98, 'x');  // 100 bytes with its quotes
  // The cap is inclusive: 100 bytes pass at 100 and fail at 99.
  EXPECT_TRUE(stored_json_text(exact, 100).ok());
  const auto over = stored_json_text(exact, 99);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "the value is too large to store: its JSON text is over 99 bytes");

  const auto wide = stored_json_text(deep_and_wide(250, 5000));
  ASSERT_FALSE(wide.ok());
  EXPECT_EQ(wide.error(), "the value is too large to store: its JSON text is over 1 MiB");

  // "\xe9" opens a UTF-8 sequence that is not completed. The JSON library's dump throws on such
  // text by default; callers must get an error result instead.
  const auto not_utf8 = stored_json_text(json(std::string("caf\xe9")));
  ASSERT_FALSE(not_utf8.ok());
  EXPECT_NE(not_utf8.error().find("UTF-8"), std::string::npos) << not_utf8.error();
}

TEST(StoredJson, CommandsRefuseValuesThatWouldStoreTooMuch) {
  auto app = testing::make_test_app();
  const json value = deep_and_wide(250, 5000);
  // Keeps the case meaningful: the request itself is small, so the refusal has to come from the
  // size of the stored form.
  ASSERT_LT(value.dump().size(), 20'000u);  // a small request
  struct Case {
    const char* name;
    const char* command;
    json args;
    json kept_args;
    fs::path file;
  };
  const Case cases[] = {
      {"user profile", "save_user_profile", {{"profile", value}}, {{"profile", {{"name", "kept"}}}},
       config::resolve_data_dir_path() / "user_profile.json"},
      {"model settings", "save_llm_config", {{"config", {{"deep", value}}}}, {{"config", {{"name", "kept"}}}},
       llm::llm_config_path()},
  };
  for (const Case& c : cases) {
    // A good value is saved first, so that there is a file a refused save could damage.
    ASSERT_TRUE(testing::invoke_and_wait(app, c.command, c.kept_args).ok) << c.name;
    const std::string before = read_text(c.file);
    // Guards the comparison below: with a wrong path both reads would be empty and equal.
    ASSERT_NE(before.find("kept"), std::string::npos) << c.name;

    const auto refused = testing::invoke_and_wait(app, c.command, c.args);
    EXPECT_FALSE(refused.ok) << c.name;
    EXPECT_NE(refused.error().find("too large to store"), std::string::npos) << c.name << ": " << refused.error();
    EXPECT_EQ(read_text(c.file), before) << c.name;
  }
  testing::stop_test_app(app);
}

TEST(StoredJson, RefusedModelSettingsStoreNoKey) {
  auto app = testing::make_test_app();
  // One request carries both an oversized value and a new key, so the size has to be checked
  // before the key goes to the vault.
  const json refused_config = {{"deep", deep_and_wide(250, 5000)}, {"provider_keys", {{"openai", "sk-new-key-123456"}}}};
  const auto refused = testing::invoke_and_wait(app, "save_llm_config", {{"config", refused_config}});
  EXPECT_FALSE(refused.ok);
  const auto stored = vault::get("llm.openai_api_key");
  // Two separate questions: the vault lookup must succeed, and what it finds must be nothing. A
  // failed lookup would prove nothing about the key.
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_FALSE(stored->has_value()) << "the vault took a key of settings that were not saved";
  testing::stop_test_app(app);
}

}  // namespace
}  // namespace wexo
