// The browser sign-in end to end: the state and the browser address, the
// waiter's outcomes, and the whole flow from cloud_oauth_start through a
// test "browser" on the account server's form to the event and the saved
// session; the token sign-in of cloud_oauth_login.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "account_server/account_fixture.h"
#include "cloud/browser_sign_in.h"
#include "cloud/oauth_login.h"
#include "common/percent_encoding.h"
#include "config/data_dir.h"
#include "host/app_handle.h"
#include "support/fake_https_server.h"
#include "support/fake_opener.h"
#include "support/held_ports.h"
#include "support/http_client.h"
#include "support/port_range_lock.h"
#include "support/test_app.h"
#include "teller/callback.h"

namespace wexo::testing {
namespace {

using namespace std::chrono_literals;
namespace oauth = cloud::oauth_callback;
namespace net = host::net;
using tcp = net::ip::tcp;

constexpr char kEmail[] = "browser@example.test";
constexpr char kSignInPassword[] = "correct horse battery";
// The server's own wording. The tests compare it as a whole string, both in the event's payload
// and in the command's error, so it has to match the account server's text exactly.
constexpr char kBadTokenDetail[] = "The access token is missing, expired or revoked.";
constexpr char kTimedOut[] = "Login timed out. Please try again.";

TEST(BrowserSignIn, StatesAreThirtyTwoUniformAlphanumerics) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::set<std::string> states;
  std::set<char> seen;
  for (int i = 0; i < 1000; ++i) {
    auto state = cloud::make_oauth_state();
    ASSERT_TRUE(state.ok()) << state.error();
    // A wrong length or a foreign character stops the test at once, because the counts after the
    // loop only mean something for well-formed states.
    ASSERT_EQ(state->size(), 32u);
    for (const char c : *state) {
      ASSERT_NE(alphabet.find(c), std::string::npos) << *state;
      seen.insert(c);
    }
    states.insert(*state);
  }
  // The set drops duplicates, so 1000 entries after 1000 rounds means that no state came twice.
  EXPECT_EQ(states.size(), 1000u);
  EXPECT_EQ(seen.size(), alphabet.size());  // 32,000 draws reach every character
}

TEST(BrowserSignIn, TheAddressCarriesProviderAndStateEncoded) {
  EXPECT_EQ(cloud::sign_in_address("https://auth.test", "google", 17343, "Ab9"),
            "https://auth.test/auth/google?client=desktop&local_port=17343&state=Ab9");
  // The provider and the state try to break out of their places. "&", "=", "#" and "/" in the
  // provider become %26, %3D, %23 and %2F, so it stays one path segment and cannot add a second
  // local_port. The space in the state becomes %20, not "+".
  EXPECT_EQ(cloud::sign_in_address("https://auth.test", "x&local_port=1#/", 17352, "a b&c"),
            "https://auth.test/auth/x%26local_port%3D1%23%2F?client=desktop&local_port=17352&state=a%20b%26c");
}

// Every "cloud_oauth_complete" payload that the application sends.
class CompletionEvents {
 public:
  // The subscription captures this, so the object must stay at its address and outlive the
  // delivery of events. SignInFixture builds it in place with emplace and stops the application
  // before it is destroyed.
  explicit CompletionEvents(const host::AppHandle& app) {
    app.events().listen("cloud_oauth_complete");
    app.events().subscribe([this](std::shared_ptr<const std::string> wire) {
      const json event = json::parse(*wire);
      std::lock_guard lock(mutex_);
      if (event["event"] == "cloud_oauth_complete") payloads_.push_back(event["payload"]);
      // Wakes the waiter for other events too. That is harmless, since first() checks again that a
      // payload is there before it returns.
      arrived_.notify_all();
    });
  }
  // The first payload, waiting up to `limit`; null when none came.
  json first(std::chrono::seconds limit = 20s) {
    std::unique_lock lock(mutex_);
    // The condition is tested before the first wait, so a payload that came earlier is returned at
    // once. The payload stays in the list: a second call gives the same one, and count() still
    // includes it.
    if (!arrived_.wait_for(lock, limit, [&] { return !payloads_.empty(); })) return nullptr;
    return payloads_.front();
  }
  // Counts what has arrived so far and does not wait, so a test that expects exactly one event
  // calls it after first() and any further commands.
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return payloads_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<json> payloads_;  // guarded by mutex_
};

// An account server with one verified account that Wexo's settings name as
// its cloud, and an application whose browser only writes down the address.
struct SignInFixture {
  AccountServer server;
  // printf adds no newline, so the file holds the address and nothing else. The state is the last
  // parameter of the address, and a trailing newline would become part of it when the tests parse
  // the text.
  FakeOpener opener{"printf '%s' \"$1\" > \"$HOME/opened-address\""};
  // Optional because the application can only be made in the constructor's body, after the
  // settings name the server's origin.
  std::optional<host::AppHandle> app;
  std::optional<CompletionEvents> events;  // after the app: it is stopped before they go

