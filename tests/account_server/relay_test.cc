// The account server's relay between a desktop's relay client (in this
// process, its constants scaled down) and a test phone of the same account:
// the handshake, the hello, JSON ping and pong, each of the 13 commands, the
// rate limit, the time-out answer, refusals, and the server going away in
// the middle of a request and coming back on the same port.
#include "server/relay.h"

#include <gtest/gtest.h>

#include <thread>

#include "account_server/account_fixture.h"
#include "cloud/mobile_relay/memory_schedules.h"
#include "cloud/mobile_relay/relay_task.h"
#include "support/relay_phone.h"
#include "support/temp_dir.h"
#include "teller/store_fixture.h"

namespace wexo::server {
namespace {

using namespace std::chrono_literals;
using cloud::mobile_relay::RelayTask;
using testing::RelayPhone;

// Runs a desktop's RelayTask, an account server and a test phone against each other over real
// connections. The fixture starts the server and signs up one account, whose token both sides use;
// a test then calls start_desktop and phone, in that order when it needs answers. A request goes
// from the phone through the server to the desktop's services, which use an in-memory schedule
// store and a scripted chat, and the reply comes back by the same way. The shortened limits set in
// start_desktop are what the tests count and wait against.
constexpr const char* kEmail = "ada@example.com";
constexpr const char* kPassword = "a long enough passphrase 42";

class RelayThroughServer : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    start_server({});
    token_ = testing::verified_account(*server_, kEmail, kPassword)["access_token"];
  }

  void TearDown() override {
    // Tests that never call start_desktop leave desktop_ null. The desktop is stopped first
    // because it runs on runtime_, which is then stopped and joined before the members are
    // destroyed.
    if (desktop_) desktop_->stop();
    runtime_.stop();
    runtime_.join();
  }

  // Each server started here gets the same data directory, so the account and token made in SetUp
  // still hold after a restart. The extra arguments let a test ask for a fixed port.
  void start_server(std::vector<std::string> extra) {
    server_ = std::make_unique<testing::AccountServer>(
        testing::AccountServerOptions{.extra_arguments = std::move(extra), .data_dir = data_.path()});
  }

  void start_desktop() {
    cloud::mobile_relay::RelayOptions options;
    // The endpoint is taken from the running server, so start_server has to come first. It stays
    // fixed for the life of the task, which is why a restarted server must take the same port.
    options.endpoint = *cloud::mobile_relay::relay_endpoint_for(server_->origin());
    options.ping_interval = 200ms;
    // Must stay well below the 1500 ms that the "slow" question sleeps, or the time-out answer
    // would never be seen.
    options.command_limit = 600ms;
    options.backoff_unit = 20ms;
    // The rate-limit test counts on exactly this number; change both together.
    options.rate_limits.max_requests = 30;
    auto services = cloud::mobile_relay::default_services([](std::string_view) {});
    services.schedules = schedules_.store();
    services.chat = [](std::string_view question) -> Result<json> {
      // Blocks past command_limit, 1500 ms against 600 ms, so the phone gets dispatch_timeout
      // instead of this answer.
      if (question == "slow") std::this_thread::sleep_for(1500ms);
      return json{{"answer", "answer to " + std::string(question)}};
    };
    desktop_ = RelayTask::start(runtime_, token_, {"desk-1", "studio"}, options, services, [](std::string_view) {});
  }

  // A phone of the account that has heard the desktop's hello.
  std::unique_ptr<RelayPhone> phone() {
    auto connected = RelayPhone::connect(server_->port(), token_);
    EXPECT_TRUE(connected.ok()) << connected.error();
    if (!connected.ok()) return nullptr;
    std::unique_ptr<RelayPhone> phone = std::move(*connected);
    EXPECT_EQ(phone->protocol(), "relay-v1");
    // Reading the hello here proves that the desktop is connected, and takes it out of the way so
    // that the next receive in a test gets the reply it asked for.
    const auto hello = phone->receive();
    EXPECT_EQ(hello, (json{{"device_id", "desk-1"}, {"device_name", "studio"}, {"type", "hello"}}));
    return phone;
  }

  // Members are destroyed in reverse order, so the directory outlives the server that was given
  // its path, and schedules_ outlives the desktop whose store comes from it.
  testing::TempDir data_;
  std::unique_ptr<testing::AccountServer> server_;
  std::string token_;
  testing::MemorySchedules schedules_;
  host::Runtime runtime_;
  std::shared_ptr<RelayTask> desktop_;
};

