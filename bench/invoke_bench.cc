// Invokes per second over keep-alive loopback connections: one client, and
// sixteen clients at once, each on its own connection. Then a ping's latency
// (is_backend_ready) while 64 other connections keep the host busy with
// large bodies, large uploads or slow commands, and while a few connections
// send huge ones (60 MB bodies and uploads, near the 64 MiB limit).
//
//   ./build/bench/invoke_bench
//   ./build/bench/invoke_bench --benchmark_filter=PingUnder
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "host/http_server.h"
#include "host/serve.h"
#include "support/http_client.h"
#include "support/test_app.h"
#include "ping_under_load.h"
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

// About 60 MB of padding in one body.
std::string huge_body() {
  return R"({"cmd":"is_backend_ready","args":{"pad":")" + std::string(60 * 1000 * 1000, 'p') + "\"}}";
}

wexo::testing::HttpCall upload_of(std::size_t bytes) {
  return {.method = "POST",
          .target = "/__ipc/upload",
          .headers = {{"Content-Type", "application/octet-stream"},
                      {"Authorization", std::string("Bearer ") + kToken},
                      {"X-Wexo-File-Name", "load.bin"}},
          .body = std::string(bytes, 'x')};
}

wexo::testing::HttpCall large_upload() { return upload_of(1024 * 1024); }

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

void ping_under_load(benchmark::State& state, const wexo::testing::HttpCall& load_call,
                     wexo::bench::LoadClients::After after = nullptr, int clients = 64) {
  const auto load_start = std::chrono::steady_clock::now();
  wexo::bench::LoadClients load(host().port, clients, [&](int) { return load_call; }, after);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let every loader get going
  wexo::bench::measure_ping_latency(state, host().port, invoke_call(R"({"cmd":"is_backend_ready"})"),
                                    std::chrono::milliseconds(10));
  const std::chrono::duration<double> load_time = std::chrono::steady_clock::now() - load_start;
  state.counters["load_answers_per_s"] = load.answered() / load_time.count();
  state.counters["load_failures"] = load.failed();
}

void BM_PingUnderLargeBodies(benchmark::State& state) { ping_under_load(state, invoke_call(large_body())); }
void BM_PingUnderLargeUploads(benchmark::State& state) { ping_under_load(state, large_upload(), remove_staged); }
void BM_PingUnderSlowCommands(benchmark::State& state) { ping_under_load(state, invoke_call(slow_command())); }
void BM_PingUnderHugeBodies(benchmark::State& state) { ping_under_load(state, invoke_call(huge_body()), nullptr, 4); }
void BM_PingUnderHugeUploads(benchmark::State& state) {
  ping_under_load(state, upload_of(60 * 1024 * 1024), remove_staged, 6);
}

BENCHMARK(BM_PingUnderLargeBodies)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingUnderLargeUploads)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingUnderSlowCommands)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingUnderHugeBodies)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingUnderHugeUploads)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return wexo::bench::run_in_temporary_home(argc, argv); }
