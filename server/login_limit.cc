#include "server/login_limit.h"

namespace wexo::server {

void LoginLimit::forget_old(std::deque<Clock::time_point>& failures, Clock::time_point now) {
  while (!failures.empty() && now - failures.front() >= kLoginFailureWindow) failures.pop_front();
}

bool LoginLimit::blocked(std::string_view email, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto found = failures_.find(std::string(email));
  if (found == failures_.end()) return false;
  forget_old(found->second, now);
  if (found->second.empty()) {
    failures_.erase(found);
    return false;
  }
  return found->second.size() >= kMaxLoginFailures;
}

void LoginLimit::record_failure(std::string_view email, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto& failures = failures_[std::string(email)];
  forget_old(failures, now);
  failures.push_back(now);
  // Attempts while blocked are refused before they count, so this stays small.
  while (failures.size() > kMaxLoginFailures) failures.pop_front();
}

void LoginLimit::clear(std::string_view email) {
  std::lock_guard lock(mutex_);
  failures_.erase(std::string(email));
}

}  // namespace wexo::server
