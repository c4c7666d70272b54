// What the loopback transport refuses and how it stays bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "config/data_dir.h"
#include "host/json_depth.h"
#include "support/served_app.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ServedApp;

std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

std::string authority(unsigned short port) { return "127.0.0.1:" + std::to_string(port); }

TEST(TransportLimits, DeeplyNestedBodiesAreRefusedBeforeAnyCommandSeesThem) {
  ServedApp served;
  served.app.events().listen("x");  // so that an emitted payload is copied and written
  const std::string deep = nested_arrays(90'000);
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"event payload", R"({"cmd":"plugin:event|emit","args":{"event":"x","payload":)" + deep + "}}"},
      {"user profile", R"({"cmd":"save_user_profile","args":{"profile":)" + deep + "}}"},
      {"model settings", R"({"cmd":"save_llm_config","args":{"config":{"a":)" + deep + "}}}"},
      {"one level too many", R"({"cmd":"plugin:event|emit","args":{"event":"x","payload":)" + nested_arrays(255) + "}}"},
  };
  const fs::path profile = config::resolve_data_dir_path() / "user_profile.json";
  std::error_code ignored;
  const auto profile_time = fs::last_write_time(profile, ignored);  // other tests may have written one
  for (const Case& c : cases) {
    const auto reply = testing::http_send(served.port, served.invoke_call(c.body));
    EXPECT_EQ(reply.status, 400) << c.name;
    EXPECT_EQ(reply.body, R"("Invalid invoke request: the body is nested deeper than 256 levels")") << c.name;
  }
  EXPECT_EQ(fs::last_write_time(profile, ignored), profile_time) << "a refused profile was written";

  // The body object, its args and 254 levels of payload: exactly the limit.
  const std::string at_limit =
      R"({"cmd":"plugin:event|emit","args":{"event":"x","payload":)" + nested_arrays(254) + "}}";
  EXPECT_EQ(testing::http_send(served.port, served.invoke_call(at_limit)).status, 200);
}

TEST(JsonDepth, CountsOnlyBracketsOutsideStrings) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t max_depth;
    bool exceeds;
  };
  const Case cases[] = {
      {"flat value", "1", 0, false},
      {"empty object at its limit", "{}", 1, false},
      {"object over its limit", "{}", 0, true},
      {"siblings do not add up", "[[],[],{}]", 2, false},
      {"nested", R"({"a":[{"b":[]}]})", 3, true},
      {"nested at the limit", R"({"a":[{"b":[]}]})", 4, false},
      {"brackets in a string", R"(["[[[[{{{{"])", 1, false},
      {"escaped quote in a string", R"(["\"[[[[", 1])", 1, false},
      {"escaped backslash ends the string", R"(["\\", [[]]])", 2, true},
      {"unterminated string", R"(["[[[[)", 1, false},
      {"stray closers", "]]]][[", 2, false},
      {"very deep", nested_arrays(100'000), host::kMaxJsonDepth, true},
  };
  for (const Case& c : cases) EXPECT_EQ(host::exceeds_json_depth(c.text, c.max_depth), c.exceeds) << c.name;
}

// --- large bodies ---

TEST(TransportLimits, LargeBodiesAreParsedOffTheNetworkThreads) {
  ServedApp served;
  // Hold every thread of the blocking pool: a parse handed to it must wait.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 64; ++i) served.app.runtime().spawn_blocking([released] { released.wait(); });

  const std::string pad(1024 * 1024, 'p');
  auto large = std::async(std::launch::async, [&] {
    return testing::http_send(served.port,
                              served.invoke_call(R"({"cmd":"is_backend_ready","args":{"pad":")" + pad + "\"}}"));
  });
  EXPECT_EQ(large.wait_for(500ms), std::future_status::timeout) << "the large body was parsed on a network thread";

  // Meanwhile a ping is answered at once.
  EXPECT_EQ(testing::http_send(served.port, served.invoke_call(R"({"cmd":"is_backend_ready"})")).body, "true");

  release.set_value();
  const auto reply = large.get();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "true");
}

// --- headers ---

TEST(TransportLimits, RepeatedHostOrOriginIsRefused) {
  ServedApp served;
  const std::string own = authority(served.port);
  const std::string rest = "Authorization: Bearer " + std::string(ServedApp::kToken) + "\r\n\r\n";
  struct Case {
    const char* name;
    std::string headers;
    int status;
  };
  const Case cases[] = {
      {"one host", "Host: " + own + "\r\n", 200},
      {"host twice", "Host: " + own + "\r\nHost: " + own + "\r\n", 400},
      {"own host, then a foreign one", "Host: " + own + "\r\nHost: evil.example\r\n", 400},
      {"origin twice", "Host: " + own + "\r\nOrigin: http://" + own + "\r\nOrigin: http://evil.example\r\n", 400},
  };
  for (const Case& c : cases) {
    const auto reply = testing::http_send_raw(served.port, "GET /__ipc/host HTTP/1.1\r\n" + c.headers + rest);
    EXPECT_EQ(reply.status, c.status) << c.name;
  }
}

TEST(TransportLimits, PagesForbidBeingFramed) {
  ServedApp served;
  for (const char* target : {"/", "/settings", "/index.html"}) {
    auto page =
        testing::http_send(served.port, {.target = target, .headers = {{"Authorization", std::string("Bearer ") + ServedApp::kToken}}});
    EXPECT_EQ(page.status, 200) << target;
    EXPECT_EQ(page.headers["content-security-policy"], "frame-ancestors 'none'") << target;
    EXPECT_EQ(page.headers["x-frame-options"], "DENY") << target;
  }
}

}  // namespace
}  // namespace wexo
