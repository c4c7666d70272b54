// Where commands run: serial commands stay off the worker pool, one at a
// time and in the order they arrived.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "host/ipc.h"
#include "support/busy_workers.h"
#include "support/test_app.h"

namespace wexo {
namespace {

using namespace std::chrono_literals;

// Counts the steps inside serial_step right now: raised on entry and lowered before the return, so
// two overlapping steps would make it 2.
std::atomic<int> running_steps = 0;
// High-water mark of running_steps. It never goes down, so an overlap that lasted a moment is
// still visible once all steps are done.
std::atomic<int> most_running_steps = 0;
std::mutex order_mutex;
std::vector<std::int64_t> step_order;  // guarded by order_mutex

Result<json> serial_step(const host::Call& call) {
  const int now = ++running_steps;
  int most = most_running_steps;
  // A failed exchange reloads most with the stored value, so the loop ends either when this thread
  // has stored now or when another has stored something at least as high.
  while (now > most && !most_running_steps.compare_exchange_weak(most, now)) {
  }
  {
    std::lock_guard lock(order_mutex);
    step_order.push_back(call.integer("n"));
  }
  std::this_thread::sleep_for(2ms);  // long enough for a second step to overlap if it could
  --running_steps;
  return json(call.integer("n"));
}

constexpr host::CommandSpec kSerialStep{"serial_step", {host::arg::i64("n")}, serial_step, host::Dispatch::Serial};

host::AppHandle make_app_with_serial_step() {
  auto context = host::build_application_context();
  EXPECT_TRUE(context.ok()) << context.error();
  return host::AppHandle::create(host::AppOptions{
      .context = std::move(context).value(),
      .commands =
          [](const host::AppHandle& app, host::Invocation& invocation) {
            // The name is compared before the invocation is moved, so a command that is not this
            // one is left untouched for the caller.
            if (invocation.command != kSerialStep.name) return false;
            host::run_command(app, kSerialStep, std::move(invocation));
            return true;
          },
  });
}

TEST(Dispatch, SerialCommandsRunOffTheWorkersOneAtATimeInArrivalOrder) {
  host::AppHandle app = make_app_with_serial_step();
  {
    // Keeps the runtime's workers occupied until the inner scope ends. An answer that arrives in
    // that time must have been produced on some other thread.
    testing::BusyWorkers busy(app.runtime());
    ASSERT_TRUE(busy.all_held());
    constexpr int kSteps = 20;
    std::vector<std::future<testing::Answer>> answers;
    for (int n = 0; n < kSteps; ++n) {
      // Shared with the responder's lambda, because the answer may come after this loop pass has
      // ended.
      auto promise = std::make_shared<std::promise<testing::Answer>>();
      answers.push_back(promise->get_future());
      host::invoke(app, host::Invocation{"serial_step", json{{"n", n}}, host::Responder([promise](bool ok, json body) {
                                           promise->set_value(testing::Answer{ok, std::move(body)});
                                         })});
    }
    for (int n = 0; n < kSteps; ++n) {
      ASSERT_EQ(answers[n].wait_for(10s), std::future_status::ready) << "step " << n << " waited for a worker";
      EXPECT_EQ(answers[n].get().body, json(n));
    }
  }
  // Each step counts, records its number and sleeps before it answers. With all 20 answers in,
  // both the high-water mark and step_order are final.
  EXPECT_EQ(most_running_steps, 1) << "two serial steps overlapped";
  std::vector<std::int64_t> expected(20);
  for (int n = 0; n < 20; ++n) expected[n] = n;
  std::lock_guard lock(order_mutex);
  EXPECT_EQ(step_order, expected);
  testing::stop_test_app(app);
}

}  // namespace
}  // namespace wexo
