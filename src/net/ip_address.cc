#include "net/ip_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

namespace wexo::net {
namespace {

struct Network {
  bool v6;
  std::array<std::uint8_t, 16> prefix;
  int bits;
};

constexpr Network v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, int bits) {
  return {false, {a, b, c, 0}, bits};
}

// The networks that are not public. IPv4 forms inside IPv6 are unwrapped
// before this table is consulted.
constexpr Network kNonPublic[] = {
    v4(0, 0, 0, 8),        // "this network", 0.0.0.0 included
    v4(10, 0, 0, 8),       // private
    v4(100, 64, 0, 10),    // shared address space (carrier NAT)
    v4(127, 0, 0, 8),      // loopback
    v4(169, 254, 0, 16),   // link-local
    v4(172, 16, 0, 12),    // private
    v4(192, 0, 0, 24),     // protocol assignments
    v4(192, 168, 0, 16),   // private
    v4(198, 18, 0, 15),    // benchmarking
    v4(224, 0, 0, 4),      // multicast
    v4(240, 0, 0, 4),      // reserved, broadcast included
    {true, {}, 128},                   // ::, unspecified
    {true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128},  // ::1, loopback
    {true, {0xfc}, 7},                 // unique local
    {true, {0xfe, 0x80}, 10},          // link-local
    {true, {0xfe, 0xc0}, 10},          // site-local (deprecated)
    {true, {0xff}, 8},                 // multicast
};

bool in_network(const IpAddress& address, const Network& network) {
  if (address.v6 != network.v6) return false;
  int bits = network.bits;
  for (std::size_t i = 0; bits > 0; ++i, bits -= 8) {
    const std::uint8_t mask = bits >= 8 ? 0xff : static_cast<std::uint8_t>(0xff << (8 - bits));
    if ((address.bytes[i] & mask) != (network.prefix[i] & mask)) return false;
  }
  return true;
}

IpAddress ipv4(const std::uint8_t* four) {
  IpAddress address;
  std::memcpy(address.bytes.data(), four, 4);
  return address;
}

// The IPv4 address that an IPv6 address carries in its last four bytes, for
// the three forms that carry one; nullopt otherwise.
std::optional<IpAddress> embedded_ipv4(const IpAddress& address) {
  if (!address.v6) return std::nullopt;
  static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  static constexpr std::uint8_t kCompatible[12] = {};
  static constexpr std::uint8_t kNat64[12] = {0, 0x64, 0xff, 0x9b};
  const std::uint8_t* b = address.bytes.data();
  const bool compatible = std::memcmp(b, kCompatible, 12) == 0 && (b[12] | b[13] | b[14]) != 0;  // not :: or ::1
  if (std::memcmp(b, kMapped, 12) == 0 || compatible || std::memcmp(b, kNat64, 12) == 0) return ipv4(b + 12);
  return std::nullopt;
}

struct AddrinfoDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

std::optional<IpAddress> parse_ip(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  const std::string copy(text);
  IpAddress address;
  in6_addr six{};
  if (inet_pton(AF_INET6, copy.c_str(), &six) == 1) {
    address.v6 = true;
    std::memcpy(address.bytes.data(), &six, 16);
    return address;
  }
  // inet_aton reads the numbers-and-dots forms that getaddrinfo also reads;
  // it tolerates text after a blank, which no host name holds.
  in_addr four{};
  if (copy.find_first_of(" \t\n") == std::string::npos && inet_aton(copy.c_str(), &four) == 1) {
    return ipv4(reinterpret_cast<const std::uint8_t*>(&four));
  }
  return std::nullopt;
}

std::string to_text(const IpAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.bytes.data(), text, sizeof text);
  return text;
}

bool is_non_public(const IpAddress& address) {
  const IpAddress judged = embedded_ipv4(address).value_or(address);
  for (const Network& network : kNonPublic) {
    if (in_network(judged, network)) return true;
  }
  return false;
}

Result<std::vector<IpAddress>> resolve_host(std::string_view host) {
  if (auto literal = parse_ip(host)) return std::vector<IpAddress>{*literal};
  const std::string name(host);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &raw) != 0 || !raw) return fail("Could not resolve host: " + name);
  const std::unique_ptr<addrinfo, AddrinfoDeleter> list(raw);
  std::vector<IpAddress> addresses;
  for (const addrinfo* entry = raw; entry; entry = entry->ai_next) {
    IpAddress address;
    if (entry->ai_family == AF_INET) {
      address = ipv4(reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr));
    } else if (entry->ai_family == AF_INET6) {
      address.v6 = true;
      std::memcpy(address.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr, 16);
    } else {
      continue;
    }
    bool seen = false;
    for (const IpAddress& a : addresses) seen = seen || a == address;
    if (!seen) addresses.push_back(address);
  }
  if (addresses.empty()) return fail("Could not resolve host: " + name);
  return addresses;
}

}  // namespace wexo::net
