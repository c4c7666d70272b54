// Holding the free ports of a range on 127.0.0.1, so that a server that
// looks for one of them finds none.
#pragma once

#include <cstdint>
#include <vector>

#include "host/asio.h"

namespace wexo::testing {

// Listens on every port of `first`..`last` that is free; a port that is not
// is held by someone else, which serves the purpose as well. The ports are
// released when the acceptors go.
std::vector<host::net::ip::tcp::acceptor> hold_free_ports(host::net::io_context& io, std::uint16_t first,
                                                          std::uint16_t last);

}  // namespace wexo::testing
