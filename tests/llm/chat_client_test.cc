// The two chat clients against fake providers on 127.0.0.1 over TLS: the
// requests they send, the retry matrix with its pause, reply extraction on
// the wire, and error texts with their snippets (never holding the key).
#include "llm/chat_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "support/fake_https_server.h"
#include "support/llm_replies.h"

namespace wexo::llm {
namespace {

using namespace std::chrono_literals;
using testing::FakeHttpsServer;
using testing::FakeReply;
using testing::anthropic_reply;
using testing::openai_reply;
using Ending = FakeReply::Ending;

constexpr const char* kKey = "sk-test-0123456789abcdef";

struct Dialect {
  const char* name;
  std::string path;  // where the client posts
  std::string status_error;
  std::string json_error;
  std::string no_content;
  std::function<Result<std::string>(const std::string& model)> call;
  std::function<std::string(const std::string& text)> reply_with;
};

struct Expected {
  bool ok;
  std::string text;     // the reply, or the error text (or its beginning, see prefix)
  bool prefix = false;  // only the beginning of `text` is fixed
};

struct Case {
  const char* name;
  std::vector<FakeReply> replies;
  Expected expected;
  std::size_t requests;
  bool paused;  // a 2-second pause lies between the two requests
};

FakeReply status(int code, std::string body) { return {.status = code, .body = std::move(body)}; }

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

void run_retry_matrix(FakeHttpsServer& server, const Dialect& d) {
  const std::string long_body = "A" + repeat("\u00e9", 699);  // 700 characters, 1399 bytes
  const std::string first_600 = "A" + repeat("\u00e9", 599);
  const std::string first_300 = "A" + repeat("\u00e9", 299);
  const std::string echoed = R"({"error":{"message":"Invalid key )" + std::string(kKey) + R"("}})";

  const Case cases[] = {
      {"503 then 200", {status(503, "busy"), status(200, d.reply_with("  hello  "))}, {true, "hello"}, 2, true},
      {"429 twice", {status(429, "first"), status(429, long_body)},
       {false, d.status_error + " (429 Too Many Requests): " + first_600}, 2, true},
      {"401 once", {status(401, long_body)}, {false, d.status_error + " (401 Unauthorized): " + first_600}, 1, false},
      {"500 then 404", {status(500, "x"), status(404, "gone")}, {false, d.status_error + " (404 Not Found): gone"}, 2,
       true},
      {"truncated then 200",
       {{.status = 200, .body = "{\"par", .ending = Ending::TruncatedBody}, status(200, d.reply_with("again"))},
       {true, "again"}, 2, false},
      {"truncated twice",
       {{.status = 200, .body = "{", .ending = Ending::TruncatedBody},
        {.status = 503, .body = "", .ending = Ending::TruncatedBody}},
       {false, "error reading response body: ", true}, 2, false},
      {"closed without reply", {{.ending = Ending::CloseWithoutReply}}, {false, "Network error: ", true}, 1, false},
      {"200 that is not JSON", {status(200, long_body)},
       {false, d.json_error + ": [json.exception.parse_error.101]", true}, 1, false},
      {"200 without usable content", {status(200, R"({"content":[],"choices":[],"output_text":"x"})")},
       {false, d.no_content + " had no usable content (model: m-1). Body snippet: " +
                   R"({"content":[],"choices":[],"output_text":"x"})"},
       1, false},
      {"the key echoed in an error", {status(400, echoed)},
       {false, d.status_error + R"( (400 Bad Request): {"error":{"message":"Invalid key ••••"}})"}, 1, false},
  };

  for (const Case& c : cases) {
    for (const FakeReply& reply : c.replies) server.script(d.path, reply);
    const std::size_t before = server.requests().size();
    const Result<std::string> result = d.call("m-1");
    const auto received = server.requests();
    ASSERT_EQ(received.size() - before, c.requests) << d.name << ", " << c.name;
    ASSERT_EQ(result.ok(), c.expected.ok) << d.name << ", " << c.name << ": "
                                          << (result.ok() ? result.value() : result.error());
    const std::string& text = result.ok() ? result.value() : result.error();
    if (c.expected.prefix) {
      EXPECT_TRUE(text.starts_with(c.expected.text)) << d.name << ", " << c.name << ": " << text;
    } else {
      EXPECT_EQ(text, c.expected.text) << d.name << ", " << c.name;
    }
    EXPECT_EQ(text.find(kKey), std::string::npos) << d.name << ", " << c.name;
    if (c.requests == 2) {
      const auto gap = received.back().at - received[received.size() - 2].at;
      if (c.paused) {
        EXPECT_GE(gap, 2s) << d.name << ", " << c.name;
      } else {
        EXPECT_LT(gap, 1500ms) << d.name << ", " << c.name;
      }
    }
  }
  // The snippet of a non-JSON 200 is its first 300 characters, cut between characters.
  server.script(d.path, status(200, long_body));
  const auto not_json = d.call("m-1");
  ASSERT_FALSE(not_json.ok());
  EXPECT_TRUE(not_json.error().ends_with("; body: " + first_300)) << not_json.error();
}

TEST(ChatClients, AnthropicRequestAndRetryMatrix) {
  FakeHttpsServer server;
  testing::use_test_settings({{"llm.anthropic_origin", server.origin() + "/"}});

  server.script("/v1/messages", status(200, anthropic_reply("hi there")));
  const auto answered = call_anthropic(kKey, "claude-x", "Say \"hi\"");
  ASSERT_TRUE(answered.ok()) << answered.error();
  EXPECT_EQ(*answered, "hi there");
  const auto sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, "/v1/messages");
  EXPECT_EQ(sent.body, R"({"max_tokens":4096,"messages":[{"content":"Say \"hi\"","role":"user"}],)"
                       R"("model":"claude-x","temperature":0.0})");
  std::vector<std::pair<std::string, std::string>> own;
  for (const auto& [name, value] : sent.headers) {
    if (name == "accept-encoding" || name == "x-api-key" || name == "anthropic-version" || name == "content-type") {
      own.emplace_back(name, value);
    }
  }
  EXPECT_EQ(own, (std::vector<std::pair<std::string, std::string>>{{"accept-encoding", "identity"},
                                                                    {"x-api-key", kKey},
                                                                    {"anthropic-version", "2023-06-01"},
                                                                    {"content-type", "application/json"}}));
  EXPECT_EQ(sent.header("authorization"), "");

  // call_llm sends "anthropic" to the fixed endpoint, whatever base URL the settings hold.
  server.script("/v1/messages", status(200, anthropic_reply("routed")));
  const auto routed = call_llm({"anthropic", kKey, "m", "https://elsewhere.invalid/v1"}, "p");
  EXPECT_EQ(routed.ok() ? *routed : routed.error(), "routed");

  run_retry_matrix(server, {"Anthropic", "/v1/messages", "Anthropic API error", "error parsing Anthropic JSON",
                            "Anthropic response",
                            [](const std::string& model) { return call_anthropic(kKey, model, "p"); },
                            anthropic_reply});
}

