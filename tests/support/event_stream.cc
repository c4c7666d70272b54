/*
 * Sends the stream request over a blocking connection and gathers the raw bytes of the answer,
 * response head included, in one growing string.
 */
#include "support/event_stream.h"

#include <chrono>

namespace wexo::testing {

EventStream::EventStream(unsigned short port, std::string_view token) : stream_(io_) {
  namespace http = host::http;
  stream_.connect(host::net::ip::tcp::endpoint(host::net::ip::make_address_v4("127.0.0.1"), port));
  http::request<http::empty_body> request(http::verb::get, "/__ipc/events", 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::authorization, "Bearer " + std::string(token));
  http::write(stream_, request);
  read_until(": connected");
}

const std::string& EventStream::read_until(std::string_view needle) {
  stream_.expires_after(std::chrono::seconds(10));
  // Searching everything received finds a needle split over two reads; one that came earlier
  // returns without reading.
  while (received_.find(needle) == std::string::npos) {
    const std::size_t n = stream_.read_some(host::net::buffer(chunk_));
    received_.append(chunk_.data(), n);
  }
  return received_;
}

}  // namespace wexo::testing