TEST_F(RelayThroughServer, APhoneRunsEachCommandOnTheDesktop) {
  start_desktop();
  auto phone = this->phone();
  ASSERT_TRUE(phone);
  phone->send({{"type", "ping"}});
  EXPECT_EQ(phone->receive(), (json{{"type", "pong"}}));

  // Sends one command under a fresh request id and returns the reply's data. A missing reply is
  // recorded as a failure and gives a plain string, so the caller's own check then fails too.
  const auto data = [&](const std::string& cmd, const json& params = json::object()) {
    static int serial = 0;
    const std::string req_id = "r" + std::to_string(++serial);
    const auto reply = phone->request(req_id, cmd, params);
    EXPECT_TRUE(reply) << cmd;
    if (!reply) return json("no reply");
    EXPECT_TRUE((*reply)["error"].is_null()) << cmd << *reply;
    return (*reply)["data"];
  };
  // Runs ahead of the table because later cases need the new job's id and compare against the
  // whole job.
  const json created = data("job_create", {{"name", "n"}, {"instruction", "i"}, {"cron", "0 9 * * *"}});
  struct Case {
    std::string cmd;
    json params;
    std::function<bool(const json&)> check;
  } cases[] = {
      {"job_list", {}, [&](const json& d) { return d == json::array({created}); }},
      {"job_get", {{"id", created["id"]}}, [&](const json& d) { return d == created; }},
      {"job_update", {{"id", created["id"]}, {"enabled", false}}, [](const json& d) { return d["enabled"] == false; }},
      {"agent_status", {}, [](const json& d) { return d["jobs_due_today"] == 0 && d["status"] == "online"; }},
      {"job_delete", {{"id", created["id"]}}, [](const json& d) { return d == json{{"status", "deleted"}}; }},
      {"run_task", {{"instruction", "hi"}}, [](const json& d) { return d["result"] == "answer to hi"; }},
      {"active_tasks", {}, [](const json& d) { return d == json::array(); }},
      {"get_task_history", {}, [](const json& d) { return d == json::array(); }},
      {"get_task_detail", {{"id", "x"}}, [](const json& d) { return d == json{{"error", "not_found"}}; }},
      {"finance_dashboard", {}, [](const json& d) { return d.contains("error") || d.contains("accounts"); }},
      {"finance_analysis", {}, [](const json& d) { return d.is_object(); }},
      {"finance_insights", {}, [](const json& d) { return d.is_object(); }},
  };
  // The order of the cases matters: job_list and job_get expect the job as created, so they run
  // before job_update disables it, and agent_status expects no job due before job_delete removes
  // it.
  for (const Case& c : cases) {
    // A case written with {} holds a null value, which is sent as an empty object.
    const json value = data(c.cmd, c.params.is_null() ? json::object() : c.params);
    EXPECT_TRUE(c.check(value)) << c.cmd << ": " << value;
  }
  EXPECT_EQ(schedules_.schedules.size(), 0u);
}

TEST_F(RelayThroughServer, RateLimitAndTimeOutReachThePhone) {
  start_desktop();
  auto phone = this->phone();
  ASSERT_TRUE(phone);
  const auto slow = phone->request("slow", "run_task", {{"instruction", "slow"}});
  ASSERT_TRUE(slow);
  EXPECT_EQ((*slow)["data"], (json{{"error", "dispatch_timeout"}}));
  // The slow request was the first of the 30 allowed and q1 to q29 are the other 29, so q30 is the
  // 31st and is refused.
  for (int i = 1; i < 30; ++i) ASSERT_TRUE(phone->request("q" + std::to_string(i), "active_tasks")) << i;
  const auto refused = phone->request("q30", "active_tasks");
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, (json{{"data", nullptr}, {"error", "rate_limit_exceeded"}, {"req_id", "q30"}}));
  // Another client id does not escape the limit: the relay counts the connection and the account.
  const auto renamed = phone->request("other", "active_tasks", json::object(), "second phone");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(*renamed, (json{{"data", nullptr}, {"error", "rate_limit_exceeded"}, {"req_id", "other"}}));
}

TEST_F(RelayThroughServer, WithoutADesktopThePhoneHearsSo) {
  auto connected = RelayPhone::connect(server_->port(), token_);
  ASSERT_TRUE(connected.ok()) << connected.error();
  EXPECT_EQ((*connected)->request("r1", "job_list"),
            (json{{"data", nullptr}, {"error", "desktop_offline"}, {"req_id", "r1"}}));
}

TEST_F(RelayThroughServer, AnInvalidTokenIsRefusedBeforeTheUpgrade) {
  struct Case {
    const char* name;
    const char* path;
    std::string protocols;
  } cases[] = {
      {"an unknown token", "/phone/relay", "relay-v1, bearer-not-a-token"},
      {"no token", "/desktop/relay", "relay-v1"},
      {"no relay-v1", "/desktop/relay", "bearer-" + token_},
  };
  // The last case carries a valid token and is still refused with the same code, because relay-v1
  // is not offered beside it.
  for (const Case& c : cases) {
    // Sends the handshake as an ordinary HTTP call so that the status and JSON body of the refusal
    // can be read.
    const testing::Reply reply = testing::as_reply(server_->send(
        {.target = c.path,
         .headers = {{"Connection", "Upgrade"}, {"Upgrade", "websocket"}, {"Sec-WebSocket-Version", "13"},
                     {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}, {"Sec-WebSocket-Protocol", c.protocols}}}));
    EXPECT_EQ(reply.status, 401) << c.name;
    EXPECT_EQ(reply.body.value("code", ""), "INVALID_TOKEN") << c.name << reply.body;
  }
  EXPECT_FALSE(RelayPhone::connect(server_->port(), "not-a-token").ok());
  EXPECT_EQ(server_->send({.target = "/phone/relay"}).status, 404) << "without an upgrade it is no route";
}

TEST_F(RelayThroughServer, TheServerGoesAwayMidRequestAndComesBack) {
  start_desktop();
  auto phone = this->phone();
  ASSERT_TRUE(phone);
  phone->send({{"req_id", "lost"}, {"cmd", "run_task"}, {"params", {{"instruction", "slow"}}}});
  // Gives the request time to reach the desktop while staying under its 600 ms command limit, so
  // the server goes away with the command still running.
  std::this_thread::sleep_for(200ms);
  // Read before the reset, since server_ is null afterwards.
  const std::string port = std::to_string(server_->port());
  server_->stop();
  server_.reset();
  EXPECT_FALSE(phone->reply_to("lost", 500ms)) << "the reply has nowhere to go";
  std::this_thread::sleep_for(1500ms);  // the desktop retries meanwhile
  start_server({"--port", port});
  auto again = this->phone();  // the desktop has reconnected: its hello is there
  ASSERT_TRUE(again);
  const auto reply = again->request("after", "run_task", {{"instruction", "back"}});
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["data"]["result"], "answer to back");
}

}  // namespace
}  // namespace wexo::server
