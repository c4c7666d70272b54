// Household workspaces and members: orders, re-invitations, the "active"
// stamp, the all-or-nothing deletion and the failure texts.
#include "teller/cache/households.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Adds nothing to the base fixture, which supplies the store and the captured log. Several tests
// read a whole table without a WHERE clause, so each one counts on starting with no household
// rows.
class HouseholdsTest : public testing::StoreTest {};

// The values of `key` of each object, in order.
std::vector<std::string> values_of(const std::vector<json>& objects, const char* key) {
  std::vector<std::string> out;
  // `at` throws when the key is missing and `get` throws when the value is not a string, so a
  // malformed object ends the test instead of being compared as an empty text.
  for (const json& object : objects) out.push_back(object.at(key).get<std::string>());
  return out;
}

std::vector<json> members_of(std::string_view workspace_id) {
  auto members = list_workspace_members(workspace_id);
  // A function that returns a value cannot use ASSERT, so a failed read is recorded here and
  // answered with an empty list. Callers that go on to use `front()` have to check the size first.
  EXPECT_TRUE(members.ok()) << members.error();
  return members.ok() ? *members : std::vector<json>{};
}

// T is deduced from the argument, so the same helper takes a plain Status and invite_member's
// result, which carries an id.
template <class T>
void expect_ok(const Result<T>& result) {
  EXPECT_TRUE(result.ok()) << result.error();
}

TEST_F(HouseholdsTest, WorkspacesComeBackNewestFirstWithTheirFields) {
  expect_ok(create_workspace("w-old", "Old home", "u1"));
  expect_ok(create_workspace("w-new", "New home", "u2"));
  expect_ok(create_workspace("w-mid", "Middle", "u3"));
  // Rows created within one second would share a stamp, so the times are set by hand. The expected
  // order new, mid, old is neither the order of creation (old, new, mid) nor alphabetical in
  // either direction, so it can come only from created_at.
  store_exec("UPDATE household_workspaces SET created_at = '2024-01-01 00:00:00' WHERE workspace_id = 'w-old';"
             "UPDATE household_workspaces SET created_at = '2024-03-01 00:00:00' WHERE workspace_id = 'w-new';"
             "UPDATE household_workspaces SET created_at = '2024-02-01 00:00:00' WHERE workspace_id = 'w-mid';");
  auto workspaces = list_workspaces();
  ASSERT_TRUE(workspaces.ok()) << workspaces.error();
  EXPECT_EQ(values_of(*workspaces, "workspace_id"), (std::vector<std::string>{"w-new", "w-mid", "w-old"}));
  // The json type keeps its keys sorted, so the dumped text is stable. Comparing the whole text
  // also catches a field that is added or dropped.
  EXPECT_EQ(workspaces->front().dump(),
            R"({"created_at":"2024-03-01 00:00:00","name":"New home","owner_user_id":"u2","workspace_id":"w-new"})");
}

TEST_F(HouseholdsTest, NewWorkspaceIsStampedByTheDatabaseClock) {
  expect_ok(create_workspace("w1", "Home", "owner"));
  // The clock may tick between the insert and this query: a row stamped at 12:00:00 and checked at
  // 12:00:01 still passes through the second comparison. Anything older, or in another time zone
  // or format, gives 0.
  EXPECT_EQ(store_text("SELECT created_at = datetime('now') OR created_at = datetime('now', '-1 second') "
                       "FROM household_workspaces"),
            "1");
  auto workspaces = list_workspaces();
  ASSERT_TRUE(workspaces.ok());
  ASSERT_EQ(workspaces->size(), 1u);
  // 19 characters is the length of "2024-03-01 00:00:00", the form without fractions or a zone.
  EXPECT_EQ(workspaces->front()["created_at"].get<std::string>().size(), 19u);
}

TEST_F(HouseholdsTest, CreatingAnExistingWorkspaceFailsAndKeepsIt) {
  expect_ok(create_workspace("w1", "Home", "owner"));
  const Status again = create_workspace("w1", "Other", "someone");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Failed to create workspace: UNIQUE constraint failed: household_workspaces.workspace_id");
  // Name and owner are both checked because an insert that replaced the row on conflict would have
  // left "Other/someone" here.
  EXPECT_EQ(store_text("SELECT name || '/' || owner_user_id FROM household_workspaces"), "Home/owner");
}

