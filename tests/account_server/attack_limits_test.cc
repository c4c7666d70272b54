// The account server against an attacker, through the real executable:
// guessing codes, asking for codes without end, locking an owner out,
// flooding the password hash, running out of descriptors, oversized fields
// and a data folder that others could read. Each case counts what got
// through; none depends on timing.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "account_server/account_fixture.h"
#include "server/code_limit.h"
#include "server/login_limit.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace wexo::testing {
namespace {

constexpr const char* kOwnerPassword = "right password";

// How many codes the server printed for `email`.
std::size_t codes_printed(const AccountServer& server, const std::string& email) {
  const std::string output = server.error_output();
  const std::string line = "code for " + email + ": ";
  std::size_t count = 0;
  for (std::size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) ++count;
  return count;
}

// The code that `code` is not.
std::string wrong_code(const std::string& code) { return code == "00000000" ? "00000001" : "00000000"; }

TEST(AccountServerAttacks, NewVerificationCodesBringNoNewGuesses) {
  AccountServer server;
  const std::string email = "pending@example.test";
  ASSERT_EQ(post(server, "/auth/register", {{"email", email}, {"password", kOwnerPassword}}).status, 200);
  std::string code = server.code_for(email);
  std::size_t guesses = 0;
  // Four wrong guesses at each of three codes, each new code asked for again.
  for (int round = 0; round < 3; ++round) {
    if (round > 0) {
      ASSERT_EQ(post(server, "/auth/resend-code", {{"email", email}, {"purpose", "verify"}}).status, 200) << round;
      code = server.code_for(email);
      ASSERT_FALSE(code.empty()) << round;
    }
    for (int i = 0; i < 4; ++i) {
      const Reply guess = post(server, "/auth/verify-email", {{"email", email}, {"code", wrong_code(code)}});
      if (guess.status == 429) break;
      EXPECT_EQ(refusal_code(guess), "INVALID_CODE") << round << i;
      ++guesses;
    }
  }
  EXPECT_EQ(guesses, server::kMaxCodeGuessesPerAddress);
  // The budget is spent: even the live code is refused now, and no new one comes.
  const Reply right = post(server, "/auth/verify-email", {{"email", email}, {"code", code}});
  EXPECT_EQ(right.status, 429);
  EXPECT_EQ(refusal_code(right), "TOO_MANY_ATTEMPTS");
  const Reply more = post(server, "/auth/resend-code", {{"email", email}, {"purpose", "verify"}});
  EXPECT_EQ(more.status, 429);
  EXPECT_EQ(refusal_code(more), "TOO_MANY_CODES");
}

TEST(AccountServerAttacks, ResetCodesHaveOneGuessBudgetPerAddress) {
  AccountServer server;
  const std::string email = "owner@example.test";
  verified_account(server, email, kOwnerPassword);
  const json guess = {{"email", email}, {"code", "12345678"}, {"newPassword", "attacker password"}};
  std::size_t guesses = 0;
  for (int i = 0; i < 50 && post(server, "/auth/reset-password", guess).status == 400; ++i) ++guesses;
  EXPECT_EQ(guesses, server::kMaxCodeGuessesPerAddress);
  // A code issued now does not reopen the guessing.
  ASSERT_EQ(post(server, "/auth/forgot-password", {{"email", email}}).status, 200);
  const std::string code = server.code_for(email);
  ASSERT_FALSE(code.empty());
  const Reply right =
      post(server, "/auth/reset-password", {{"email", email}, {"code", code}, {"newPassword", "attacker password"}});
  EXPECT_EQ(right.status, 429);
  EXPECT_EQ(post(server, "/auth/login", {{"email", email}, {"password", kOwnerPassword}}).status, 200);
}

TEST(AccountServerAttacks, CodesAskedForAgainAreLimited) {
  AccountServer server;
  const std::string email = "resend@example.test";
  ASSERT_EQ(post(server, "/auth/register", {{"email", email}, {"password", kOwnerPassword}}).status, 200);
  std::size_t accepted = 0;
  for (int i = 0; i < 10; ++i) {
    const Reply resent = post(server, "/auth/resend-code", {{"email", email}, {"purpose", "verify"}});
    if (resent.status == 200) {
      ++accepted;
    } else {
      EXPECT_EQ(refusal_code(resent), "TOO_MANY_CODES") << i;
    }
  }
  EXPECT_EQ(accepted, server::kMaxCodesPerAddress - 1);  // the registration sent the first
  // The codes asked for again are sent after the answer: wait for them, and a moment for any more.
  for (int i = 0; i < 50 && codes_printed(server, email) < server::kMaxCodesPerAddress; ++i) server.code_for(email, 100);
  server.code_for(email, 300);
  EXPECT_EQ(codes_printed(server, email), server::kMaxCodesPerAddress);

  // One client cannot ask codes for address after address either.
  std::size_t issued = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string other = "user" + std::to_string(i) + "@example.test";
    if (post_from(server, "127.0.0.9", "/auth/forgot-password", {{"email", other}}).status == 200) ++issued;
  }
  EXPECT_EQ(issued, server::kMaxCodesPerClient);
}

