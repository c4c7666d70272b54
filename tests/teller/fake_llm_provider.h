// A fake language-model provider for the categorisation tests: a TLS server
// on 127.0.0.1 that Wexo's settings point at, speaking either the Anthropic
// Messages or the OpenAI-compatible dialect, with the balanced tier of
// "llm_config.json" and its vault key naming it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/json.h"
#include "llm/llm_config.h"
#include "support/fake_https_server.h"
#include "support/llm_replies.h"
#include "vault/vault.h"

namespace wexo::testing {

struct ProviderDialect {
  const char* name;
  const char* provider;  // the tier's provider id
  const char* path;      // where its chat requests go
  bool anthropic;        // the reply shape
};

inline constexpr ProviderDialect kAnthropic{"Anthropic", "anthropic", "/v1/messages", true};
inline constexpr ProviderDialect kOpenAi{"OpenAI-compatible", "openai", "/v1/chat/completions", false};

class FakeLlmProvider {
 public:
  // Points the settings at the server (call before anything reads a setting)
  // and writes the balanced tier with a key.
  explicit FakeLlmProvider(const ProviderDialect& dialect) : dialect_(dialect) {
    use_test_settings({{"llm.anthropic_origin", server_.origin()}, {"llm.openai_origin", server_.origin()}});
    std::ofstream(llm::llm_config_path(), std::ios::binary | std::ios::trunc)
        << json{{"tiers", {{"balanced", {{"provider", dialect.provider}, {"model", "test-model"}}}}}}.dump();
    EXPECT_TRUE(vault::set(std::string("llm.") + dialect.provider + "_api_key", "sk-test-categorise").ok());
  }

  // Removes "llm_config.json", so that no model is configured, until
  // restore_settings() writes it back as it was.
  void remove_settings() {
    std::ifstream in(llm::llm_config_path(), std::ios::binary);
    removed_settings_.assign(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::filesystem::remove(llm::llm_config_path());
  }
  void restore_settings() {
    std::ofstream(llm::llm_config_path(), std::ios::binary | std::ios::trunc) << removed_settings_;
  }

  // Queues a reply whose text is `text`, sent `delay` after the request came.
  void answer(const std::string& text, std::chrono::milliseconds delay = {}) {
    server_.script(dialect_.path, {.status = 200,
                                   .body = dialect_.anthropic ? anthropic_reply(text) : openai_reply(text),
                                   .delay = delay});
  }

  // Queues a failure with `status`.
  void fail(int status) { server_.script(dialect_.path, {.status = status, .body = "provider down"}); }

  // The prompt of every chat request received, in order.
  std::vector<std::string> prompts() const {
    std::vector<std::string> out;
    for (const ReceivedRequest& r : server_.requests()) {
      const json body = json::parse(r.body, nullptr, false);
      out.push_back(body.is_object() ? body["messages"][0].value("content", "") : "<not JSON>");
    }
    return out;
  }

  const ProviderDialect& dialect() const { return dialect_; }

 private:
  ProviderDialect dialect_;
  FakeHttpsServer server_;
  std::string removed_settings_;
};

}  // namespace wexo::testing