TEST_F(HouseholdsTest, UpdateWorkspaceRenamesOnlyThatWorkspace) {
  expect_ok(create_workspace("w1", "Home", "owner"));
  expect_ok(create_workspace("w2", "Cabin", "owner"));
  expect_ok(update_workspace("w1", "Our home"));
  // An id that no row has is a success that changes nothing, so the status does not tell a caller
  // whether the workspace exists.
  expect_ok(update_workspace("missing", "Nobody"));
  // The inner ORDER BY fixes the order in which group_concat meets the rows; without it the joined
  // text would depend on how the table is scanned.
  EXPECT_EQ(store_text("SELECT group_concat(workspace_id || '=' || name, ',') FROM "
                       "(SELECT * FROM household_workspaces ORDER BY workspace_id)"),
            "w1=Our home,w2=Cabin");
}

TEST_F(HouseholdsTest, NewMemberIsPendingWithoutAcceptance) {
  expect_ok(invite_member("m1", "w1", "u1", "Ann", "admin"));
  const auto members = members_of("w1");
  ASSERT_EQ(members.size(), 1u);
  const json& m = members.front();
  EXPECT_EQ(m["id"], "m1");
  EXPECT_EQ(m["workspace_id"], "w1");
  EXPECT_EQ(m["user_id"], "u1");
  EXPECT_EQ(m["display_name"], "Ann");
  EXPECT_EQ(m["role"], "admin");
  EXPECT_EQ(m["status"], "pending");
  // The key is present and holds null: a member who has not accepted still has the field.
  EXPECT_TRUE(m["accepted_at"].is_null());
  EXPECT_EQ(m["invited_at"].get<std::string>().size(), 19u);
  // The eight fields checked above are the whole object, so a column added to the answer has to be
  // added to this test.
  EXPECT_EQ(m.size(), 8u);
}

TEST_F(HouseholdsTest, ReinvitingAMemberKeepsItsIdStatusAndTimes) {
  expect_ok(invite_member("m1", "w1", "u1", "Ann", "member"));
  expect_ok(update_member("m1", std::nullopt, std::nullopt, "active"));
  // Both times are moved to the past because a fresh stamp could fall in the same second as the
  // old one, and a re-invitation that renewed them would go unnoticed.
  store_exec("UPDATE household_members SET invited_at = '2024-01-01 00:00:00', accepted_at = '2024-01-02 00:00:00'");
  auto again = invite_member("m2", "w1", "u1", "Annie", "viewer");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, "m1") << "the stored member's id, not the one offered";
  // The same id for the same pair is a plain re-invitation too.
  expect_ok(invite_member("m1", "w1", "u1", "Annie B", "viewer"));
  const auto members = members_of("w1");
  ASSERT_EQ(members.size(), 1u);
  // Name and role follow the latest invitation (Ann/member, then Annie/viewer, then Annie
  // B/viewer), while the id, the status and both times stay as first stored.
  EXPECT_EQ(members.front().dump(),
            R"({"accepted_at":"2024-01-02 00:00:00","display_name":"Annie B","id":"m1","invited_at":"2024-01-01 00:00:00",)"
            R"("role":"viewer","status":"active","user_id":"u1","workspace_id":"w1"})");
}

TEST_F(HouseholdsTest, InvitingWithAnotherMembersIdFails) {
  expect_ok(invite_member("m1", "w1", "u1", "Ann", "member"));
  // The pair w1/u2 is new, so this is no re-invitation: the offered id belongs to Ann's row, and
  // the call has to fail rather than turn her row into Bob's.
  const auto clash = invite_member("m1", "w1", "u2", "Bob", "member");
  ASSERT_FALSE(clash.ok());
  EXPECT_EQ(clash.error(), "Failed to invite member: UNIQUE constraint failed: household_members.id");
  EXPECT_EQ(store_count("household_members"), 1);
  // The same user in another workspace is another member.
  expect_ok(invite_member("m2", "w2", "u1", "Ann", "member"));
  EXPECT_EQ(store_count("household_members"), 2);
}

