/*
 * Keeps one budget per address and one per client, for issued codes and for wrong guesses.
 */
#include "server/code_limit.h"

namespace wexo::server {

bool CodeLimit::take_issue(std::string_view email, std::string_view client, Clock::time_point now) {
  return take_both(issued_by_address_, email, issued_by_client_, client, now);
}

bool CodeLimit::guesses_blocked(std::string_view email, std::string_view client, Clock::time_point now) {
  // Only asks: the caller counts a miss through record_wrong_guess. Either exhausted budget is
  // enough to block.
  return guesses_by_address_.exhausted(email, now) || guesses_by_client_.exhausted(client, now);
}

void CodeLimit::record_wrong_guess(std::string_view email, std::string_view client, Clock::time_point now) {
  guesses_by_address_.count(email, now);
  guesses_by_client_.count(client, now);
}

}  // namespace wexo::server
