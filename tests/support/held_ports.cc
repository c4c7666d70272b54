/*
 * Probes each port of the range on loopback by trying to listen on it, and hands the caller the
 * acceptors that succeeded.
 */
#include "support/held_ports.h"

namespace wexo::testing {

std::vector<host::net::ip::tcp::acceptor> hold_free_ports(host::net::io_context& io, std::uint16_t first,
                                                          std::uint16_t last) {
  namespace net = host::net;
  using tcp = net::ip::tcp;
  std::vector<tcp::acceptor> held;
  // The counter is wider than the port type, so a `last` of 65535 still ends the loop; a 16-bit
  // counter would wrap to 0.
  for (unsigned port = first; port <= last; ++port) {
    tcp::acceptor acceptor(io);
    boost::system::error_code ec;
    const tcp::endpoint endpoint(net::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol(), ec);
    // As the servers bind: a port that only closing connections hold is free.
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(1, ec);
    if (!ec) held.push_back(std::move(acceptor));
  }
  return held;
}

}  // namespace wexo::testing
