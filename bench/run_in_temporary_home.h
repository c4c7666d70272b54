// The body of a benchmark program's main: reads Google Benchmark's flags,
// then runs `prepare` and every registered benchmark with HOME set to a
// fresh temporary folder (removed when they end) and no USERPROFILE, so that
// no run touches a user's files. Returns main's exit status.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

#include "support/temp_dir.h"

namespace wexo::bench {

inline int run_in_temporary_home(int argc, char** argv, const std::function<void()>& prepare = {}) {
  benchmark::Initialize(&argc, argv);
  const testing::TempDir home("wexo-bench-home-");
  if (home.path().empty()) return 1;
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("USERPROFILE");
  if (prepare) prepare();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace wexo::bench
