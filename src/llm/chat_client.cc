/*
 * Builds a chat request for either provider family, sends it in a blocking loop and turns the
 * response into text or an error. The two public clients differ in URL, headers and the Dialect
 * they pass on. run_chat owns the attempts, while read_reply judges each response and tells the
 * loop whether to go round again and how long to wait first. Calls share only constants, so they
 * can overlap freely.
 */
#include "llm/chat_client.h"

#include <chrono>
#include <optional>
#include <thread>

#include "common/json_depth.h"
#include "common/text.h"
#include "llm/providers.h"
#include "llm/reply_text.h"
#include "net/http_client.h"

namespace wexo::llm {
namespace {

using namespace std::chrono_literals;

// Counts per attempt: with the pause, two slow attempts can hold the caller for about 120 + 2 +
// 120 = 242 seconds.
constexpr auto kTotalTimeout = 120s;
constexpr auto kRetryPause = 2s;
constexpr int kAttempts = 2;

// Snippet lengths, in characters, of the provider's body in error texts.
constexpr std::size_t kParseSnippet = 300;
constexpr std::size_t kRetriedStatusSnippet = 200;  // discarded once attempt 2 runs
constexpr std::size_t kFinalStatusSnippet = 600;

// How one provider family names itself in error texts, and reads its replies.
struct Dialect {
  std::string_view status_error;  // "<name> API error"
  std::string_view json_error;    // "error parsing <name> JSON"
  std::string_view no_content;    // "<name> response"
  // Gives nullopt when the JSON parsed but held no usable text; read_reply then reports
  // `no_content`.
  std::optional<std::string> (*extract)(const json&);
};

constexpr Dialect kAnthropic = {"Anthropic API error", "error parsing Anthropic JSON", "Anthropic response",
                                extract_anthropic_content};
constexpr Dialect kOpenAiCompat = {"LLM API error", "error parsing LLM JSON", "LLM response",
                                   extract_openai_compat_content};

bool retried_status(int status) { return status == 429 || status >= 500; }

// What one attempt came to: the final answer, or an error that may be retried.
struct Attempt {
  Result<std::string> outcome;
  // Stays false when read_reply fills in only the outcome, so success and unusable 2xx replies end
  // the loop.
  bool retry = false;
  std::chrono::seconds pause{0};
};

Attempt read_reply(const Dialect& dialect, const net::HttpResponse& response, std::string_view api_key,
                   std::string_view model, bool last) {
  // The key is blanked before the cut; cutting first could split it at the edge and leave a piece
  // that no longer matches.
  const auto body_snippet = [&](std::size_t n) { return snippet(redact(response.body, api_key), n); };
  // Judged before the status, because a truncated body is no use as JSON even under a 200. The
  // pause stays 0, so the retry follows at once.
  if (response.body_error) {
    return {fail("error reading response body: " + *response.body_error), !last};
  }
  if (response.status >= 200 && response.status <= 299) {
    const Result<json> reply = parse_json(response.body);
    if (!reply) {
      return {fail(std::string(dialect.json_error) + ": " + reply.error() + "; body: " + body_snippet(kParseSnippet))};
    }
    if (auto text = dialect.extract(*reply)) return {std::move(*text)};
    return {fail(std::string(dialect.no_content) + " had no usable content (model: " + std::string(model) +
                 "). Body snippet: " + body_snippet(kParseSnippet))};
  }
  // A 503 on attempt 1 gives retry, 200 characters and a 2 s pause; on attempt 2 `last` is true,
  // so it gives no retry, 600 characters and no pause.
  const bool retry = !last && retried_status(response.status);
  const std::size_t n = retry ? kRetriedStatusSnippet : kFinalStatusSnippet;
  return {fail(std::string(dialect.status_error) + " (" + net::status_with_reason(response.status) +
               "): " + body_snippet(n)),
          retry, retry ? kRetryPause : 0s};
}

Result<std::string> run_chat(const Dialect& dialect, net::HttpRequest request, std::string_view api_key,
                             std::string_view model) {
  auto client = net::HttpClient::create();
  if (!client.ok()) return std::move(client).take_error();
  request.method = "POST";
  request.total_timeout = kTotalTimeout;
  // Needs no end condition: on attempt kAttempts read_reply gets `last` and cannot ask for a
  // retry. kAttempts must be at least 1 for that equality to be met.
  for (int attempt = 1;; ++attempt) {
    auto response = client->send(request);
    // A transport failure, time-outs included, ends the call without a second attempt.
    if (!response.ok()) return fail(redact("Network error: " + response.error(), api_key));
    Attempt result = read_reply(dialect, *response, api_key, model, attempt == kAttempts);
    if (!result.retry) return std::move(result.outcome);
    std::this_thread::sleep_for(result.pause);
  }
}

}  // namespace

json chat_request_body(std::string_view model, std::string_view prompt) {
  return {{"max_tokens", 4096},
          {"messages", json::array({{{"role", "user"}, {"content", prompt}}})},
          {"model", model},
          {"temperature", 0.0}};
}

Result<std::string> call_anthropic(std::string_view api_key, std::string_view model, std::string_view prompt) {
  net::HttpRequest request;
  request.url = anthropic_messages_url();
  // "identity" asks the server for an uncompressed body, which read_reply parses and quotes as it
  // arrives.
  request.headers = {{"accept-encoding", "identity"},
                     {"x-api-key", std::string(api_key)},
                     {"anthropic-version", "2023-06-01"},
                     {"content-type", "application/json"}};
  request.body = chat_request_body(model, prompt).dump();
  return run_chat(kAnthropic, std::move(request), api_key, model);
}

Result<std::string> call_openai_compat(std::string_view base_url, std::string_view api_key, std::string_view model,
                                       std::string_view prompt) {
  net::HttpRequest request;
  request.url = without_trailing_slashes(base_url) + "/chat/completions";
  request.headers = {{"accept-encoding", "identity"},
                     {"Authorization", "Bearer " + std::string(api_key)},
                     {"content-type", "application/json"}};
  request.body = chat_request_body(model, prompt).dump();
  return run_chat(kOpenAiCompat, std::move(request), api_key, model);
}

Result<std::string> call_llm(const LlmConfig& config, std::string_view prompt) {
  // Exact, case-sensitive match; `base_url` plays no part on this path.
  if (config.provider == "anthropic") return call_anthropic(config.api_key, config.model, prompt);
  return call_openai_compat(config.base_url, config.api_key, config.model, prompt);
}

}  // namespace wexo::llm