  // The order matters: the account exists and both cloud addresses point at the test server before
  // the application is made, and the event listener is attached before a test can start a sign-in.
  SignInFixture() {
    verified_account(server, kEmail, kSignInPassword);
    use_test_settings({{"cloud.auth_base_url", server.origin()}, {"cloud.api_base_url", server.origin()}});
    app = make_test_app();
    events.emplace(*app);
  }
  // The destructor's body runs before the members are destroyed, so the application stops while
  // the events object that its subscriber points to still exists.
  ~SignInFixture() { stop_test_app(*app); }

  CloudState cloud() const { return *app->state<CloudState>(); }

  std::filesystem::path opened_file() const { return std::filesystem::path(std::getenv("HOME")) / "opened-address"; }
  // Reads the file once, without waiting. When the browser was never opened the result is an empty
  // string.
  std::string opened_address() const {
    std::ifstream in(opened_file());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Signs in with the password directly, past the browser flow, to get a token that the server
  // accepts. A reply without the member gives an empty string.
  std::string access_token() {
    const Reply login = post(server, "/auth/login", {{"email", kEmail}, {"password", kSignInPassword}});
    // EXPECT and not ASSERT, because ASSERT's bare return does not compile in a function that
    // returns a value.
    EXPECT_EQ(login.status, 200) << login.body;
    return login.body.value("access_token", "");
  }
};

// What the test "browser" does with the address: loads the provider's form,
// signs in with the password and follows the redirect to the callback port.
// Answers the callback page's reply.
HttpReply sign_in_in_browser(const AccountServer& server, const std::string& address) {
  EXPECT_TRUE(address.starts_with(server.origin() + "/auth/google?")) << address;
  // Cuts the origin off and leaves the path with its query, for example
  // "/auth/google?client=desktop&local_port=17343&state=...".
  const std::string target = address.substr(server.origin().size());
  const HttpReply form = server.send({.target = target});
  EXPECT_EQ(form.status, 200) << form.body;
  const auto params = teller::callback::parse_query_params(target);
  // The parameters were decoded by the parser, so the state is encoded again for the form body, as
  // are the e-mail address with its "@" and the password with its spaces.
  const std::string body = "client=desktop&local_port=" + params.at("local_port") +
                           "&state=" + percent_encode(params.at("state")) + "&email=" + percent_encode(kEmail) +
                           "&password=" + percent_encode(kSignInPassword) + "&action=sign_in";
  // The form goes to the path alone: everything from "?" on is cut, which leaves "/auth/google".
  // The port and the state travel in the body instead.
  const HttpReply redirect = server.send({.method = "POST",
                                          .target = target.substr(0, target.find('?')),
                                          .headers = {{"Content-Type", "application/x-www-form-urlencoded"}},
                                          .body = body});
  EXPECT_EQ(redirect.status, 302) << redirect.body;
  // A missing header becomes an empty string, so that the check of the address below reports it
  // and not an exception from at().
  const std::string location = redirect.headers.count("location") ? redirect.headers.at("location") : "";
  const std::string callback_origin = "http://127.0.0.1:" + params.at("local_port");
  EXPECT_TRUE(location.starts_with(callback_origin + "/auth/callback?")) << location;
  // The redirect is followed by hand: its path and query go to the port on which the application
  // itself is listening, so the reply is the application's page and not the account server's.
  return http_send(static_cast<unsigned short>(std::stoi(params.at("local_port"))),
                   {.target = location.substr(callback_origin.size())});
}

TEST(BrowserSignIn, TheWholeFlowSignsInSavesTheSessionAndTellsThePage) {
  // Declared before the fixture and therefore destroyed after it: the application has stopped
  // before the lock on the port range is released. The other tests that start a browser sign-in
  // keep the same order.
  const PortRangeLock ports(oauth::kFirstPort, oauth::kLastPort, PortRangeUse::kOnePort);
  SignInFixture f;
  const Answer started = invoke_and_wait(*f.app, "cloud_oauth_start", {{"provider", "google"}});
  ASSERT_TRUE(started.ok) << started.body;
  EXPECT_EQ(started.body, json({{"status", "connecting"}}));
  // Read straight after the command's answer, so the test relies on the opener having finished
  // writing by then.
  const std::string address = f.opened_address();
  const std::string state = teller::callback::parse_query_params(address).at("state");
  // The state sent to the browser must be the one that the cloud client holds. The lock is a
  // temporary that ends with this statement, so it does not hold up the sign-in that follows.
  EXPECT_EQ(f.cloud()->lock()->oauth_state, state);

  const HttpReply page = sign_in_in_browser(f.server, address);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Login Successful"), std::string::npos);

  // The callback page can be answered before the token has been verified, so the event is waited
  // for and not expected to be there already.
  const json payload = f.events->first();
  ASSERT_TRUE(payload.is_object()) << "no event";
  EXPECT_EQ(payload["success"], true) << payload;
  EXPECT_EQ(payload["result"]["status"], "ok") << payload;
  EXPECT_EQ(payload["result"]["account"]["email"], kEmail) << payload;

  const Answer status = invoke_and_wait(*f.app, "cloud_account_status");
  ASSERT_TRUE(status.ok) << status.body;
  EXPECT_EQ(status.body["authenticated"], true) << status.body;
  EXPECT_EQ(status.body["account"]["email"], kEmail) << status.body;
  const std::filesystem::path session = config::data_dir() / "auth.json";
  ASSERT_TRUE(std::filesystem::exists(session));
  std::ifstream in(session);
  std::stringstream stored;
  stored << in.rdbuf();
  // Copies the token while the client is locked, and the lock ends with the statement. The copy is
  // then searched for in the text of the saved file.
  const auto tokens = f.cloud()->lock()->auth_token;
  ASSERT_TRUE(tokens.has_value());
  EXPECT_EQ(stored.str().find(*tokens), std::string::npos);  // protected, not in the clear
  EXPECT_EQ(f.events->count(), 1u);
}

TEST(BrowserSignIn, ARejectedTokenEndsWithTheServersDetail) {
  const PortRangeLock ports(oauth::kFirstPort, oauth::kLastPort, PortRangeUse::kOnePort);
  SignInFixture f;
  ASSERT_TRUE(invoke_and_wait(*f.app, "cloud_oauth_start", {{"provider", "apple"}}).ok);
  const auto params = teller::callback::parse_query_params(f.opened_address());
  // Skips the provider's form and calls the callback port directly, with the true state and a
  // made-up token. The state is letters and digits only, so it needs no encoding here.
  const HttpReply page = http_send(static_cast<unsigned short>(std::stoi(params.at("local_port"))),
                                   {.target = "/auth/callback?state=" + params.at("state") + "&access_token=forged"});
  // The page still answers 200, since the callback itself was well formed. The rejection shows
  // only in the event.
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(f.events->first(), json({{"error", kBadTokenDetail}, {"success", false}}));
  EXPECT_FALSE(f.cloud()->lock()->is_authenticated());
  EXPECT_FALSE(std::filesystem::exists(config::data_dir() / "auth.json"));
}

TEST(BrowserSignIn, NoCallbackWithinTheLifetimeIsATimeOut) {
  const PortRangeLock ports(oauth::kFirstPort, oauth::kLastPort, PortRangeUse::kOnePort);
  SignInFixture f;
  // Called directly and not through the command, in order to pass a lifetime of one second.
  // first() waits up to 20 seconds, which leaves ample room for the time-out to be reported.
  const Status started = cloud::start_browser_sign_in(f.app->runtime(), f.app->emitter(), {}, f.cloud(), "google", 1s);
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ(f.events->first(), json({{"error", kTimedOut}, {"success", false}}));
}

// Its suite, EveryPortTaken, runs alone (./test.sh), and it holds the
// range's lock alone: while it fills the range, the sign-in tests of every
// test run on the machine wait for it.
TEST(EveryPortTaken, BrowserSignInRejectsTheStartAndOpensNothing) {
  const PortRangeLock alone(oauth::kFirstPort, oauth::kLastPort, PortRangeUse::kWholeRange);
  SignInFixture f;
  // Declared before the acceptors, which use it and so must be destroyed first.
  net::io_context io;
  std::vector<tcp::acceptor> held = hold_free_ports(io, oauth::kFirstPort, oauth::kLastPort);
  const Answer started = invoke_and_wait(*f.app, "cloud_oauth_start", {{"provider", "google"}});
  // The command has answered by now, so the ports are given back before the checks run.
  held.clear();
  EXPECT_FALSE(started.ok);
  EXPECT_EQ(started.error(),
            "Failed to start callback server: Could not bind OAuth callback server to any port in 17343-17352");
  EXPECT_FALSE(std::filesystem::exists(f.opened_file()));
  // Waits the full second, because a late event can only be ruled out by giving it time to arrive.
  EXPECT_TRUE(f.events->first(1s).is_null());
}

// The waiter on its own, fed through the channel the server would fill.
TEST(BrowserSignIn, TheWaiterReportsEachOutcomeOnce) {
  SignInFixture f;
  const std::string good_token = f.access_token();
  struct Case {
    std::string name;
    std::optional<oauth::OAuthCallbackResult> delivered;  // nothing: the channel closes
    json payload;                                         // "result" compared by its status only
    bool focused;
  };
  const std::vector<Case> cases = {
      {"tokens", oauth::OAuthTokens{good_token, "r"}, {{"success", true}}, true},
      {"rejected tokens", oauth::OAuthTokens{"forged", ""}, {{"error", kBadTokenDetail}, {"success", false}}, false},
      {"error", oauth::OAuthError{"Denied <here>"}, {{"error", "Denied <here>"}, {"success", false}}, false},
      {"closed", std::nullopt, {{"error", kTimedOut}, {"success", false}}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> order;
    std::vector<json> payloads;
    // Records the name and the payload in the order of the calls. No lock is needed: the test
    // reads both lists only after the waiter has returned.
    const host::Emit emit = [&](std::string_view event, const json& payload) -> Status {
      order.push_back(std::string(event));
      payloads.push_back(payload);
      return {};
    };
    // Each case gets a new channel that is filled or closed before the waiter starts, so the 5
    // seconds are only an upper bound.
    auto channel = std::make_shared<oauth::OAuthChannel>();
    if (c.delivered) {
      channel->send(*c.delivered);
    } else {
      channel->close();
    }
    cloud::run_sign_in_waiter(emit, [&] { order.push_back("focus"); }, f.cloud(), channel, 5s);
    ASSERT_EQ(payloads.size(), 1u) << c.name;
    // Failures are compared as whole objects, so an extra member would fail the test. The success
    // payload carries account data from the server, so only its stable members are checked.
    if (c.payload.contains("error")) {
      EXPECT_EQ(payloads[0], c.payload) << c.name;
    } else {
      EXPECT_EQ(payloads[0]["success"], true) << c.name << payloads[0];
      EXPECT_EQ(payloads[0]["result"]["status"], "ok") << c.name;
      EXPECT_EQ(payloads[0]["result"]["account"]["email"], kEmail) << c.name;
    }
    // On success the window is focused first and the event follows. On a failure there is the
    // event alone, without the focus.
    const std::vector<std::string> expected_order =
        c.focused ? std::vector<std::string>{"focus", "cloud_oauth_complete"}
                  : std::vector<std::string>{"cloud_oauth_complete"};
    EXPECT_EQ(order, expected_order) << c.name;
  }
  // Nothing at all within the limit is the time-out too.
  std::vector<json> payloads;
  // The channel is open but empty and the limit is zero, so the waiter must give up at once. The
  // focus callback can be left empty because a failure does not call it.
  cloud::run_sign_in_waiter([&](std::string_view, const json& payload) -> Status {
    payloads.push_back(payload);
    return {};
  }, {}, f.cloud(), std::make_shared<oauth::OAuthChannel>(), 0s);
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(payloads[0], json({{"error", kTimedOut}, {"success", false}}));
}

TEST(BrowserSignIn, TokenSignInVerifiesBeforeKeepingAnything) {
  SignInFixture f;
  const Answer rejected =
      invoke_and_wait(*f.app, "cloud_oauth_login", {{"access_token", "forged"}, {"refresh_token", "r"}});
  EXPECT_FALSE(rejected.ok);
  EXPECT_EQ(rejected.error(), kBadTokenDetail);
  EXPECT_FALSE(f.cloud()->lock()->is_authenticated());
  EXPECT_FALSE(std::filesystem::exists(config::data_dir() / "auth.json"));

  const std::string token = f.access_token();
  const Answer accepted = invoke_and_wait(*f.app, "cloud_oauth_login", {{"access_token", token}, {"refresh_token", ""}});
  ASSERT_TRUE(accepted.ok) << accepted.body;
  EXPECT_EQ(accepted.body["status"], "ok");
  EXPECT_EQ(accepted.body["account"]["email"], kEmail);
  // Keeps the client locked for the remaining checks. Being declared after the fixture, it is
  // released before the fixture's destructor stops the application.
  auto client = f.cloud()->lock();
  EXPECT_EQ(client->auth_token, token);
  EXPECT_EQ(client->refresh_token, "");  // an empty refresh token is kept as empty
  EXPECT_TRUE(client->logged_in);
  EXPECT_TRUE(std::filesystem::exists(config::data_dir() / "auth.json"));
}

// The profile request's failures, against a TLS stand-in for the cloud:
// each fails the sign-in with its own text and keeps nothing.
TEST(BrowserSignIn, AFailedVerificationKeepsNothing) {
  FakeHttpsServer cloud_server;
  use_test_settings({{"cloud.auth_base_url", cloud_server.origin()}, {"cloud.api_base_url", cloud_server.origin()}});
  // A recognisable text, so that the search in each error message shows whether the token leaked
  // into it.
  const std::string token = "tok-do-not-show";
  using Ending = FakeReply::Ending;
  struct Case {
    const char* name;
    FakeReply reply;
    std::string error;  // empty: any text
  };
  // Only a "detail" that is a string becomes the error. With the number 5, or with no "detail" at
  // all, the status line is used, as in "HTTP 403 Forbidden", and "message" is ignored.
  const std::vector<Case> cases = {
      {"server error page", {.status = 500, .headers = {{"Content-Type", "text/html"}}, .body = "<h1>oops</h1>"},
       "HTTP 500 Internal Server Error"},
      {"detail", {.status = 401, .body = R"({"detail": "Session expired"})"}, "Session expired"},
      {"detail not a text", {.status = 403, .body = R"({"detail": 5, "message": "m"})"}, "HTTP 403 Forbidden"},
      {"no detail", {.status = 401, .body = R"({"code": "INVALID_TOKEN", "message": "m"})"}, "HTTP 401 Unauthorized"},
      {"profile not JSON", {.status = 200, .body = "<html>"}, "invalid profile in reply: the body is not JSON"},
      {"profile cut short", {.status = 200, .body = R"({"id": "u1"})", .ending = Ending::TruncatedBody}, ""},
      {"no reply", {.ending = Ending::CloseWithoutReply}, ""},
  };
  for (const Case& c : cases) {
    cloud_server.script("/auth/me", c.reply);
    // A new client for each case, so nothing left by an earlier case can hide or cause a failure.
    cloud::CloudClient client;
    const Result<json> signed_in = cloud::oauth_login(client, token, "refresh");
    ASSERT_FALSE(signed_in.ok()) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(signed_in.error(), c.error) << c.name;
    }
    EXPECT_FALSE(signed_in.error().empty()) << c.name;
    EXPECT_EQ(signed_in.error().find(token), std::string::npos) << c.name;
    EXPECT_FALSE(client.auth_token.has_value()) << c.name;
    EXPECT_FALSE(client.account_info.has_value()) << c.name;
    EXPECT_FALSE(client.logged_in) << c.name;
    EXPECT_FALSE(std::filesystem::exists(config::data_dir() / "auth.json")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(config::data_dir() / ".last_user_id")) << c.name;  // the guard did not run
  }
  const auto requests = cloud_server.requests();
  // Exactly one request for each case: a failed verification is not tried again, not even when the
  // connection closed without a reply.
  ASSERT_EQ(requests.size(), cases.size());
  for (const ReceivedRequest& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + token);
  }
}

}  // namespace
}  // namespace wexo::testing
