#include "host/loopback_server.h"

#include <openssl/crypto.h>

#include "common/log.h"

namespace wexo::host {
namespace {

using tcp = net::ip::tcp;

// A browser's request head is far smaller; a larger one is no callback.
constexpr std::uint32_t kCallbackHeaderLimit = 16 * 1024;
constexpr std::chrono::seconds kWriteDeadline{10};

void wipe(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
}

net::awaitable<void> write_and_close(beast::tcp_stream& stream, HttpResponse& response) {
  beast::error_code ec;
  stream.expires_after(kWriteDeadline);
  co_await http::async_write(stream, response, net::redirect_error(net::use_awaitable, ec));
  // Failures are of no consequence from here on: the answer is all we owe.
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

net::awaitable<void> serve_connection(beast::tcp_stream stream, std::shared_ptr<const LoopbackHandler> handler,
                                      std::size_t body_limit, std::chrono::seconds read_deadline) {
  beast::flat_buffer buffer;
  http::request_parser<http::string_body> parser;
  parser.header_limit(kCallbackHeaderLimit);
  parser.body_limit(body_limit);
  stream.expires_after(read_deadline);
  beast::error_code ec;
  co_await http::async_read(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));
  if (ec == http::error::header_limit || ec == http::error::body_limit) {
    HttpResponse response = loopback_plain(ec == http::error::header_limit ? http::status::request_header_fields_too_large
                                                                    : http::status::payload_too_large);
    co_await write_and_close(stream, response);
  } else if (!ec) {
    HttpRequest request = parser.release();
    LoopbackExchange exchange = (*handler)(request);
    co_await write_and_close(stream, exchange.response);
    if (exchange.after_reply) exchange.after_reply();
    wipe(request.body());
  }
  // The raw bytes may carry a token too: wipe the buffer's whole storage.
  buffer.clear();
  if (const auto storage = buffer.prepare(buffer.capacity()); storage.size() > 0) {
    OPENSSL_cleanse(storage.data(), storage.size());
  }
  stream.socket().close(ec);
}

net::awaitable<void> accept_loop(net::io_context& io, std::shared_ptr<tcp::acceptor> acceptor,
                                 std::shared_ptr<const LoopbackHandler> handler, LoopbackOptions options) {
  for (;;) {
    beast::error_code ec;
    // Each connection runs on a strand of its own, which its deadline shares.
    auto strand = net::make_strand(io);
    tcp::socket socket = co_await acceptor->async_accept(strand, net::redirect_error(net::use_awaitable, ec));
    if (ec) {
      if (ec != net::error::operation_aborted) log::warn(options.log_tag + " accept error: " + ec.message());
      break;
    }
    net::co_spawn(strand,
                  serve_connection(beast::tcp_stream(std::move(socket)), handler, options.body_limit,
                                   options.read_deadline),
                  net::detached);
  }
  beast::error_code ignored;
  acceptor->close(ignored);
}

}  // namespace

Result<LoopbackPort> bind_loopback_port(net::io_context& io, std::uint16_t first, std::uint16_t last,
                                        std::string_view server_name) {
  for (unsigned port = first; port <= last; ++port) {
    // The listener, its accept loop and its lifetime timer share one strand.
    auto acceptor = std::make_shared<tcp::acceptor>(net::make_strand(io));
    const tcp::endpoint endpoint(net::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    beast::error_code ec;
    acceptor->open(endpoint.protocol(), ec);
    // A port whose last server's connections still wait out their close
    // (TIME_WAIT) is free for a new listener; one that another listens on is
    // still refused.
    if (!ec) acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec) continue;
    const tcp::endpoint local = acceptor->local_endpoint(ec);
    if (ec) return fail(ec.message());
    return LoopbackPort{std::move(acceptor), local.port()};
  }
  return fail("Could not bind " + std::string(server_name) + " to any port in " + std::to_string(first) + "-" +
              std::to_string(last));
}

void serve_loopback(net::io_context& io, LoopbackPort port, LoopbackOptions options, LoopbackHandler handler) {
  log::info(options.log_tag + " Listening on localhost:" + std::to_string(port.port));
  // The lifetime timer closes the listener; the accept loop then ends and
  // drops its hold on the handler, which goes once no connection holds it.
  auto timer = std::make_shared<net::steady_timer>(port.acceptor->get_executor(), options.lifetime);
  timer->async_wait([timer, acceptor = port.acceptor, tag = options.log_tag,
                     seconds = options.lifetime.count()](beast::error_code wait_error) {
    if (wait_error) return;
    log::info(tag + " Timeout after " + std::to_string(seconds) + "s");
    beast::error_code ignored;
    acceptor->close(ignored);
  });
  auto shared_handler = std::make_shared<const LoopbackHandler>(std::move(handler));
  auto executor = port.acceptor->get_executor();
  net::co_spawn(executor, accept_loop(io, std::move(port.acceptor), std::move(shared_handler), std::move(options)),
                net::detached);
}

HttpResponse loopback_response(http::status status,
                               std::initializer_list<std::pair<std::string_view, std::string_view>> head,
                               std::string body) {
  HttpResponse response{status, 11};
  for (const auto& [name, value] : head) response.insert(name, value);
  if (!body.empty()) response.insert(http::field::content_length, std::to_string(body.size()));
  response.body() = std::move(body);
  return response;
}

HttpResponse loopback_plain(http::status status, std::string body) {
  return loopback_response(status, {{"Connection", "close"}}, std::move(body));
}

HttpResponse loopback_html(http::status status, std::string page) {
  return loopback_response(status, {{"Content-Type", "text/html; charset=utf-8"}, {"Connection", "close"}},
                           std::move(page));
}

}  // namespace wexo::host
