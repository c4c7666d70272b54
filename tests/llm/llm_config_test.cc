// Tier resolution: the settings file, the vault keys, default models and base
// URLs, and the key of the cloud's own provider with its sign-in token.
#include "llm/llm_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "cloud/dpapi.h"
#include "common/base64.h"
#include "config/data_dir.h"
#include "support/fake_https_server.h"
#include "vault/vault.h"

namespace wexo::llm {
namespace {

namespace fs = std::filesystem;

}  // namespace

// Checks how read_llm_config and read_llm_config_power turn the settings file, the vault and the
// session file into a provider, key, model and base URL. Each table row describes a complete
// state; run puts it in place and then calls both readers, so no row leans on the one before.
// tiers, tier and protected_session build the file texts. The rows share one data directory and
// one vault, which vault::init must open before the first run. PrintTo stays outside the anonymous
// namespace because gtest finds it by argument-dependent lookup.
void PrintTo(const LlmConfig& c, std::ostream* out) {
  *out << "{" << c.provider << ", " << c.api_key << ", " << c.model << ", " << c.base_url << "}";
}

namespace {

// One state of files and vault with the result expected of each reader. A nullopt result means the
// tier resolves to nothing, which differs from an LlmConfig with empty members.
struct ConfigCase {
  const char* name;
  std::optional<std::string> file;  // llm_config.json; nullopt: none
  // Full vault names with their values. These are the only entries present while the row runs.
  std::vector<std::pair<std::string, std::string>> vault;
  std::optional<std::string> session;  // auth.json; nullopt: none
  std::optional<LlmConfig> balanced;   // read_llm_config
  std::optional<LlmConfig> power;      // read_llm_config_power
};

// Leaves the path in a known state either way, so a file written by an earlier row cannot survive
// into a row that wants none. The parent directory must exist, since an ofstream creates none.
void write_or_remove(const fs::path& path, const std::optional<std::string>& text) {
  if (!text) {
    // Removing a path that does not exist returns false and does not throw, so the first row may
    // ask for no file.
    fs::remove(path);
    return;
  }
  // The temporary stream is closed at the end of this statement, so the text is on disk before a
  // reader opens it. Binary mode keeps the bytes as given.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << *text;
}

// Sets up everything first and reads last. The ASSERTs need a void function, and a failing one
// leaves only this call: the caller's loop goes on with the next row.
void run(const ConfigCase& c) {
  write_or_remove(llm_config_path(), c.file);
  write_or_remove(config::data_dir() / "auth.json", c.session);
  // The empty list keeps no key. Without this, the row with the sign-in token and an empty vault
  // would still find the server key stored by the row before it and resolve.
  ASSERT_TRUE(vault::wipe_except({}).ok()) << c.name;
  for (const auto& [key, value] : c.vault) ASSERT_TRUE(vault::set(key, value).ok()) << c.name;
  EXPECT_EQ(read_llm_config(), c.balanced) << c.name;
  EXPECT_EQ(read_llm_config_power(), c.power) << c.name;
}

// Takes raw JSON text, not values, so a row can pass a wrong shape such as a bare string for a
// tier. An empty argument leaves the member out: tiers("", tier("groq")) has only "power", and two
// empty arguments give {"tiers": {}}.
std::string tiers(const std::string& balanced, const std::string& power) {
  std::string members;
  if (!balanced.empty()) members += R"("balanced": )" + balanced;
  // The comma is written only when "balanced" came before, which keeps the text valid JSON with
  // either member missing.
  if (!power.empty()) members += (members.empty() ? "" : ", ") + std::string(R"("power": )") + power;
  return R"({"tiers": {)" + members + "}}";
}

// The model member is written even when empty, so tier("groq") exercises the empty model and not a
// missing one.
std::string tier(const std::string& provider, const std::string& model = "") {
  return json{{"provider", provider}, {"model", model}}.dump();
}

// The session file as the cloud client writes it: base64 of the machine-key
// protected, pretty-printed session object.
std::string protected_session(const json& session) {
  const auto blob = cloud::dpapi::protect(session.dump(2));
  // Throws because ASSERT cannot be used in a function that returns a value. The rows are built
  // before the loop, so a failure here ends the test before any row runs.
  if (!blob.ok()) throw std::runtime_error(blob.error());
  return base64::encode(*blob) + "\n";
}

// Of these members only auth_token shows up in an expected result, as the api_key.
const json kSession = {{"auth_token", "cloud-token"}, {"refresh_token", "r"}, {"account_info", json::object()}};

// All rows run in one process, so a result cached from an earlier row would fail a later one. A
// tier that is missing borrows the other: with only "power" set to groq, both readers resolve,
// each with its own default model. A tier that is present but unusable, with an empty provider or
// not an object, borrows nothing.
TEST(TierResolution, ReadsTheFileAndTheVaultAnewEachTime) {
  vault::init();
  const std::string anthropic_key = R"(llm.anthropic_api_key)";
  // An id outside the table still resolves if its exact key is stored: "OpenAI" and "ollama" get
  // the OpenAI base URL, and "OpenAI" with no model gets gpt-4o-mini or gpt-4o. Keys and models
  // are compared untrimmed, so spaces must come back as they went in.
  const ConfigCase cases[] = {
      {"no file, a key stored", std::nullopt, {{anthropic_key, "k"}}, std::nullopt, std::nullopt, std::nullopt},
      {"not JSON", "{tiers", {{anthropic_key, "k"}}, std::nullopt, std::nullopt, std::nullopt},
      {"tiers an array", R"({"tiers": []})", {{anthropic_key, "k"}}, std::nullopt, std::nullopt, std::nullopt},
      {"no tier members", R"({"tiers": {}})", {{anthropic_key, "k"}}, std::nullopt, std::nullopt, std::nullopt},
      {"only power, groq, empty model",
       tiers("", tier("groq")),
       {{"llm.groq_api_key", "gk"}},
       std::nullopt,
       LlmConfig{"groq", "gk", "llama-3.1-8b-instant", "https://api.groq.com/openai/v1"},
       LlmConfig{"groq", "gk", "llama-3.3-70b-versatile", "https://api.groq.com/openai/v1"}},
      {"balanced present with empty provider",
       tiers(tier(""), tier("openai", "gpt-x")),
       {{"llm.openai_api_key", "ok"}},
       std::nullopt,
       std::nullopt,
       LlmConfig{"openai", "ok", "gpt-x", "https://api.openai.com/v1"}},
      {"balanced not an object",
       tiers(R"("anthropic")", tier("openai")),
       {{"llm.openai_api_key", "ok"}},
       std::nullopt,
       std::nullopt,
       LlmConfig{"openai", "ok", "gpt-4o", "https://api.openai.com/v1"}},
      {"anthropic defaults",
       tiers(tier("anthropic"), tier("anthropic")),
       {{anthropic_key, "ak"}},
       std::nullopt,
       LlmConfig{"anthropic", "ak", "claude-sonnet-4-6", "https://api.anthropic.com/v1"},
       LlmConfig{"anthropic", "ak", "claude-sonnet-4-20250514", "https://api.anthropic.com/v1"}},
      {"model passed unchanged, spaces included",
       tiers(tier("google", " gem "), ""),
       {{"llm.google_api_key", "g"}},
       std::nullopt,
       LlmConfig{"google", "g", " gem ", "https://generativelanguage.googleapis.com/v1beta/openai"},
       LlmConfig{"google", "g", " gem ", "https://generativelanguage.googleapis.com/v1beta/openai"}},
      {"xai takes the last row's defaults",
       tiers(tier("xai"), ""),
       {{"llm.xai_api_key", "x"}},
       std::nullopt,
       LlmConfig{"xai", "x", "gpt-4o-mini", "https://api.x.ai/v1"},
       LlmConfig{"xai", "x", "gpt-4o", "https://api.x.ai/v1"}},
      {"a model that is no string counts as empty",
       R"({"tiers": {"balanced": {"provider": "deepseek", "model": 5}}})",
       {{"llm.deepseek_api_key", "d"}},
       std::nullopt,
       LlmConfig{"deepseek", "d", "deepseek-chat", "https://api.deepseek.com/v1"},
       LlmConfig{"deepseek", "d", "deepseek-chat", "https://api.deepseek.com/v1"}},
      {"a provider that is no string",
       R"({"tiers": {"balanced": {"provider": 1}}})", {{anthropic_key, "k"}}, std::nullopt, std::nullopt, std::nullopt},
      {"an id in other letter case is not in the table",
       tiers(tier("OpenAI"), ""),
       {{"llm.OpenAI_api_key", "upper"}, {"llm.openai_api_key", "lower"}},
       std::nullopt,
       LlmConfig{"OpenAI", "upper", "gpt-4o-mini", "https://api.openai.com/v1"},
       LlmConfig{"OpenAI", "upper", "gpt-4o", "https://api.openai.com/v1"}},
      {"the key of exactly that id is needed",
       tiers(tier("Groq"), ""), {{"llm.groq_api_key", "g"}}, std::nullopt, std::nullopt, std::nullopt},
      {"an empty key resolves nothing",
       tiers(tier("mistral"), ""), {{"llm.mistral_api_key", ""}}, std::nullopt, std::nullopt, std::nullopt},
      {"a key of spaces is used unchanged",
       tiers(tier("cohere"), ""),
       {{"llm.cohere_api_key", "   "}},
       std::nullopt,
       LlmConfig{"cohere", "   ", "gpt-4o-mini", "https://api.cohere.ai/compatibility/v1"},
       LlmConfig{"cohere", "   ", "gpt-4o", "https://api.cohere.ai/compatibility/v1"}},
      {"ollama resolves like any other id",
       tiers(tier("ollama", "llama3"), ""),
       {{"llm.ollama_api_key", "o"}},
       std::nullopt,
       LlmConfig{"ollama", "o", "llama3", "https://api.openai.com/v1"},
       LlmConfig{"ollama", "o", "llama3", "https://api.openai.com/v1"}},
      {"the cloud provider with a server key",
       tiers(tier("wexo_pro"), ""),
       {{"llm.wexo_pro_server_key", "server"}},
       protected_session(kSession),
       LlmConfig{"wexo_pro", "server", "openai/gpt-4o-mini", "https://openrouter.ai/api/v1"},
       LlmConfig{"wexo_pro", "server", "anthropic/claude-sonnet-4", "https://openrouter.ai/api/v1"}},
      {"the sign-in token never goes to a host outside the cloud",
       tiers(tier("wexo_pro"), ""), {}, protected_session(kSession), std::nullopt, std::nullopt},
      {"nor does a plain session file's token",
       tiers(tier("wexo_pro"), ""), {{"llm.wexo_pro_server_key", ""}}, kSession.dump(), std::nullopt, std::nullopt},
  };
  for (const ConfigCase& c : cases) run(c);
}

// Here the provider's base URL lies on the configured origin, so the session's token may stand in
// for a missing server key. The same session gave nothing in the test above, where the base URL
// was on another host.
TEST(TierResolution, TheCloudProviderUsesTheSignInTokenOnTheCloudsOwnHost) {
  testing::use_test_settings({{"llm.wexo_pro_origin", "https://api.wexo.app/"}});
  vault::init();
  const std::string pro = tiers(tier("wexo_pro"), "");
  // Derived from the origin set above: its trailing slash is not doubled when /api/v1 is appended.
  const std::string base = "https://api.wexo.app/api/v1";
  const LlmConfig with_token{"wexo_pro", "cloud-token", "openai/gpt-4o-mini", base};
  // Differs from with_token in the model alone; the tier is borrowed from "balanced", and the
  // default comes from the power reader.
  const LlmConfig power_with_token{"wexo_pro", "cloud-token", "anthropic/claude-sonnet-4", base};
  const ConfigCase cases[] = {
      {"protected session file", pro, {}, protected_session(kSession), with_token, power_with_token},
      {"protected, surrounded by white space", pro, {}, " \n" + protected_session(kSession) + "\n\n", with_token,
       power_with_token},
      {"plain JSON session file", pro, {}, kSession.dump(2), with_token, power_with_token},
      {"server key wins", pro, {{"llm.wexo_pro_server_key", "server"}}, protected_session(kSession),
       LlmConfig{"wexo_pro", "server", "openai/gpt-4o-mini", base},
       LlmConfig{"wexo_pro", "server", "anthropic/claude-sonnet-4", base}},
      {"no session file", pro, {}, std::nullopt, std::nullopt, std::nullopt},
      {"token not a string", pro, {}, protected_session({{"auth_token", 7}}), std::nullopt, std::nullopt},
      {"empty token", pro, {}, R"({"auth_token": ""})", std::nullopt, std::nullopt},
      {"neither form", pro, {}, "bm90IGpzb24=", std::nullopt, std::nullopt},
  };
  for (const ConfigCase& c : cases) run(c);
}

TEST(LlmConfigDefaults, TheDefaultDocumentAndThePath) {
  // The comparison is on exact text: dump() without an indent adds no white space, and json sorts
  // object keys, which puts "model" before "provider". The empty models leave the choice to each
  // reader's defaults.
  EXPECT_EQ(default_config().dump(),
            R"({"provider_keys":{},"tiers":{"balanced":{"model":"","provider":"anthropic"},)"
            R"("power":{"model":"","provider":"anthropic"}}})");
  EXPECT_EQ(llm_config_path(), config::data_dir() / "llm_config.json");
}

}  // namespace
}  // namespace wexo::llm
