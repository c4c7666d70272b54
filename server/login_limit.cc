/*
 * Keeps three counts of failed sign-ins side by side: a failure is added to all three, and a
 * sign-in is refused as soon as one of them is used up.
 */
#include "server/login_limit.h"

#include <string>

namespace wexo::server {
namespace {

// A separator that neither a valid address nor an IP address contains.
std::string pair_key(std::string_view email, std::string_view client) {
  return std::string(email) + '\n' + std::string(client);
}

}  // namespace

bool LoginLimit::blocked(std::string_view email, std::string_view client, Clock::time_point now) {
  return by_pair_.exhausted(pair_key(email, client), now) || by_client_.exhausted(client, now) ||
         by_address_.exhausted(email, now);
}

void LoginLimit::record_failure(std::string_view email, std::string_view client, Clock::time_point now) {
  by_pair_.count(pair_key(email, client), now);
  by_client_.count(client, now);
  by_address_.count(email, now);
}

// Only the pair's count goes; the hourly counts per client and per address keep their failures
// after a success.
void LoginLimit::clear(std::string_view email, std::string_view client) { by_pair_.clear(pair_key(email, client)); }

}  // namespace wexo::server
