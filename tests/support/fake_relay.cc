/*
 * Plays the relay's end of a WebSocket link on one io thread and records what the client does. A
 * connection goes from accept() to start(), which logs the handshake and refuses or upgrades it,
 * and then to read(), which repeats until the connection ends. Test threads learn of this through
 * state under the mutex, and every change signals the condition variable that the wait functions
 * sleep on. Work on a connection itself, such as sending or closing, is posted to the io thread,
 * so the streams need no lock.
 */
#include "support/fake_relay.h"

#include "host/asio.h"

#include <boost/beast/websocket.hpp>

#include <deque>
#include <future>

namespace wexo::testing {

namespace net = host::net;
namespace beast = host::beast;
namespace http = host::http;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

// Outside an anonymous namespace: FakeRelay::Impl, a class with linkage, holds
// these, which is an error (-Wsubobject-linkage) wherever this file is
// included into a unity batch.
struct RelayConnection : std::enable_shared_from_this<RelayConnection> {
  explicit RelayConnection(tcp::socket socket) : ws(std::move(socket)) {}
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  // The front message is the one being written; those behind it wait their turn.
  std::deque<std::string> out;
  // Place of this connection in `seen`, given once the upgrade succeeds; refused handshakes get
  // none.
  std::size_t index = 0;
};

struct FakeRelay::Impl {
  net::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool refuse = false;       // guarded by mutex
  bool no_protocol = false;  // guarded by mutex
  std::vector<Handshake> handshakes;                     // guarded by mutex
  std::vector<Seen> seen;                                // guarded by mutex
  std::vector<std::shared_ptr<RelayConnection>> connections;  // on the io thread

  template <class Pred>
  bool wait(std::chrono::milliseconds limit, Pred pred) const {
    // `pred` runs with the mutex held, so it reads the fields directly; calling a public getter
    // from it would lock the mutex twice. The result is the predicate's last value, false after a
    // timeout.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, pred);
  }

  void accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      start(std::make_shared<RelayConnection>(std::move(socket)));
      accept();
    });
  }

  void start(std::shared_ptr<RelayConnection> c) {
    // Both are shared with the handler because the read goes on after this function returns. The
    // request is read as plain HTTP, ahead of the WebSocket layer, so it can be logged and
    // refused.
    auto request = std::make_shared<http::request<http::string_body>>();
    auto buffer = std::make_shared<beast::flat_buffer>();
    http::async_read(c->ws.next_layer(), *buffer, *request, [this, c, request, buffer](beast::error_code ec, std::size_t) {
      if (ec) return;
      Handshake seen_handshake{Clock::now(), std::string(request->target()),
                               std::string((*request)[http::field::sec_websocket_protocol]),
                               std::string((*request)["X-Client"]), false};
      bool refused = false;
      bool none = false;
      {
        std::lock_guard lock(mutex);
        // The flags are sampled when a request arrives, so changing them affects later handshakes
        // and leaves open connections alone.
        refused = seen_handshake.refused = refuse;
        none = no_protocol;
        handshakes.push_back(seen_handshake);
        changed.notify_all();
      }
      if (refused) {
        auto response = std::make_shared<http::response<http::string_body>>(http::status::unauthorized, 11);
        response->body() = "{\"code\":\"invalid_token\"}";
        response->prepare_payload();
        http::async_write(c->ws.next_layer(), *response, [c, response](beast::error_code, std::size_t) {
          beast::error_code ignored;
          c->ws.next_layer().socket().shutdown(tcp::socket::shutdown_both, ignored);
        });
        return;
      }
      // Has to be set before async_accept, which builds the response that the decorator completes.
      c->ws.set_option(websocket::stream_base::decorator([none](websocket::response_type& response) {
        if (!none) response.set(http::field::sec_websocket_protocol, "relay-v1");
      }));
      c->ws.async_accept(*request, [this, c, request](beast::error_code ec) {
        if (ec) return;
        {
          std::lock_guard lock(mutex);
          c->index = seen.size();
          seen.emplace_back();
          changed.notify_all();
        }
        // Runs after the waiters were notified, yet with_connection() cannot miss it: its work is
        // posted to this same thread and starts only after this handler.
        connections.push_back(c);
        // The callback is stored inside the connection, so a shared pointer here would keep the
        // connection alive forever; hence the raw one. Beast calls it only while a read is in
        // progress, which read() keeps up.
        c->ws.control_callback([this, raw = c.get()](websocket::frame_type kind, beast::string_view) {
          if (kind != websocket::frame_type::ping) return;
          std::lock_guard lock(mutex);
          seen[raw->index].pings.push_back(Clock::now());
          changed.notify_all();
        });
        read(c);
      });
    });
  }

  void read(std::shared_ptr<RelayConnection> c) {
    c->ws.async_read(c->buffer, [this, c](beast::error_code ec, std::size_t) {
      std::lock_guard lock(mutex);
      if (ec) {
        seen[c->index].ended = true;
      } else {
        seen[c->index].frames.push_back(beast::buffers_to_string(c->buffer.data()));
        c->buffer.consume(c->buffer.size());
      }
      changed.notify_all();
      // Posted instead of called, so that the next read begins after this handler has released the
      // mutex, which the ping callback takes too.
      if (!ec) net::post(io, [this, c] { read(c); });
    });
  }

  // Beast allows one write at a time per stream, so each completion starts the next. The message
  // stays at the front until then because the buffer only points at it.
  void write_next(std::shared_ptr<RelayConnection> c) {
    c->ws.text(true);
    c->ws.async_write(net::buffer(c->out.front()), [this, c](beast::error_code ec, std::size_t) {
      c->out.pop_front();
      if (!ec && !c->out.empty()) write_next(c);
    });
  }

  // Runs `work` on the io thread with connection `index` and waits for it.
  template <class Work>
  void with_connection(std::size_t index, Work work) {
    // Capturing by reference is sound because the caller blocks until the work is done. Calling
    // this on the io thread would wait for itself forever. An unknown index runs nothing and
    // returns.
    std::promise<void> done;
    net::post(io, [&] {
      for (auto& c : connections) {
        if (c->index == index) work(c);
      }
      done.set_value();
    });
    done.get_future().wait();
  }
};

