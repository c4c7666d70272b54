// The relay client against a scripted relay server: the handshake and its
// subprotocols, the hello, the keep-alive, JSON ping and pong, requests, the
// rate limit, the time limit, clean ends and the back-off, with the
// constants scaled down.
#include "cloud/mobile_relay/relay_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/fake_relay.h"

namespace wexo::cloud::mobile_relay {
namespace {

using namespace std::chrono_literals;
using testing::FakeRelay;

// The token has to reach the server inside the offered subprotocols and must not turn up in the
// log, which the first test checks by searching each line for it.
constexpr const char* kToken = "relay-test-token-5f2a";

// Collects the relay's log lines, which arrive on other threads while the test reads them. The
// readers return copies made under the lock, so a test can walk through them while more lines are
// added.
class Lines {
 public:
  void add(std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
    changed_.notify_all();
  }
  std::vector<std::string> with(std::string_view prefix) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& line : lines_) {
      if (line.starts_with(prefix)) out.push_back(line);
    }
    return out;
  }
  // Counts over the whole log on each wake-up, so lines that came before the call count too and
  // none can be missed between starting an action and waiting for it. Returns false when the limit
  // passes first.
  bool wait_for(std::string_view prefix, std::size_t count, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      std::size_t n = 0;
      for (const auto& line : lines_) n += line.starts_with(prefix);
      return n >= count;
    });
  }
  std::vector<std::string> all() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

// Runs one relay client against a scripted server. The services and the log callback hold a
// pointer to the fixture, so the runtime has to be joined before the members go.
class RelayTaskTest : public ::testing::Test {
 protected:
  // The tests lean on these sizes: a slow command sleeps 800 ms against a limit of 400 ms, one
  // back-off unit is 20 ms instead of a second, and a fourth request of one client within 3 s is
  // refused.
  RelayOptions options() {
    RelayOptions options;
    options.endpoint = *relay_endpoint_for(server_.origin());
    options.ping_interval = 150ms;
    options.command_limit = 400ms;
    options.backoff_unit = 20ms;
    options.rate_limits.window = 3s;
    options.rate_limits.max_requests = 3;
    return options;
  }

  DispatchServices services() {
    DispatchServices services = default_services([this](std::string_view line) { lines_.add(line); });
    // The question picks the outcome: an exception, an answer that comes after the command limit,
    // or a plain echo. It can run on several worker threads at once, hence the atomic counter.
    services.chat = [this](std::string_view question) -> Result<json> {
      if (question == "fail inside") throw std::runtime_error("boom");
      if (question == "slow") std::this_thread::sleep_for(800ms);
      ++chats_;
      return json{{"answer", "answer to " + std::string(question)}};
    };
    return services;
  }

  // The token is a parameter so that a test can pass one that cannot be sent. Options are passed
  // by value, so a test can adjust its own copy first.
  void start(RelayOptions options, std::string token = kToken) {
    task_ = RelayTask::start(runtime_, std::move(token), {"device-1", "studio"}, std::move(options), services(),
                             [this](std::string_view line) { lines_.add(line); });
  }

  // The task is stopped first so that it does not reconnect while the runtime winds down. It is
  // null when a test failed before starting it.
  void TearDown() override {
    if (task_) task_->stop();
    runtime_.stop();
    runtime_.join();
  }

  // Frames are counted per connection and the hello is frame 0, so the first reply is frame 1. A
  // reply nobody expected shifts the later ones by one and so fails the next comparison. When no
  // frame comes, the result is the JSON string "no reply", which matches no expected object.
  json request(std::size_t connection, std::size_t reply_frame, const json& frame) {
    server_.send(connection, frame.dump());
    auto reply = server_.frame(connection, reply_frame);
    return reply ? *reply : json("no reply");
  }

  FakeRelay server_;
  host::Runtime runtime_;
  Lines lines_;
  std::atomic<int> chats_ = 0;
  std::shared_ptr<RelayTask> task_;
};

