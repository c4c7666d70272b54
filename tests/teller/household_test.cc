// Household workspaces and members as the page manages them, the pushed
// payload, and the merge of a pulled copy: trimming and role rules, the id
// of a re-invitation, the refusal of the role "owner", and the merge's
// counts and partial errors.
#include "teller/household.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"
#include "teller/cache/households.h"

namespace wexo::teller::household {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Drives the household functions against the store and checks both the JSON they answer and the
// rows they leave behind. A test usually changes something through workspace_create,
// member_invite, member_update or merge_sync_payload, then reads it back through the list calls or
// with plain SQL. Rows are seeded through the cache functions where a test must choose the ids
// itself, because the household functions generate their own. Row counts are absolute, so they
// hold only if a test starts with an empty store.
class HouseholdTest : public testing::StoreTest {
 protected:
  // The value of a call expected to succeed.
  static json ok_value(Result<json> result) {
    // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void. After a
    // failure the caller goes on with a null value.
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? std::move(*result) : json();
  }
  // An unexpected success gives an empty string, so the caller's comparison with the error text
  // fails as well.
  static std::string error_of(const Result<json>& result) {
    EXPECT_FALSE(result.ok()) << result.value();
    return result.ok() ? std::string() : result.error();
  }
  // Goes through workspace_create, so the workspace starts with one member, its owner. One seeded
  // with cache::create_workspace starts with none.
  static std::string create(const char* name, const char* owner = "u-owner") {
    return ok_value(workspace_create(name, owner))["workspace_id"];
  }
  // Returns by value: the array is copied out before the temporary answer holding it is destroyed.
  static json members(const std::string& workspace_id) { return ok_value(member_list(workspace_id))["members"]; }
  // Gives null when no member of the workspace has the user id. Indexing that temporary gives null
  // again, which equals no expected text, so the check fails instead of passing by accident.
  static json member(const std::string& workspace_id, const std::string& user_id) {
    for (const json& m : members(workspace_id)) {
      if (m["user_id"] == user_id) return m;
    }
    return json();
  }
};

// The length is tested first so that the fixed positions after it are within the string. Index 14
// is the version digit: eight digits, a dash, four digits and a dash come before it. Capital hex
// digits are refused.
bool is_uuid_v4(const std::string& id) {
  return id.size() == 36 && id[8] == '-' && id[13] == '-' && id[14] == '4' && id[18] == '-' && id[23] == '-' &&
         id.find_first_not_of("0123456789abcdef-") == std::string::npos;
}

TEST_F(HouseholdTest, CreateTrimsTheNameAndMakesTheOwnerAnActiveAdmin) {
  // The name ends in an ASCII blank and an ideographic space (U+3000), so trimming has to cover
  // more than ASCII whitespace.
  const std::string id = create("  Our home \u3000", "u-42");
  EXPECT_TRUE(is_uuid_v4(id)) << id;
  const json listed = ok_value(workspace_list());
  ASSERT_EQ(listed["workspaces"].size(), 1u) << listed;
  EXPECT_EQ(listed["ok"], true);
  EXPECT_EQ(listed["workspaces"][0]["name"], "Our home");
  EXPECT_EQ(listed["workspaces"][0]["owner_user_id"], "u-42");
  // No invitation was sent: workspace_create itself adds the owner's member row, already active
  // and therefore with accepted_at set.
  const json owner = member(id, "u-42");
  EXPECT_TRUE(is_uuid_v4(owner["id"])) << owner;
  EXPECT_EQ(owner["display_name"], "Owner");
  EXPECT_EQ(owner["role"], "admin");
  EXPECT_EQ(owner["status"], "active");
  EXPECT_TRUE(owner["accepted_at"].is_string()) << owner;
}

TEST_F(HouseholdTest, CreateRefusesABlankNameAndWritesNothing) {
  for (const char* name : {"", "   ", "\t\n"}) {
    EXPECT_EQ(error_of(workspace_create(name, "u1")), kNameRequired) << '"' << name << '"';
  }
  // Both tables are counted because a successful create writes to both, so the name must be
  // refused before either write.
  EXPECT_EQ(store_count("household_workspaces"), 0);
  EXPECT_EQ(store_count("household_members"), 0);
}

TEST_F(HouseholdTest, InviteChecksIdsAndRoles) {
  struct Case {
    const char* name;
    const char* workspace_id;
    const char* user_id;
    const char* role;
    std::string expected;  // the error, or the stored role
  };
  // The first case has both ids blank and expects the workspace error, which fixes the order of
  // the checks. Roles are compared exactly, without trimming or folding case, and an empty role
  // becomes "member". Ids are trimmed only to find out whether they are blank: " w1 " is stored
  // with its blanks. No workspace row exists here, so an invitation does not need one.
  const Case cases[] = {
      {"blank workspace first", " ", "", "admin", std::string(kWorkspaceIdRequired)},
      {"blank user", "w1", "\t", "admin", std::string(kUserIdRequired)},
      {"capital role", "w1", "u1", "Admin", "Invalid role 'Admin': must be admin, member, or viewer"},
      {"role with a blank", "w1", "u1", " admin", "Invalid role ' admin': must be admin, member, or viewer"},
      {"owner is no invitation role", "w1", "u1", "owner", "Invalid role 'owner': must be admin, member, or viewer"},
      {"empty role", "w1", "u2", "", "member"},
      {"viewer", "w1", "u3", "viewer", "viewer"},
      {"ids with blanks are stored as given", " w1 ", "u4", "admin", "admin"},
  };
  for (const Case& c : cases) {
    const Result<json> invited = member_invite(c.workspace_id, c.user_id, "Name", c.role);
    // One expected text serves both outcomes: a wrongly refused invitation compares its error with
    // a role, and a wrongly accepted one compares its role with an error, so either mistake fails.
    if (!invited.ok()) {
      EXPECT_EQ(invited.error(), c.expected) << c.name;
      continue;
    }
    EXPECT_TRUE(is_uuid_v4((*invited)["member_id"])) << c.name;
    EXPECT_EQ(member(c.workspace_id, c.user_id)["role"], c.expected) << c.name;
  }
  // Only u2, u3 and u4 were accepted; the five refused invitations left no row.
  EXPECT_EQ(store_count("household_members"), 3);
}

TEST_F(HouseholdTest, ReinvitingAnActiveMemberAnswersItsStoredId) {
  const std::string first = ok_value(member_invite("w1", "u1", "Ann", "member"))["member_id"];
  ok_value(member_update(first, {{"status", "active"}}));
  // A fixed old time makes a new stamp visible: if the second invitation accepted the member
  // again, the value would no longer be this one.
  store_exec("UPDATE household_members SET accepted_at = '2024-01-02 00:00:00'");
  const json again = ok_value(member_invite("w1", "u1", "Annie", "viewer"));
  // The same workspace and user already have a row, so the answer must carry its id and not a
  // freshly generated one. Name and role are overwritten, while status and accepted_at stay.
  EXPECT_EQ(again["member_id"], first);
  const json m = member("w1", "u1");
  EXPECT_EQ(m["display_name"], "Annie");
  EXPECT_EQ(m["role"], "viewer");
  EXPECT_EQ(m["status"], "active");
  EXPECT_EQ(m["accepted_at"], "2024-01-02 00:00:00");
}

TEST_F(HouseholdTest, UpdateSetsStringFieldsAndRefusesTheOwnerRole) {
  const std::string id = ok_value(member_invite("w1", "u1", "Ann", "member"))["member_id"];
  struct Case {
    const char* name;
    json patch;
    const char* error;   // nullptr: succeeds
    const char* stored;  // display_name/role/status afterwards
  };
  // The cases run in order on one row, so each expected state includes the earlier changes. Unlike
  // an invitation, an update takes any role text except "owner", which is recognised despite
  // blanks and capitals. That refusal comes before any write: "Boss" in the same patch is not
  // stored. A value that is no string is skipped alone, so the status beside the number 7 is still
  // set.
  const Case cases[] = {
      {"any role text", {{"role", "superuser"}}, nullptr, "Ann/superuser/pending"},
      {"a number is not a name", {{"display_name", 7}, {"status", "Active"}}, nullptr, "Ann/superuser/Active"},
      {"an array changes nothing", json::array({"x"}), nullptr, "Ann/superuser/Active"},
      {"owner",
       {{"display_name", "Boss"}, {"role", "owner"}},
       "Role 'owner' cannot be granted: a workspace's owner is the user who created it",
       "Ann/superuser/Active"},
      {"owner in another case",
       {{"role", " OWNER "}},
       "Role ' OWNER ' cannot be granted: a workspace's owner is the user who created it",
       "Ann/superuser/Active"},
      {"all three",
       {{"display_name", "Ann B"}, {"role", "viewer"}, {"status", "paused"}},
       nullptr,
       "Ann B/viewer/paused"},
  };
  for (const Case& c : cases) {
    const Result<json> updated = member_update(id, c.patch);
    if (c.error) {
      EXPECT_EQ(error_of(updated), c.error) << c.name;
    } else {
      EXPECT_EQ(ok_value(updated), (json{{"ok", true}})) << c.name;
    }
    EXPECT_EQ(store_text("SELECT display_name || '/' || role || '/' || status FROM household_members"), c.stored)
        << c.name;
  }
  // The row has been through "Active" and "paused" by now, and neither set accepted_at.
  EXPECT_EQ(store_text("SELECT accepted_at IS NULL FROM household_members"), "1") << "only exactly active stamps";
  ok_value(member_update(id, {{"status", "active"}}));
  EXPECT_EQ(store_text("SELECT accepted_at IS NOT NULL FROM household_members"), "1");
  EXPECT_EQ(ok_value(member_update("nobody", {{"role", "viewer"}})), (json{{"ok", true}}));
}

TEST_F(HouseholdTest, UpdateRenameDeleteAndRemoveSucceedForUnknownIds) {
  const std::string id = create("Home");
  ok_value(member_invite(id, "u2", "Bob", "member"));
  // An update accepts the empty name that workspace_create refuses.
  EXPECT_EQ(ok_value(workspace_update(id, "")), (json{{"ok", true}}));
  EXPECT_EQ(store_text("SELECT name FROM household_workspaces"), "");
  for (const Result<json>& r : {workspace_update("nope", "x"), workspace_delete("nope"), member_remove("nope")}) {
    EXPECT_EQ(ok_value(r), (json{{"ok", true}}));
  }
  const std::string bob = member(id, "u2")["id"];
  EXPECT_EQ(ok_value(member_remove(bob)), (json{{"ok", true}}));
  // The one left is the owner's row, which create() added.
  EXPECT_EQ(members(id).size(), 1u);
  EXPECT_EQ(ok_value(workspace_delete(id)), (json{{"ok", true}}));
  // Deleting the workspace also removed the owner's member row, and listing an unknown workspace
  // gives an empty list, not an error.
  EXPECT_EQ(ok_value(member_list(id)), (json{{"ok", true}, {"members", json::array()}}));
  EXPECT_EQ(ok_value(workspace_list()), (json{{"ok", true}, {"workspaces", json::array()}}));
}

TEST_F(HouseholdTest, PayloadPairsEachWorkspaceWithItsMembersOnly) {
  EXPECT_EQ(ok_value(build_sync_payload()), (json{{"version", 1}, {"workspaces", json::array()}}));
  ASSERT_TRUE(cache::create_workspace("w-old", "Old", "u1").ok());
  ASSERT_TRUE(cache::create_workspace("w-new", "New", "u1").ok());
  // Both workspaces were created moments apart, so their times could be equal. Backdating one
  // makes the order, newest first, certain.
  store_exec("UPDATE household_workspaces SET created_at = '2024-01-01 00:00:00' WHERE workspace_id = 'w-old'");
  ASSERT_TRUE(cache::invite_member("m1", "w-old", "u1", "Ann", "admin").ok());
  // This member's workspace has no row of its own, so the member must not appear anywhere in the
  // payload.
  ASSERT_TRUE(cache::invite_member("m2", "gone", "u2", "Bob", "member").ok());
  const json payload = ok_value(build_sync_payload());
  ASSERT_EQ(payload["workspaces"].size(), 2u) << payload;
  EXPECT_EQ(payload["workspaces"][0]["workspace"]["workspace_id"], "w-new");
  EXPECT_EQ(payload["workspaces"][0]["members"], json::array());
  EXPECT_EQ(payload["workspaces"][1]["workspace"].size(), 4u);
  ASSERT_EQ(payload["workspaces"][1]["members"].size(), 1u);
  EXPECT_EQ(payload["workspaces"][1]["members"][0]["id"], "m1");
  EXPECT_TRUE(payload["workspaces"][1]["members"][0]["accepted_at"].is_null());
}

// Builds one workspace entry in the shape of a pulled copy. The members are passed through
// unchanged, so a test can leave out fields or supply malformed ones.
json entry(const char* id, const char* name, const char* owner, json members) {
  return {{"workspace", {{"workspace_id", id}, {"name", name}, {"owner_user_id", owner}}}, {"members", members}};
}

TEST_F(HouseholdTest, MergeOfAnAnswerThatIsNoCopyChangesNothing) {
  // The third answer has "workspaces" as an object instead of an array. The merge returns plain
  // JSON, not a Result, and "partial_errors" is absent when nothing failed.
  for (const json& answer : {json(nullptr), json("text"), json{{"workspaces", {{"a", 1}}}}, json::array()}) {
    EXPECT_EQ(merge_sync_payload(answer), (json{{"ok", true}, {"merged_workspaces", 0}})) << answer;
  }
  EXPECT_EQ(store_count("household_workspaces"), 0);
}

TEST_F(HouseholdTest, MergeCreatesRenamesAndMergesMembers) {
  ASSERT_TRUE(cache::create_workspace("w-local", "Local name", "u-local").ok());
  ASSERT_TRUE(cache::invite_member("m-local", "w-local", "u2", "Bob", "admin").ok());
  // Of the six entries three are merged: w-local, w-new and w-bare. An empty id, an empty name and
  // an entry that is no object are skipped without an error. A name of blanks only is not empty
  // here and is stored untrimmed, and w-bare shows that owner and members may be missing.
  const json answer = {
      {"version", 1},
      {"workspaces",
       json::array({entry("w-local", "Renamed", "u-other", json::array({json{{"id", "m-x"}, {"user_id", "u2"}}})),
                    entry("w-new", "   ", "u-cloud",
                          json::array({json{{"id", "m-a"},
                                            {"user_id", "u3"},
                                            {"role", "superuser"},
                                            {"status", "active"},
                                            {"display_name", "Cy"}},
                                       json{{"id", "m-b"}, {"user_id", "u4"}, {"status", "invited"}},
                                       json{{"display_name", "nobody"}}, json{{"id", "m-c"}}})),
                    entry("", "No id", "u", json::array()), entry("w-skip", "", "u", json::array()),
                    json{{"workspace", {{"workspace_id", "w-bare"}, {"name", "Bare"}}}}, json("junk")})}};
  EXPECT_EQ(merge_sync_payload(answer), (json{{"ok", true}, {"merged_workspaces", 3}}));

  EXPECT_EQ(store_text("SELECT name || '/' || owner_user_id FROM household_workspaces WHERE workspace_id = 'w-local'"),
            "Renamed/u-local")
      << "the local owner stays";
  EXPECT_EQ(store_text("SELECT name || '/' || owner_user_id FROM household_workspaces WHERE workspace_id = 'w-new'"),
            "   /u-cloud");
  EXPECT_EQ(store_text("SELECT owner_user_id FROM household_workspaces WHERE workspace_id = 'w-bare'"), "");
  EXPECT_EQ(store_count("household_workspaces"), 3);

  // Bob is matched by workspace and user id, so his local id stays and "m-x" is dropped. Fields
  // missing from the copy do not keep their local values: the name becomes empty, the role falls
  // from admin to "member" and the status becomes "invited".
  const json bob = member("w-local", "u2");
  EXPECT_EQ(bob["id"], "m-local");
  EXPECT_EQ(bob["display_name"], "");
  EXPECT_EQ(bob["role"], "member");
  EXPECT_EQ(bob["status"], "invited");
  const json cy = member("w-new", "u3");
  EXPECT_EQ(cy["id"], "m-a");
  EXPECT_EQ(cy["role"], "superuser");
  EXPECT_EQ(cy["status"], "active");
  EXPECT_TRUE(cy["accepted_at"].is_string());
  // A new member whose copy says "invited" keeps the "pending" of a fresh invitation, unlike Bob,
  // whose row existed before.
  EXPECT_EQ(member("w-new", "u4")["status"], "pending");
  EXPECT_EQ(member("w-new", "")["id"], "m-c") << "an id alone is stored under that id";
  EXPECT_EQ(members("w-new").size(), 3u) << "a member without id and user id is skipped";
}

TEST_F(HouseholdTest, MergingTheSameCopyTwiceUpdatesTheSecondTime) {
  const json answer = {
      {"workspaces", json::array({entry("w1", "Home", "u1",
                                        json::array({json{{"id", "m1"}, {"user_id", "u1"}, {"status", "active"}}}))})}};
  EXPECT_EQ(merge_sync_payload(answer), (json{{"ok", true}, {"merged_workspaces", 1}}));
  // Backdated so that the last check can tell a new stamp from a kept one. A repeated invitation
  // keeps the time; a merge of an active member replaces it.
  store_exec("UPDATE household_members SET accepted_at = '2000-01-01 00:00:00'");
  EXPECT_EQ(merge_sync_payload(answer), (json{{"ok", true}, {"merged_workspaces", 1}}));
  EXPECT_EQ(store_count("household_members"), 1);
  EXPECT_NE(member("w1", "u1")["accepted_at"], "2000-01-01 00:00:00") << "active is stamped again";
}

TEST_F(HouseholdTest, MergeNeverGrantsTheOwnerRole) {
  ASSERT_TRUE(cache::create_workspace("w1", "Home", "u1").ok());
  ASSERT_TRUE(cache::invite_member("m1", "w1", "u1", "Ann", "viewer").ok());
  const json answer = {
      {"workspaces", json::array({entry("w1", "Home", "u1",
                                        json::array({json{{"id", "m1"},
                                                          {"user_id", "u1"},
                                                          {"display_name", "Ann B"},
                                                          {"role", "owner"},
                                                          {"status", "active"}},
                                                     json{{"id", "m2"}, {"user_id", "u2"}, {"role", "Owner"}}}))})}};
  const json merged = merge_sync_payload(answer);
  EXPECT_EQ(merged["merged_workspaces"], 1);
  // Only the role is refused, in any case of letters. The rest of the member is still merged: m1
  // keeps its local "viewer" but takes the new name and status, and m2 is added with the default
  // "member". The workspace still counts as merged.
  EXPECT_EQ(merged["partial_errors"],
            (json::array({"member role m1: Role 'owner' cannot be granted: a workspace's owner is the user who "
                          "created it",
                          "member role m2: Role 'Owner' cannot be granted: a workspace's owner is the user who "
                          "created it"})));
  EXPECT_EQ(store_text("SELECT group_concat(id || '=' || display_name || '/' || role || '/' || status, ',') FROM "
                       "(SELECT * FROM household_members ORDER BY id)"),
            "m1=Ann B/viewer/active,m2=/member/pending");
}

TEST_F(HouseholdTest, MergeListsEachStoreFailureAndGoesOn) {
  ASSERT_TRUE(cache::create_workspace("w-other", "Other", "u9").ok());
  ASSERT_TRUE(cache::invite_member("m-taken", "w-other", "u9", "Zed", "member").ok());
  // The triggers make two chosen statements fail with known texts: the insert of w-bad and the
  // status change of m-stuck. Other rows pass untouched.
  store_exec(
      "CREATE TRIGGER no_bad_workspace BEFORE INSERT ON household_workspaces WHEN NEW.workspace_id = 'w-bad' "
      "BEGIN SELECT RAISE(ABORT, 'refused workspace'); END;"
      "CREATE TRIGGER no_activation BEFORE UPDATE OF status ON household_members WHEN NEW.id = 'm-stuck' "
      "BEGIN SELECT RAISE(ABORT, 'refused status'); END;");
  // Two more failures need no trigger: m-taken is already the id of a member of another workspace,
  // and the second w1 entry is inserted like a new workspace although the first has just created
  // it.
  const json answer = {
      {"workspaces", json::array({entry("w-bad", "Bad", "u", json::array({json{{"id", "m-never"}, {"user_id", "u1"}}})),
                                  entry("w1", "Home", "u1",
                                        json::array({json{{"id", "m-taken"}, {"user_id", "u5"}},
                                                     json{{"id", "m-stuck"}, {"user_id", "u6"}, {"status", "active"}},
                                                     json{{"id", "m-fine"}, {"user_id", "u7"}}})),
                                  entry("w1", "Home again", "u1", json::array())})}};
  const json merged = merge_sync_payload(answer);
  // Only the first w1 entry counts. Failures of its members do not take that away, and the errors
  // are listed in the order of the copy.
  EXPECT_EQ(merged["merged_workspaces"], 1);
  EXPECT_EQ(merged["partial_errors"],
            (json::array({"workspace w-bad: Failed to create workspace: refused workspace",
                          "member invite m-taken: Failed to invite member: UNIQUE constraint failed: "
                          "household_members.id",
                          "member activate m-stuck: Failed to update member status: refused status",
                          "workspace w1: Failed to create workspace: UNIQUE constraint failed: "
                          "household_workspaces.workspace_id"})));
  // Inviting and activating are separate writes, so the refused activation leaves the invited row
  // in place.
  EXPECT_EQ(member("w1", "u6")["status"], "pending");
  EXPECT_EQ(member("w1", "u7")["id"], "m-fine");
  EXPECT_EQ(members("w-bad").size(), 0u) << "a workspace that failed merges no members";
}

}  // namespace
}  // namespace wexo::teller::household
