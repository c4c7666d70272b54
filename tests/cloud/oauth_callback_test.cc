// The browser sign-in's callback server: the answer to each request line,
// the state check, what is handed over and when, the exact answer bytes, the
// pages, the port range and the end of the server's lifetime.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "cloud/oauth_callback.h"
#include "host/runtime.h"
#include "support/held_ports.h"
#include "support/http_client.h"
#include "support/port_range_lock.h"

namespace wexo::testing {
namespace {

using namespace std::chrono_literals;
namespace oauth = cloud::oauth_callback;
namespace net = host::net;
namespace http = host::http;
using tcp = net::ip::tcp;

// Made of 32 letters and digits, so it can stand in a query without escaping. The length cases
// below are built from it: 31 characters, 33, and 32 of the wrong ones.
const std::string kState = "Ab3dEf6hIj9lMn2pQr5tUv8xYz1bCd4f";

// The method is set as a string because the cases include "get", which is no known verb and has to
// arrive as spelled. Beast writes HTTP/1.1 as 11.
host::HttpRequest request_of(std::string_view method, std::string_view target) {
  host::HttpRequest request;
  request.method_string(method);
  request.target(target);
  request.version(11);
  return request;
}

// The rest has to begin with "&" because the state is already the first parameter.
std::string callback_target(std::string_view rest) { return "/auth/callback?state=" + kState + std::string(rest); }

// What a case expects to be handed over.
struct Expected {
  enum Kind { kNothing, kTokens, kError } kind = kNothing;
  std::string first{};   // the access token, or the error message
  std::string second{};  // the refresh token
};

// At namespace scope this name is a whole expectation; inside Expected the same name is the
// enumerator.
const Expected kNothing{};
Expected tokens(std::string access, std::string refresh) { return {Expected::kTokens, std::move(access), std::move(refresh)}; }
Expected error(std::string message) { return {Expected::kError, std::move(message)}; }

// An ASSERT here leaves only this helper, so a table loop goes on with its next case and the name
// tells which one failed.
void expect_delivery(const std::optional<oauth::OAuthCallbackResult>& delivery, const Expected& expected,
                     const std::string& name) {
  switch (expected.kind) {
    case Expected::kNothing:
      EXPECT_FALSE(delivery.has_value()) << name;
      return;
    case Expected::kTokens: {
      ASSERT_TRUE(delivery.has_value()) << name;
      const auto* pair = std::get_if<oauth::OAuthTokens>(&*delivery);
      ASSERT_NE(pair, nullptr) << name;
      EXPECT_EQ(pair->access_token, expected.first) << name;
      EXPECT_EQ(pair->refresh_token, expected.second) << name;
      return;
    }
    case Expected::kError: {
      ASSERT_TRUE(delivery.has_value()) << name;
      const auto* failure = std::get_if<oauth::OAuthError>(&*delivery);
      ASSERT_NE(failure, nullptr) << name;
      EXPECT_EQ(failure->message, expected.first) << name;
      return;
    }
  }
}

// Calls the answering function directly, without a socket. The state is checked before the rest of
// the query is used, so a wrong one hides even an error parameter, and an error in turn wins over
// tokens. A 400 has two meanings: with the right state on GET or POST it reports a failed sign-in
// and hands over an error, but for another method it hands over nothing.
TEST(OAuthCallback, AnswersEachRequestLineAndHandsOverWhatItCarries) {
  struct Case {
    std::string name;
    std::string method;
    std::string target;
    int status;
    Expected delivery;
  };
  // Some rows fix less obvious rules. A "+" in a token stays a plus and does not become a space,
  // so a+b%2Bc is read as a+b+c. A path below the callback is accepted, while the icon is matched
  // as the whole target, so a query turns it into a 404. A missing refresh token is delivered as
  // an empty string, but an empty access token counts as missing. OPTIONS gets its 204 on any
  // path, before the state matters.
  const std::vector<Case> cases = {
      {"tokens", "GET", callback_target("&access_token=acc&refresh_token=ref"), 200, tokens("acc", "ref")},
      {"tokens by POST", "POST", callback_target("&access_token=acc&refresh_token=ref"), 200, tokens("acc", "ref")},
      {"no refresh token", "GET", callback_target("&access_token=acc"), 200, tokens("acc", "")},
      {"plus and %2B", "GET", callback_target("&access_token=a+b%2Bc&refresh_token=%2B"), 200, tokens("a+b+c", "+")},
      {"further path", "GET", "/auth/callback/extra?state=" + kState + "&access_token=acc", 200, tokens("acc", "")},
      {"no query", "GET", "/auth/callback", 403, kNothing},
      {"empty state", "GET", "/auth/callback?state=&access_token=acc", 403, kNothing},
      {"wrong state", "GET", "/auth/callback?state=" + std::string(32, 'A') + "&access_token=acc", 403, kNothing},
      {"state too short", "GET", "/auth/callback?state=" + kState.substr(0, 31) + "&access_token=acc", 403, kNothing},
      {"state too long", "GET", "/auth/callback?state=" + kState + "A&access_token=acc", 403, kNothing},
      {"wrong state with an error", "GET", "/auth/callback?state=x&error=access_denied", 403, kNothing},
      {"error only", "GET", callback_target("&error=access_denied"), 400, error("OAuth error: access_denied")},
      {"empty error", "GET", callback_target("&error="), 400, error("OAuth error: ")},
      {"error with description", "GET", callback_target("&error=e&error_description=Denied%20by%20%3Cuser%3E"), 400,
       error("Denied by <user>")},
      {"error with empty description", "GET", callback_target("&error=e&error_description="), 400,
       error("OAuth error: e")},
      {"error beats tokens", "GET", callback_target("&error=e&access_token=acc"), 400, error("OAuth error: e")},
      {"empty access token", "GET", callback_target("&access_token=&refresh_token=ref"), 400,
       error("no access token in reply")},
      {"missing access token", "GET", callback_target("&refresh_token=ref"), 400, error("no access token in reply")},
      {"icon", "GET", "/favicon.ico", 204, kNothing},
      {"icon by POST", "POST", "/favicon.ico", 204, kNothing},
      {"icon with a query", "GET", "/favicon.ico?v=1", 404, kNothing},
      {"root", "GET", "/", 404, kNothing},
      {"short of the callback", "GET", "/auth/callbac?state=" + kState, 404, kNothing},
      {"preflight", "OPTIONS", "/anything", 204, kNothing},
      {"preflight of the callback", "OPTIONS", callback_target("&access_token=acc"), 204, kNothing},
      {"HEAD", "HEAD", callback_target("&access_token=acc"), 400, kNothing},
      {"lower-case method", "get", callback_target("&access_token=acc"), 400, kNothing},
      {"PUT", "PUT", callback_target("&access_token=acc"), 400, kNothing},
  };
  for (const Case& c : cases) {
    const oauth::CallbackReply reply = oauth::answer_request(request_of(c.method, c.target), kState);
    EXPECT_EQ(reply.response.result_int(), c.status) << c.name;
    expect_delivery(reply.delivery, c.delivery, c.name);
  }
}

TEST(OAuthCallback, TheErrorPageEscapesItsMessage) {
  // The message already contains "&amp;", which has to come out as "&amp;amp;": each character is
  // escaped once and nothing is taken as already escaped. If "&" were replaced after "<", the
  // "&lt;" would be damaged too.
  const std::string page = oauth::error_html("a<b>&c \"d\" 'e' &amp;");
  EXPECT_NE(page.find("a&lt;b&gt;&amp;c &quot;d&quot; &#39;e&#39; &amp;amp;"), std::string::npos) << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("<title>Wexo - Login Failed</title>"), std::string::npos);
  EXPECT_NE(page.find("Login Not Completed"), std::string::npos);
  EXPECT_NE(page.find("You can close this tab and return to Wexo."), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // These pin the look by fragments, so the markup around them can change freely.
  for (const char* look : {"#111827", "#1f2937", "#e5e7eb", "#f59e0b", "max-width:420px"}) {
    EXPECT_NE(page.find(look), std::string::npos) << look;
  }
}

TEST(OAuthCallback, TheSuccessPageSaysSoAndClosesItsTab) {
  const oauth::CallbackReply reply = oauth::answer_request(request_of("GET", callback_target("&access_token=a")), kState);
  // A reference into the reply, which therefore has to stay alive for the whole loop.
  const std::string& page = reply.response.body();
  for (const char* text : {"<title>Wexo - Login Successful</title>", "Login Successful", "You're now signed into Wexo.",
                           "Closing this tab...",
                           "If this browser blocked auto-close, you can close this tab and return to Wexo.",
                           "[250, 900, 1800]", "}, 2600);", "#0f172a", "#1e293b", "#e2e8f0", "#10b981",
                           "max-width:400px"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
}

// A server of the range on a runtime of its own, holding the range's lock
// for `use` from before it binds until its port is closed.
struct RunningServer {
  // The order of the members matters. The lock is taken before the server binds, and since members
  // are destroyed in reverse, it is released last, after the server and the runtime are gone.
  PortRangeLock lock;
  host::Runtime runtime;
  oauth::StartedCallbackServer server;

  // A failed start is recorded but does not end the test, and the server member then stays
  // default-constructed. The error text is read only when the check fails.
  explicit RunningServer(std::chrono::seconds lifetime = 30s, PortRangeUse use = PortRangeUse::kOnePort)
      : lock(oauth::kFirstPort, oauth::kLastPort, use) {
    auto started = oauth::start_callback_server(runtime.io(), kState, lifetime);
    EXPECT_TRUE(started.ok()) << started.error();
    if (started) server = std::move(*started);
  }
  // Reads until the server closes the connection, which works because each answer announces
  // "Connection: close". The result is the raw answer, status line and headers included.
  std::string exchange(const std::string& request) const { return exchange_until_close(server.port, {request}); }
};

std::string get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

// The order of the headers is part of the expectation, and Content-Length is the page's size in
// bytes.
std::string html_answer(const std::string& status_line, const std::string& page) {
  return status_line + "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
         std::to_string(page.size()) + "\r\n\r\n" + page;
}

TEST(OAuthCallback, WritesTheExactAnswers) {
  RunningServer running;
  ASSERT_GE(running.server.port, oauth::kFirstPort);
  ASSERT_LE(running.server.port, oauth::kLastPort);
  struct Case {
    const char* name;
    std::string request;
    std::string answer;
  };
  // One server answers these in turn, so a reply must not end it. The preflight names a foreign
  // origin and gets no Access-Control headers back. The 403 has a body of 20 bytes, "State
  // mismatch (403)", while the 204, 404 and plain 400 answers carry neither a body nor a length.
  // Only the last request has the right state, so its error is the one found in the channel.
  const Case cases[] = {
      {"preflight", "OPTIONS /auth/callback HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://evil.test\r\n\r\n",
       "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"},
      {"icon", get("/favicon.ico"), "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"},
      {"other path", get("/elsewhere"), "HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n"},
      {"other method", "DELETE / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n"},
      {"rejected state", get("/auth/callback?state=nope&access_token=a"),
       "HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Length: 20\r\n\r\nState mismatch (403)"},
      {"error page", get(callback_target("&error=x&error_description=%3Cno%3E")),
       html_answer("HTTP/1.1 400 Bad Request", oauth::error_html("<no>"))},
  };
  for (const Case& c : cases) EXPECT_EQ(running.exchange(c.request), c.answer) << c.name;
  // The error was handed over: the channel holds it.
  const auto outcome = running.server.channel->wait_for(5s);
  const auto* delivered = std::get_if<oauth::OAuthCallbackResult>(&outcome);
  // A timeout or a closed channel is another alternative of the outcome and gives null here.
  ASSERT_NE(delivered, nullptr);
  expect_delivery(*delivered, error("<no>"), "error page");
}

TEST(OAuthCallback, TheFirstGoodCallbackIsTheOneDelivered) {
  RunningServer running;
  // Built with a different access token from those sent below. The answers must still equal it, so
  // the page does not depend on the tokens.
  const std::string page =
      oauth::answer_request(request_of("GET", callback_target("&access_token=a")), kState).response.body();
  const std::string success = html_answer("HTTP/1.1 200 OK", page);
  // Refusals and an empty connection leave the slot full.
  EXPECT_TRUE(running.exchange(get("/auth/callback?state=wrong&access_token=x")).starts_with("HTTP/1.1 403 "));
  {
    net::io_context io;
    tcp::socket socket(io);
    socket.connect({net::ip::address_v4::loopback(), running.server.port});
    // Ends the sending side without a byte, which the server sees as a connection closed before
    // any request.
    socket.shutdown(tcp::socket::shutdown_send);
    std::string reply;
    boost::system::error_code ec;
    // The read goes on until the server closes, so it ends with an error code by design; the
    // overload without one would throw.
    net::read(socket, net::dynamic_buffer(reply), ec);
    EXPECT_EQ(reply, "");  // closed without an answer: there is no request to answer
  }
  // The access token is sent as first%2B1 and the refresh token with a bare plus; both are
  // expected with a "+" below.
  EXPECT_EQ(running.exchange(get(callback_target("&access_token=first%2B1&refresh_token=r+1"))), success);
  // A later callback gets the same success page, so a browser that repeats the request shows no
  // error, but its tokens are not delivered. They are in the target, so the POST needs no body.
  EXPECT_EQ(running.exchange("POST " + callback_target("&access_token=second&refresh_token=r2") +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n"),
            success);
  const auto outcome = running.server.channel->wait_for(5s);
  const auto* delivered = std::get_if<oauth::OAuthCallbackResult>(&outcome);
  ASSERT_NE(delivered, nullptr);
  // The tokens of the POST, second and r2, would show up here if a later callback replaced the
  // first.
  expect_delivery(*delivered, tokens("first+1", "r+1"), "first callback");
  // Nothing more comes: the sender is spent.
  EXPECT_TRUE(std::holds_alternative<oauth::OAuthChannel::TimedOut>(running.server.channel->wait_for(300ms)));
}

// Nothing is delivered in this test: the one request is refused, and the lifetime of 1 s then runs
// out. The channel has to report Closed, which tells a waiting sign-in that no callback will come,
// rather than TimedOut.
TEST(OAuthCallback, ItsLifetimeEndsTheServerAndClosesTheChannel) {
  // Alone in the range: another process could otherwise bind the closed port.
  RunningServer running(1s, PortRangeUse::kWholeRange);
  const std::uint16_t port = running.server.port;
  EXPECT_TRUE(running.exchange(get("/auth/callback?state=wrong")).starts_with("HTTP/1.1 403 "));
  // The 20 s are only an upper bound for a slow machine; the wait ends as soon as the channel
  // closes.
  EXPECT_TRUE(std::holds_alternative<oauth::OAuthChannel::Closed>(running.server.channel->wait_for(20s)));
  net::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  // Made directly after the channel closed, so the port has to be shut by the time the waiting
  // side learns of the end. The error code is the expected result and must not become an
  // exception.
  socket.connect({net::ip::address_v4::loopback(), port}, ec);
  EXPECT_TRUE(ec) << "the port still accepts connections";
}

// Its suite, EveryPortTaken, runs alone (./test.sh), and it holds the
// range's lock alone: while it fills the range, the sign-in tests of every
// test run on the machine wait for it.
TEST(EveryPortTaken, OAuthCallbackServerFailsToStart) {
  const PortRangeLock alone(oauth::kFirstPort, oauth::kLastPort, PortRangeUse::kWholeRange);
  host::Runtime runtime;
  // The acceptors have to stay alive until the start has been tried, since destroying them frees
  // their ports. They are declared after the runtime whose io context they use, so they are
  // destroyed before it.
  std::vector<tcp::acceptor> held = hold_free_ports(runtime.io(), oauth::kFirstPort, oauth::kLastPort);
  const auto started = oauth::start_callback_server(runtime.io(), kState, 30s);
  // An ASSERT, because the error below may be read only when the start has failed.
  ASSERT_FALSE(started.ok());
  // Both ends of the range are included, so ten ports were tried before giving up.
  EXPECT_EQ(started.error(), "Could not bind OAuth callback server to any port in 17343-17352");
}

}  // namespace
}  // namespace wexo::testing