TEST_F(RelayTaskTest, HandshakeOffersTheTokenAndHelloComesFirst) {
  start(options());
  ASSERT_TRUE(server_.wait_handshakes(1));
  const auto handshake = server_.handshakes().front();
  EXPECT_EQ(handshake.target, "/desktop/relay");
  EXPECT_EQ(handshake.protocols, std::string("relay-v1, bearer-") + kToken);
  EXPECT_EQ(handshake.client, "desktop");
  const auto hello = server_.frame(0, 0);
  ASSERT_TRUE(hello);
  // Compared as raw text, so the order of the members and the absence of spaces are fixed as well
  // as the values.
  EXPECT_EQ(server_.seen(0).frames.front(), R"({"device_id":"device-1","device_name":"studio","type":"hello"})");
  // The server can see the hello before the client has logged it, so the full comparison of the
  // log waits for its last line.
  ASSERT_TRUE(lines_.wait_for("sent hello", 1));
  const std::vector<std::string> expected_order = {"relay_loop started, device_id=device-1, device_name=studio",
                                                   "jwt length=" + std::to_string(std::strlen(kToken)),
                                                   "connecting to ws://127.0.0.1:" + std::to_string(server_.port()) +
                                                       "/desktop/relay",
                                                   "WebSocket connect_async starting...",
                                                   "WebSocket connected! HTTP status=101 Switching Protocols",
                                                   "sent hello (device_id=device-1)"};
  EXPECT_EQ(lines_.all(), expected_order);
  // Only the token's length may be logged, not the token.
  for (const auto& line : lines_.all()) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

TEST_F(RelayTaskTest, PingsKeepTheirIntervalAfterTheHello) {
  start(options());
  ASSERT_TRUE(server_.wait_pings(0, 4));
  const auto seen = server_.seen(0);
  for (std::size_t i = 1; i < seen.pings.size(); ++i) {
    const auto gap = seen.pings[i] - seen.pings[i - 1];
    // The interval is 150 ms. The lower bound leaves room for jitter on arrival, and the upper one
    // is wide so that a busy machine does not fail the test.
    EXPECT_GT(gap, 100ms) << i;
    EXPECT_LT(gap, 1500ms) << i;
  }
}

TEST_F(RelayTaskTest, JsonPingGetsOnlyAPong) {
  start(options());
  ASSERT_TRUE(server_.frame(0, 0));
  // The type decides: although this frame also has a request id and a command, it gets a bare pong
  // and no dispatch.
  EXPECT_EQ(request(0, 1, {{"type", "ping"}, {"req_id", "1"}, {"cmd", "job_list"}}), (json{{"type", "pong"}}));
  server_.send(0, "not json");
  server_.send(0, R"({"cmd":"active_tasks"})");        // no request id
  server_.send(0, R"({"req_id":"2","cmd":5})");        // a command that is no text
  // The reply has to be frame 2, directly after the pong. Had one of the three frames before it
  // been answered, that answer would stand here instead.
  EXPECT_EQ(request(0, 2, {{"req_id", "3"}, {"cmd", "active_tasks"}}),
            (json{{"data", json::array()}, {"error", nullptr}, {"req_id", "3"}}))
      << "the ignored frames got no reply and the connection stayed up";
  EXPECT_TRUE(lines_.with("received cmd=active_tasks req_id=3").size() == 1);
  EXPECT_TRUE(lines_.with("received cmd=5").empty());
}

// "[[[...]]]" with `levels` levels.
std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST_F(RelayTaskTest, FramesThatAreNotUtf8OrNestTooDeeplyAreIgnoredOnTheSameConnection) {
  RelayOptions roomy = options();
  // Each bad frame is followed by a good request from the same client, four in all, and the usual
  // limit of three would refuse the last of them.
  roomy.rate_limits.max_requests = 10;
  start(roomy);
  ASSERT_TRUE(server_.frame(0, 0));
  // This is well-formed JSON of some 800,000 bytes, so it is the depth alone that gets it ignored.
  const std::string deep_params = R"({"req_id":"d","cmd":"active_tasks","params":)" + nested_arrays(400'000) + "}";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"a lone continuation byte", "\x80"},
      {"a request with a byte that is no UTF-8", "{\"req_id\":\"u\",\"cmd\":\"active_tasks\",\"x\":\"\xff\"}"},
      {"a truncated character", "{\"req_id\":\"u\",\"cmd\":\"active_tasks\",\"x\":\"\xe2\x82\"}"},
      {"params nested 400,000 levels", deep_params},
  };
  std::size_t reply_frame = 1;
  for (const Case& c : cases) {
    server_.send(0, c.text);
    const std::string req_id = "after " + std::string(c.name);
    // The good request serves as a probe. Its reply arriving at the next index shows both that the
    // bad frame got no answer and that the connection outlived it.
    EXPECT_EQ(request(0, reply_frame++, {{"req_id", req_id}, {"cmd", "active_tasks"}}),
              (json{{"data", json::array()}, {"error", nullptr}, {"req_id", req_id}}))
        << c.name << ": the frame got no reply and the connection stayed up";
  }
  EXPECT_EQ(server_.connections(), 1u);
  EXPECT_EQ(server_.handshakes().size(), 1u);
  EXPECT_FALSE(server_.seen(0).ended);
  EXPECT_TRUE(lines_.with("received cmd=active_tasks req_id=u").empty());
  EXPECT_TRUE(lines_.with("received cmd=active_tasks req_id=d").empty());
  // The prefix matches both "connection error:" and "connection closed cleanly", but not the
  // "connecting to" line that each start writes.
  EXPECT_TRUE(lines_.with("connection").empty()) << "no reconnect";
}

TEST_F(RelayTaskTest, RequestsAreDispatchedAndRepliedWithSizesInTheLog) {
  start(options());
  ASSERT_TRUE(server_.frame(0, 0));
  const json reply = request(0, 1, {{"req_id", "r1"}, {"cmd", "run_task"}, {"params", {{"instruction", "hello"}}}});
  // The member reads below need an object, and a missing reply would be a string.
  ASSERT_TRUE(reply.is_object()) << reply;
  EXPECT_EQ(reply["req_id"], "r1");
  EXPECT_TRUE(reply["error"].is_null());
  EXPECT_EQ(reply["data"]["result"], "answer to hello");
  // Command names are case-sensitive. An unknown command is reported inside data, in contrast to
  // the rate limit, which fills the outer error and leaves data null.
  EXPECT_EQ(request(0, 2, {{"req_id", "r2"}, {"cmd", "JOB_LIST"}})["data"],
            (json{{"error", "unknown_command: JOB_LIST"}}));
  // The reply may reach the test before its log line is written, so the log is read only after the
  // later command's line has appeared.
  ASSERT_TRUE(lines_.wait_for("dispatched cmd=JOB_LIST", 1));
  const auto dispatched = lines_.with("dispatched cmd=run_task");
  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_TRUE(dispatched[0].ends_with(" bytes")) << dispatched[0];
  for (const auto& line : lines_.all()) EXPECT_EQ(line.find("answer to hello"), std::string::npos) << line;
}

TEST_F(RelayTaskTest, TheRateLimitRefusesPerClientAndOutlivesAReconnect) {
  start(options());
  ASSERT_TRUE(server_.frame(0, 0));
  std::size_t next = 1;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(request(0, next++, {{"req_id", "a" + std::to_string(i)}, {"cmd", "active_tasks"}, {"client_id", "A"}})
                    ["error"].is_null());
  }
  // The fourth request of client A in its window: the first three used up max_requests.
  EXPECT_EQ(request(0, next++, {{"req_id", "a3"}, {"cmd", "active_tasks"}, {"client_id", "A"}}),
            (json{{"data", nullptr}, {"error", "rate_limit_exceeded"}, {"req_id", "a3"}}));
  EXPECT_TRUE(request(0, next++, {{"req_id", "b0"}, {"cmd", "active_tasks"}, {"client_id", "B"}})["error"].is_null())
      << "another client has its own window";
  EXPECT_EQ(lines_.with("rate limited req_id=a3").size(), 1u);

  server_.close(0);  // a clean end: reconnected at once, the table kept
  ASSERT_TRUE(server_.frame(1, 0, 5s));
  // Connection 1 is the reconnected one, and its frame 0 is again a hello. Client A's window of 3
  // s began with a0 on the old connection, so a refusal here shows that the counts belong to the
  // task and not to the connection.
  EXPECT_EQ(request(1, 1, {{"req_id", "a4"}, {"cmd", "active_tasks"}, {"client_id", "A"}})["error"],
            "rate_limit_exceeded");
  std::this_thread::sleep_for(3100ms);  // the window has passed
  EXPECT_TRUE(request(1, 2, {{"req_id", "a5"}, {"cmd", "active_tasks"}, {"client_id", "A"}})["error"].is_null());
}

