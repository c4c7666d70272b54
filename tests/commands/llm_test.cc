// The language-model settings commands through the running program: a save
// and a load show masked keys only, and the connection test reaches a local
// Ollama fake.
#include "commands/llm.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "config/data_dir.h"
#include "support/fake_https_server.h"
#include "support/shell_process.h"

namespace wexo {
namespace {

TEST(LlmCommands, ThroughTheRunningProgram) {
  testing::FakeHttpsServer ollama({.tls = false});
  ollama.script("/api/chat", {.body = R"({"message":{"content":"hi"}})"});

  testing::RunningShell shell = testing::start_shell({"--headless"});
  ASSERT_NE(shell.port, 0);
  const json config = {{"provider", "openai"},
                       {"model", "gpt-4o"},
                       {"base_url", ""},
                       {"tiers", {{"power", {{"provider", "openai"}, {"model", "gpt-4o"}}},
                                  {"balanced", {{"provider", "anthropic"}, {"model", ""}}}}},
                       {"provider_keys", {{"openai", "sk-openai-typed-by-the-user"}, {"anthropic", "sk-ant-typed-0001"}}}};
  EXPECT_EQ(testing::invoke_shell(shell, "save_llm_config", {{"config", config}}),
            (json{{"status", 200}, {"body", {{"status", "saved"}}}}));

  const json loaded = testing::invoke_shell(shell, "load_llm_config");
  ASSERT_EQ(loaded["status"], 200);
  EXPECT_EQ(loaded["body"]["provider_keys"], (json{{"openai", "sk-o••••user"}, {"anthropic", "sk-a••••0001"}}));
  EXPECT_EQ(loaded["body"]["tiers"], config["tiers"]);

  std::ifstream in(config::data_dir() / "llm_config.json");
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(file.find("sk-o••••user"), std::string::npos);
  EXPECT_EQ(file.find("sk-openai-typed-by-the-user"), std::string::npos);
  EXPECT_EQ(file.find("sk-ant-typed-0001"), std::string::npos);

  const json connected = testing::invoke_shell(
      shell, "test_llm_connection",
      {{"provider", "ollama"}, {"api_key", ""}, {"model", "llama3"}, {"base_url", ollama.origin()}});
  EXPECT_EQ(connected, (json{{"status", 200}, {"body", {{"ok", true}, {"message", "Connected to Ollama"}}}}));
  ASSERT_EQ(ollama.requests().size(), 1u);
  EXPECT_EQ(ollama.requests()[0].target, "/api/chat");

  const json refused = testing::invoke_shell(
      shell, "test_llm_connection", {{"provider", "openai"}, {"api_key", "k"}, {"model", "m"}, {"base_url", ollama.origin()}});
  EXPECT_EQ(refused, (json{{"status", 400}, {"body", "Custom URLs to private/internal addresses are only allowed for Ollama"}}));

  const json missing = testing::invoke_shell(shell, "test_llm_connection", {{"provider", "ollama"}, {"model", "m"}});
  EXPECT_EQ(missing["status"], 400);
  EXPECT_EQ(ollama.requests().size(), 1u);
  EXPECT_EQ(testing::stop_shell(shell), 0);
}

}  // namespace
}  // namespace wexo
