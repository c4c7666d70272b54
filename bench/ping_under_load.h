// What the load benchmarks share: connections that keep a host busy, and
// the latency of a ping sent beside them.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "support/http_client.h"

namespace wexo::bench {

// `clients` connections to `port`, each sending its own call again and again
// on a thread of its own until destroyed; `after` sees every answer.
class LoadClients {
 public:
  using CallFor = std::function<testing::HttpCall(int client)>;
  using After = void (*)(const testing::HttpReply&);

  LoadClients(unsigned short port, int clients, const CallFor& call_for, After after = nullptr) {
    for (int i = 0; i < clients; ++i) {
      threads_.emplace_back([this, port, after, call = call_for(i)] {
        try {
          testing::HttpConnection connection(port);
          while (!stop_) {
            const auto reply = connection.send(call);
            (reply.status == 200 ? answered_ : failed_)++;
            if (after) after(reply);
          }
        } catch (const std::exception&) {
          ++failed_;  // counted, not fatal: the ping is what is measured
        }
      });
    }
  }
  ~LoadClients() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
  }
  LoadClients(const LoadClients&) = delete;
  LoadClients& operator=(const LoadClients&) = delete;

  int answered() const { return answered_; }
  int failed() const { return failed_; }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<int> answered_ = 0;
  std::atomic<int> failed_ = 0;
  std::vector<std::thread> threads_;
};

// Sends `ping` over one connection once per iteration, pausing `pause`
// between sends, and reports its latency as the counters mean_ms, p50_ms,
// p99_ms and max_ms.
inline void measure_ping_latency(benchmark::State& state, unsigned short port, const testing::HttpCall& ping,
                                 std::chrono::milliseconds pause) {
  testing::HttpConnection connection(port);
  std::vector<double> latencies_ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto reply = connection.send(ping);
    latencies_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (reply.status != 200) state.SkipWithError("ping failed");
    std::this_thread::sleep_for(pause);
  }
  if (latencies_ms.empty()) return;
  std::sort(latencies_ms.begin(), latencies_ms.end());
  const auto at = [&](double q) { return latencies_ms[static_cast<std::size_t>(q * (latencies_ms.size() - 1))]; };
  double total_ms = 0;
  for (double ms : latencies_ms) total_ms += ms;
  state.counters["mean_ms"] = total_ms / static_cast<double>(latencies_ms.size());
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = latencies_ms.back();
}

}  // namespace wexo::bench