FakeRelay::FakeRelay() : impl_(std::make_unique<Impl>()) {
  const tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  port_ = impl_->acceptor.local_endpoint().port();
  // The first accept is pending before the thread starts; without it run() would find no work and
  // return.
  impl_->accept();
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

FakeRelay::~FakeRelay() {
  // Stopping and joining comes before `impl_` is destroyed, since the handlers use it through
  // plain pointers.
  impl_->io.stop();
  impl_->thread.join();
}

std::string FakeRelay::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeRelay::refuse_handshakes(bool refuse) {
  std::lock_guard lock(impl_->mutex);
  impl_->refuse = refuse;
}

void FakeRelay::name_no_protocol(bool none) {
  std::lock_guard lock(impl_->mutex);
  impl_->no_protocol = none;
}

std::vector<FakeRelay::Handshake> FakeRelay::handshakes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->handshakes;
}

bool FakeRelay::wait_handshakes(std::size_t count, std::chrono::milliseconds wait) const {
  return impl_->wait(wait, [&] { return impl_->handshakes.size() >= count; });
}

FakeRelay::Seen FakeRelay::seen(std::size_t index) const {
  std::lock_guard lock(impl_->mutex);
  // An index not reached yet gives a default Seen instead of an error.
  return index < impl_->seen.size() ? impl_->seen[index] : Seen{};
}

std::size_t FakeRelay::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->seen.size();
}

bool FakeRelay::wait_frames(std::size_t index, std::size_t count, std::chrono::milliseconds wait) const {
  return impl_->wait(wait, [&] { return index < impl_->seen.size() && impl_->seen[index].frames.size() >= count; });
}

bool FakeRelay::wait_pings(std::size_t index, std::size_t count, std::chrono::milliseconds wait) const {
  return impl_->wait(wait, [&] { return index < impl_->seen.size() && impl_->seen[index].pings.size() >= count; });
}

bool FakeRelay::wait_ended(std::size_t index, std::chrono::milliseconds wait) const {
  return impl_->wait(wait, [&] { return index < impl_->seen.size() && impl_->seen[index].ended; });
}

std::optional<json> FakeRelay::frame(std::size_t index, std::size_t frame, std::chrono::milliseconds wait) const {
  // `frame` counts from zero, so frame 0 needs one received frame. Taking the lock again
  // afterwards is fine, as frames are only ever added. Text that is not JSON gives a discarded
  // value, not nullopt.
  if (!wait_frames(index, frame + 1, wait)) return std::nullopt;
  std::lock_guard lock(impl_->mutex);
  return json::parse(impl_->seen[index].frames[frame], nullptr, false);
}

void FakeRelay::send(std::size_t index, const std::string& text) {
  impl_->with_connection(index, [&](std::shared_ptr<RelayConnection>& c) {
    c->out.push_back(text);
    // A size of 1 means that no write was running, so this one starts it. Sending "a" and then "b"
    // at once starts "a" and leaves "b" for the completion of "a". The call returns when the text
    // is queued, not when it is sent.
    if (c->out.size() == 1) impl_->write_next(c);
  });
}

void FakeRelay::close(std::size_t index) {
  impl_->with_connection(index, [](std::shared_ptr<RelayConnection>& c) {
    // Starts the closing handshake and does not wait for it; the pending read then fails, which
    // marks the connection as ended.
    c->ws.async_close(websocket::close_code::normal, [c](beast::error_code) {});
  });
}

void FakeRelay::drop(std::size_t index) {
  impl_->with_connection(index, [](std::shared_ptr<RelayConnection>& c) {
    beast::error_code ignored;
    // Closes the socket without a close frame, so the client sees the link break off.
    c->ws.next_layer().socket().close(ignored);
  });
}

}  // namespace wexo::testing
