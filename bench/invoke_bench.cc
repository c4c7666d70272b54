// Invokes per second over keep-alive loopback connections: one client, and
// sixteen clients at once, each on its own connection.
//
//   ./build/bench/invoke_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "host/http_server.h"
#include "host/serve.h"
#include "support/http_client.h"
#include "support/test_app.h"

namespace {

constexpr const char* kToken = "bench-token";

// One application and server for the whole run.
struct Host {
  wexo::host::AppHandle app = wexo::testing::make_test_app();
  wexo::host::HttpServer server{app.runtime().io(), kToken, wexo::host::hooks_for(app, wexo::host::builtin_page)};
  unsigned short port = 0;

  Host() {
    port = *server.bind();
    server.start();
  }
};

Host& host() {
  static Host* instance = new Host();  // lives until the process ends
  return *instance;
}

void invoke_over_keep_alive(benchmark::State& state, const char* command, const char* args) {
  wexo::testing::HttpConnection connection(host().port);
  const wexo::testing::HttpCall call{
      .method = "POST",
      .target = "/__ipc/invoke",
      .headers = {{"Content-Type", "application/json"}, {"Authorization", std::string("Bearer ") + kToken}},
      .body = std::string(R"({"cmd":")") + command + R"(","args":)" + args + "}",
  };
  for (auto _ : state) {
    auto reply = connection.send(call);
    if (reply.status != 200) state.SkipWithError("invoke failed");
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}

// Answered inline on the server's thread.
void BM_InvokeInline(benchmark::State& state) { invoke_over_keep_alive(state, "is_backend_ready", "{}"); }

// Read its arguments and answered from the worker pool.
void BM_InvokeTask(benchmark::State& state) {
  invoke_over_keep_alive(state, "get_task_history", R"({"limit":10,"offset":0})");
}

BENCHMARK(BM_InvokeInline)->Threads(1)->Threads(16)->UseRealTime();
BENCHMARK(BM_InvokeTask)->Threads(1)->Threads(16)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // No test touches the user's files: give the run a temporary HOME.
  char home[] = "/tmp/wexo-bench-home-XXXXXX";
  if (mkdtemp(home)) setenv("HOME", home, 1);
  unsetenv("USERPROFILE");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
