// Boost.Asio and Beast, included the one way that builds on this platform.
//
// Boost 1.74's awaitable header uses std::exchange without including
// <utility>; g++ 12 in C++20 mode then fails. Every file of ours that needs
// Asio or Beast includes this header instead of Boost's directly.
#pragma once

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace wexo::host {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;

}  // namespace wexo::host
