// Helpers of the cloud client's tests: the real account server (or a
// scripted one) as the cloud auth server, a capture of the log, and checks
// that no token leaked into a log line or a stored file in the clear.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/client.h"
#include "cloud/session_files.h"
#include "common/json.h"
#include "account_server/account_fixture.h"
#include "support/account_server.h"
#include "support/fake_https_server.h"
#include "teller/store_fixture.h"

namespace wexo::testing {

// The cloud's auth and API base settings, both at `origin`.
inline json cloud_settings(const std::string& origin) {
  return {{"cloud.auth_base_url", origin}, {"cloud.api_base_url", origin}};
}

// Points the cloud's auth and API base settings at `origin`.
inline void use_cloud_at(const std::string& origin) { use_test_settings(cloud_settings(origin)); }

// A scripted reply of `status` with `body` as JSON.
inline FakeReply json_reply(int status, const json& body) {
  return {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = body.dump()};
}

// The record of "auth.json" in protected form, or nothing.
inline std::optional<cloud::AuthState> stored_session() {
  std::ifstream in(cloud::session_file_path(cloud::kAuthFile), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  Result<std::string> plain = cloud::unseal(text.str());
  if (!plain.ok()) return std::nullopt;
  return cloud::parse_auth_state(*plain);
}

// Fails the test when any captured log line holds `secret`.
inline void expect_not_logged(const LogCapture& log, const std::string& secret) {
  for (const std::string& line : log.messages()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

// A real account server acting as the cloud.
// Settings are pointed at it before anything else reads a setting.
class AccountServerCloud : public StoreTest {
 protected:
  static constexpr const char* kEmail = "ada@example.com";
  static constexpr const char* kPassword = "a long enough password";

  void SetUp() override {
    point_settings();
    StoreTest::SetUp();
  }

  // Writes the settings, once; a fixture that needs more than the cloud's
  // writes them all here in one go.
  virtual void point_settings() { use_cloud_at(server.origin()); }

  // Registers and verifies kEmail through the server's own endpoints.
  void make_verified_account() {
    ASSERT_EQ(server.post_json("/auth/register", {{"email", kEmail}, {"password", kPassword}, {"name", "Ada"}}).status,
              200);
    ASSERT_EQ(server.post_json("/auth/verify-email", {{"email", kEmail}, {"code", server.code_for(kEmail)}}).status,
              200);
  }

  // The tokens and profile of a fresh sign-in at the server itself.
  json server_sign_in() {
    HttpReply reply = server.post_json("/auth/login", {{"email", kEmail}, {"password", kPassword}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return json::parse(reply.body, nullptr, false);
  }

  AccountServer server;
};

// A scripted HTTPS server acting as the cloud, for replies that the account
// server never gives.
class ScriptedCloud : public StoreTest {
 protected:
  void SetUp() override {
    use_cloud_at(fake.origin());
    StoreTest::SetUp();
  }

  // The requests received for `path`.
  std::vector<ReceivedRequest> requests_to(const std::string& path) const {
    std::vector<ReceivedRequest> found;
    for (ReceivedRequest& r : fake.requests()) {
      if (r.target == path) found.push_back(std::move(r));
    }
    return found;
  }

  FakeHttpsServer fake;
};

// A scripted cloud and a client signed in with the access token kToken.
class SignedInScriptedCloud : public ScriptedCloud {
 protected:
  static constexpr const char* kToken = "token-1";

  void SetUp() override {
    ScriptedCloud::SetUp();
    client_.auth_token = kToken;
  }
  // Queues a reply of `status` with `body` for the next request to `path`.
  void script(const std::string& path, int status, std::string body) {
    fake.script(path, {.status = status, .body = std::move(body)});
  }

  cloud::CloudClient client_;
};

}  // namespace wexo::testing
