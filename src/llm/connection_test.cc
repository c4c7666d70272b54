// Error texts, by step: the HTTP library's own (no client); "Invalid URL:
// only http:// and https:// schemes are allowed"; "Custom URLs to
// private/internal addresses are only allowed for Ollama"; "Unknown provider:
// <id>"; "Network error: <curl>"; the provider's own message, or "HTTP <status
// reason>"; "Cannot reach Ollama at <base>: <curl>"; "Ollama error (HTTP
// <status reason>): <body>".
#include "llm/connection_test.h"

#include <chrono>

#include "common/text.h"
#include "llm/providers.h"
#include "net/ip_address.h"
#include "net/url.h"

namespace wexo::llm {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 15s;
// Shared by the check on the host's text and the check on its resolved addresses, so both refusals
// read the same.
constexpr std::string_view kPrivateRefused = "Custom URLs to private/internal addresses are only allowed for Ollama";

// Ids that take the OpenAI-compatible request. Anthropic, Ollama and kWexoPro are dispatched
// before this list is searched; an id found nowhere is reported as unknown.
constexpr std::string_view kOpenAiCompatProviders[] = {"openai", "google",  "deepseek", "mistral",
                                                       "xai",    "groq",    "cohere",   "openrouter"};

constexpr std::string_view kPrivateNames[] = {"localhost", "0.0.0.0", "[::1]"};
// Compared as text, so a host name that merely begins with "10." is refused as well.
constexpr std::string_view kPrivatePrefixes[] = {"127.", "10.", "192.168.", "169.254.", "172."};

// An empty base URL counts as none given, so the provider's default applies and the checks on
// given URLs are skipped.
bool has_base_url(const ConnectionTest& test) { return test.base_url && !test.base_url->empty(); }

json success(std::string_view message) { return {{"ok", true}, {"message", message}}; }

json say_hi() { return json::array({{{"role", "user"}, {"content", "Say hi"}}}); }

// The reply is capped at 5 tokens because its content is never read: hosted_outcome goes by the
// status.
json hosted_body(const ConnectionTest& test) {
  return {{"model", test.model}, {"max_tokens", 5}, {"messages", say_hi()}};
}

// The scheme and private-host checks of a given base URL.
Status check_base_url(const ConnectionTest& test) {
  if (!has_base_url(test)) return {};
  const std::string lowered = ascii_lower(*test.base_url);
  if (!lowered.starts_with("https://") && !lowered.starts_with("http://")) {
    return fail("Invalid URL: only http:// and https:// schemes are allowed");
  }
  const auto url = net::parse_url(lowered);
  if (!url.ok()) return {};  // no host to judge; the request itself will fail
  // Works on the host's text without a lookup. A name that resolves to a private address passes
  // here and is left to pin_public_addresses. Ollama is exempt because it commonly runs on the
  // user's own machine or network.
  if (test.provider != "ollama" && is_private_host(ascii_lower(url->host))) return fail(std::string(kPrivateRefused));
  return {};
}

// Resolves the host of a user-given URL and refuses it when any address is
// not public; the request is then pinned to the addresses checked.
Status pin_public_addresses(net::HttpRequest& request, net::Resolver resolve) {
  const auto url = net::parse_url(request.url);
  if (!url.ok()) return {};  // curl will fail on it with its own text
  const auto addresses = resolve(url->host);
  if (!addresses.ok()) return fail("Network error: " + addresses.error());
  for (const net::IpAddress& address : *addresses) {
    if (net::is_non_public(address)) return fail(std::string(kPrivateRefused));
  }
  // Without this, connecting would look the name up again and could get addresses other than those
  // just checked.
  request.connect_to = *addresses;
  return {};
}

net::HttpRequest post_json(std::string url, const json& body) {
  net::HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.total_timeout = kTimeout;
  request.headers.push_back({"content-type", "application/json"});
  request.body = body.dump();
  return request;
}

// The outcome of a hosted provider's reply.
Result<json> hosted_outcome(const Result<net::HttpResponse>& response, std::string_view api_key) {
  if (!response.ok()) return fail(redact("Network error: " + response.error(), api_key));
  if (response->status >= 200 && response->status <= 299) return success("Connected successfully");
  // A body that did not arrive whole is not searched for a message; the error then falls back to
  // the HTTP status.
  const std::string body = response->body_error ? std::string() : response->body;
  if (auto message = extract_error_message(body)) return fail(redact(*message, api_key));
  return fail("HTTP " + net::status_with_reason(response->status));
}

}  // namespace

