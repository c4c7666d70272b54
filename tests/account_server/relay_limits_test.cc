// The relay's bounds, with a stand-in desktop and phones of one account:
// the phones an account may keep, a phone that does not read, the rate
// limit whatever client id a phone names, and replayed request ids. Each
// case counts frames; none depends on timing.
#include "server/relay.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "account_server/account_fixture.h"
#include "host/asio.h"
#include "support/relay_phone.h"

namespace wexo::server {
namespace {

using namespace std::chrono_literals;
using testing::RelayPhone;

const json kHello = {{"device_id", "desk-1"}, {"device_name", "studio"}, {"type", "hello"}};

class RelayLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    token_ = testing::verified_account(server_, "relay@example.test", "a long enough passphrase")["access_token"];
    desktop_ = connect("/desktop/relay");
    ASSERT_TRUE(desktop_);
    desktop_->send(kHello);
  }

  std::unique_ptr<RelayPhone> connect(const std::string& path = "/phone/relay") {
    auto connected = RelayPhone::connect(server_.port(), token_, path);
    EXPECT_TRUE(connected.ok()) << connected.error();
    return connected.ok() ? std::move(*connected) : nullptr;
  }

  // A phone that has heard the desktop's hello.
  std::unique_ptr<RelayPhone> phone() {
    auto phone = connect();
    if (phone) {
      EXPECT_EQ(phone->receive(), kHello);
    }
    return phone;
  }

  // The frames that reach the desktop until none comes for a moment.
  std::vector<json> desktop_frames() {
    std::vector<json> frames;
    while (auto frame = desktop_->receive(frames.empty() ? 5s : 500ms)) frames.push_back(std::move(*frame));
    return frames;
  }

  testing::AccountServer server_;
  std::string token_;
  std::unique_ptr<RelayPhone> desktop_;
};

json request(const std::string& req_id, const std::string& client_id) {
  return {{"req_id", req_id}, {"cmd", "active_tasks"}, {"params", json::object()}, {"client_id", client_id}};
}

TEST_F(RelayLimits, ANewPhoneBeyondTheCapDropsTheOldest) {
  std::vector<std::unique_ptr<RelayPhone>> phones;
  for (std::size_t i = 0; i <= kMaxPhonesPerAccount; ++i) {
    phones.push_back(phone());
    ASSERT_TRUE(phones.back()) << i;
  }
  desktop_->send({{"type", "notice"}});
  EXPECT_FALSE(phones.front()->receive(2s));
  EXPECT_TRUE(phones.front()->ended());
  for (std::size_t i = 1; i < phones.size(); ++i) EXPECT_EQ(phones[i]->receive(), (json{{"type", "notice"}})) << i;
}

TEST_F(RelayLimits, APhoneThatDoesNotReadIsDropped) {
  // A phone that completes the handshake and then never reads, with a small receive buffer.
  host::net::io_context io;
  host::net::ip::tcp::socket silent(io);
  silent.open(host::net::ip::tcp::v4());
  silent.set_option(host::net::socket_base::receive_buffer_size(4096));
  silent.connect({host::net::ip::address_v4::loopback(), server_.port()});
  const std::string upgrade = "GET /phone/relay HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                              "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                              "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: relay-v1, bearer-" +
                              token_ + "\r\n\r\n";
  host::net::write(silent, host::net::buffer(upgrade));
  std::string head;
  host::net::read_until(silent, host::net::dynamic_buffer(head), "\r\n\r\n");
  ASSERT_TRUE(head.starts_with("HTTP/1.1 101")) << head;
  auto reading = phone();  // joins after the silent one, so the hello shows both are on the board
  ASSERT_TRUE(reading);

  // The desktop sends a frame whenever the reading phone has the one before.
  constexpr int kFrames = 40;
  const std::string megabyte(1024 * 1024, 'x');
  int received = 0;
  for (int i = 0; i < kFrames; ++i) {
    desktop_->send({{"type", "bulk"}, {"n", i}, {"fill", megabyte}});
    const auto frame = reading->receive(20s);
    if (!frame || (*frame)["n"] != i) break;
    ++received;
  }
  EXPECT_EQ(received, kFrames);  // a phone that reads gets everything

  // The silent phone was dropped: what it can still read ends well short of everything sent.
  std::size_t bytes = 0;
  boost::system::error_code ec;
  std::array<char, 65536> chunk;
  while (!ec) bytes += silent.read_some(host::net::buffer(chunk), ec);
  EXPECT_LT(bytes, kFrames * megabyte.size() / 2);
}

TEST_F(RelayLimits, RequestsAreLimitedPerConnectionAndAccountWhateverTheClientId) {
  auto first = phone();
  ASSERT_TRUE(first);
  for (std::size_t i = 0; i < kMaxRequestsPerPhone; ++i) first->send(request("a" + std::to_string(i), "phone-1"));
  first->send(request("a-over", "phone-2"));
  EXPECT_EQ(first->reply_to("a-over"),
            (json{{"data", nullptr}, {"error", "rate_limit_exceeded"}, {"req_id", "a-over"}}));

  auto second = phone();
  ASSERT_TRUE(second);
  const std::size_t left = kMaxRequestsPerAccount - kMaxRequestsPerPhone;
  for (std::size_t i = 0; i < left; ++i) second->send(request("b" + std::to_string(i), "phone-3"));
  second->send(request("b-over", "phone-4"));
  EXPECT_EQ(second->reply_to("b-over"),
            (json{{"data", nullptr}, {"error", "rate_limit_exceeded"}, {"req_id", "b-over"}}));
  EXPECT_EQ(desktop_frames().size(), kMaxRequestsPerAccount);
}

TEST_F(RelayLimits, AReplayedRequestIdIsPassedOnOnce) {
  auto phone = this->phone();
  ASSERT_TRUE(phone);
  phone->send(request("once", "phone"));
  phone->send(request("once", "phone"));
  phone->send(request("once", "another"));
  phone->send(request(std::string(kMaxRequestIdBytes + 1, 'r'), "phone"));
  phone->send(request("twice", "phone"));
  const std::vector<json> frames = desktop_frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]["req_id"], "once");
  EXPECT_EQ(frames[1]["req_id"], "twice");
}

}  // namespace
}  // namespace wexo::server
