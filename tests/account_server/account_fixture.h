// Helpers shared by the account server's tests: a running server, and
// accounts made through its own endpoints.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/json.h"
#include "support/account_server.h"

namespace wexo::testing {

struct Reply {
  int status = 0;
  json body;  // null when the body is not JSON
};

inline Reply as_reply(const HttpReply& reply) { return {reply.status, json::parse(reply.body, nullptr, false)}; }

inline Reply post(const AccountServer& server, const std::string& path, const json& body) {
  return as_reply(server.post_json(path, body));
}

// POSTs from another loopback address, which the server counts as another client.
inline Reply post_from(const AccountServer& server, const std::string& source, const std::string& path,
                       const json& body) {
  return as_reply(server.send({.method = "POST",
                               .target = path,
                               .headers = {{"Content-Type", "application/json"}},
                               .body = body.dump(),
                               .source = source}));
}

inline Reply get_me(const AccountServer& server, const std::string& access_token) {
  return as_reply(server.send({.target = "/auth/me", .headers = {{"Authorization", "Bearer " + access_token}}}));
}

// Registers and verifies `email`; gives the verification reply's body.
inline json verified_account(AccountServer& server, const std::string& email, const std::string& password) {
  const Reply registered = post(server, "/auth/register", {{"email", email}, {"password", password}, {"name", "Ada"}});
  EXPECT_EQ(registered.status, 200) << registered.body;
  const Reply verified = post(server, "/auth/verify-email", {{"email", email}, {"code", server.code_for(email)}});
  EXPECT_EQ(verified.status, 200) << verified.body;
  return verified.body;
}

// The refusal's code, after checking the error body's shape.
inline std::string refusal_code(const Reply& reply) {
  EXPECT_TRUE(reply.body.is_object()) << reply.body;
  if (!reply.body.is_object()) return "";
  EXPECT_TRUE(reply.body.value("message", "").size() > 0) << reply.body;
  EXPECT_EQ(reply.body.value("detail", ""), reply.body.value("message", "")) << reply.body;
  return reply.body.value("code", "");
}

}  // namespace wexo::testing
