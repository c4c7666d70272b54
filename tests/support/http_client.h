// A small blocking HTTP/1.1 client for tests of the loopback server.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/asio.h"

namespace wexo::testing {

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body{};
};

struct HttpCall {
  std::string method = "GET";
  std::string target = "/";
  std::map<std::string, std::string> headers{};  // sent as given; Host is added unless present
  std::string body{};
  // The loopback address to send from (127.0.0.2, say, to stand for
  // another client); empty: the system's choice.
  std::string source{};
};

// One connection to 127.0.0.1:port, reusable for several requests, from
// `source` when it is not empty.
class HttpConnection {
 public:
  explicit HttpConnection(unsigned short port, const std::string& source = "");
  HttpReply send(const HttpCall& call);
  // Writes `request` byte for byte and reads one response.
  HttpReply send_raw(std::string_view request);
  // Reads the next response (of a request that send_raw wrote with another).
  HttpReply read_reply();

 private:

  host::net::io_context io_;
  host::beast::tcp_stream stream_;
  host::beast::flat_buffer buffer_;
  unsigned short port_;
};

// Sends one request on a fresh connection.
HttpReply http_send(unsigned short port, const HttpCall& call);

// Sends `request` as given (for requests that a well-behaved client would
// not form) on a fresh connection and reads one response. Throws
// boost::system::system_error when the server closes without answering.
HttpReply http_send_raw(unsigned short port, std::string_view request);

// Writes `pieces` on a fresh connection, pausing 100 ms after each, and
// answers every byte that arrives until the server closes.
std::string exchange_until_close(unsigned short port, const std::vector<std::string>& pieces);

}  // namespace wexo::testing
