#include "host/http_server.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>

#include "common/open_file_limit.h"

namespace wexo::host {

struct HttpServer::Shared {
  ServerIdentity identity;
  ServerHooks hooks;
  std::size_t max_connections = 0;              // set before the first accept
  std::atomic<std::size_t> open_connections = 0;  // sessions whose socket is open
};

namespace {

using namespace std::chrono_literals;

// Large enough for a file that the page uploads through a dialog.
constexpr std::uint64_t kBodyLimit = 64ull * 1024 * 1024;
// The header block: cookies, the token and a file name fit many times over.
constexpr std::uint32_t kHeaderLimit = 8 * 1024;
constexpr auto kIdleTimeout = 120s;
constexpr auto kWriteTimeout = 60s;
constexpr auto kHeartbeat = 15s;
// Out of descriptors, the listening socket stays readable: without a pause
// the accept loop would spin until one is freed.
constexpr auto kAcceptRetryDelay = 100ms;
// Events waiting for one stream; a page that reads lags far less.
constexpr std::size_t kMaxQueuedEventBytes = 8 * 1024 * 1024;
// Beast reads a body only as far as its read buffer has room (and at most
// 64 KiB at a time): with the few hundred bytes that a header block leaves
// it, a 60 MB body would take a hundred thousand reads on the network
// threads. A body longer than this gets a buffer of this size, given back
// once the request is read.
constexpr std::size_t kLargeBodyChunk = 64 * 1024;
// How long a refused request's connection still takes what the client sends.
constexpr auto kLingerTime = 2s;
constexpr std::size_t kLingerBytes = 1024 * 1024;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// A refusal sent on a connection that then closes.
HttpResponse refusal(http::status status, unsigned version, std::string text) {
  HttpResponse response(status, version);
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.set("X-Content-Type-Options", "nosniff");
  response.keep_alive(false);
  response.body() = std::move(text);
  response.prepare_payload();
  return response;
}

// Writes a refusal, then closes gently: it stops sending and, for a moment,
// drops what the client still sends (the rest of a refused body). Closing at
// once with unread bytes would reset the connection, and the client could
// lose the answer before reading it.
class Refusal : public std::enable_shared_from_this<Refusal> {
 public:
  Refusal(net::ip::tcp::socket socket, HttpResponse response)
      : stream_(std::move(socket)), response_(std::move(response)) {}

  void start() {
    stream_.expires_after(kLingerTime);
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      beast::error_code ignored;
      self->stream_.socket().shutdown(net::socket_base::shutdown_send, ignored);
      self->drain();
    });
  }

 private:
  void drain() {
    stream_.async_read_some(net::buffer(discard_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->drained_ += n;
      if (ec || self->drained_ > kLingerBytes) return self->close();
      self->drain();
    });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  HttpResponse response_;
  std::array<char, 4096> discard_{};
  std::size_t drained_ = 0;
};

void refuse(net::ip::tcp::socket socket, HttpResponse response) {
  std::make_shared<Refusal>(std::move(socket), std::move(response))->start();
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(net::ip::tcp::socket socket, std::shared_ptr<HttpServer::Shared> shared)
      : stream_(std::move(socket)), heartbeat_(stream_.get_executor()), shared_(std::move(shared)) {
    ++shared_->open_connections;
  }
  ~Session() { release_connection(); }

  void start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

 private:
  void read() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kIdleTimeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
  }

  void on_header(beast::error_code ec) {
    if (ec) return on_read(ec);
    const boost::optional<std::uint64_t> length = parser_->content_length();
    if (length && *length > kLargeBodyChunk) buffer_.reserve(kLargeBodyChunk);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    if (buffer_.capacity() >= kLargeBodyChunk && buffer_.size() == 0) buffer_.shrink_to_fit();
    if (ec == http::error::header_limit) {
      return refuse_request(http::status::request_header_fields_too_large, "Request header fields too large\n");
    }
    if (ec == http::error::body_limit) return refuse_request(http::status::payload_too_large, "Payload too large\n");
    if (ec) return close();
    HttpRequest request = parser_->release();
    Route route = route_request(request, shared_->identity, shared_->hooks.pages);
    std::visit(Overloaded{
                   [&](HttpResponse& response) { write(std::move(response)); },
                   [&](InvokeRoute& invoke) { shared_->hooks.invoke(std::move(invoke), deferred_answer(request)); },
                   [&](EventStreamRoute&) { open_event_stream(request); },
                   [&](UploadRoute& upload) { shared_->hooks.upload(std::move(upload), deferred_answer(request)); },
                   [&](HostInfoRoute&) { write(json_response(request, shared_->hooks.host_info())); },
               },
               route);
  }

  // The answer of work that finishes later (a command may take minutes; the
  // connection waits for it). It turns the value into the response on the
  // thread that answers, and writes it on this session's strand.
  Answer deferred_answer(const HttpRequest& request) {
    stream_.expires_never();
    HttpRequest head;
    head.version(request.version());
    head.keep_alive(request.keep_alive());
    return [self = shared_from_this(), head = std::move(head)](bool ok, json body) {
      net::post(self->stream_.get_executor(),
                [self, ok, response = invoke_response(head, ok, std::move(body))]() mutable {
                  self->write(std::move(response));
                });
    };
  }

  void write(HttpResponse response) {
    auto message = std::make_shared<HttpResponse>(std::move(response));
    stream_.expires_after(kWriteTimeout);
    http::async_write(stream_, *message, [self = shared_from_this(), message](beast::error_code ec, std::size_t) {
      if (ec || message->need_eof()) return self->close();
      self->read();
    });
  }

