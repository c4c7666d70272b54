/*
 * Shares the indices out through one atomic counter, so a thread that finishes early takes the
 * next job.
 */
#include "common/bounded_concurrency.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace wexo {

void run_bounded(std::size_t count, std::size_t limit, const std::function<void(std::size_t index)>& job) {
  const std::size_t workers = std::min(std::max<std::size_t>(limit, 1), count);
  if (workers == 0) return;
  std::atomic<std::size_t> next{0};
  const auto drain = [&] {
    for (std::size_t index = next++; index < count; index = next++) job(index);
  };
  // Declared after `next` and `drain`, so the threads are joined before what they reference is
  // destroyed.
  std::vector<std::jthread> helpers;  // joined when the scope ends
  helpers.reserve(workers - 1);
  for (std::size_t i = 1; i < workers; ++i) helpers.emplace_back(drain);
  drain();
}

}  // namespace wexo
