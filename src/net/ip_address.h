// IP addresses: parsing, name resolution, and whether an address belongs to
// a network that is not public (loopback, private, link-local, shared,
// multicast, reserved), so that a URL given by the user cannot aim a
// request carrying a secret at this machine or its local network.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace wexo::net {

struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};  // IPv4 uses the first 4

  bool operator==(const IpAddress&) const = default;
};

// The address that `text` writes: IPv6 with or without brackets, or IPv4 in
// any form that the system's resolver reads as a number ("127.0.0.1",
// "127.1", "0x7f.0.0.1", "2130706433"), so that no spelling of an address
// escapes the check. nullopt for anything else (a host name).
std::optional<IpAddress> parse_ip(std::string_view text);

// The address in its usual text form ("10.0.0.1", "::ffff:10.0.0.1"), without brackets.
std::string to_text(const IpAddress& address);

// True for an address that is not on the public internet. IPv6 forms that
// carry an IPv4 address (mapped ::ffff:a.b.c.d, compatible ::a.b.c.d, NAT64
// 64:ff9b::a.b.c.d) are judged by the IPv4 address they carry.
bool is_non_public(const IpAddress& address);

// The addresses that `host` resolves to through the system's resolver
// (an address literal gives itself without a lookup). Blocking. Fails with
// "Could not resolve host: " and the host, as libcurl words it.
Result<std::vector<IpAddress>> resolve_host(std::string_view host);

using Resolver = Result<std::vector<IpAddress>> (*)(std::string_view host);

}  // namespace wexo::net
