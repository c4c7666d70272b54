/*
 * Checks the hub's two separate registrations: listen marks an event name as wanted, and subscribe
 * adds a stream that receives the text of wanted events. An emit reaches the streams only while
 * its event has a listener, and it returns how many it reached. The tests read what the callbacks
 * collected right after emit, so delivery has to happen within that call.
 */
#include "host/event_hub.h"

#include <gtest/gtest.h>

#include <vector>

namespace wexo::host {
namespace {

TEST(EventHub, DeliversOnlyEventsThatHaveAListener) {
  EventHub hub;
  std::vector<std::string> received;
  hub.subscribe([&](std::shared_ptr<const std::string> text) { received.push_back(*text); });

  EXPECT_EQ(hub.emit("backend_ready", json::object()), 0u);  // nobody listens yet
  const auto id = hub.listen("teller_data_refreshed");
  EXPECT_EQ(hub.emit("teller_data_refreshed", json{{"new_count", 3}}), 1u);
  EXPECT_EQ(hub.emit("auth_ready", json::object()), 0u);

  EXPECT_TRUE(hub.unlisten("teller_data_refreshed", id));
  // The first call used up the id, so removing it again reports false.
  EXPECT_FALSE(hub.unlisten("teller_data_refreshed", id));
  EXPECT_EQ(hub.emit("teller_data_refreshed", json{{"new_count", 4}}), 0u);

  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(json::parse(received[0]), (json{{"event", "teller_data_refreshed"}, {"payload", {{"new_count", 3}}}}));
}

TEST(EventHub, EveryStreamReceivesTheEventAndUnsubscribedOnesStop) {
  EventHub hub;
  hub.listen("x");
  int first = 0, second = 0;
  hub.subscribe([&](auto) { ++first; });
  const auto id = hub.subscribe([&](auto) { ++second; });
  hub.emit("x", nullptr);
  hub.unsubscribe(id);
  hub.emit("x", nullptr);
  // The first stream saw both emits, the second only the one before its unsubscribe.
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace wexo::host
