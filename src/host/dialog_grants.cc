/*
 * Keeps two separate sets of granted paths, one for reading and one for writing, so a grant of one
 * kind never implies the other. Grants and checks pass through the same normalisation under one
 * lock.
 */
#include "host/dialog_grants.h"

namespace wexo::host {

// Works on the path's text, so a file yet to be saved needs no existence: "/a/b/../c" becomes
// "/a/c".
std::filesystem::path DialogGrants::normal(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).lexically_normal();
}

void DialogGrants::grant_read(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  readable_.insert(normal(path));
}

void DialogGrants::grant_write(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  writable_.insert(normal(path));
}

bool DialogGrants::may_read(const std::filesystem::path& path) const {
  std::lock_guard lock(mutex_);
  return readable_.contains(normal(path));
}

bool DialogGrants::may_write(const std::filesystem::path& path) const {
  std::lock_guard lock(mutex_);
  return writable_.contains(normal(path));
}

std::string read_not_granted(std::string_view path) {
  return "Reading \"" + std::string(path) + "\" is not allowed: only files chosen in an open dialog can be read";
}

}  // namespace wexo::host
