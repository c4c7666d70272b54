#include "common/log.h"

#include <mutex>
#include <utility>

namespace wexo::log {
namespace {

std::mutex sink_mutex;
Sink installed;  // guarded by sink_mutex

}  // namespace

void event(Level level, std::string_view message) {
  std::lock_guard lock(sink_mutex);
  if (installed) installed(level, message);
}

Sink set_sink(Sink sink) {
  std::lock_guard lock(sink_mutex);
  return std::exchange(installed, std::move(sink));
}

}  // namespace wexo::log
