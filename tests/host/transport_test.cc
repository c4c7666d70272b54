// The loopback transport over real sockets.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/event_stream.h"
#include "support/served_app.h"

namespace wexo {
namespace {

using testing::HttpCall;
using testing::http_send;

// Taken from ServedApp, so the headers, login address and event stream written out by hand below
// cannot drift from the token the served app declares.
constexpr const char* kToken = testing::ServedApp::kToken;

// Googletest builds a new fixture for each test, so a served app is constructed before each body
// and destroyed after it. The tests talk to it through port_ as any outside client would; only the
// event test also reaches in through app_, to emit from the host's side.
class TransportTest : public ::testing::Test {
 protected:
  HttpCall invoke_call(const json& body) const { return served_.invoke_call(body.dump()); }

  // Must stay the first of the three members: they are initialised in declaration order, and app_
  // and port_ both read from it. app_ is a reference into served_, so it is valid only as long as
  // served_ is.
  testing::ServedApp served_;
  const host::AppHandle& app_ = served_.app;
  const unsigned short port_ = served_.port;
};

// A command's value is the whole body, with no envelope around it, while a refused command answers
// 400 with its error as a JSON string.
TEST_F(TransportTest, InvokeAnswersValuesAndErrors) {
  auto ok = http_send(port_, invoke_call({{"cmd", "is_backend_ready"}}));
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "true");
  EXPECT_EQ(ok.headers["content-type"], "application/json");

  auto refused = http_send(port_, invoke_call({{"cmd", "plugin:window|maximize"}}));
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(json::parse(refused.body), json("Command plugin:window|maximize not allowed by ACL"));
}

// The invoke cases reuse a command that the test above sees answered with 200, so a 403 can come
// only from the changed headers.
TEST_F(TransportTest, RefusesEveryRequestThatFailsTheLock) {
  const std::string good_host = "127.0.0.1:" + std::to_string(port_);
  struct Case {
    const char* name;
    HttpCall call;
  };
  HttpCall base = invoke_call({{"cmd", "is_backend_ready"}});
  // Replaces the whole header map instead of adding to it, so a case keeps nothing of base's
  // headers and must repeat the token when it needs one.
  auto with = [&](std::map<std::string, std::string> headers) {
    HttpCall call = base;
    call.headers = std::move(headers);
    return call;
  };
  // The host, origin and content type cases carry the right token: their 403 shows that each of
  // these checks refuses on its own.
  const Case cases[] = {
      {"no token", with({{"Content-Type", "application/json"}})},
      {"wrong token", with({{"Content-Type", "application/json"}, {"Authorization", "Bearer wrong"}})},
      {"wrong cookie", with({{"Content-Type", "application/json"}, {"Cookie", "wexo_session=wrong"}})},
      {"foreign host",
       with({{"Content-Type", "application/json"}, {"Authorization", std::string("Bearer ") + kToken},
             {"Host", "attacker.example:" + std::to_string(port_)}})},
      {"cross-origin",
       with({{"Content-Type", "application/json"}, {"Authorization", std::string("Bearer ") + kToken},
             {"Origin", "http://attacker.example"}})},
      {"form content type",
       with({{"Content-Type", "application/x-www-form-urlencoded"},
             {"Authorization", std::string("Bearer ") + kToken}})},
      {"page without token", HttpCall{.target = "/"}},
      {"events without token", HttpCall{.target = "/__ipc/events"}},
      {"wrong login", HttpCall{.target = "/?token=wrong"}},
  };
  for (const Case& c : cases) EXPECT_EQ(http_send(port_, c.call).status, 403) << c.name;
}

TEST_F(TransportTest, LoginCookieOpensThePageAndTheCommands) {
  auto login = http_send(port_, HttpCall{.target = std::string("/?token=") + kToken});
  ASSERT_EQ(login.status, 303);
  // Keeps the name=value pair and drops the attributes, as a browser does when it sends the cookie
  // back: "a=b; Path=/" becomes "a=b".
  const std::string cookie = login.headers["set-cookie"].substr(0, login.headers["set-cookie"].find(';'));

  auto page = http_send(port_, HttpCall{.target = "/", .headers = {{"Cookie", cookie}}});
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Wexo"), std::string::npos);

  // Written out instead of taken from invoke_call, so that the cookie is the only credential. The
  // Origin is the app's own address, the counterpart of the cross-origin case.
  HttpCall invoke{.method = "POST",
                  .target = "/__ipc/invoke",
                  .headers = {{"Content-Type", "application/json"}, {"Cookie", cookie},
                              {"Origin", "http://127.0.0.1:" + std::to_string(port_)}},
                  .body = R"({"cmd":"plugin:app|version"})"};
  auto version = http_send(port_, invoke);
  EXPECT_EQ(version.status, 200);
  EXPECT_EQ(version.body, "\"1.3.0\"");
}

TEST_F(TransportTest, EventStreamDeliversAnEmittedEvent) {
  // Listen first: the host forwards only events that have a listener.
  ASSERT_EQ(http_send(port_, invoke_call({{"cmd", "plugin:event|listen"}, {"args", {{"event", "teller_data_refreshed"}}}}))
                .status,
            200);

  testing::EventStream events(port_, kToken);
  // Waiting for this line before emitting makes sure the stream is open when the event is sent.
  // The text read so far includes the response's content type.
  EXPECT_NE(events.read_until(": connected").find("text/event-stream"), std::string::npos);

  ASSERT_TRUE(app_.emit("teller_data_refreshed", json{{"new_count", 2}}).ok());
  const std::string& received = events.read_until("new_count");
  EXPECT_NE(received.find(R"(data: {"event":"teller_data_refreshed","payload":{"new_count":2}})"), std::string::npos)
      << received;
}

TEST_F(TransportTest, TwoHundredConcurrentInvokesAllAnswer) {
  constexpr int kClients = 200;
  std::atomic<int> answered = 0;
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    // i is captured by value because the loop changes it while the thread runs. The references
    // stay valid because every thread is joined before the locals go.
    clients.emplace_back([&, i] {
      const json body = {{"cmd", "get_task_history"}, {"args", {{"limit", i}}}};
      const auto reply = http_send(port_, invoke_call(body));
      if (reply.status == 200 && reply.body == R"({"tasks":[],"total":0})") ++answered;
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(answered, kClients);
}

// The index printed with a failure tells after how many requests the connection stopped answering.
TEST_F(TransportTest, KeepAliveServesManyRequestsOnOneConnection) {
  testing::HttpConnection connection(port_);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(connection.send(invoke_call({{"cmd", "is_backend_ready"}})).body, "true") << i;
  }
}

}  // namespace
}  // namespace wexo