bool is_private_host(std::string_view host) {
  for (const std::string_view name : kPrivateNames) {
    if (host == name) return true;
  }
  for (const std::string_view prefix : kPrivatePrefixes) {
    if (host.starts_with(prefix)) return true;
  }
  // parse_ip gives nothing for an ordinary host name, which therefore counts as not private here.
  const auto literal = net::parse_ip(host);
  return literal && net::is_non_public(*literal);
}

std::string resolve_base_url(std::string_view provider, const std::optional<std::string>& base_url) {
  if (base_url && !base_url->empty()) return *base_url;
  return provider_base_url(provider);
}

std::optional<std::string> extract_error_message(std::string_view body) {
  const json parsed = parse_or_null(body);
  if (!parsed.is_object()) return std::nullopt;
  const auto error = parsed.find("error");
  if (error == parsed.end()) return std::nullopt;
  // {"error": {"message": "bad key"}} and {"error": "bad key"} both give "bad key"; {"error":
  // {"code": 1}} passes both tests and ends as nullopt.
  if (error->is_object()) {
    const auto message = error->find("message");
    if (message != error->end() && message->is_string()) return message->get<std::string>();
  }
  if (error->is_string()) return error->get<std::string>();
  return std::nullopt;
}

Result<json> test_anthropic(net::HttpClient& client, const ConnectionTest& test) {
  net::HttpRequest request = post_json(anthropic_messages_url(), hosted_body(test));
  // Replaces the list post_json made, so content-type has to be named again. A given base URL is
  // not used for this provider.
  request.headers = {{"x-api-key", test.api_key},
                     {"anthropic-version", "2023-06-01"},
                     {"content-type", "application/json"}};
  return hosted_outcome(client.send(request), test.api_key);
}

Result<json> test_openai_compat(net::HttpClient& client, const ConnectionTest& test) {
  const std::string base = without_trailing_slashes(resolve_base_url(test.provider, test.base_url));
  net::HttpRequest request = post_json(base + "/chat/completions", hosted_body(test));
  request.headers.push_back({"Authorization", "Bearer " + test.api_key});
  // Only a base URL given by the user is resolved and pinned; the provider's default goes out as
  // it is. This must follow the setting of request.url, which it reads, and precede the send.
  if (has_base_url(test)) {
    if (Status pinned = pin_public_addresses(request, test.resolve); !pinned.ok()) return std::move(pinned).take_error();
  }
  return hosted_outcome(client.send(request), test.api_key);
}

Result<json> test_ollama(net::HttpClient& client, const ConnectionTest& test) {
  // Kept as given for the error text below; trailing slashes are trimmed only for the request.
  const std::string base = has_base_url(test) ? *test.base_url : ollama_default_base_url();
  // With "stream" false Ollama answers with one JSON document instead of a series of partial ones.
  const json body = {{"model", test.model}, {"messages", say_hi()}, {"stream", false}};
  const auto response = client.send(post_json(without_trailing_slashes(base) + "/api/chat", body));
  if (!response.ok()) return fail("Cannot reach Ollama at " + base + ": " + response.error());
  if (response->status >= 200 && response->status <= 299) return success("Connected to Ollama");
  const std::string reply = response->body_error ? std::string() : response->body;
  // The key is not sent to Ollama; here it serves only to blank any copy of it in the quoted
  // reply.
  return fail("Ollama error (HTTP " + net::status_with_reason(response->status) + "): " +
              redact(reply, test.api_key));
}

Result<json> test_llm_connection(const ConnectionTest& test) {
  auto client = net::HttpClient::create();
  if (!client.ok()) return std::move(client).take_error();
  // Runs before the dispatch, so a bad scheme is reported even for an unknown provider. The test_
  // functions do not repeat this check when called directly.
  if (Status checked = check_base_url(test); !checked.ok()) return std::move(checked).take_error();

  if (test.provider == "anthropic") return test_anthropic(*client, test);
  if (test.provider == "ollama") return test_ollama(*client, test);
  // Succeeds without sending anything, so the given key and model are not tried.
  if (test.provider == kWexoPro) return success("Wexo Pro uses server-side API keys \u2014 no connection test needed");
  for (const std::string_view provider : kOpenAiCompatProviders) {
    if (test.provider == provider) return test_openai_compat(*client, test);
  }
  return fail("Unknown provider: " + test.provider);
}

}  // namespace wexo::llm
