// A short-lived HTTP server on 127.0.0.1 for a browser's callback (the bank
// link, the browser sign-in).
//
// `bind_loopback_port` takes the first free port of a range; `serve_loopback`
// then answers one request per connection through a pure function from the
// request to its answer, and closes the port when its lifetime is up (also
// after a successful callback: the browser may still load a page from it).
// Each connection's request is read with Beast's parser within a header and
// a body limit and a read deadline: a request over a limit is answered 431
// or 413, one that is broken or too slow is closed without an answer.
// Every answer closes its connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "host/asio.h"
#include "host/one_shot.h"
#include "host/request_guard.h"

namespace wexo::host {

struct LoopbackPort {
  std::shared_ptr<net::ip::tcp::acceptor> acceptor;  // bound and listening
  std::uint16_t port = 0;
};

// Binds the first port of `first`..`last` that is free on 127.0.0.1 (no one
// listens on it; closing connections may still hold it). Fails
// with "Could not bind <server_name> to any port in <first>-<last>", or with
// the system's message when the bound port cannot be read.
Result<LoopbackPort> bind_loopback_port(net::io_context& io, std::uint16_t first, std::uint16_t last,
                                        std::string_view server_name);

// One connection's answer, and what to do once it is written and the
// connection's sending side is shut (hand a result over, for example).
struct LoopbackExchange {
  HttpResponse response;
  std::function<void()> after_reply;  // may be empty
};

// Called on a network thread for each complete request; must not block.
using LoopbackHandler = std::function<LoopbackExchange(const HttpRequest&)>;

struct LoopbackOptions {
  std::string log_tag;  // "[TellerCallback]"
  std::chrono::seconds lifetime{0};
  std::size_t body_limit = 32 * 1024;
  std::chrono::seconds read_deadline{10};
};

// Serves `port` on `io` for `options.lifetime`. The handler, and whatever it
// holds, is released once the port is closed and the last connection has
// ended. The bytes read and the request's body are wiped after the answer
// (they may carry a token).
void serve_loopback(net::io_context& io, LoopbackPort port, LoopbackOptions options, LoopbackHandler handler);

// serve_loopback for a callback that hands one result over. `answer` gives
// for each request a record with the `response` and an optional `delivery`;
// the first delivery goes through the returned channel once its reply has
// been written, later ones are dropped, and the channel closes without a
// value when the server ends with nothing handed over.
template <class T, class Answer>
std::shared_ptr<OneShot<T>> serve_hand_over(net::io_context& io, LoopbackPort port, LoopbackOptions options,
                                            Answer answer) {
  auto channel = std::make_shared<OneShot<T>>();
  auto sender = std::make_shared<OneShotSender<T>>(channel);
  serve_loopback(io, std::move(port), std::move(options),
                 [sender, answer = std::move(answer)](const HttpRequest& request) {
                   auto reply = answer(request);
                   LoopbackExchange exchange{std::move(reply.response), {}};
                   if (reply.delivery) {
                     exchange.after_reply = [sender, delivery = std::move(*reply.delivery)]() mutable {
                       sender->send(std::move(delivery));
                     };
                   }
                   return exchange;
                 });
  return channel;
}

// A response with the given status and exactly the given head lines, in
// order; "Content-Length" follows them when `body` is not empty.
HttpResponse loopback_response(http::status status, std::initializer_list<std::pair<std::string_view, std::string_view>> head,
                               std::string body = {});

// loopback_response with only "Connection: close", and `body` if any.
HttpResponse loopback_plain(http::status status, std::string body = {});

// loopback_response with "Content-Type: text/html; charset=utf-8" and
// "Connection: close": a page for the browser.
HttpResponse loopback_html(http::status status, std::string page);

}  // namespace wexo::host
