// Two installations of the real program (two data directories) signed in to
// one account at the account server: the households made on the first reach
// the second through a push and a pull, and the second's changes come back
// the same way. A signed-out installation's sync is refused.
#include <gtest/gtest.h>

#include <string>

#include "support/account_server.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"

namespace wexo {
namespace {

constexpr const char* kEmail = "ada@example.com";
constexpr const char* kPassword = "a long enough passphrase 42";

class Desktop {
 public:
  explicit Desktop(const testing::AccountServer& server)
      : shell_(testing::start_shell({"--headless", "--cloud", server.origin()}, {"HOME=" + home_.path().string()})) {}
  ~Desktop() { testing::stop_shell(shell_); }

  // The answer of a command expected to succeed.
  json ok(const std::string& command, const json& args = json::object()) {
    const json reply = testing::invoke_shell(shell_, command, args);
    EXPECT_EQ(reply["status"], 200) << command << ": " << reply.dump();
    return reply["body"];
  }
  // The error text of a command expected to fail.
  std::string refused(const std::string& command) {
    const json reply = testing::invoke_shell(shell_, command);
    EXPECT_EQ(reply["status"], 400) << command << ": " << reply.dump();
    return reply["body"].is_string() ? reply["body"].get<std::string>() : reply.dump();
  }

  // "user_id=display_name/role/status" of each member, in invitation order.
  std::vector<std::string> members(const std::string& workspace_id) {
    std::vector<std::string> out;
    const json listed = ok("household_member_list", {{"workspace_id", workspace_id}});
    for (const json& m : listed["members"]) {
      out.push_back(m["user_id"].get<std::string>() + "=" + m["display_name"].get<std::string>() + "/" +
                    m["role"].get<std::string>() + "/" + m["status"].get<std::string>());
    }
    return out;
  }

 private:
  testing::TempDir home_;
  testing::RunningShell shell_;
};

TEST(HouseholdSyncProcess, HouseholdsTravelBetweenTwoInstallationsOfOneAccount) {
  testing::AccountServer server;
  Desktop a(server);
  for (const char* command : {"household_sync_push", "household_sync_pull"}) {
    EXPECT_EQ(a.refused(command), "Not logged in \u2014 please sign in first.") << command;
  }
  a.ok("cloud_register", {{"email", kEmail}, {"password", kPassword}, {"display_name", "Ada"}});
  const std::string user_id =
      a.ok("cloud_verify_email", {{"email", kEmail}, {"code", server.code_for(kEmail)}})["account"]["id"];

  const std::string home = a.ok("household_workspace_create", {{"name", "Home"}})["workspace_id"];
  const std::string bob =
      a.ok("household_member_invite",
           {{"workspace_id", home}, {"user_id", "u-bob"}, {"display_name", "Bob"}, {"role", "member"}})["member_id"];
  const std::string cy =
      a.ok("household_member_invite",
           {{"workspace_id", home}, {"user_id", "u-cy"}, {"display_name", "Cy"}, {"role", "viewer"}})["member_id"];
  EXPECT_EQ(a.ok("household_member_invite",
                 {{"workspace_id", home}, {"user_id", "u-bob"}, {"display_name", "Bobby"}, {"role", ""}})["member_id"],
            bob)
      << "inviting a member again answers the stored id";
  a.ok("household_member_remove", {{"member_id", cy}});
  EXPECT_EQ(a.members(home), (std::vector<std::string>{user_id + "=Owner/admin/active", "u-bob=Bobby/member/pending"}));
  EXPECT_EQ(a.ok("household_sync_push"), (json{{"ok", true}, {"workspace_count", 1}}));

  Desktop b(server);
  b.ok("cloud_login", {{"email", kEmail}, {"password", kPassword}});
  EXPECT_EQ(b.ok("household_sync_pull"), (json{{"ok", true}, {"merged_workspaces", 1}}));
  const json listed = b.ok("household_workspace_list")["workspaces"];
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["workspace_id"], home);
  EXPECT_EQ(listed[0]["name"], "Home");
  EXPECT_EQ(listed[0]["owner_user_id"], user_id);
  EXPECT_EQ(b.members(home), a.members(home));

  // The second renames the workspace and accepts Bob; the first pulls that.
  b.ok("household_workspace_update", {{"workspace_id", home}, {"name", "Our home"}});
  b.ok("household_member_update", {{"member_id", bob}, {"patch_json", {{"status", "active"}}}});
  EXPECT_EQ(b.ok("household_sync_push"), (json{{"ok", true}, {"workspace_count", 1}}));
  EXPECT_EQ(a.ok("household_sync_pull"), (json{{"ok", true}, {"merged_workspaces", 1}}));
  EXPECT_EQ(a.ok("household_workspace_list")["workspaces"][0]["name"], "Our home");
  EXPECT_EQ(a.members(home), (std::vector<std::string>{user_id + "=Owner/admin/active", "u-bob=Bobby/member/active"}));

  a.ok("cloud_logout");
  EXPECT_EQ(a.refused("household_sync_pull"), "Not logged in \u2014 please sign in first.");
}

}  // namespace
}  // namespace wexo
