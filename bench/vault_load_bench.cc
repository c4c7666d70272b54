// A ping's latency while 64 connections save to the vault without pause,
// beside the same ping on an idle host in the same run. Two pings: one that
// the network thread answers (is_backend_ready) and one that runs on the
// worker pool (get_task_history), since a saturated pool delays only the
// second. The counters give the latencies in milliseconds and the vault
// saves per second that the load achieved.
//
//   ./build/bench/vault_load_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/http_client.h"
#include "support/served_app.h"
#include "ping_under_load.h"
#include "run_in_temporary_home.h"

namespace {

using wexo::testing::ServedApp;

constexpr int kWriters = 64;

ServedApp& served() {
  static ServedApp* instance = new ServedApp();  // lives until the process ends
  return *instance;
}

void measure_ping(benchmark::State& state, const char* body) {
  wexo::bench::measure_ping_latency(state, served().port, served().invoke_call(body), std::chrono::milliseconds(20));
}

// The ping while `kWriters` connections each set a vault key of their own
// again and again.
void ping_under_vault_writes(benchmark::State& state, const char* body) {
  const auto load_start = std::chrono::steady_clock::now();
  wexo::bench::LoadClients writers(served().port, kWriters, [](int i) {
    return served().invoke_call(R"({"cmd":"vault_set","args":{"field_path":"bench.writer)" + std::to_string(i) +
                                R"(","value":"v"}})");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let every writer get going
  measure_ping(state, body);
  const std::chrono::duration<double> load_time = std::chrono::steady_clock::now() - load_start;
  state.counters["vault_saves_per_s"] = writers.answered() / load_time.count();
  state.counters["vault_failures"] = writers.failed();
}

constexpr const char* kInlinePing = R"({"cmd":"is_backend_ready"})";
constexpr const char* kTaskPing = R"({"cmd":"get_task_history","args":{"limit":1,"offset":0}})";

void BM_InlinePingIdle(benchmark::State& state) { measure_ping(state, kInlinePing); }
void BM_InlinePingUnderVaultWrites(benchmark::State& state) { ping_under_vault_writes(state, kInlinePing); }
void BM_TaskPingIdle(benchmark::State& state) { measure_ping(state, kTaskPing); }
void BM_TaskPingUnderVaultWrites(benchmark::State& state) { ping_under_vault_writes(state, kTaskPing); }

BENCHMARK(BM_InlinePingIdle)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InlinePingUnderVaultWrites)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskPingIdle)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskPingUnderVaultWrites)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return wexo::bench::run_in_temporary_home(argc, argv, [] { (void)served(); });
}