TEST_F(RelayTaskTest, ASlowCommandTimesOutAndAFailedOneIsCancelled) {
  start(options());
  ASSERT_TRUE(server_.frame(0, 0));
  const auto started = std::chrono::steady_clock::now();
  // The stub sleeps 800 ms, so the limit of 400 ms answers for it while its worker is still busy.
  EXPECT_EQ(request(0, 1, {{"req_id", "s"}, {"cmd", "run_task"}, {"params", {{"instruction", "slow"}}}})["data"],
            (json{{"error", "dispatch_timeout"}}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);
  // Sent with about 400 ms of the slow command still to run, so it also shows that a command left
  // behind does not hold up the next. The text of the exception does not reach the reply.
  EXPECT_EQ(request(0, 2, {{"req_id", "f"}, {"cmd", "run_task"}, {"params", {{"instruction", "fail inside"}}}})["data"],
            (json{{"error", "dispatch_cancelled"}}));
  // The 400 ms already spent and these 600 ms exceed the 800 ms of the slow command. A late answer
  // from it would take frame 3 and fail the next comparison. The three requests of this test just
  // fit the rate limit.
  std::this_thread::sleep_for(600ms);  // the slow command ends meanwhile; its value is dropped
  EXPECT_EQ(request(0, 3, {{"req_id", "n"}, {"cmd", "get_task_detail"}})["data"], (json{{"error", "not_found"}}));
}

TEST_F(RelayTaskTest, RefusedHandshakesBackOffAndACleanEndReconnectsAtOnce) {
  // Set before the start so that the very first attempt is refused and the delays begin at 1.
  server_.refuse_handshakes(true);
  start(options());
  ASSERT_TRUE(lines_.wait_for("connection error:", 8, 20s));
  std::vector<std::string> waits;
  // The wait is the last word of the line, so "retrying in 4s" gives "4s".
  for (const auto& line : lines_.with("connection error:")) waits.push_back(line.substr(line.rfind(' ') + 1));
  // The client goes on retrying while the lines are read, so there may be more than eight by now.
  waits.resize(8);
  // The delay doubles until 30 caps it, since 16 would lead to 32. The log names the delay in
  // seconds although the test's unit is 20 ms.
  EXPECT_EQ(waits, (std::vector<std::string>{"1s", "2s", "4s", "8s", "16s", "30s", "30s", "30s"}));
  const auto handshakes = server_.handshakes();
  for (const auto& handshake : handshakes) {
    EXPECT_EQ(handshake.protocols, std::string("relay-v1, bearer-") + kToken) << "the same token every time";
  }
  // The waits between attempts grow with the delay (20 ms units).
  EXPECT_GE(handshakes[5].at - handshakes[4].at, 16 * 20ms);
  // The sixth refusal is followed by the capped delay, 30 units or 600 ms, where the fifth waited
  // 16 units or 320 ms. Only lower bounds are checked, because a loaded machine may be late but
  // must not be early.
  EXPECT_GE(handshakes[6].at - handshakes[5].at, 30 * 20ms);

  server_.refuse_handshakes(false);
  // Connection numbers start at the first accepted handshake; the refused ones above took none.
  ASSERT_TRUE(server_.frame(0, 0, 5s));
  server_.close(0);
  ASSERT_TRUE(server_.frame(1, 0, 5s));
  EXPECT_EQ(lines_.with("connection closed cleanly").size(), 1u);
  server_.refuse_handshakes(true);
  // Counted before the server drops the connection, so errors[before] is the first error of the
  // new series. Handshakes are refused again by then, which keeps the series going to its second
  // line.
  const std::size_t before = lines_.with("connection error:").size();
  server_.drop(1);  // the server goes away: after a clean end the delay starts again at 1
  ASSERT_TRUE(lines_.wait_for("connection error:", before + 2, 10s));
  const auto errors = lines_.with("connection error:");
  EXPECT_TRUE(errors[before].ends_with("retrying in 1s")) << errors[before];
  EXPECT_TRUE(errors[before + 1].ends_with("retrying in 2s")) << errors[before + 1];
}

// The server accepts the upgrade but its answer names no subprotocol. The client treats that as a
// failed connection and sends nothing on it, not even the hello.
TEST_F(RelayTaskTest, AServerThatNamesNoSubprotocolIsRefused) {
  server_.name_no_protocol(true);
  start(options());
  ASSERT_TRUE(lines_.wait_for("connection error: the relay named none of the offered subprotocols", 1));
  EXPECT_EQ(server_.seen(0).frames.size(), 0u) << "no hello on a refused connection";
}

// A line feed cannot stand in a header value, so the attempt fails before a handshake reaches the
// server. Waiting for two lines shows that the loop retries as after other errors instead of
// ending.
TEST_F(RelayTaskTest, ATokenThatIsNoHeaderValueFailsEveryAttempt) {
  start(options(), "bad\ntoken");
  ASSERT_TRUE(lines_.wait_for("connection error: the access token is not valid as a header value", 2));
  EXPECT_TRUE(server_.handshakes().empty());
}

TEST_F(RelayTaskTest, StopEndsTheConnectionAndTheLoop) {
  start(options());
  ASSERT_TRUE(server_.frame(0, 0));
  task_->stop();
  EXPECT_TRUE(server_.wait_ended(0));
  // Long enough for a wrong reconnect to show: after a clean end it would come at once, and 300 ms
  // is 15 back-off units.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(server_.connections(), 1u) << "no reconnect after stop";
  EXPECT_EQ(server_.handshakes().size(), 1u);
}

}  // namespace
}  // namespace wexo::cloud::mobile_relay