TEST(AccountServerAttacks, OthersGuessesDoNotLockTheOwnerOut) {
  AccountServer server;
  const std::string email = "locked@example.test";
  verified_account(server, email, kOwnerPassword);
  const json wrong = {{"email", email}, {"password", "guessed password"}};
  std::size_t guesses = 0;
  for (int i = 0; i < 20 && post_from(server, "127.0.0.2", "/auth/login", wrong).status == 401; ++i) ++guesses;
  EXPECT_EQ(guesses, server::kMaxLoginFailures);
  EXPECT_EQ(post_from(server, "127.0.0.2", "/auth/login", {{"email", email}, {"password", kOwnerPassword}}).status, 429);
  // The owner, from their own client, signs in all the same.
  EXPECT_EQ(post(server, "/auth/login", {{"email", email}, {"password", kOwnerPassword}}).status, 200);

  // One client trying one password on many addresses is stopped as well.
  std::size_t tried = 0;
  for (int i = 0; i < 40; ++i) {
    const json spray = {{"email", "user" + std::to_string(i) + "@example.test"}, {"password", "Summer2026!"}};
    if (post_from(server, "127.0.0.3", "/auth/login", spray).status == 401) ++tried;
  }
  EXPECT_EQ(tried, server::kMaxClientLoginFailures);
}

// Password hashes run on a bounded pool of their own: a flood of sign-ins
// is partly refused 503, and a signed-in client is answered meanwhile.
TEST(AccountServerAttacks, AFloodOfSignInsLeavesOtherRequestsAnswered) {
  AccountServer server;
  const std::string token = verified_account(server, "busy@example.test", kOwnerPassword)["access_token"];
  constexpr int kClients = 24;
  std::vector<std::unique_ptr<HttpConnection>> connections;
  for (int i = 0; i < kClients; ++i) connections.push_back(std::make_unique<HttpConnection>(server.port()));
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  std::vector<std::future<int>> logins;
  for (int i = 0; i < kClients; ++i) {
    logins.push_back(std::async(std::launch::async, [&, i, started] {
      started.wait();
      const json body = {{"email", "nobody" + std::to_string(i) + "@example.test"}, {"password", "any password"}};
      const int status = connections[i]
                             ->send({.method = "POST",
                                     .target = "/auth/login",
                                     .headers = {{"Content-Type", "application/json"}},
                                     .body = body.dump()})
                             .status;
      return status;
    }));
  }
  go.set_value();
  EXPECT_EQ(get_me(server, token).status, 200);
  int refused = 0;
  for (auto& login : logins) {
    const int status = login.get();
    EXPECT_TRUE(status == 401 || status == 503) << status;
    if (status == 503) ++refused;
  }
  EXPECT_GT(refused, 0);
}

