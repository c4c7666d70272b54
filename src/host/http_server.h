// The loopback HTTP server through which the page reaches the host.
//
// Binds 127.0.0.1 on a port the system chooses. Each connection is a
// session on its own strand: it reads a request, lets `route_request` decide,
// and answers, keeping the connection alive between requests. Invocations
// and uploads are answered whenever their work finishes; event streams stay
// open and receive every event the hub sends until the page goes away.
//
// The server stays within bounds: a request whose header block or body is
// over the limit is answered 431 or 413 and its connection closed; at most
// `max_connections` connections are open at once and any more are answered
// 503 and closed; when accepting fails (no descriptor left) it waits a moment
// before the next try; an event stream whose page stops reading is dropped
// once the events waiting for it pass a bound.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "common/result.h"
#include "host/asio.h"
#include "host/event_hub.h"
#include "host/routes.h"

namespace wexo::host {

// Receives (true, value) or (false, error text as a JSON string); may be
// called later, on any thread, exactly once.
using Answer = std::function<void(bool ok, json body)>;

struct ServerHooks {
  // Starts one invocation from its unread body.
  std::function<void(InvokeRoute route, Answer answer)> invoke;
  EventHub* events = nullptr;
  PageHandler pages;
  // Keeps an uploaded file; answers {"path": ...} or an error text.
  std::function<void(UploadRoute route, Answer answer)> upload;
  // {"native_dialogs": bool}
  std::function<json()> host_info;
};

class HttpServer {
 public:
  // `max_connections` 0: the cap that fits the process's descriptor limit
  // (see connection_cap), read when the server starts.
  HttpServer(net::io_context& io, std::string token, ServerHooks hooks, std::size_t max_connections = 0);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds 127.0.0.1 on a free port. Fails with the system's message.
  Result<unsigned short> bind();

  // Raises the descriptor limit (raise_open_file_limit) and begins accepting
  // connections. Call after bind().
  void start();

  // Stops accepting and waits until the acceptor is closed; open sessions
  // end with the io_context. Not to be called from an io thread.
  void stop();

  unsigned short port() const;

  // What the sessions share with the server (defined in the .cc).
  struct Shared;

 private:
  void accept();

  net::io_context& io_;
  net::ip::tcp::acceptor acceptor_;
  net::steady_timer accept_retry_;  // on the acceptor's strand
  std::shared_ptr<Shared> shared_;
};

}  // namespace wexo::host
