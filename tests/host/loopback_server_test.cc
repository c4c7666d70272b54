// The loopback callback server: the port range, the exact answer bytes, the
// hand-over after the answer, the limits and the read deadline, and the end
// of its lifetime (port closed, handler released, one-shot channel closed).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/loopback_server.h"
#include "host/one_shot.h"
#include "support/http_client.h"
#include "support/port_range_lock.h"

namespace wexo {
namespace {

using namespace std::chrono_literals;
namespace net = host::net;
namespace http = host::http;
using tcp = net::ip::tcp;

// The range test's own ports (the bank link and the sign-in use others),
// which it fills while it holds their machine-wide lock. The serving tests
// bind a port that the system picks, as "0-0" asks.
constexpr std::uint16_t kRangeFirst = 17393;
constexpr std::uint16_t kRangeLast = 17395;

// An io_context with two threads for as long as the object lives.
struct RunningIo {
  net::io_context io;
  net::executor_work_guard<net::io_context::executor_type> work = net::make_work_guard(io);
  std::thread a{[this] { io.run(); }}, b{[this] { io.run(); }};
  ~RunningIo() {
    work.reset();
    io.stop();
    a.join();
    b.join();
  }
};

host::LoopbackExchange echo_target(const host::HttpRequest& request) {
  return {host::loopback_response(http::status::ok, {{"Content-Type", "text/plain"}, {"Connection", "close"}},
                                  std::string(request.target())),
          {}};
}

// Binds a port that the system picks and serves it; answers the port.
std::uint16_t serve(RunningIo& running, host::LoopbackOptions options, host::LoopbackHandler handler) {
  auto bound = host::bind_loopback_port(running.io, 0, 0, "test server");
  EXPECT_TRUE(bound.ok()) << bound.error();
  if (!bound) return 0;
  const std::uint16_t port = bound->port;
  host::serve_loopback(running.io, std::move(*bound), std::move(options), std::move(handler));
  return port;
}

TEST(LoopbackServer, TakesTheFirstFreePortOfItsRange) {
  const testing::PortRangeLock alone(kRangeFirst, kRangeLast, testing::PortRangeUse::kWholeRange);
  RunningIo running;
  auto first = host::bind_loopback_port(running.io, kRangeFirst, kRangeLast, "test server");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->port, kRangeFirst);
  auto second = host::bind_loopback_port(running.io, kRangeFirst, kRangeLast, "test server");
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second->port, kRangeFirst + 1);
  auto third = host::bind_loopback_port(running.io, kRangeFirst, kRangeLast, "test server");
  ASSERT_TRUE(third.ok());
  auto none = host::bind_loopback_port(running.io, kRangeFirst, kRangeLast, "test server");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "Could not bind test server to any port in 17393-17395");
}

TEST(LoopbackServer, AnswersWithExactlyTheGivenHeadThenHandsOver) {
  RunningIo running;
  auto channel = std::make_shared<host::OneShot<std::string>>();
  auto sender = std::make_shared<host::OneShotSender<std::string>>(channel);
  const std::uint16_t port =
      serve(running, {.log_tag = "[Test]", .lifetime = 30s}, [sender](const host::HttpRequest& request) {
        host::LoopbackExchange exchange = echo_target(request);
        exchange.after_reply = [sender, body = request.body()] { sender->send(body); };
        return exchange;
      });
  const std::string reply = testing::exchange_until_close(
      port, {"POST /cb?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\n", "hello"});
  EXPECT_EQ(reply, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: 7\r\n\r\n/cb?x=1");
  const auto outcome = channel->wait_for(10s);
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  EXPECT_EQ(std::get<std::string>(outcome), "hello");
}

TEST(LoopbackServer, RefusesOversizedRequestsAndClosesSilentOnes) {
  RunningIo running;
  const std::uint16_t port =
      serve(running, {.log_tag = "[Test]", .lifetime = 30s, .body_limit = 64, .read_deadline = 1s}, echo_target);
  const std::string big_body = "POST / HTTP/1.1\r\nContent-Length: 65\r\n\r\n" + std::string(65, 'x');
  EXPECT_TRUE(testing::exchange_until_close(port, {big_body}).starts_with("HTTP/1.1 413 Payload Too Large\r\n"));
  const std::string big_head = "GET / HTTP/1.1\r\nX-Big: " + std::string(20000, 'y') + "\r\n\r\n";
  EXPECT_TRUE(testing::exchange_until_close(port, {big_head})
                  .starts_with("HTTP/1.1 431 Request Header Fields Too Large\r\n"));
  // A head that never ends gets no answer once the read deadline passes.
  EXPECT_EQ(testing::exchange_until_close(port, {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"}), "");
  EXPECT_EQ(testing::exchange_until_close(port, {"NOT HTTP\r\n\r\n"}), "");
}

TEST(LoopbackServer, ItsLifetimeEndsTheServerAndClosesTheChannel) {
  RunningIo running;
  auto channel = std::make_shared<host::OneShot<std::string>>();
  auto sender = std::make_shared<host::OneShotSender<std::string>>(channel);
  const std::uint16_t port = serve(running, {.log_tag = "[Test]", .lifetime = 1s},
                                   [sender](const host::HttpRequest& request) { return echo_target(request); });
  sender.reset();  // the server's handler holds the only one now
  EXPECT_TRUE(testing::exchange_until_close(port, {"GET /a HTTP/1.1\r\n\r\n"}).ends_with("/a"));
  // Without a delivery the channel closes once the server has gone.
  EXPECT_TRUE(std::holds_alternative<host::OneShot<std::string>::Closed>(channel->wait_for(20s)));
  net::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({net::ip::address_v4::loopback(), port}, ec);
  EXPECT_EQ(ec, net::error::connection_refused);
}

TEST(LoopbackServer, OneShotDeliversOnceAndAValueOutlivesTheClose) {
  auto channel = std::make_shared<host::OneShot<int>>();
  {
    host::OneShotSender<int> sender(channel);
    sender.send(1);
    sender.send(2);
  }
  const auto first = channel->wait_for(1s);
  ASSERT_TRUE(std::holds_alternative<int>(first));
  EXPECT_EQ(std::get<int>(first), 1);
  EXPECT_TRUE(std::holds_alternative<host::OneShot<int>::TimedOut>(channel->wait_for(10ms)));
}

}  // namespace
}  // namespace wexo
