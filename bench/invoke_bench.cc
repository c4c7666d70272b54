// Invokes per second over keep-alive loopback connections: one client, and
// sixteen clients at once, each on its own connection. Then a ping's latency
// (is_backend_ready) while 64 other connections keep the host busy with
// large bodies, large uploads or slow commands.
//
//   ./build/bench/invoke_bench
//   ./build/bench/invoke_bench --benchmark_filter=PingUnder
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/http_server.h"
#include "host/serve.h"
#include "support/http_client.h"
#include "support/test_app.h"
#include "run_in_temporary_home.h"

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

wexo::testing::HttpCall invoke_call(std::string body) {
  return {.method = "POST",
          .target = "/__ipc/invoke",
          .headers = {{"Content-Type", "application/json"}, {"Authorization", std::string("Bearer ") + kToken}},
          .body = std::move(body)};
}

// About 2 MiB of small numbers that the command ignores: costly to parse.
std::string large_body() {
  std::string pad;
  for (int i = 0; pad.size() < 2 * 1024 * 1024; ++i) pad += std::to_string(i % 1000) + ",";
  pad.pop_back();
  return R"({"cmd":"get_task_history","args":{"limit":1,"offset":0,"pad":[)" + pad + "]}}";
}

wexo::testing::HttpCall large_upload() {
  return {.method = "POST",
          .target = "/__ipc/upload",
          .headers = {{"Content-Type", "application/octet-stream"},
                      {"Authorization", std::string("Bearer ") + kToken},
                      {"X-Wexo-File-Name", "load.bin"}},
          .body = std::string(1024 * 1024, 'x')};
}

// A command that writes a file durably on the worker pool.
std::string slow_command() {
  return R"({"cmd":"save_user_file","args":{"file_type":"memory","content":")" + std::string(256 * 1024, 'm') + R"("}})";
}

// Removes the file that an upload answered, so the load does not fill the disk.
void remove_staged(const wexo::testing::HttpReply& reply) {
  const wexo::json answer = wexo::json::parse(reply.body, nullptr, false);
  if (answer.is_object() && answer.contains("path")) {
    std::error_code ignored;
    std::filesystem::remove(answer["path"].get<std::string>(), ignored);
  }
}

// `clients` connections that send `call` again and again until destroyed;
// `after` sees every answer.
class Load {
 public:
  using After = void (*)(const wexo::testing::HttpReply&);

  Load(int clients, wexo::testing::HttpCall call, After after) : call_(std::move(call)) {
    for (int i = 0; i < clients; ++i) {
      threads_.emplace_back([this, after] {
        try {
          wexo::testing::HttpConnection connection(host().port);
          while (!stop_) {
            const auto reply = connection.send(call_);
            if (reply.status == 200) ++answered_;
            if (after) after(reply);
          }
        } catch (const std::exception&) {
          ++failed_;  // counted, not fatal: the ping is what is measured
        }
      });
    }
  }
  ~Load() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
  }
  int answered() const { return answered_; }
  int failed() const { return failed_; }

 private:
  const wexo::testing::HttpCall call_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> answered_ = 0;
  std::atomic<int> failed_ = 0;
  std::vector<std::thread> threads_;
};

void ping_under_load(benchmark::State& state, wexo::testing::HttpCall load_call, Load::After after = nullptr) {
  const auto load_start = std::chrono::steady_clock::now();
  Load load(64, std::move(load_call), after);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let every loader get going
  wexo::testing::HttpConnection connection(host().port);
  const auto ping = invoke_call(R"({"cmd":"is_backend_ready"})");
  std::vector<double> latencies_ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto reply = connection.send(ping);
    latencies_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (reply.status != 200) state.SkipWithError("ping failed");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::sort(latencies_ms.begin(), latencies_ms.end());
  const auto at = [&](double q) { return latencies_ms[static_cast<std::size_t>(q * (latencies_ms.size() - 1))]; };
  double total_ms = 0;
  for (double ms : latencies_ms) total_ms += ms;
  state.counters["mean_ms"] = total_ms / latencies_ms.size();
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = latencies_ms.back();
  const std::chrono::duration<double> load_time = std::chrono::steady_clock::now() - load_start;
  state.counters["load_answers_per_s"] = load.answered() / load_time.count();
  state.counters["load_failures"] = load.failed();
}

void BM_PingUnderLargeBodies(benchmark::State& state) { ping_under_load(state, invoke_call(large_body())); }
void BM_PingUnderLargeUploads(benchmark::State& state) { ping_under_load(state, large_upload(), remove_staged); }
void BM_PingUnderSlowCommands(benchmark::State& state) { ping_under_load(state, invoke_call(slow_command())); }

BENCHMARK(BM_PingUnderLargeBodies)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingUnderLargeUploads)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingUnderSlowCommands)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return wexo::bench::run_in_temporary_home(argc, argv); }
