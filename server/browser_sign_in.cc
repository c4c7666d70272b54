/*
 * Shows a sign-in form and turns its submission into a redirect to the desktop's loopback
 * callback. Both handlers start with read_attempt, which takes the provider from the path and the
 * rest from the query (GET) or the form body (POST). Nothing is stored here between the two
 * requests: the form carries the values back, and the POST checks them again from scratch. Once an
 * Attempt has passed, form_page, page_policy and callback_base use its port and state without
 * further checks.
 */
#include "server/browser_sign_in.h"

#include <array>
#include <charconv>
#include <map>
#include <optional>

#include "common/embedded.h"
#include "common/percent_encoding.h"
#include "common/text.h"
#include "server/passwords.h"
#include "server/replies.h"
#include "server/request_parts.h"

// These two symbols bound the bytes of the page, which are defined outside the C++ code; extern
// "C" keeps their names unmangled so that the linker can match them.
extern "C" const char wexo_sign_in_page_html[], wexo_sign_in_page_html_end[];

namespace wexo::server {
namespace {

struct Provider {
  std::string_view name;   // as in the path
  std::string_view label;  // as the page shows it
};

// The array has static storage, so the pointers that find_provider gives out, and that an Attempt
// holds, stay valid.
constexpr std::array<Provider, 2> kProviders{{{"google", "Google"}, {"apple", "Apple"}}};

constexpr std::string_view kCancelDescription = "The sign-in was cancelled in the browser.";

// The ports on which the desktop's loopback callback listens: the browser,
// and the tokens with it, are only ever sent to one of them.
constexpr unsigned kFirstCallbackPort = 17343;
// Both ends belong to the range, which makes ten ports: 17352 - 17343 + 1.
constexpr unsigned kLastCallbackPort = 17352;

// The longest state, address and password the form takes, in bytes.
constexpr std::size_t kMaxStateBytes = 512;
// Equal to the limit for "email" in the JSON routes, but a separate constant: a change to one has
// to be made to the other to keep them equal.
constexpr std::size_t kMaxEmailBytes = 320;

// What the desktop handed over for one attempt.
struct Attempt {
  // Null only until read_attempt has looked the name up; an Attempt that it returns with success
  // has a provider.
  const Provider* provider = nullptr;
  std::uint16_t local_port = 0;
  std::string state;
};

// The match is exact, case included: "google" is found, "Google" is not.
const Provider* find_provider(std::string_view name) {
  for (const Provider& provider : kProviders) {
    if (provider.name == name) return &provider;
  }
  return nullptr;
}

// The whole text must be one number in the range. "17343" passes; "17343x" stops before the end,
// "-1" has no digit to start with, "99999999999" overflows and "17353" is above the last port, so
// these give nothing.
std::optional<std::uint16_t> callback_port(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < kFirstCallbackPort ||
      value > kLastCallbackPort) {
    return std::nullopt;
  }
  // The cast loses nothing, as the value is at most 17352 here.
  return static_cast<std::uint16_t>(value);
}

// Checks provider, client, port and state in that order and returns the first refusal. The
// handlers answer it directly, since without a checked port there is no callback to send the
// browser to.
Outcome<Attempt> read_attempt(std::string_view provider_name, const Fields& fields) {
  Attempt attempt;
  attempt.provider = find_provider(provider_name);
  if (!attempt.provider) {
    return refuse(404, "UNKNOWN_PROVIDER", "The sign-in provider is not known; use \"google\" or \"apple\".");
  }
  if (field(fields, "client") != "desktop") {
    return refuse(400, "INVALID_CLIENT", "The sign-in page serves the desktop client only (client=desktop).");
  }
  const auto port = callback_port(field(fields, "local_port"));
  if (!port) {
    return refuse(400, "INVALID_PORT",
                  "The local_port must be a port number from " + std::to_string(kFirstCallbackPort) + " to " +
                      std::to_string(kLastCallbackPort) + ".");
  }
  attempt.local_port = *port;
  // Copied because the Attempt outlives the fields: in get_form they are a temporary that is gone
  // before the page is built.
  attempt.state = std::string(field(fields, "state"));
  if (attempt.state.empty()) return refuse(400, "INVALID_STATE", "The state of the sign-in is missing.");
  if (attempt.state.size() > kMaxStateBytes) {
    return refuse(400, "INVALID_STATE", "The state must be at most " + std::to_string(kMaxStateBytes) + " bytes long.");
  }
  return attempt;
}

std::string callback_base(const Attempt& attempt) {
  return "http://127.0.0.1:" + std::to_string(attempt.local_port) + "/auth/callback";
}

// Only the page itself, the form's own target and the callback that it
// redirects to: the page runs no script and loads nothing.
std::string page_policy(const Attempt& attempt) {
  // Browsers may apply form-action to the redirect that follows a submission too, so the
  // callback's origin has to be listed or the redirect from post_form could be blocked. The last
  // three directives do not fall back to default-src and must be named.
  return "default-src 'none'; form-action 'self' http://127.0.0.1:" + std::to_string(attempt.local_port) +
         "; frame-ancestors 'none'; base-uri 'none'";
}

// The page with each "{{name}}" replaced by its value, in one pass so that
// a value that looks like a placeholder stays as it is.
std::string fill_page(std::string_view page, const std::map<std::string_view, std::string>& values) {
  std::string out;
  // `page` is a view that shrinks from the front. For "a {{x}} b" with x = "1", the loop appends
  // "a " and "1" and leaves " b", which is appended after it. An opening "{{" without a "}}" ends
  // the loop and stays as text.
  for (std::size_t open = page.find("{{"); open != std::string_view::npos; open = page.find("{{")) {
    const std::size_t close = page.find("}}", open);
    if (close == std::string_view::npos) break;
    out += page.substr(0, open);
    const auto value = values.find(page.substr(open + 2, close - open - 2));
    // A name without a value is copied with its braces.
    out += value == values.end() ? page.substr(open, close + 2 - open) : std::string_view(value->second);
    page.remove_prefix(close + 2);
  }
  out += page;
  return out;
}

Response form_page(const Request& request, http::status status, const Attempt& attempt, std::string_view email,
                   std::string_view error) {
  // Texts from the request are escaped, since they land inside HTML; the port is a checked number
  // and needs no escaping. The password has no placeholder, so it is not sent back.
  std::string page = fill_page(embedded_text(wexo_sign_in_page_html, wexo_sign_in_page_html_end),
                               {{"provider_label", escape_html(attempt.provider->label)},
                                {"provider", escape_html(attempt.provider->name)},
                                {"local_port", std::to_string(attempt.local_port)},
                                {"state", escape_html(attempt.state)},
                                {"email", escape_html(email)},
                                {"error", escape_html(error)}});
  return html_reply(request, status, std::move(page), page_policy(attempt));
}

Response get_form(const RoutedRequest& in, Services&) {
  auto attempt = read_attempt(in.path_parameter, parse_fields(in.query));
  if (!attempt.ok()) return refusal_reply(in.request, attempt.refusal());
  return form_page(in.request, http::status::ok, attempt.value(), "", "");
}

Response post_form(const RoutedRequest& in, Services& services) {
  // Kept in a local because email and password below are views that are used until login returns.
  const Fields fields = parse_fields(in.request.body());
  auto attempt = read_attempt(in.path_parameter, fields);
  if (!attempt.ok()) return refusal_reply(in.request, attempt.refusal());
  const Attempt& a = attempt.value();
  // The state comes first, with the "?", so both redirects can append their parameters with "&".
  // Encoding keeps a state such as "a&b" from starting a new parameter.
  const std::string state = "?state=" + percent_encode(a.state);

  // Tested before the credentials, so cancelling works with empty or overlong fields. Any other
  // action, or none, counts as a sign-in.
  if (field(fields, "action") == "cancel") {
    return redirect_reply(in.request, callback_base(a) + state + "&error=access_denied&error_description=" +
                                          percent_encode(kCancelDescription));
  }
  const std::string_view email = field(fields, "email");
  const std::string_view password = field(fields, "password");
  if (email.size() > kMaxEmailBytes || password.size() > kMaxPasswordBytes) {
    // The address is left blank here, so an overlong one is not echoed into the page.
    return form_page(in.request, http::status::bad_request, a, "", "The e-mail address or password is too long.");
  }
  auto signed_in = login(services.auth, email, password, in.client);
  if (!signed_in.ok()) {
    const Refusal& refusal = signed_in.refusal();
    // The form returns with the address filled in, so only the password has to be typed again, and
    // the page carries the refusal's own status.
    return form_page(in.request, static_cast<http::status>(refusal.status), a, email, refusal.message);
  }
  const TokenPair& tokens = signed_in.value().tokens;
  return redirect_reply(in.request, callback_base(a) + state + "&access_token=" + percent_encode(tokens.access_token) +
                                        "&refresh_token=" + percent_encode(tokens.refresh_token));
}

}  // namespace

// The pattern takes any provider name; unknown ones reach read_attempt and get its 404.
std::vector<Route> browser_sign_in_routes() {
  return {
      {http::verb::get, "/auth/:provider", get_form},
      {http::verb::post, "/auth/:provider", post_form},
  };
}

}  // namespace wexo::server
