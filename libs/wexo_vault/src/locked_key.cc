#include "wexo_vault/locked_key.h"

#include <openssl/crypto.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace wexo_vault {

Status LockedKey::create(std::string_view key, std::unique_ptr<LockedKey>* out) {
  const auto page_size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (key.size() > page_size) return Status::error("key longer than a page");
  void* page = ::mmap(nullptr, page_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return Status::error(std::generic_category().message(errno));
  if (::mlock(page, page_size) != 0) {
    const int error = errno;
    (void)::munmap(page, page_size);  // the failure reported is the lock's
    return Status::error(std::generic_category().message(error));
  }
  // Only advice: a kernel without it still keeps the page locked and wiped.
  (void)::madvise(page, page_size, MADV_DONTDUMP);
  std::memcpy(page, key.data(), key.size());
  out->reset(new LockedKey(static_cast<char*>(page), page_size, key.size()));
  return {};
}

LockedKey::~LockedKey() {
  OPENSSL_cleanse(page_, page_size_);
  (void)::munlock(page_, page_size_);  // unmapping unlocks it as well
  (void)::munmap(page_, page_size_);
}

}  // namespace wexo_vault
