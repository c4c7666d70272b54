// The settings screen's load and save: masked keys only, newly typed keys
// into the vault, masked ones kept, and a file that never holds a key in clear.
#include "llm/config_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/data_dir.h"
#include "llm/llm_config.h"
#include "teller/store_fixture.h"
#include "vault/vault.h"

namespace wexo::llm {
namespace {

namespace fs = std::filesystem;

std::string file_text() {
  std::ifstream in(llm_config_path(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& text) { std::ofstream(llm_config_path(), std::ios::binary) << text; }

std::optional<std::string> vault_value(const std::string& key) {
  auto value = vault::get(key);
  return value.ok() ? *value : std::nullopt;
}

class LlmSettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    vault::init();
    ASSERT_TRUE(vault::wipe_except({}).ok());
  }
};

TEST_F(LlmSettingsStore, LoadShowsVaultKeysMaskedOverTheFilesEntries) {
  json expected = default_config();
  EXPECT_EQ(load_llm_config(), expected) << "no file, no keys";

  struct Case {
    const char* name;
    std::optional<std::string> file;
    json provider_keys;
  };
  ASSERT_TRUE(vault::set("llm.openai_api_key", "sk-openai-0123456789").ok());
  ASSERT_TRUE(vault::set("llm.wexo_pro_api_key", "short").ok());
  ASSERT_TRUE(vault::set("llm.ollama_api_key", "ollama-key-not-shown").ok());
  ASSERT_TRUE(vault::set("llm.groq_api_key", "").ok());
  const json from_vault = {{"openai", "sk-o••••6789"}, {"wexo_pro", "••••"}};
  const Case cases[] = {
      {"file with older masks", R"({"provider_keys": {"openai": "old••••mask", "ollama": "olla••••1234", "x": 5}})",
       {{"openai", "sk-o••••6789"}, {"wexo_pro", "••••"}, {"ollama", "olla••••1234"}, {"x", 5}}},
      {"not JSON", "{", from_vault},
      {"an array", "[1]", from_vault},
      {"not UTF-8", "{\"a\": \"\xff\"}", from_vault},
      {"provider_keys not an object", R"({"provider_keys": "x", "tiers": 1})", from_vault},
  };
  for (const Case& c : cases) {
    write_file(*c.file);
    const json loaded = load_llm_config();
    EXPECT_EQ(loaded["provider_keys"], c.provider_keys) << c.name;
  }
  write_file(R"({"provider_keys": "x", "tiers": 1, "other": [true]})");
  EXPECT_EQ(load_llm_config(), (json{{"provider_keys", from_vault}, {"tiers", 1}, {"other", {true}}}));
  write_file("null");
  EXPECT_EQ(load_llm_config(), (json{{"provider_keys", from_vault}}));
  write_file("[1]");
  expected["provider_keys"] = from_vault;
  EXPECT_EQ(load_llm_config(), expected);
}

TEST_F(LlmSettingsStore, SaveStoresNewKeysAndWritesOnlyMaskedOnes) {
  testing::LogCapture log;
  ASSERT_TRUE(vault::set("llm.openai_api_key", "sk-openai-kept-in-vault").ok());
  ASSERT_TRUE(vault::set("llm.google_api_key", "google-key-kept-1234").ok());
  const json sent = {
      {"provider", "anthropic"},
      {"model", ""},
      {"base_url", ""},
      {"api_key", "sk-top-level-secret"},
      {"tiers", {{"power", {{"provider", "anthropic"}, {"model", ""}}}, {"balanced", {{"provider", "openai"}}}}},
      {"extra", {{"nested", {1, 2}}}},
      {"provider_keys",
       {{"anthropic", "sk-ant-api03-new-key-xyz"},
        {"openai", "sk-o••••ault"},
        {"google", ""},
        {"mistral", 5},
        {"ollama", "ollama-local-key"},
        {"wexo_pro", "pro-server-secret"},
        {"acme", "acme-secret-key"}}},
  };
  ASSERT_TRUE(save_llm_config(sent).ok());

  EXPECT_EQ(vault_value("llm.anthropic_api_key"), "sk-ant-api03-new-key-xyz");
  EXPECT_EQ(vault_value("llm.openai_api_key"), "sk-openai-kept-in-vault") << "a masked value stores nothing";
  EXPECT_EQ(vault_value("llm.google_api_key"), "google-key-kept-1234") << "an empty value deletes nothing";
  EXPECT_EQ(vault_value("llm.ollama_api_key"), "ollama-local-key");
  EXPECT_EQ(vault_value("llm.wexo_pro_api_key"), std::nullopt);
  EXPECT_EQ(vault_value("llm.wexo_pro_server_key"), std::nullopt);
  EXPECT_EQ(vault_value("llm.acme_api_key"), std::nullopt);
  EXPECT_EQ(log.messages("[LLM]"), std::vector<std::string>{"[LLM] Ignoring unknown provider: acme"});

  const std::string text = file_text();
  json written = sent;
  written.erase("api_key");
  written["provider_keys"] = {{"anthropic", "sk-a••••-xyz"}, {"openai", "sk-o••••ault"}, {"ollama", "olla••••-key"}};
  EXPECT_EQ(text, written.dump(2)) << "pretty-printed with sorted members";
  for (const char* secret : {"sk-ant-api03-new-key-xyz", "sk-top-level-secret", "ollama-local-key", "pro-server-secret",
                             "acme-secret-key", "sk-openai-kept-in-vault"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  for (const auto& entry : fs::directory_iterator(config::data_dir())) {
    EXPECT_EQ(entry.path().filename().string().find("llm_config.json."), std::string::npos)
        << "left behind: " << entry.path();
  }

  // Loading again shows the vault's keys masked, and the file's entry for ollama.
  const json loaded = load_llm_config();
  EXPECT_EQ(loaded["provider_keys"], (json{{"anthropic", "sk-a••••-xyz"},
                                           {"openai", "sk-o••••ault"},
                                           {"google", "goog••••1234"},
                                           {"ollama", "olla••••-key"}}));
  EXPECT_EQ(loaded["tiers"], sent["tiers"]);
  EXPECT_FALSE(loaded.contains("api_key"));
}

TEST_F(LlmSettingsStore, SaveEdgeCases) {
  struct Case {
    const char* name;
    json config;
    std::optional<json> file;  // nullopt: the save fails and leaves the file alone
  };
  write_file("{\"before\": true}");
  const Case cases[] = {
      {"null", nullptr, json{{"provider_keys", json::object()}}},
      {"no provider_keys", {{"tiers", json::object()}}, json{{"provider_keys", json::object()}, {"tiers", json::object()}}},
      {"provider_keys not an object", {{"provider_keys", {1, 2}}}, json{{"provider_keys", json::object()}}},
      {"an empty key drops the provider", {{"provider_keys", {{"groq", ""}}}}, json{{"provider_keys", json::object()}}},
      {"a masked key the vault no longer holds stays in the file", {{"provider_keys", {{"xai", "xai-••••-old"}}}},
       json{{"provider_keys", {{"xai", "xai-••••-old"}}}}},
      {"an array", json::array({1}), std::nullopt},
      {"a number", 7, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string before = file_text();
    const Status saved = save_llm_config(c.config);
    if (!c.file) {
      ASSERT_FALSE(saved.ok()) << c.name;
      EXPECT_EQ(saved.error(), "Invalid LLM settings: expected a JSON object") << c.name;
      EXPECT_EQ(file_text(), before) << c.name;
      continue;
    }
    ASSERT_TRUE(saved.ok()) << c.name << ": " << saved.error();
    EXPECT_EQ(json::parse(file_text()), *c.file) << c.name;
  }
  EXPECT_EQ(load_llm_config()["provider_keys"], (json{{"xai", "xai-••••-old"}}));
  EXPECT_EQ(vault_value("llm.groq_api_key"), std::nullopt);
}

}  // namespace
}  // namespace wexo::llm
