// A ping's latency while 64 connections save to the vault without pause,
// beside the same ping on an idle host in the same run. Two pings: one that
// the network thread answers (is_backend_ready) and one that runs on the
// worker pool (get_task_history), since a saturated pool delays only the
// second. The counters give the latencies in milliseconds and the vault
// saves per second that the load achieved.
//
//   ./build/bench/vault_load_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "support/http_client.h"
#include "support/served_app.h"
#include "run_in_temporary_home.h"

namespace {

using wexo::testing::HttpCall;
using wexo::testing::HttpConnection;
using wexo::testing::ServedApp;

constexpr int kWriters = 64;

ServedApp& served() {
  static ServedApp* instance = new ServedApp();  // lives until the process ends
  return *instance;
}

// `kWriters` connections, each setting its own vault key again and again
// until destroyed.
class VaultWriters {
 public:
  VaultWriters() {
    for (int i = 0; i < kWriters; ++i) {
      threads_.emplace_back([this, i] {
        try {
          HttpConnection connection(served().port);
          const HttpCall call = served().invoke_call(R"({"cmd":"vault_set","args":{"field_path":"bench.writer)" +
                                                     std::to_string(i) + R"(","value":"v"}})");
          while (!stop_) (connection.send(call).status == 200 ? saved_ : failed_)++;
        } catch (const std::exception&) {
          ++failed_;  // counted, not fatal: the ping is what is measured
        }
      });
    }
  }
  ~VaultWriters() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
  }
  int saved() const { return saved_; }
  int failed() const { return failed_; }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<int> saved_ = 0;
  std::atomic<int> failed_ = 0;
  std::vector<std::thread> threads_;
};

void measure_ping(benchmark::State& state, const char* body) {
  HttpConnection connection(served().port);
  const HttpCall ping = served().invoke_call(body);
  std::vector<double> latencies_ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto reply = connection.send(ping);
    latencies_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (reply.status != 200) state.SkipWithError("ping failed");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::sort(latencies_ms.begin(), latencies_ms.end());
  const auto at = [&](double q) { return latencies_ms[static_cast<std::size_t>(q * (latencies_ms.size() - 1))]; };
  double total_ms = 0;
  for (double ms : latencies_ms) total_ms += ms;
  state.counters["mean_ms"] = total_ms / latencies_ms.size();
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = latencies_ms.back();
}

void ping_under_vault_writes(benchmark::State& state, const char* body) {
  const auto load_start = std::chrono::steady_clock::now();
  VaultWriters writers;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let every writer get going
  measure_ping(state, body);
  const std::chrono::duration<double> load_time = std::chrono::steady_clock::now() - load_start;
  state.counters["vault_saves_per_s"] = writers.saved() / load_time.count();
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
