#include "server/listener.h"

#include <boost/beast/websocket.hpp>

#include <array>
#include <atomic>

#include "common/open_file_limit.h"
#include "server/replies.h"

namespace wexo::server {
namespace {

namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

constexpr std::chrono::seconds kLingerTime{2};
constexpr std::size_t kLingerBytes = 1024 * 1024;
// Out of descriptors, the listening socket stays readable: without a pause
// the accept loop would spin until one is freed.
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

// What every connection of one listener shares.
struct Shared {
  ListenerOptions options;
  RequestHandler handler;
  // Only read once set up; OpenSSL lets many connections share one context.
  mutable std::optional<ssl::context> tls;
  std::size_t max_connections = 0;
  // Sessions reading or answering requests; a connection that the upgrade
  // handler took no longer counts here (the relay bounds its own).
  mutable std::atomic<std::size_t> open_connections = 0;
};

// The answer to a request that could not be read whole; it closes the
// connection, since the rest of the request was never read.
Response limit_reply(http::status status, std::string code, std::string message) {
  Request request;
  request.version(11);
  request.keep_alive(false);
  return refusal_reply(request, refuse(static_cast<int>(status), std::move(code), std::move(message)));
}

template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
 public:
  // A session that `counted` sits under the connection cap until it ends.
  Session(Stream stream, std::shared_ptr<const Shared> shared, bool counted)
      : stream_(std::move(stream)), shared_(std::move(shared)), counted_(counted) {
    if (counted_) ++shared_->open_connections;
    beast::error_code ec;
    client_ = beast::get_lowest_layer(stream_).socket().remote_endpoint(ec).address().to_string();
  }
  ~Session() {
    if (counted_) --shared_->open_connections;
  }

  // Serves requests; `busy` answers the first one 503 and closes instead.
  void start(bool busy) {
    const auto begin = [busy](const std::shared_ptr<Session>& self) {
      if (!busy) return self->read_request();
      self->write(limit_reply(http::status::service_unavailable, "SERVER_BUSY",
                              "The server has too many connections open. Try again in a moment."));
    };
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      beast::get_lowest_layer(stream_).expires_after(shared_->options.read_deadline);
      stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this(), begin](beast::error_code ec) {
        if (!ec) begin(self);
      });
    } else {
      begin(this->shared_from_this());
    }
  }

 private:
  void read_request() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(shared_->options.header_limit));
    parser_->body_limit(shared_->options.body_limit);
    beast::get_lowest_layer(stream_).expires_after(shared_->options.read_deadline);
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    if (ec == http::error::header_limit) {
      return write(limit_reply(http::status::request_header_fields_too_large, "headers_too_large",
                               "The request's head is larger than " +
                                   std::to_string(shared_->options.header_limit) + " bytes."));
    }
    if (ec == http::error::body_limit) {
      return write(limit_reply(http::status::payload_too_large, "body_too_large",
                               "The request body is larger than " + std::to_string(shared_->options.body_limit) +
                                   " bytes."));
    }
    if (ec) return close();  // the peer left, the deadline passed, or the request is broken
    beast::get_lowest_layer(stream_).expires_never();
    const auto& upgrade = shared_->options.upgrade;
    if (upgrade && beast::websocket::is_upgrade(parser_->get()) && upgrade->handles(parser_->get())) {
      return upgrade->take(std::move(stream_), parser_->release());
    }
    write(shared_->handler(parser_->get(), client_));
  }

  void write(Response response) {
    response_ = std::move(response);
    beast::get_lowest_layer(stream_).expires_after(shared_->options.read_deadline);
    http::async_write(stream_, response_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec || !self->response_.keep_alive()) return self->close();
      self->read_request();
    });
  }

  // Ends the connection gently: it stops sending and, for a moment, drops
  // what the client still sends (the rest of a refused body). Closing at
  // once with unread bytes would reset the connection, and the client could
  // lose the answer before reading it.
  void close() {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      beast::get_lowest_layer(stream_).expires_after(kLingerTime);
      // A peer that is gone cannot take the close notice; nothing is left to do then.
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
    } else {
      beast::error_code ignored;  // the connection ends either way
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      stream_.expires_after(kLingerTime);
      drain();
    }
  }

  void drain() {
    stream_.async_read_some(asio::buffer(discard_), [self = this->shared_from_this()](beast::error_code ec,
                                                                                        std::size_t n) {
      self->drained_ += n;
      if (!ec && self->drained_ <= kLingerBytes) self->drain();
    });
  }

  Stream stream_;
  std::shared_ptr<const Shared> shared_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Response response_;
  std::array<char, 4096> discard_{};
  std::size_t drained_ = 0;
  std::string client_;  // the peer's IP address
  const bool counted_;
};

