// The loopback door, request by request, without sockets.
#include "host/request_guard.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/json_text.h"
#include "host/routes.h"

namespace wexo::host {
namespace {

// Port and token that the cases are judged against: 4321 has to appear in Host and Origin, tok123
// in the cookie, the bearer header or the login query.
const ServerIdentity kServer{4321, "tok123"};

// Builds an HTTP/1.1 request, which Beast writes as version 11. Since set replaces a field of the
// same name, this helper cannot produce repeated headers; the test for those uses insert instead.
HttpRequest request(http::verb method, std::string target,
                    std::initializer_list<std::pair<const char*, const char*>> headers) {
  HttpRequest r(method, target, 11);
  for (const auto& [name, value] : headers) r.set(name, value);
  return r;
}

// Host must be present and name the loopback address or localhost with the server's own port.
// Origin may be missing, but if sent it must match, and "null" does not. A POST must also be
// declared as JSON: browsers let a foreign page send form and plain text bodies without a
// preflight, but not application/json.
TEST(RequestGuard, SameOriginRules) {
  struct Case {
    const char* name;
    HttpRequest request;
    bool allowed;
  };
  // The rebinding case stands for a foreign name that resolves to the loopback address: the
  // connection arrives here, yet Host still carries that name. The charset case shows that the
  // media type is compared without regard to case and that its parameters are ignored.
  const Case cases[] = {
      {"own host", request(http::verb::get, "/", {{"Host", "127.0.0.1:4321"}}), true},
      {"localhost", request(http::verb::get, "/", {{"Host", "localhost:4321"}}), true},
      {"no host", request(http::verb::get, "/", {}), false},
      {"other port", request(http::verb::get, "/", {{"Host", "127.0.0.1:4322"}}), false},
      {"rebinding name", request(http::verb::get, "/", {{"Host", "evil.example:4321"}}), false},
      {"own origin", request(http::verb::get, "/", {{"Host", "127.0.0.1:4321"}, {"Origin", "http://127.0.0.1:4321"}}),
       true},
      {"foreign origin",
       request(http::verb::get, "/", {{"Host", "127.0.0.1:4321"}, {"Origin", "http://evil.example"}}), false},
      {"null origin", request(http::verb::get, "/", {{"Host", "127.0.0.1:4321"}, {"Origin", "null"}}), false},
      {"json post",
       request(http::verb::post, "/__ipc/invoke", {{"Host", "127.0.0.1:4321"}, {"Content-Type", "application/json"}}),
       true},
      {"json post with charset",
       request(http::verb::post, "/__ipc/invoke",
               {{"Host", "127.0.0.1:4321"}, {"Content-Type", "Application/JSON; charset=utf-8"}}),
       true},
      {"form post",
       request(http::verb::post, "/__ipc/invoke",
               {{"Host", "127.0.0.1:4321"}, {"Content-Type", "application/x-www-form-urlencoded"}}),
       false},
      {"text post",
       request(http::verb::post, "/__ipc/invoke", {{"Host", "127.0.0.1:4321"}, {"Content-Type", "text/plain"}}), false},
      {"post without type", request(http::verb::post, "/__ipc/invoke", {{"Host", "127.0.0.1:4321"}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_same_origin_request(c.request, kServer), c.allowed) << c.name;
}

// The token has to match in full: tok12, a prefix, fails just as tok124 does. The cookie is looked
// up by its exact name among others in the header, and an Authorization value counts only under
// the Bearer scheme, so "Basic tok123" is refused although the token is right.
TEST(RequestGuard, TokenByCookieOrBearer) {
  struct Case {
    const char* name;
    const char* header;
    const char* value;
    bool authenticated;
  };
  const Case cases[] = {
      {"cookie", "Cookie", "wexo_session=tok123", true},
      {"cookie among others", "Cookie", "a=1; wexo_session=tok123; b=2", true},
      {"wrong cookie", "Cookie", "wexo_session=tok124", false},
      {"prefix of token", "Cookie", "wexo_session=tok12", false},
      {"other cookie name", "Cookie", "session=tok123", false},
      {"bearer", "Authorization", "Bearer tok123", true},
      {"wrong bearer", "Authorization", "Bearer nope", false},
      {"basic", "Authorization", "Basic tok123", false},
  };
  for (const Case& c : cases) {
    const HttpRequest r = request(http::verb::get, "/", {{"Host", "127.0.0.1:4321"}, {c.header, c.value}});
    EXPECT_EQ(is_authenticated(r, kServer), c.authenticated) << c.name;
  }
  // A request from the right host without any credential stays unauthenticated; the host check
  // does not stand in for the token.
  EXPECT_FALSE(is_authenticated(request(http::verb::get, "/", {{"Host", "127.0.0.1:4321"}}), kServer));
}

// A token in the query is traded for a session cookie. The 303 answer then sends the browser to
// "/", an address that no longer contains the token.
TEST(Routes, LoginSetsAStrictHttpOnlyCookieAndRedirects) {
  const PageHandler pages = builtin_page;
  HttpRequest login = request(http::verb::get, "/?token=tok123", {{"Host", "127.0.0.1:4321"}});
  Route good = route_request(login, kServer, pages);
  // A Route is a variant: either a finished HttpResponse or, for a command call, an InvokeRoute
  // that still has to be run. The login has to be settled here.
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(good));
  const auto& response = std::get<HttpResponse>(good);
  EXPECT_EQ(response.result(), http::status::see_other);
  EXPECT_EQ(response[http::field::location], "/");
  const std::string cookie(response[http::field::set_cookie]);
  // The attributes are searched one by one, so their order, or further ones beside them, does not
  // matter to this test.
  EXPECT_NE(cookie.find("wexo_session=tok123"), std::string::npos);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);

  HttpRequest wrong = request(http::verb::get, "/?token=wrong", {{"Host", "127.0.0.1:4321"}});
  Route bad = route_request(wrong, kServer, pages);
  // If the route held anything but a response, std::get would throw and fail the test.
  EXPECT_EQ(std::get<HttpResponse>(bad).result(), http::status::forbidden);
}

// Routing checks the headers only and passes the body along as text. Parsing is a separate step,
// parse_invoke_body, so the caller can choose the thread for it.
TEST(Routes, InvokeHandsOnTheBodyUnread) {
  HttpRequest r = request(http::verb::post, "/__ipc/invoke",
                          {{"Host", "127.0.0.1:4321"}, {"Content-Type", "application/json"},
                           {"Authorization", "Bearer tok123"}});
  r.body() = R"({"cmd":"x"})";
  const Route route = route_request(r, kServer, builtin_page);
  ASSERT_TRUE(std::holds_alternative<InvokeRoute>(route));
  EXPECT_EQ(std::get<InvokeRoute>(route).body, R"({"cmd":"x"})");
}

TEST(Routes, InvokeBodyMustBeAnObjectWithACommandName) {
  const auto ok = parse_invoke_body(R"({"cmd":"x"})");
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->command, "x");
  // Missing args become an empty object, so commands need not tell "no args" from "empty args".
  EXPECT_EQ(ok->args, json::object());
  const auto with_args = parse_invoke_body(R"({"cmd":"y","args":{"a":[1]}})");
  ASSERT_TRUE(with_args.ok()) << with_args.error();
  EXPECT_EQ(with_args->args, (json{{"a", {1}}}));

  // Each refusal has its own message. In the last case the body object and args add two levels to
  // the 300 arrays, 302 in all, which is over the limit of 256.
  const std::pair<std::string, std::string> refused[] = {
      {"not json", "Invalid invoke request: the body is not a JSON object"},
      {"[]", "Invalid invoke request: the body is not a JSON object"},
      {R"({"args":{}})", "Invalid invoke request: \"cmd\" must be a string"},
      {R"({"cmd":1})", "Invalid invoke request: \"cmd\" must be a string"},
      {R"({"cmd":"x","args":[1]})", "Invalid invoke request: \"args\" must be a JSON object"},
      {R"({"cmd":"x","args":{"a":)" + std::string(300, '[') + std::string(300, ']') + "}}",
       "Invalid invoke request: the body is nested deeper than 256 levels"},
  };
  for (const auto& [body, error] : refused) {
    const auto parsed = parse_invoke_body(body);
    ASSERT_FALSE(parsed.ok()) << body;
    EXPECT_EQ(parsed.error(), error) << body;
  }
}

// An answer written as JSON text goes out as it is; any other value, a
// binary one too, is serialised.
TEST(Routes, InvokeResponseSendsJsonTextAsItIs) {
  const HttpRequest r = request(http::verb::post, "/__ipc/invoke", {{"Host", "127.0.0.1:4321"}});
  struct Case {
    json answer;
    std::string body;
    bool text;
  };
  // Text from json_text_answer keeps its spacing, key order and escapes, and empty text gives an
  // empty body. An ordinary object is written with sorted keys and no spaces. The last case puts
  // the marker subtype inside an array: only a top-level value counts as ready text, so this one
  // is serialised like any other binary.
  const Case cases[] = {
      {json_text_answer(R"({"b":[1, 2],"a":"\u00e9"})"), R"({"b":[1, 2],"a":"\u00e9"})", true},
      {json_text_answer(""), "", true},
      {json{{"b", 1}, {"a", "x"}}, R"({"a":"x","b":1})", false},
      {json::binary({1, 2}, 7), R"({"bytes":[1,2],"subtype":7})", false},
      {json::binary({1, 2}), R"({"bytes":[1,2],"subtype":null})", false},
      {json::array({"a", "b"}), R"(["a","b"])", false},
      {json::array({json::binary({}, kJsonTextSubtype), 1}), R"([{"bytes":[],"subtype":19027},1])", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(invoke_response(r, true, c.answer).body(), c.body) << c.body;
    EXPECT_EQ(json_text_of(c.answer).has_value(), c.text) << c.body;
  }
}

// A large answer's text is handed to the body, never copied on its way.
TEST(Routes, InvokeResponseTakesJsonTextWithoutACopy) {
  const HttpRequest r = request(http::verb::post, "/__ipc/invoke", {{"Host", "127.0.0.1:4321"}});
  // Far too long for a string's inline buffer, so the characters live on the heap and keep their
  // address when the string is moved. A copy anywhere on the way would show up as a different
  // address.
  std::string text = "[" + std::string(100000, '1') + "]";
  const char* const bytes = text.data();
  const HttpResponse response = invoke_response(r, true, json_text_answer(std::move(text)));
  EXPECT_EQ(response.body().data(), bytes);
  EXPECT_EQ(response.body().size(), 100002u);
}

TEST(Routes, RepeatedHostOrOriginIsABadRequest) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> headers;
    http::status status;
  };
  const Case cases[] = {
      {"once each", {{"Host", "127.0.0.1:4321"}, {"Origin", "http://127.0.0.1:4321"}}, http::status::ok},
      {"host twice", {{"Host", "127.0.0.1:4321"}, {"Host", "127.0.0.1:4321"}}, http::status::bad_request},
      {"foreign second host", {{"Host", "127.0.0.1:4321"}, {"Host", "evil.example"}}, http::status::bad_request},
      {"origin twice",
       {{"Host", "127.0.0.1:4321"}, {"Origin", "http://127.0.0.1:4321"}, {"Origin", "http://evil.example"}},
       http::status::bad_request},
  };
  for (const Case& c : cases) {
    HttpRequest r(http::verb::get, "/", 11);
    // Unlike set, insert keeps an earlier field of the same name, which is what puts two Host
    // lines in one request.
    for (const auto& [name, value] : c.headers) r.insert(name, value);
    // With a valid token in place, a bad_request can only be due to the repeated header. Even two
    // identical Host values are refused.
    r.set(http::field::authorization, "Bearer tok123");
    const Route route = route_request(r, kServer, builtin_page);
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(route)) << c.name;
    EXPECT_EQ(std::get<HttpResponse>(route).result(), c.status) << c.name;
  }
}

TEST(Routes, EveryPageAnswerForbidsFraming) {
  // Whatever the page handler answers, found or not.
  const PageHandler not_found = [](const HttpRequest& r) {
    return make_response(r, http::status::not_found, "text/plain; charset=utf-8", "Not found\n");
  };
  // The second handler answers 404, so the test does not rest on what builtin_page does: both
  // answers must carry the two framing headers.
  for (const PageHandler& pages : {PageHandler(builtin_page), not_found}) {
    HttpRequest r = request(http::verb::get, "/", {{"Host", "127.0.0.1:4321"}, {"Cookie", "wexo_session=tok123"}});
    const Route route = route_request(r, kServer, pages);
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(route));
    const auto& response = std::get<HttpResponse>(route);
    EXPECT_EQ(response["Content-Security-Policy"], "frame-ancestors 'none'");
    EXPECT_EQ(response["X-Frame-Options"], "DENY");
  }
}

}  // namespace
}  // namespace wexo::host
