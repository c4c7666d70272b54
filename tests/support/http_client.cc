#include "support/http_client.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cctype>

namespace wexo::testing {

namespace net = host::net;
namespace http = host::http;

HttpConnection::HttpConnection(unsigned short port, const std::string& source) : stream_(io_), port_(port) {
  if (!source.empty()) {
    // The socket must be open before it can be bound, and bound before it connects. Port 0 leaves
    // the choice of source port to the system.
    auto& socket = stream_.socket();
    socket.open(net::ip::tcp::v4());
    socket.bind(net::ip::tcp::endpoint(net::ip::make_address_v4(source), 0));
  }
  stream_.connect(net::ip::tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
}

HttpReply HttpConnection::send(const HttpCall& call) {
  http::request<http::string_body> request(http::string_to_verb(call.method), call.target, 11);
  bool has_host = false;
  for (const auto& [name, value] : call.headers) {
    request.set(name, value);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Header names are case-insensitive, so "HOST" or "host" from the caller also suppresses the
    // default.
    has_host = has_host || lower == "host";
  }
  if (!has_host) request.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
  request.body() = call.body;
  request.prepare_payload();
  stream_.expires_after(std::chrono::seconds(30));
  http::write(stream_, request);

  return read_reply();
}

HttpReply HttpConnection::send_raw(std::string_view request) {
  stream_.expires_after(std::chrono::seconds(30));
  net::write(stream_, net::buffer(request));
  return read_reply();
}

HttpReply HttpConnection::read_reply() {
  http::response<http::string_body> response;
  // buffer_ belongs to the connection because a read may take in bytes past this response; the
  // next call starts with them.
  http::read(stream_, buffer_, response);
  HttpReply reply;
  reply.status = static_cast<int>(response.result_int());
  for (const auto& field : response) {
    std::string name(field.name_string());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // When a name occurs more than once, the last value replaces the earlier ones.
    reply.headers[name] = std::string(field.value());
  }
  reply.body = response.body();
  return reply;
}

HttpReply http_send(unsigned short port, const HttpCall& call) { return HttpConnection(port, call.source).send(call); }

HttpReply http_send_raw(unsigned short port, std::string_view request) { return HttpConnection(port).send_raw(request); }

std::string exchange_until_close(unsigned short port, const std::vector<std::string>& pieces) {
  namespace net = host::net;
  net::io_context io;
  net::ip::tcp::socket socket(io);
  socket.connect({net::ip::address_v4::loopback(), port});
  for (const std::string& piece : pieces) {
    net::write(socket, net::buffer(piece));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string reply;
  boost::system::error_code ec;
  // Reading goes on until an error, normally end of file; the error is dropped and the bytes
  // received before it are still returned.
  net::read(socket, net::dynamic_buffer(reply), ec);
  return reply;
}

}  // namespace wexo::testing