TEST_F(HouseholdsTest, UpdateMemberSetsOnlyTheGivenValues) {
  struct Case {
    const char* name;
    // nullopt leaves the column as it is, while an empty text is written like any other value; the
    // last case therefore ends as "//".
    std::optional<std::string_view> display_name, role, status;
    const char* expected;  // display_name/role/status afterwards
  };
  const Case cases[] = {
      {"nothing given", std::nullopt, std::nullopt, std::nullopt, "Ann/member/pending"},
      {"display name", "Annie", std::nullopt, std::nullopt, "Annie/member/pending"},
      {"role", std::nullopt, "viewer", std::nullopt, "Ann/viewer/pending"},
      {"status", std::nullopt, std::nullopt, "declined", "Ann/member/declined"},
      {"all three", "Annie", "admin", "paused", "Annie/admin/paused"},
      {"empty texts are values", "", "", "", "//"},
  };
  for (const Case& c : cases) {
    // Inviting m1 again would not reset it, since a re-invitation keeps the stored status:
    // "declined" from one case would still be there in the next. The rows have to go first.
    store_exec("DELETE FROM household_members");
    expect_ok(invite_member("m1", "w1", "u1", "Ann", "member"));
    expect_ok(invite_member("m2", "w1", "u2", "Bob", "member"));
    const Status updated = update_member("m1", c.display_name, c.role, c.status);
    EXPECT_TRUE(updated.ok()) << c.name << ": " << updated.error();
    EXPECT_EQ(store_text("SELECT display_name || '/' || role || '/' || status FROM household_members WHERE id = 'm1'"),
              c.expected)
        << c.name;
    EXPECT_EQ(store_text("SELECT display_name || '/' || role || '/' || status FROM household_members WHERE id = 'm2'"),
              "Bob/member/pending")
        << c.name << ": the other member stays";
    // None of the statuses in these cases is "active", the one value that stamps accepted_at.
    EXPECT_EQ(store_text("SELECT count(*) FROM household_members WHERE accepted_at IS NOT NULL"), "0") << c.name;
  }
  // An unknown member is a success too, even with a status that would stamp the acceptance.
  expect_ok(update_member("nobody", "X", "Y", "active"));
}

TEST_F(HouseholdsTest, ActiveStatusStampsAcceptanceEveryTime) {
  expect_ok(invite_member("m1", "w1", "u1", "Ann", "member"));
  expect_ok(update_member("m1", std::nullopt, std::nullopt, "Active"));
  EXPECT_EQ(store_text("SELECT accepted_at FROM household_members"), "<null>") << "the case must match exactly";
  expect_ok(update_member("m1", std::nullopt, std::nullopt, "active"));
  // These stamps run from year down to second with fixed widths, so comparing them as text
  // compares them in time.
  EXPECT_EQ(store_text("SELECT accepted_at >= datetime('now', '-1 second') FROM household_members"), "1");
  // Backdated so that the second stamp can be told from the first, which may have been made in the
  // same second.
  store_exec("UPDATE household_members SET accepted_at = '2020-01-01 00:00:00'");
  expect_ok(update_member("m1", "Ann B", std::nullopt, "active"));
  EXPECT_EQ(store_text("SELECT accepted_at > '2020-01-01 00:00:00' FROM household_members"), "1")
      << "stamped again for a member that was active";
  // The stamp outlives the status, so a filled accepted_at does not mean that the member is active
  // now; the status column has to be read for that.
  expect_ok(update_member("m1", std::nullopt, std::nullopt, "pending"));
  EXPECT_NE(store_text("SELECT accepted_at FROM household_members"), "<null>") << "another status keeps the stamp";
}

