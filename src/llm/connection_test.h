// The settings screen's check of a provider key before it is saved: one tiny
// chat request ("Say hi") with the given provider, key, model and optional
// base URL, on a short-lived client with a total time-out of 15 seconds, one
// attempt, no redirects followed.
//
// It works on its arguments only: it reads neither the settings file nor the
// vault, stores nothing and logs nothing. A base URL other than Ollama's may
// not point at this machine or a local network: its host is refused when its
// text looks private, when it is a private address literal, and, for the
// providers that send to it, when any address it resolves to is not public;
// the request then goes to exactly the addresses checked. Error texts never
// carry the key. Blocking; calls share nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "net/http_client.h"
#include "net/ip_address.h"

namespace wexo::llm {

struct ConnectionTest {
  std::string provider;
  std::string api_key;
  std::string model;  // sent unchanged
  std::optional<std::string> base_url{};
  net::Resolver resolve = net::resolve_host;  // how a given base URL's host is resolved
};

// {"ok": true, "message": ...} when the provider accepted the request;
// otherwise one error text (see the .cc for the list).
Result<json> test_llm_connection(const ConnectionTest& test);

// The given base URL when it is present and not empty (unchanged), else the
// provider's default base URL.
std::string resolve_base_url(std::string_view provider, const std::optional<std::string>& base_url);

// The message of a provider's error reply: "error"."message" when a string,
// else "error" when a string; nullopt for anything else, non-JSON included.
std::optional<std::string> extract_error_message(std::string_view body);

// The private-host rule on a host as the URL parser gives it (lower-cased):
// "localhost", "0.0.0.0", "[::1]", any text beginning with "127.", "10.",
// "192.168.", "169.254." or "172.", and any address literal that is not
// public (net::is_non_public), whatever its spelling.
bool is_private_host(std::string_view host);

// The three request kinds, each one attempt on `client`.
Result<json> test_anthropic(net::HttpClient& client, const ConnectionTest& test);
Result<json> test_ollama(net::HttpClient& client, const ConnectionTest& test);
Result<json> test_openai_compat(net::HttpClient& client, const ConnectionTest& test);

}  // namespace wexo::llm