TEST(ChatClients, OpenAiCompatibleRequestAndRetryMatrix) {
  FakeHttpsServer server;
  testing::use_test_settings();
  const std::string base = server.origin() + "/openai/v1";

  struct UrlCase {
    std::string base_url;
    std::string target;
  };
  const UrlCase urls[] = {{base, "/openai/v1/chat/completions"},
                          {base + "///", "/openai/v1/chat/completions"},
                          {server.origin() + "/v1beta/openai/", "/v1beta/openai/chat/completions"}};
  for (const UrlCase& u : urls) {
    server.script(u.target, status(200, openai_reply("ok")));
    const auto answered = call_openai_compat(u.base_url, kKey, "gpt-x", "hello");
    ASSERT_TRUE(answered.ok()) << u.base_url << ": " << answered.error();
    EXPECT_EQ(*answered, "ok");
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.target, u.target) << u.base_url;
    EXPECT_EQ(sent.header("authorization"), std::string("Bearer ") + kKey);
    EXPECT_EQ(sent.header("accept-encoding"), "identity");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.header("x-api-key"), "");
    EXPECT_EQ(sent.body, R"({"max_tokens":4096,"messages":[{"content":"hello","role":"user"}],)"
                         R"("model":"gpt-x","temperature":0.0})");
  }

  // call_llm sends every other provider to its base URL.
  server.script("/openai/v1/chat/completions", status(200, openai_reply("via groq")));
  const auto routed = call_llm({"groq", kKey, "m", base}, "p");
  EXPECT_EQ(routed.ok() ? *routed : routed.error(), "via groq");

  unsigned short closed_port = 0;
  {
    FakeHttpsServer gone;
    closed_port = gone.port();
  }
  const std::size_t before = server.requests().size();
  const auto refused = call_openai_compat("https://127.0.0.1:" + std::to_string(closed_port), kKey, "m", "p");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("Network error: ")) << refused.error();
  EXPECT_EQ(server.requests().size(), before);

  run_retry_matrix(server, {"OpenAI-compatible", "/openai/v1/chat/completions", "LLM API error",
                            "error parsing LLM JSON", "LLM response",
                            [&](const std::string& model) { return call_openai_compat(base, kKey, model, "p"); },
                            openai_reply});
}

}  // namespace
}  // namespace wexo::llm