// Each value is written by its own update, in the order name, role, status, accepted_at, and
// nothing undoes the earlier ones. In the "role" case the name update passes the trigger because
// the role is unchanged in it, then the role update is refused, which leaves Annie/member/pending.
// In the last case the member ends up active without a stamp.
TEST_F(HouseholdsTest, UpdateMemberStopsAtTheFirstFailureKeepingEarlierChanges) {
  struct Case {
    const char* name;
    const char* trigger_when;  // the update that the trigger refuses
    const char* error;
    const char* expected;  // display_name/role/status afterwards
  };
  const Case cases[] = {
      {"display name", "NEW.display_name <> OLD.display_name", "Failed to update member: refused", "Ann/member/pending"},
      {"role", "NEW.role <> OLD.role", "Failed to update member role: refused", "Annie/member/pending"},
      {"status", "NEW.status <> OLD.status", "Failed to update member status: refused", "Annie/admin/pending"},
      {"accepted_at", "NEW.accepted_at IS NOT NULL", "Failed to update accepted_at: refused", "Annie/admin/active"},
  };
  for (const Case& c : cases) {
    store_exec("DELETE FROM household_members");
    expect_ok(invite_member("m1", "w1", "u1", "Ann", "member"));
    // RAISE(ABORT) undoes just the statement that fired the trigger and passes 'refused' out as
    // the error text, which update_member puts behind the prefix for the step that failed.
    store_exec(std::string("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON household_members WHEN ") + c.trigger_when +
               " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const Status updated = update_member("m1", "Annie", "admin", "active");
    // Dropped before the assertions: a failed ASSERT leaves the function at once, and the trigger
    // would stay on the connection.
    store_exec("DROP TRIGGER temp.refuse");
    ASSERT_FALSE(updated.ok()) << c.name;
    EXPECT_EQ(updated.error(), c.error) << c.name;
    EXPECT_EQ(store_text("SELECT display_name || '/' || role || '/' || status FROM household_members"), c.expected)
        << c.name;
  }
}

TEST_F(HouseholdsTest, RemoveMemberDeletesOnlyThatMember) {
  expect_ok(invite_member("m1", "w1", "u1", "Ann", "member"));
  expect_ok(invite_member("m2", "w1", "u2", "Bob", "member"));
  expect_ok(remove_member("m1"));
  expect_ok(remove_member("missing"));
  EXPECT_EQ(values_of(members_of("w1"), "id"), std::vector<std::string>{"m2"});
}

TEST_F(HouseholdsTest, DeletingAWorkspaceRemovesItsMembersOnly) {
  expect_ok(create_workspace("w1", "Home", "u1"));
  expect_ok(create_workspace("w2", "Cabin", "u1"));
  expect_ok(invite_member("m1", "w1", "u1", "Ann", "admin"));
  expect_ok(invite_member("m2", "w1", "u2", "Bob", "member"));
  // The same user as m1 in another workspace, so a deletion that went by user instead of workspace
  // would be caught.
  expect_ok(invite_member("m3", "w2", "u1", "Ann", "admin"));
  expect_ok(delete_workspace("w1"));
  expect_ok(delete_workspace("missing"));
  EXPECT_EQ(store_text("SELECT group_concat(workspace_id) FROM household_workspaces"), "w2");
  EXPECT_EQ(store_text("SELECT group_concat(id) FROM household_members"), "m3");
}

TEST_F(HouseholdsTest, FailedWorkspaceDeletionKeepsWorkspaceAndMembersTogether) {
  struct Case {
    const char* name;
    const char* trigger;
    const char* error;
  };
  const Case cases[] = {
      {"members", "BEFORE DELETE ON household_members", "Failed to delete members: refused"},
      {"workspace", "BEFORE DELETE ON household_workspaces", "Failed to delete workspace: refused"},
  };
  for (const Case& c : cases) {
    // The failed deletion of the previous case leaves its rows in place, and creating w1 again
    // would break the unique key.
    store_exec("DELETE FROM household_workspaces; DELETE FROM household_members;");
    expect_ok(create_workspace("w1", "Home", "u1"));
    expect_ok(invite_member("m1", "w1", "u1", "Ann", "admin"));
    expect_ok(invite_member("m2", "w1", "u2", "Bob", "member"));
    store_exec(std::string("CREATE TEMP TRIGGER refuse ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const Status deleted = delete_workspace("w1");
    store_exec("DROP TRIGGER temp.refuse");
    ASSERT_FALSE(deleted.ok()) << c.name;
    EXPECT_EQ(deleted.error(), c.error) << c.name;
    // Whichever of the two deletes is refused, neither table loses a row: the two have to stay in
    // one transaction.
    EXPECT_EQ(store_count("household_workspaces"), 1) << c.name;
    EXPECT_EQ(store_count("household_members"), 2) << c.name << ": the members' deletion was rolled back";
  }
}

TEST_F(HouseholdsTest, MemberListsPutTheEarliestInvitationFirst) {
  expect_ok(invite_member("late", "w1", "u1", "Ann", "member"));
  expect_ok(invite_member("early", "w1", "u2", "Bob", "member"));
  expect_ok(invite_member("middle", "w1", "u3", "Cy", "member"));
  expect_ok(invite_member("other", "w2", "u1", "Ann", "member"));
  // No workspace row is created in this test, neither for "gone" nor for w1 and w2: invite_member
  // does not ask for one.
  expect_ok(invite_member("orphan-b", "gone", "u9", "Zed", "member"));
  expect_ok(invite_member("orphan-a", "gone", "u8", "Yan", "member"));
  store_exec("UPDATE household_members SET invited_at = '2024-01-03 00:00:00' WHERE id = 'late';"
             "UPDATE household_members SET invited_at = '2024-01-01 00:00:00' WHERE id = 'early';"
             "UPDATE household_members SET invited_at = '2024-01-02 00:00:00' WHERE id = 'middle';"
             "UPDATE household_members SET invited_at = '2024-01-05 00:00:00' WHERE id = 'orphan-b';"
             "UPDATE household_members SET invited_at = '2024-01-04 00:00:00' WHERE id = 'orphan-a';");
  EXPECT_EQ(values_of(members_of("w1"), "id"), (std::vector<std::string>{"early", "middle", "late"}));
  // A workspace without members gives an empty list, not an error.
  EXPECT_TRUE(members_of("nobody").empty());

  auto all = list_all_members_by_workspace();
  ASSERT_TRUE(all.ok()) << all.error();
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ(values_of(all->at("w1"), "id"), (std::vector<std::string>{"early", "middle", "late"}));
  EXPECT_EQ(values_of(all->at("w2"), "id"), std::vector<std::string>{"other"});
  EXPECT_EQ(values_of(all->at("gone"), "id"), (std::vector<std::string>{"orphan-a", "orphan-b"}))
      << "members of a workspace without its row are grouped too";
  EXPECT_EQ(all->at("w1").front(), members_of("w1").front()) << "the same objects as the one-workspace list";
}

TEST_F(HouseholdsTest, FindMemberIdLooksAtTheWorkspaceAndUserPair) {
  expect_ok(invite_member("m1", "w1", "u1", "Ann", "member"));
  expect_ok(invite_member("m2", "w2", "u2", "Bob", "member"));
  EXPECT_EQ(find_member_id_by_workspace_user("w1", "u1"), std::optional<std::string>("m1"));
  EXPECT_EQ(find_member_id_by_workspace_user("w2", "u2"), std::optional<std::string>("m2"));
  // Both w1 and u2 have rows, though not together, so a lookup that matched on one column alone
  // would find something here.
  EXPECT_EQ(find_member_id_by_workspace_user("w1", "u2"), std::nullopt) << "a user of another workspace";
  EXPECT_EQ(find_member_id_by_workspace_user("w3", "u1"), std::nullopt);
}

TEST_F(HouseholdsTest, UnreadableRowsAreLoggedAndLeftOut) {
  expect_ok(create_workspace("w1", "Home", "u1"));
  expect_ok(invite_member("m1", "w1", "u1", "Ann", "member"));
  // A blob where text belongs: text columns keep blobs as they are.
  store_exec("INSERT INTO household_workspaces (workspace_id, name, owner_user_id) VALUES ('w2', X'4142', 'u1');"
             "INSERT INTO household_members (id, workspace_id, user_id, display_name) VALUES ('m2', 'w1', 'u2', X'43');");
  auto workspaces = list_workspaces();
  ASSERT_TRUE(workspaces.ok());
  EXPECT_EQ(values_of(*workspaces, "workspace_id"), std::vector<std::string>{"w1"});
  EXPECT_EQ(values_of(members_of("w1"), "id"), std::vector<std::string>{"m1"});
  // One message for each list read above: the bad workspace row and the bad member row. A row that
  // cannot be read costs its list that row and no more.
  const auto skipped = log_.messages("[TellerCache] skipped row: ");
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0], "[TellerCache] skipped row: column 1 (name) holds a blob, not text");
}

TEST_F(HouseholdsTest, ReadersFailWithTheEnginesMessageWhenTheTablesAreGone) {
  // The tables are renamed, not dropped, so they can be put back. The answers are collected first
  // and checked after the second rename, because a failed ASSERT in between would leave the store
  // without its tables.
  store_exec("ALTER TABLE household_workspaces RENAME TO hw_aside; ALTER TABLE household_members RENAME TO hm_aside;");
  auto workspaces = list_workspaces();
  auto members = list_workspace_members("w1");
  auto all = list_all_members_by_workspace();
  const auto found = find_member_id_by_workspace_user("w1", "u1");
  const Status created = create_workspace("w1", "Home", "u1");
  store_exec("ALTER TABLE hw_aside RENAME TO household_workspaces; ALTER TABLE hm_aside RENAME TO household_members;");
  ASSERT_FALSE(workspaces.ok());
  EXPECT_EQ(workspaces.error(), "no such table: household_workspaces");
  ASSERT_FALSE(members.ok());
  EXPECT_EQ(members.error(), "no such table: household_members");
  ASSERT_FALSE(all.ok());
  // The lookup returns a plain optional, so a failed read looks the same to its caller as a pair
  // without a member.
  EXPECT_EQ(found, std::nullopt);
  ASSERT_FALSE(created.ok());
  // Writers put their own prefix before the engine's message, while the list functions above pass
  // it on bare.
  EXPECT_EQ(created.error(), "Failed to create workspace: no such table: household_workspaces");
}

}  // namespace
}  // namespace wexo::teller::cache
