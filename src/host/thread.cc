/*
 * Runs a callable on a new pthread of the asked stack size and joins it before returning.
 */
#include "host/thread.h"

#include <pthread.h>

#include <cstring>

namespace wexo::host {
namespace {

void* run_work(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

Status run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  // Passing the address of `work` is enough, because the join below keeps this frame alive until
  // the thread ends.
  if (rc == 0) rc = pthread_create(&thread, &attributes, run_work, &work);
  pthread_attr_destroy(&attributes);
  if (rc != 0) return fail(std::strerror(rc));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace wexo::host
