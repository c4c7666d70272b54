/*
 * Reads the bearer token and form or query fields out of a request's text. Lookups return views
 * into the request or the Fields, which must outlive them; a missing item gives an empty view.
 */
#include "server/request_parts.h"

#include "common/percent_encoding.h"
#include "common/text.h"

namespace wexo::server {

std::string_view bearer_token(const Request& request) {
  const auto found = request.find(http::field::authorization);
  if (found == request.end()) return {};
  const std::string_view value = trim_http_space(found->value());
  constexpr std::string_view kScheme = "Bearer ";
  if (value.size() <= kScheme.size() || !equals_ignoring_ascii_case(value.substr(0, kScheme.size()), kScheme)) {
    return {};
  }
  return trim_http_space(value.substr(kScheme.size()));
}

Fields parse_fields(std::string_view text) {
  Fields fields;
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    // "a=1&&b" gives a as "1" and b as empty; the gap between is skipped.
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    // Plus signs become spaces before percent-decoding, so an encoded plus survives: "1%2B2+3"
    // gives "1+2 3".
    const auto decode = [](std::string_view part) { return percent_decode(replace_all(part, "+", " ")); };
    fields.emplace(decode(pair.substr(0, eq)), eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1)));
  }
  return fields;
}

std::string_view field(const Fields& fields, std::string_view name) {
  const auto found = fields.find(name);
  return found == fields.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace wexo::server
