// The reference for startup_bench: the least a Beast server does to answer.
// It listens on a port of 127.0.0.1 that the system picks, prints
// "listening on http://127.0.0.1:PORT" and answers every request on one
// thread with 200 and the body "true", until it is killed.
#include <cstdio>

#include "host/asio.h"

namespace {

namespace net = wexo::host::net;
namespace beast = wexo::host::beast;
namespace http = wexo::host::http;
using tcp = net::ip::tcp;

// Answers the requests of one connection until the client closes it.
void serve(tcp::socket socket) {
  beast::flat_buffer buffer;
  beast::error_code ec;
  for (;;) {
    http::request<http::string_body> request;
    http::read(socket, buffer, request, ec);
    if (ec) return;
    http::response<http::string_body> response(http::status::ok, request.version());
    response.set(http::field::content_type, "application/json");
    response.body() = "true";
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    http::write(socket, response, ec);
    if (ec || !request.keep_alive()) return;
  }
}

}  // namespace

int main() {
  net::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  std::printf("listening on http://127.0.0.1:%u\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
  std::fflush(stdout);
  for (;;) serve(acceptor.accept());
}