  // Answers a request that was not read to its end, and hands the socket to
  // a Refusal that closes it.
  void refuse_request(http::status status, std::string text) {
    const unsigned version = parser_->get().version() == 10 ? 10 : 11;
    closed_ = true;
    release_connection();
    refuse(stream_.release_socket(), refusal(status, version, std::move(text)));
  }

  // --- event stream ---

  void open_event_stream(const HttpRequest& request) {
    stream_.expires_never();
    auto header = std::make_shared<http::response<http::empty_body>>(http::status::ok, request.version());
    header->set(http::field::content_type, "text/event-stream");
    header->set(http::field::cache_control, "no-store");
    header->set("X-Content-Type-Options", "nosniff");
    header->chunked(true);
    auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*header);
    http::async_write_header(stream_, *serializer,
                             [self = shared_from_this(), header, serializer](beast::error_code ec, std::size_t) {
                               if (ec) return self->close();
                               self->subscribe();
                             });
  }

  void subscribe() {
    streaming_ = true;
    std::weak_ptr<Session> weak = shared_from_this();
    subscription_ = shared_->hooks.events->subscribe([weak](std::shared_ptr<const std::string> text) {
      auto self = weak.lock();
      if (!self) return;
      net::post(self->stream_.get_executor(), [self, text] { self->enqueue("data: " + *text + "\n\n"); });
    });
    // The page only listens; a read that completes means it went away.
    stream_.socket().async_read_some(net::buffer(discard_),
                                     [self = shared_from_this()](beast::error_code, std::size_t) { self->close(); });
    // A comment line opens the stream at once and then keeps it alive.
    enqueue(": connected\n\n");
    schedule_heartbeat();
  }

  void schedule_heartbeat() {
    heartbeat_.expires_after(kHeartbeat);
    heartbeat_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->closed_) return;
      self->enqueue(": keep-alive\n\n");
      self->schedule_heartbeat();
    });
  }

  void enqueue(std::string frame) {
    if (closed_) return;
    // One event larger than the bound still goes to a page that keeps up.
    if (!frames_.empty() && queued_bytes_ + frame.size() > kMaxQueuedEventBytes) {
      std::fprintf(stderr, "dropping an event stream whose page stopped reading (%zu bytes of events waiting)\n",
                   queued_bytes_);
      return close();
    }
    queued_bytes_ += frame.size();
    frames_.push_back(std::move(frame));
    if (frames_.size() == 1) write_next_frame();
  }

  void write_next_frame() {
    net::async_write(stream_.socket(), http::make_chunk(net::buffer(frames_.front())),
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec || self->closed_) return self->close();
                       self->queued_bytes_ -= self->frames_.front().size();
                       self->frames_.pop_front();
                       if (!self->frames_.empty()) self->write_next_frame();
                     });
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    if (streaming_) shared_->hooks.events->unsubscribe(subscription_);
    heartbeat_.cancel();
    beast::error_code ignored;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
    release_connection();
  }

  // Gives the session's place under the connection cap back, once.
  void release_connection() {
    if (counted_) {
      counted_ = false;
      --shared_->open_connections;
    }
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  net::steady_timer heartbeat_;
  std::shared_ptr<HttpServer::Shared> shared_;
  std::deque<std::string> frames_;  // the front one is being written
  std::size_t queued_bytes_ = 0;    // of frames_
  std::array<char, 256> discard_{};
  std::uint64_t subscription_ = 0;
  bool streaming_ = false;
  bool closed_ = false;
  bool counted_ = true;  // under shared_->open_connections
};

}  // namespace

HttpServer::HttpServer(net::io_context& io, std::string token, ServerHooks hooks, std::size_t max_connections)
    : io_(io),
      acceptor_(net::make_strand(io)),
      accept_retry_(acceptor_.get_executor()),
      shared_(std::make_shared<Shared>()) {
  shared_->identity.token = std::move(token);
  shared_->hooks = std::move(hooks);
  shared_->max_connections = max_connections;
}

HttpServer::~HttpServer() {
  // By now the io_context has stopped, so nothing else touches the acceptor.
  beast::error_code ignored;
  acceptor_.close(ignored);
}

Result<unsigned short> HttpServer::bind() {
  beast::error_code ec;
  const net::ip::tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), 0);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return fail("cannot listen on 127.0.0.1: " + ec.message());
  shared_->identity.port = acceptor_.local_endpoint().port();
  return shared_->identity.port;
}

void HttpServer::start() {
  const std::uint64_t open_files = raise_open_file_limit();
  if (shared_->max_connections == 0) shared_->max_connections = connection_cap(open_files);
  net::dispatch(acceptor_.get_executor(), [this] { accept(); });
}

void HttpServer::accept() {
  acceptor_.async_accept(net::make_strand(io_), [this](beast::error_code ec, net::ip::tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
      accept_retry_.expires_after(kAcceptRetryDelay);
      accept_retry_.async_wait([this](beast::error_code wait_ec) {
        if (!wait_ec && acceptor_.is_open()) accept();
      });
      return;
    }
    if (shared_->open_connections.load() >= shared_->max_connections) {
      refuse(std::move(socket), refusal(http::status::service_unavailable, 11, "Too many connections\n"));
    } else {
      std::make_shared<Session>(std::move(socket), shared_)->start();
    }
    accept();
  });
}

void HttpServer::stop() {
  if (io_.stopped()) {
    beast::error_code ignored;
    acceptor_.close(ignored);
    return;
  }
  std::promise<void> closed;
  net::post(acceptor_.get_executor(), [this, &closed] {
    beast::error_code ignored;
    acceptor_.close(ignored);
    accept_retry_.cancel();
    closed.set_value();
  });
  closed.get_future().wait();
}

unsigned short HttpServer::port() const { return shared_->identity.port; }

}  // namespace wexo::host
