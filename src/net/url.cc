/*
 * Wraps libcurl's URL API: each function that parses makes its own handle, copies the wanted parts
 * out and frees the handle on return, so calls share no state. The two yes-or-no checks build on
 * parse_url and answer false for a URL that does not parse.
 */
#include "net/url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "common/text.h"

namespace wexo::net {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// One part of a parsed URL, or the empty text when it has none.
std::string part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, flags) != CURLUE_OK) return {};
  // curl allocated this text, so it goes back through curl_free, even if the copy below throws.
  const std::unique_ptr<char, CurlTextDeleter> owned(raw);
  return raw ? std::string(raw) : std::string();
}

}  // namespace

Result<UrlParts> parse_url(std::string_view url) {
  const std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle) return fail("out of memory");
  const std::string text(url);
  if (const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK) {
    return fail(curl_url_strerror(rc));
  }
  UrlParts parts;
  parts.scheme = ascii_lower(part(handle.get(), CURLUPART_SCHEME));
  parts.host = part(handle.get(), CURLUPART_HOST);
  if (parts.host.empty()) return fail(curl_url_strerror(CURLUE_NO_HOST));
  const std::string port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  parts.port = port.empty() ? 0 : std::stoi(port);  // curl has checked that it is a number below 65536
  parts.path = part(handle.get(), CURLUPART_PATH);
  return parts;
}

bool same_origin(std::string_view a, std::string_view b) {
  const auto left = parse_url(a);
  const auto right = parse_url(b);
  return left.ok() && right.ok() && left->scheme == right->scheme &&
         ascii_lower(left->host) == ascii_lower(right->host) && left->port == right->port;
}

bool is_https_or_loopback_http(std::string_view url) {
  const Result<UrlParts> parts = parse_url(url);
  if (!parts) return false;
  const bool loopback =
      parts->host == "127.0.0.1" || parts->host == "[::1]" || equals_ignoring_ascii_case(parts->host, "localhost");
  return parts->scheme == "https" || (parts->scheme == "http" && loopback);
}

Result<std::string> resolve_reference(std::string_view base, std::string_view reference) {
  const std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle) return fail("out of memory");
  const std::string base_text(base);
  const std::string reference_text(reference);
  for (const std::string* text : {&base_text, &reference_text}) {
    if (const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, text->c_str(), 0); rc != CURLUE_OK) {
      return fail(curl_url_strerror(rc));
    }
  }
  std::string resolved = part(handle.get(), CURLUPART_URL);
  if (resolved.empty()) return fail(curl_url_strerror(CURLUE_MALFORMED_INPUT));
  return resolved;
}

}  // namespace wexo::net
