// Independent jobs run at the same time, a few at once: the bank requests of
// several accounts, so that ten accounts do not wait for ten round trips in a
// row, without opening a connection per account at once.
#pragma once

#include <cstddef>
#include <functional>

namespace wexo {

// Runs job(0) ... job(count - 1), at most `limit` of them at the same time (a
// limit of 0 counts as 1), and returns once every one has returned. Jobs
// start in index order, each on the calling thread or on one of at most
// limit - 1 threads started for the call. A job must not throw. A caller that
// writes the result of job i to slot i gets the sequential answer, whatever
// the order in which the jobs end. Thread-safe as far as the jobs are.
void run_bounded(std::size_t count, std::size_t limit, const std::function<void(std::size_t index)>& job);

}  // namespace wexo
