// A key held in memory of its own: one page mapped for it alone, locked so
// that it is never written to swap, left out of core dumps, and overwritten
// with OPENSSL_cleanse before the page is given back.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "wexo_vault/status.h"

namespace wexo_vault {

class LockedKey {
 public:
  // Copies `key` (at most one page) into a fresh locked page. Fails with the
  // operating system's message when the page cannot be mapped or locked (for
  // example when RLIMIT_MEMLOCK is exhausted); nothing is left behind then.
  static Status create(std::string_view key, std::unique_ptr<LockedKey>* out);

  // Wipes the key, unlocks the page and unmaps it.
  ~LockedKey();
  LockedKey(const LockedKey&) = delete;
  LockedKey& operator=(const LockedKey&) = delete;

  // The key's bytes; valid as long as this object lives.
  std::string_view bytes() const { return {page_, size_}; }

 private:
  LockedKey(char* page, std::size_t page_size, std::size_t size) : page_(page), page_size_(page_size), size_(size) {}

  char* page_;
  std::size_t page_size_;
  std::size_t size_;
};

}  // namespace wexo_vault
