/*
 * Runs a WebSocket client whose reads and writes happen on one io thread while the test calls in
 * from its own. Connecting and the handshake are done synchronously on the caller's thread, and
 * only then does the io thread start. Outgoing text is posted to that thread and queued there;
 * incoming frames cross back through a deque guarded by a mutex, with a condition variable to wake
 * the waiting caller.
 */
#include "support/relay_phone.h"

#include "host/asio.h"

#include <boost/beast/websocket.hpp>

namespace wexo::testing {

namespace net = host::net;
namespace beast = host::beast;
namespace http = host::http;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

struct RelayPhone::Impl {
  net::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  beast::flat_buffer buffer;
  std::string protocol;
  std::thread thread;
  std::deque<std::string> out;  // on the io thread

  mutable std::mutex mutex;
  std::condition_variable arrived;
  std::deque<std::string> frames;  // guarded by mutex
  bool ended = false;              // guarded by mutex

  // Keeps one read pending at a time, each completion starting the next. Starting it under the
  // lock is fine, since an asynchronous operation never runs its handler from within the call that
  // starts it. After an error no read follows.
  void read_next() {
    ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
      std::lock_guard lock(mutex);
      if (ec) {
        ended = true;
      } else {
        frames.push_back(beast::buffers_to_string(buffer.data()));
        buffer.consume(buffer.size());
      }
      arrived.notify_all();
      if (!ec) read_next();
    });
  }

  // async_write does not copy the text, so the front element stays in the queue until the write
  // completes. WebSocket streams allow one text write at a time, hence the chain.
  void write_next() {
    ws.text(true);
    ws.async_write(net::buffer(out.front()), [this](beast::error_code ec, std::size_t) {
      out.pop_front();
      if (!ec && !out.empty()) write_next();
    });
  }
};

Result<std::unique_ptr<RelayPhone>> RelayPhone::connect(unsigned short port, const std::string& token,
                                                        const std::string& path) {
  auto impl = std::make_unique<Impl>();
  beast::error_code ec;
  beast::get_lowest_layer(impl->ws).connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port), ec);
  if (ec) return fail("connect: " + ec.message());
  impl->ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
    request.set(http::field::sec_websocket_protocol, "relay-v1, bearer-" + token);
  }));
  websocket::response_type response;
  impl->ws.handshake(response, "127.0.0.1:" + std::to_string(port), path, ec);
  if (ec) return fail("handshake: " + ec.message() + " (status " + std::to_string(response.result_int()) + ")");
  impl->protocol = std::string(response[http::field::sec_websocket_protocol]);
  // The first read is queued before the thread starts, as run() returns at once when there is no
  // work.
  impl->read_next();
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->io.run(); });
  return std::unique_ptr<RelayPhone>(new RelayPhone(std::move(impl)));
}

RelayPhone::RelayPhone(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RelayPhone::~RelayPhone() {
  // The socket is closed on the io thread because the stream is not thread-safe. Closing it fails
  // the pending read, which leaves run() without work, so the join can finish.
  net::post(impl_->io, [impl = impl_.get()] {
    beast::error_code ignored;
    beast::get_lowest_layer(impl->ws).socket().close(ignored);
  });
  impl_->thread.join();
}

const std::string& RelayPhone::protocol() const { return impl_->protocol; }

void RelayPhone::send(const json& frame) { send_text(frame.dump()); }

void RelayPhone::send_text(std::string text) {
  net::post(impl_->io, [impl = impl_.get(), text = std::move(text)]() mutable {
    impl->out.push_back(std::move(text));
    // A size of 1 means that no write was under way. With "a" still being sent, adding "b" makes
    // the size 2, and the completion of "a" sends "b".
    if (impl->out.size() == 1) impl->write_next();
  });
}

std::optional<json> RelayPhone::receive(std::chrono::milliseconds wait) {
  std::unique_lock lock(impl_->mutex);
  if (!impl_->arrived.wait_for(lock, wait, [&] { return !impl_->frames.empty() || impl_->ended; })) return std::nullopt;
  // Frames that came before the connection ended are still handed out; only an empty queue gives
  // nothing.
  if (impl_->frames.empty()) return std::nullopt;
  std::string text = std::move(impl_->frames.front());
  impl_->frames.pop_front();
  return json::parse(text, nullptr, false).is_discarded() ? json(nullptr) : json::parse(text);
}

std::optional<json> RelayPhone::reply_to(const std::string& req_id, std::chrono::milliseconds wait) {
  // One deadline covers all the skipped frames, so unrelated traffic cannot prolong the wait.
  // Skipped frames are gone, so replies must be awaited in the order they arrive.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    std::optional<json> frame = receive(left);
    if (!frame) return std::nullopt;
    if (frame->is_object() && frame->value("req_id", "") == req_id) return frame;
  }
}

std::optional<json> RelayPhone::request(const std::string& req_id, const std::string& cmd, const json& params,
                                        const std::string& client_id, std::chrono::milliseconds wait) {
  send({{"req_id", req_id}, {"cmd", cmd}, {"params", params}, {"client_id", client_id}});
  return reply_to(req_id, wait);
}

bool RelayPhone::ended() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->ended;
}

bool hears_desktop_offline(RelayPhone& phone) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    // A new id for each attempt keeps a late answer to an earlier one from being taken for this
    // one. Twenty waits of 500 ms give the 10 s limit.
    const std::string req_id = "offline-" + std::to_string(attempt);
    const auto reply = phone.request(req_id, "active_tasks", json::object(), "phone", std::chrono::milliseconds(500));
    if (reply && reply->value("error", json()) == "desktop_offline") return true;
  }
  return false;
}

}  // namespace wexo::testing
