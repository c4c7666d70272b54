// The account server's HTTP/1.1 listener on 127.0.0.1 (Beast), plain or,
// with a certificate and key, TLS.
//
// Each connection reads requests one after another (keep-alive) within a
// header limit, a body limit and a read deadline, and hands each complete
// request to `handler`, the pure function from request to response. A head
// over the limit is answered 431 and a body over it 413, both with the
// error body; a request that is broken or too slow closes the connection.
// At most `max_connections` connections are served at once; a further one
// is answered 503 "SERVER_BUSY" and closed, and when accepting fails (no
// descriptor left) the listener waits a moment before it tries again.
// Handlers run on the io_context's threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

#include "common/result.h"
#include "server/http.h"

namespace wexo::server {

struct TlsFiles {
  std::string certificate_chain;  // PEM file
  std::string private_key;        // PEM file
};

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Takes over the connections whose request asks for a WebSocket upgrade on
// a path it handles; the listener then forgets the connection. `take` runs
// on the connection's strand, which the stream's executor is.
class UpgradeHandler {
 public:
  virtual ~UpgradeHandler() = default;
  virtual bool handles(const Request& request) const = 0;
  virtual void take(beast::tcp_stream stream, Request request) = 0;
  virtual void take(TlsStream stream, Request request) = 0;
};

struct ListenerOptions {
  std::uint16_t port = 0;  // 0: the system picks one
  std::optional<TlsFiles> tls;
  std::size_t header_limit = 8 * 1024;
  std::size_t body_limit = 64 * 1024;
  std::chrono::seconds read_deadline{30};
  std::shared_ptr<UpgradeHandler> upgrade{};  // none: an upgrade request is routed like any other
  // 0: a share of the descriptor limit, which start_listener raises (see
  // common/open_file_limit.h).
  std::size_t max_connections = 0;
};

// Gives the answer to a request from the peer whose IP address is `client`.
using RequestHandler = std::function<Response(const Request&, const std::string& client)>;

class Listener {
 public:
  virtual ~Listener() = default;
  // The bound port.
  virtual std::uint16_t port() const = 0;
};

// Binds 127.0.0.1 at `options.port` and accepts connections on `io` until
// `io` stops. Fails with the system's message when the port cannot be bound,
// or with OpenSSL's when the certificate or key cannot be loaded.
Result<std::unique_ptr<Listener>> start_listener(asio::io_context& io, const ListenerOptions& options,
                                                 RequestHandler handler);

}  // namespace wexo::server
