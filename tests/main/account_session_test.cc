// A person's first sign-in, through the real program started the way
// ./run.sh starts it (--cloud naming Wexo's own account server): register,
// verify with the code the server prints, restart Wexo and still be signed
// in, sign out, restart and be signed out, sign in again.
#include <gtest/gtest.h>

#include <string>

#include "support/account_server.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"

namespace wexo {
namespace {

class AccountSession : public ::testing::Test {
 protected:
  testing::RunningShell start() {
    return testing::start_shell({"--headless", "--cloud", server_.origin()}, {"HOME=" + home_.path().string()});
  }

  testing::AccountServer server_;
  testing::TempDir home_;
};

// The body of a command's answer, after checking that it answered 200.
json answered(const json& reply) {
  EXPECT_EQ(reply["status"], 200) << reply.dump();
  return reply["body"];
}

TEST_F(AccountSession, RegisterVerifyRestartStaysSignedInUntilSignOut) {
  const std::string email = "ada@example.com";
  {
    testing::RunningShell shell = start();
    EXPECT_EQ(answered(testing::invoke_shell(shell, "cloud_account_status")), (json{{"authenticated", false}}));

    const json registered = answered(testing::invoke_shell(
        shell, "cloud_register",
        {{"email", email}, {"password", "a long enough passphrase 42"}, {"display_name", "Ada"}}));
    EXPECT_EQ(registered, (json{{"code_delivery", "terminal"}, {"email", email}, {"status", "verification_required"}}));

    const std::string code = server_.code_for(email);
    ASSERT_FALSE(code.empty()) << server_.error_output();
    const json verified =
        answered(testing::invoke_shell(shell, "cloud_verify_email", {{"email", email}, {"code", code}}));
    EXPECT_EQ(verified["status"], "ok");
    EXPECT_EQ(verified["account"]["email"], email);
    EXPECT_EQ(testing::stop_shell(shell), 0);
  }
  {
    testing::RunningShell shell = start();
    const json status = answered(testing::invoke_shell(shell, "cloud_account_status"));
    EXPECT_EQ(status["authenticated"], true);
    EXPECT_EQ(status["account"]["email"], email);

    EXPECT_EQ(answered(testing::invoke_shell(shell, "cloud_logout")), (json{{"ok", true}}));
    EXPECT_EQ(answered(testing::invoke_shell(shell, "cloud_account_status")), (json{{"authenticated", false}}));
    EXPECT_EQ(testing::stop_shell(shell), 0);
  }
  {
    testing::RunningShell shell = start();
    EXPECT_EQ(answered(testing::invoke_shell(shell, "cloud_account_status")), (json{{"authenticated", false}}));
    const json signed_in = answered(testing::invoke_shell(
        shell, "cloud_login", {{"email", email}, {"password", "a long enough passphrase 42"}}));
    EXPECT_EQ(signed_in["status"], "ok");
    EXPECT_EQ(answered(testing::invoke_shell(shell, "cloud_account_status"))["authenticated"], true);
    EXPECT_EQ(testing::stop_shell(shell), 0);
  }
}

}  // namespace
}  // namespace wexo