// At the connection cap a new connection is answered 503 at once; the
// server serves again as soon as connections close.
TEST(AccountServerAttacks, AtTheConnectionCapNewConnectionsAreRefused) {
  AccountServer server({.max_open_files = 64});  // a cap of 16 connections
  std::vector<std::unique_ptr<HttpConnection>> idle;
  for (int i = 0; i < 16; ++i) idle.push_back(std::make_unique<HttpConnection>(server.port()));
  const Reply refused = as_reply(server.send({.target = "/auth/me"}));
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refusal_code(refused), "SERVER_BUSY");
  idle.clear();
  int status = 0;
  for (int i = 0; i < 100 && status != 401; ++i) status = as_reply(server.send({.target = "/auth/me"})).status;
  EXPECT_EQ(status, 401);
}

// Out of descriptors, the listener pauses and tries again: the waiting
// client is answered once descriptors are free.
TEST(AccountServerAttacks, OutOfDescriptorsTheServerGoesOn) {
  AccountServer server({.max_open_files = 30});
  std::vector<std::unique_ptr<HttpConnection>> idle;
  for (int i = 0; i < 12; ++i) idle.push_back(std::make_unique<HttpConnection>(server.port()));
  auto waiting = std::async(std::launch::async, [&] { return as_reply(server.send({.target = "/auth/me"})).status; });
  idle.clear();
  const int first = waiting.get();
  EXPECT_TRUE(first == 401 || first == 503) << first;
  int status = 0;
  for (int i = 0; i < 100 && status != 401; ++i) status = as_reply(server.send({.target = "/auth/me"})).status;
  EXPECT_EQ(status, 401);
}

TEST(AccountServerAttacks, EveryTextFieldIsBounded) {
  AccountServer server;
  const std::string long_name(500 * 1024, 'n');
  struct Case {
    const char* name;
    const char* path;
    json body;
    int status;
    const char* code;
  } cases[] = {
      {"500 KB name", "/auth/register", {{"email", "a@example.test"}, {"password", kOwnerPassword}, {"name", long_name}}, 400,
       "INVALID_REQUEST"},
      {"101 characters", "/auth/register",
       {{"email", "a@example.test"}, {"password", kOwnerPassword}, {"name", std::string(101, 'n')}}, 400, "INVALID_NAME"},
      {"long password", "/auth/register", {{"email", "a@example.test"}, {"password", std::string(1025, 'p')}}, 400,
       "INVALID_REQUEST"},
      {"long address", "/auth/login", {{"email", std::string(400, 'e')}, {"password", kOwnerPassword}}, 400,
       "INVALID_REQUEST"},
      {"long code", "/auth/verify-email", {{"email", "a@example.test"}, {"code", std::string(33, '1')}}, 400,
       "INVALID_REQUEST"},
      {"long refresh token", "/auth/refresh", {{"refresh_token", std::string(257, 't')}}, 400, "INVALID_REQUEST"},
  };
  for (const Case& c : cases) {
    const Reply reply = post(server, c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(refusal_code(reply), c.code) << c.name;
  }
  // The longest name that is taken: 100 characters, in any script.
  std::string name;
  for (int i = 0; i < 100; ++i) name += "\xC3\xA9";
  const Reply registered =
      post(server, "/auth/register", {{"email", "b@example.test"}, {"password", kOwnerPassword}, {"name", name}});
  EXPECT_EQ(registered.status, 200) << registered.body;
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

TEST(AccountServerAttacks, TheDataFolderIsTheOwnersAlone) {
  TempDir parent;
  const std::filesystem::path made = parent.path() / "made";
  const std::filesystem::path open = parent.path() / "open";
  std::filesystem::create_directory(open);
  std::filesystem::permissions(open, std::filesystem::perms::all);  // 0777, as a careless start might leave it
  for (const auto& dir : {made, open}) {
    {
      AccountServer server({.data_dir = dir});
      verified_account(server, "files@example.test", kOwnerPassword);
    }
    EXPECT_EQ(mode_of(dir), 0700u) << dir;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      EXPECT_EQ(mode_of(entry.path()) & 077, 0u) << entry.path();
    }
    EXPECT_EQ(mode_of(dir / "accounts.db"), 0600u) << dir;
  }
}

}  // namespace
}  // namespace wexo::testing