class AcceptLoop : public std::enable_shared_from_this<AcceptLoop> {
 public:
  AcceptLoop(asio::io_context& io, std::shared_ptr<Shared> shared)
      : io_(io), acceptor_(asio::make_strand(io)), retry_(acceptor_.get_executor()), shared_(std::move(shared)) {}

  Status bind(std::uint16_t port) {
    beast::error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail("Cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
    port_ = acceptor_.local_endpoint(ec).port();
    if (ec) return fail("Cannot read the bound port: " + ec.message());
    return {};
  }

  void accept() {
    acceptor_.async_accept(asio::make_strand(io_), [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (ec) {
        // Out of descriptors, say: the server goes on after a pause.
        self->retry_.expires_after(kAcceptRetryDelay);
        self->retry_.async_wait([self](beast::error_code wait_ec) {
          if (!wait_ec) self->accept();
        });
        return;
      }
      self->start_session(std::move(socket));
      self->accept();
    });
  }

  std::uint16_t port() const { return port_; }

 private:
  // Over the connection cap, the connection is answered 503 and closed, so
  // that descriptors stay for the sessions already open.
  void start_session(tcp::socket socket) {
    const bool busy = shared_->open_connections.load() >= shared_->max_connections;
    beast::tcp_stream stream(std::move(socket));
    if (shared_->tls) {
      std::make_shared<Session<TlsStream>>(TlsStream(std::move(stream), *shared_->tls), shared_, !busy)->start(busy);
    } else {
      std::make_shared<Session<beast::tcp_stream>>(std::move(stream), shared_, !busy)->start(busy);
    }
  }

  asio::io_context& io_;
  tcp::acceptor acceptor_;
  asio::steady_timer retry_;  // the pause after a failed accept
  std::shared_ptr<const Shared> shared_;
  std::uint16_t port_ = 0;
};

// The listener that main holds: the accept loop lives on in its handlers.
class ListenerHandle : public Listener {
 public:
  explicit ListenerHandle(std::shared_ptr<AcceptLoop> loop) : loop_(std::move(loop)) {}
  std::uint16_t port() const override { return loop_->port(); }

 private:
  std::shared_ptr<AcceptLoop> loop_;
};

Status load_tls(ssl::context& context, const TlsFiles& files) {
  context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                      ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  beast::error_code ec;
  context.use_certificate_chain_file(files.certificate_chain, ec);
  if (ec) return fail("Cannot load the certificate " + files.certificate_chain + ": " + ec.message());
  context.use_private_key_file(files.private_key, ssl::context::pem, ec);
  if (ec) return fail("Cannot load the private key " + files.private_key + ": " + ec.message());
  return {};
}

}  // namespace

Result<std::unique_ptr<Listener>> start_listener(asio::io_context& io, const ListenerOptions& options,
                                                 RequestHandler handler) {
  auto shared = std::make_shared<Shared>();
  shared->options = options;
  shared->handler = std::move(handler);
  shared->max_connections = options.max_connections;
  if (shared->max_connections == 0) shared->max_connections = connection_cap(raise_open_file_limit());
  if (options.tls) {
    shared->tls.emplace(ssl::context::tls_server);
    if (auto loaded = load_tls(*shared->tls, *options.tls); !loaded) return std::move(loaded).take_error();
  }
  auto loop = std::make_shared<AcceptLoop>(io, std::move(shared));
  if (auto bound = loop->bind(options.port); !bound) return std::move(bound).take_error();
  loop->accept();
  return std::unique_ptr<Listener>(std::make_unique<ListenerHandle>(std::move(loop)));
}

}  // namespace wexo::server
