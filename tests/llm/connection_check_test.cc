// The connection test of the settings screen: the scheme and private-host
// rules (host text, address literals in any spelling, resolved addresses),
// the three request kinds against fake providers, and the error texts.
#include "llm/connection_test.h"

#include <gtest/gtest.h>

#include "support/fake_https_server.h"

namespace wexo::llm {
namespace {

using testing::FakeHttpsServer;
using testing::FakeReply;

// Exercises the connection test from its host and URL rules up to whole requests. One table of
// cases goes through a made-up resolver and fixes what is refused or answered without a server;
// another runs against two local fake servers that record what reaches them. A result is either a
// JSON object with ok and message or an error text, and most rows spell out that text in full. The
// servers' addresses reach the code through test settings, so these have to be in place before the
// first call. The key declared here travels with the requests so that error texts can be searched
// for it.
constexpr const char* kCheckKey = "sk-connection-test-key";
constexpr const char* kPrivate = "Custom URLs to private/internal addresses are only allowed for Ollama";
constexpr const char* kScheme = "Invalid URL: only http:// and https:// schemes are allowed";

// A resolver that knows three made-up names and nothing else.
Result<std::vector<net::IpAddress>> fake_resolver(std::string_view host) {
  // The parsed addresses are dereferenced unchecked, so every literal in this resolver must stay a
  // valid address.
  if (host == "internal.wexo.test") return std::vector<net::IpAddress>{*net::parse_ip("10.1.2.3")};
  if (host == "mapped.wexo.test") return std::vector<net::IpAddress>{*net::parse_ip("::ffff:192.168.1.1")};
  if (host == "mixed.wexo.test") {
    return std::vector<net::IpAddress>{*net::parse_ip("8.8.8.8"), *net::parse_ip("fd12::1")};
  }
  return fail("Could not resolve host: " + std::string(host));
}

TEST(LlmConnection, PrivateHostRule) {
  const std::pair<const char*, bool> cases[] = {
      {"localhost", true},      {"0.0.0.0", true},         {"[::1]", true},           {"127.0.0.1", true},
      {"127.9.9.9", true},      {"10.0.0.1", true},        {"10.example.com", true},  {"192.168.4.4", true},
      {"169.254.169.254", true}, {"172.0.0.1", true},      {"172.200.1.1", true},     {"[::ffff:127.0.0.1]", true},
      {"[fd00::1]", true},      {"[fe80::1]", true},       {"100.64.1.1", true},      {"192.169.0.1", false},
      {"8.8.8.8", false},       {"api.openai.com", false}, {"[2606:4700::1]", false}, {"localhost.example", false},
  };
  for (const auto& [host, is_private] : cases) EXPECT_EQ(is_private_host(host), is_private) << host;
}

TEST(LlmConnection, ResolveBaseUrlAndErrorMessages) {
  EXPECT_EQ(resolve_base_url("openai", std::nullopt), "https://api.openai.com/v1");
  // An empty base URL means the same as none: the provider's default is used.
  EXPECT_EQ(resolve_base_url("groq", ""), "https://api.groq.com/openai/v1");
  EXPECT_EQ(resolve_base_url("wexo_pro", std::nullopt), "https://openrouter.ai/api/v1");
  // Provider names are case-sensitive here, and one that is not recognised gets the OpenAI address
  // instead of an error. The connection test itself is stricter: it answers "Unknown provider" for
  // "OpenAI".
  EXPECT_EQ(resolve_base_url("Groq", std::nullopt), "https://api.openai.com/v1");
  // A given URL comes back untouched, with its spaces and closing slash, so trimming is left to
  // whoever builds the request address.
  EXPECT_EQ(resolve_base_url("groq", " https://x.test/ "), " https://x.test/ ");

  // Only a string counts as a message, either as "error" itself or as "message" inside it; the
  // number 5 is not converted. No value means that the caller must find another text: in the
  // request table a 401 whose error holds only a code is reported as "HTTP 401 Unauthorized".
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"({"error": {"message": "bad key", "type": "auth"}})", "bad key"},
      {R"({"error": "plain"})", "plain"},
      {R"({"error": {"message": 5}})", std::nullopt},
      {R"({"error": {}})", std::nullopt},
      {R"({"message": "no error member"})", std::nullopt},
      {R"(["error"])", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [body, message] : cases) EXPECT_EQ(extract_error_message(body), message) << body;
}

TEST(LlmConnection, ChecksBeforeAnyRequest) {
  struct Case {
    const char* provider;
    std::optional<std::string> base_url;
    std::string answer;  // the error text, or the success message
    bool ok = false;
  };
  const Case cases[] = {
      {"openai", "HTTP://LOCALHOST:11434", kPrivate},
      {"wexo_pro", "ftp://example.com", kScheme},
      {"anthropic", "file:///etc/passwd", kScheme},
      {"ollama", "javascript:alert(1)", kScheme},
      {"openai", "https://172.200.1.1/v1", kPrivate},
      {"groq", "https://10.example.com/v1", kPrivate},
      {"openai", "https://[::1]:8080", kPrivate},
      {"openai", "https://0.0.0.0", kPrivate},
      {"openai", "https://[::FFFF:127.0.0.1]/v1", kPrivate},
      {"openai", "https://[0:0:0:0:0:0:0:1]/v1", kPrivate},
      {"openai", "https://2130706433/v1", kPrivate},
      {"openai", "https://0x7f.1/v1", kPrivate},
      {"anthropic", "https://192.168.0.1", kPrivate},
      {"wexo_pro", "https://127.0.0.1", kPrivate},
      {"mistral", "https://internal.wexo.test/v1", kPrivate},
      {"openai", "https://mapped.wexo.test/v1", kPrivate},
      {"xai", "https://mixed.wexo.test/v1", kPrivate},
      {"cohere", "https://unknown.wexo.test/v1", "Network error: Could not resolve host: unknown.wexo.test"},
      {"wexo_pro", "", "Wexo Pro uses server-side API keys \u2014 no connection test needed", true},
      {"wexo_pro", std::nullopt, "Wexo Pro uses server-side API keys \u2014 no connection test needed", true},
      {"wexo_pro", "https://internal.wexo.test/", "Wexo Pro uses server-side API keys \u2014 no connection test needed",
       true},
      {"OpenAI", std::nullopt, "Unknown provider: OpenAI"},
      {"", std::nullopt, "Unknown provider: "},
  };
  for (const Case& c : cases) {
    const auto result =
        test_llm_connection({.provider = c.provider, .api_key = kCheckKey, .model = "m", .base_url = c.base_url,
                             .resolve = fake_resolver});
    const std::string label = std::string(c.provider) + " " + c.base_url.value_or("(none)");
    // Stops the test on a mismatch, because the branches below read either the value or the error,
    // and only one of them is there.
    ASSERT_EQ(result.ok(), c.ok) << label << ": " << (result.ok() ? result->dump() : result.error());
    if (c.ok) {
      // The extra parentheses keep the preprocessor from splitting the braced JSON at its commas
      // into several macro arguments.
      EXPECT_EQ(*result, (json{{"ok", true}, {"message", c.answer}})) << label;
    } else {
      EXPECT_EQ(result.error(), c.answer) << label;
    }
  }
  // A base URL that does not parse passes the check; the request then fails on it.
  const auto unparsable = test_llm_connection({.provider = "openai", .api_key = kCheckKey, .model = "m",
                                               .base_url = "https://", .resolve = fake_resolver});
  ASSERT_FALSE(unparsable.ok());
  EXPECT_TRUE(unparsable.error().starts_with("Network error: ")) << unparsable.error();
}

TEST(LlmConnection, RequestsToFakeProviders) {
  FakeHttpsServer hosted;
  // Ollama is served over plain HTTP and the hosted providers over TLS. Two separate servers also
  // let the counts below show which one a request went to.
  FakeHttpsServer ollama({.tls = false});
  // The closing slashes on two of the values are deliberate: the targets expected below contain no
  // doubled slash. These defaults point at this machine and are accepted, while the last row
  // passes the same hosted address as a custom URL and is refused, so the private-host rule
  // applies to what the caller gives.
  testing::use_test_settings({{"llm.anthropic_origin", hosted.origin()},
                              {"llm.openai_origin", hosted.origin()},
                              {"llm.groq_origin", hosted.origin() + "/"},
                              {"llm.ollama_base_url", ollama.origin() + "//"}});
  unsigned short closed_port = 0;
  {
    // Lives only for this block: its port is noted first, and after the server's destruction
    // nothing should be listening there.
    FakeHttpsServer gone({.tls = false});
    closed_port = gone.port();
  }
  const std::string closed = "http://127.0.0.1:" + std::to_string(closed_port) + "/";
  // Scheme and host in capitals and three closing slashes must still lead to a request for exactly
  // /api/chat.
  const std::string ollama_upper = "HTTP://LOCALHOST:" + std::to_string(ollama.port()) + "///";
  const std::string echoed = R"({"error":{"message":"Incorrect API key provided: )" + std::string(kCheckKey) + R"("}})";
  // Points back at the hosted server, so a client that followed it would show up there as a second
  // request and fail the count of one.
  const FakeReply redirect{.status = 302, .headers = {{"Location", hosted.origin() + "/elsewhere"}}};

  struct Case {
    const char* name;
    const char* provider;
    std::optional<std::string> base_url;
    FakeHttpsServer* server;  // the one that should see the request; nullptr: none
    std::string target;
    FakeReply reply;
    std::string answer;  // the success message, or the error text (its beginning when prefix)
    bool ok = false;
    bool prefix = false;
  };
  // The first two rows must stay first: the checks after the loop read the first hosted request as
  // the anthropic one and the second as the openai one.
  const Case cases[] = {
      {"anthropic accepted", "anthropic", std::nullopt, &hosted, "/v1/messages", {.body = "{}"},
       "Connected successfully", true},
      {"openai accepted, body not JSON", "openai", std::nullopt, &hosted, "/v1/chat/completions",
       {.body = "not json"}, "Connected successfully", true},
      {"groq at its default base", "groq", "", &hosted, "/openai/v1/chat/completions", {.status = 204},
       "Connected successfully", true},
      {"error message, key blanked", "openai", std::nullopt, &hosted, "/v1/chat/completions",
       {.status = 401, .body = echoed}, "Incorrect API key provided: ••••"},
      {"error string", "anthropic", std::nullopt, &hosted, "/v1/messages",
       {.status = 403, .body = R"({"error":"forbidden"})"}, "forbidden"},
      {"error without message", "openai", std::nullopt, &hosted, "/v1/chat/completions",
       {.status = 401, .body = R"({"error":{"code":1}})"}, "HTTP 401 Unauthorized"},
      {"body not JSON", "openai", std::nullopt, &hosted, "/v1/chat/completions", {.status = 500, .body = "oops"},
       "HTTP 500 Internal Server Error"},
      {"empty body", "openai", std::nullopt, &hosted, "/v1/chat/completions", {.status = 401},
       "HTTP 401 Unauthorized"},
      {"503 is not retried", "openai", std::nullopt, &hosted, "/v1/chat/completions", {.status = 503},
       "HTTP 503 Service Unavailable"},
      {"a redirect is not followed", "openai", std::nullopt, &hosted, "/v1/chat/completions", redirect,
       "HTTP 302 Found"},
      {"connection closed", "anthropic", std::nullopt, &hosted, "/v1/messages",
       {.ending = FakeReply::Ending::CloseWithoutReply}, "Network error: ", false, true},
      {"ollama at its address in capitals", "ollama", ollama_upper, &ollama, "/api/chat", {}, "Connected to Ollama",
       true},
      {"ollama at its default address", "ollama", std::nullopt, &ollama, "/api/chat", {}, "Connected to Ollama", true},
      {"ollama error", "ollama", std::nullopt, &ollama, "/api/chat",
       {.status = 404, .body = "model 'x' not found"}, "Ollama error (HTTP 404 Not Found): model 'x' not found"},
      {"ollama unreachable", "ollama", closed, nullptr, "", {}, "Cannot reach Ollama at " + closed + ": ", false,
       true},
      {"a hosted provider at this machine", "openai", hosted.origin(), nullptr, "", {}, kPrivate},
  };
  for (const Case& c : cases) {
    if (c.server) c.server->script(c.target, c.reply);
    // The servers keep their requests across rows, so only the difference belongs to this row. For
    // the third row the hosted count goes from 2 to 3, which gives 1.
    const std::size_t hosted_before = hosted.requests().size();
    const std::size_t ollama_before = ollama.requests().size();
    const auto result = test_llm_connection({.provider = c.provider, .api_key = kCheckKey, .model = "m-1",
                                             .base_url = c.base_url});
    ASSERT_EQ(result.ok(), c.ok) << c.name << ": " << (result.ok() ? result->dump() : result.error());
    if (c.ok) {
      EXPECT_EQ(*result, (json{{"ok", true}, {"message", c.answer}})) << c.name;
    } else if (c.prefix) {
      EXPECT_TRUE(result.error().starts_with(c.answer)) << c.name << ": " << result.error();
    } else {
      EXPECT_EQ(result.error(), c.answer) << c.name;
    }
    if (!result.ok()) {
      // Covers the rows compared by prefix too, where the rest of the text is otherwise unchecked.
      EXPECT_EQ(result.error().find(kCheckKey), std::string::npos) << c.name;
    }
    const std::size_t to_hosted = hosted.requests().size() - hosted_before;
    const std::size_t to_ollama = ollama.requests().size() - ollama_before;
    // Exactly one request rules out a retry after the 503 or the closed connection, and zero on
    // the other server rules out a wrong destination. Rows without a server expect zero on both.
    EXPECT_EQ(to_hosted, c.server == &hosted ? 1u : 0u) << c.name;
    EXPECT_EQ(to_ollama, c.server == &ollama ? 1u : 0u) << c.name;
    if (c.server) {
      EXPECT_EQ(c.server->requests().back().target, c.target) << c.name;
    }
  }

  // What each request kind sends.
  const auto sent = hosted.requests();
  EXPECT_EQ(sent[0].header("x-api-key"), kCheckKey);
  EXPECT_EQ(sent[0].header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(sent[0].header("content-type"), "application/json");
  // A header that was not sent reads as an empty string, so this checks that the key travels in
  // x-api-key alone.
  EXPECT_EQ(sent[0].header("authorization"), "");
  // Compared as text, so the order of members matters: they are expected alphabetically, and a
  // serializer that kept insertion order would fail here.
  EXPECT_EQ(sent[0].body, R"({"max_tokens":5,"messages":[{"content":"Say hi","role":"user"}],"model":"m-1"})");
  EXPECT_EQ(sent[1].header("authorization"), std::string("Bearer ") + kCheckKey);
  EXPECT_EQ(sent[1].header("x-api-key"), "");
  EXPECT_EQ(sent[1].body, sent[0].body);
  const auto local = ollama.requests();
  // A key was passed for Ollama as well, but it must not be sent there.
  EXPECT_EQ(local[0].header("authorization"), "");
  EXPECT_EQ(local[0].header("content-type"), "application/json");
  EXPECT_EQ(local[0].body, R"({"messages":[{"content":"Say hi","role":"user"}],"model":"m-1","stream":false})");
}

// The provider's error comes back with the key masked only where the whole
// key appears, and only for a key long enough to be a secret.
TEST(LlmConnection, ErrorTextsMaskOnlyWholeKeysOfSecretLength) {
  FakeHttpsServer hosted;
  testing::use_test_settings({{"llm.openai_origin", hosted.origin()}});
  struct Case {
    const char* name;
    std::string key;
    std::string message;  // what the provider answers
    std::string error;    // what the connection test reports
  };
  // The limit lies between seven and eight characters. Both short keys do occur in the message,
  // "provide" inside "provided", and blanking them would garble it. In the last row the provider
  // has already shortened the key, so the whole key is not found and the text stays as it came.
  const Case cases[] = {
      {"one-character key", "e", "Incorrect API key provided", "Incorrect API key provided"},
      {"seven-character key", "provide", "Incorrect API key provided", "Incorrect API key provided"},
      {"eight-character key", "sk-abcde", "Incorrect API key provided: sk-abcde", "Incorrect API key provided: ••••"},
      {"key shown cut short", "sk-proj-0123456789abcdef", "Incorrect API key provided: sk-proj-****cdef",
       "Incorrect API key provided: sk-proj-****cdef"},
  };
  for (const Case& c : cases) {
    hosted.script("/v1/chat/completions",
                  {.status = 401, .body = json{{"error", {{"message", c.message}}}}.dump()});
    const auto result = test_llm_connection({.provider = "openai", .api_key = c.key, .model = "m-1"});
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace wexo::llm
