// The setup hook: both states exist before any command, "backend_ready" goes
// out once, and "auth_ready" follows from the start-up task.
#include "main/setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "cloud/shared_state.h"
#include "support/test_app.h"

namespace wexo {
namespace {

TEST(Setup, RegistersBothStatesAndSignalsReadiness) {
  host::AppHandle app = testing::make_test_app();
  std::mutex mutex;
  std::vector<json> events;
  app.events().listen("backend_ready");
  app.events().listen("auth_ready");
  app.events().subscribe([&](std::shared_ptr<const std::string> text) {
    std::lock_guard lock(mutex);
    events.push_back(json::parse(*text));
  });

  ASSERT_TRUE(setup(app).ok());

  ASSERT_NE(app.state<CloudState>(), nullptr);
  ASSERT_NE(app.state<MobileRelayState>(), nullptr);
  EXPECT_FALSE((*app.state<CloudState>())->lock()->logged_in);
  EXPECT_FALSE((*app.state<MobileRelayState>())->lock()->running());
  // A second registration keeps the first state.
  EXPECT_FALSE(app.states().manage<CloudState>(host::make_shared_lock(cloud::CloudClient{})));

  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard lock(mutex);
      if (events.size() >= 2) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard lock(mutex);
  // The start-up task runs on its own, so the two may arrive in either order.
  EXPECT_THAT(events, ::testing::UnorderedElementsAre(json{{"event", "backend_ready"}, {"payload", json::object()}},
                                                      json{{"event", "auth_ready"}, {"payload", json::object()}}));
  testing::stop_test_app(app);
}

}  // namespace
}  // namespace wexo
