// The page's event stream (GET /__ipc/events) of a running server, read by
// a test as the page's bridge would read it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "host/asio.h"

namespace wexo::testing {

class EventStream {
 public:
  // Opens the stream on 127.0.0.1:port with the bearer `token` and waits
  // for the server's ": connected" line. Throws boost::system::system_error
  // when the server does not answer within 10 s.
  EventStream(unsigned short port, std::string_view token);

  // Reads until what arrived holds `needle`, and answers everything read so
  // far. Throws like the constructor when it does not come within 10 s.
  const std::string& read_until(std::string_view needle);

 private:
  host::net::io_context io_;
  host::beast::tcp_stream stream_;
  std::array<char, 4096> chunk_{};
  std::string received_;
};

}  // namespace wexo::testing
