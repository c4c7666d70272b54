// The account server's household copies, through the real executable: each
// account keeps its own copy, pushes merge into it, bad pushes and missing
// tokens are refused; then the pure check and merge.
#include "server/households.h"

#include <gtest/gtest.h>

#include "account_server/account_fixture.h"

namespace wexo::testing {
namespace {

using server::kMaxHouseholdTextBytes;
using server::kMaxHouseholdWorkspaces;

constexpr const char* kPath = "/api/v1/household/sync";

// The body is taken as text, not json, so that a case can send something that does not parse.
Reply push(const AccountServer& server, const std::string& token, const std::string& body) {
  return as_reply(server.send({.method = "POST",
                               .target = kPath,
                               .headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}},
                               .body = body}));
}

Reply pull(const AccountServer& server, const std::string& token) {
  return as_reply(server.send({.target = kPath, .headers = {{"Authorization", "Bearer " + token}}}));
}

// The workspace_id is deliberately not that of any entry, so a pull shows whether the server
// replaced it with the id of the entry around the member. A null accepted_at stands for an
// invitation not yet accepted.
json member(const char* id, const char* user_id, const char* role, const char* status) {
  return {{"id", id},
          {"workspace_id", "ignored"},
          {"user_id", user_id},
          {"display_name", user_id},
          {"role", role},
          {"status", status},
          {"invited_at", "2024-01-01 00:00:00"},
          {"accepted_at", nullptr}};
}

// The owner is "u1" in each entry unless a test overwrites it, as the merge test does.
json entry(const char* id, const char* name, json members) {
  return {{"workspace", {{"workspace_id", id}, {"name", name}, {"owner_user_id", "u1"}, {"created_at", "2024-01-01"}}},
          {"members", std::move(members)}};
}

json body_of(json entries) { return {{"version", 1}, {"workspaces", std::move(entries)}}; }

TEST(AccountServerHouseholds, EachAccountKeepsItsOwnMergedCopy) {
  AccountServer server;
  const std::string ada = verified_account(server, "ada@example.test", "ada password 1")["access_token"];
  const std::string bob = verified_account(server, "bob@example.test", "bob password 1")["access_token"];
  // An account that has pushed nothing gets a well-formed empty copy, not an error.
  EXPECT_EQ(pull(server, ada).body, (json{{"version", 1}, {"workspaces", json::array()}}));

  const Reply first =
      push(server, ada,
           body_of(json::array({entry("w1", "Home", json::array({member("m1", "u1", "admin", "active")})),
                                entry("w2", "Cabin", json::array())}))
               .dump());
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.body, (json{{"ok", true}, {"workspace_count", 2}}));
  // A second installation that has not pulled pushes only what it has.
  const Reply second = push(
      server, ada,
      body_of(json::array({entry("w1", "Our home", json::array({member("m9", "u2", "viewer", "pending")}))})).dump());
  ASSERT_EQ(second.status, 200) << second.body;
  // The count is of the merged copy, not of the push: one workspace was sent, but w2 from the
  // first push is still there. Leaving a workspace out of a push does not delete it.
  EXPECT_EQ(second.body["workspace_count"], 2);

  const Reply copy = pull(server, ada);
  ASSERT_EQ(copy.status, 200) << copy.body;
  ASSERT_EQ(copy.body["workspaces"].size(), 2u) << copy.body;
  // Merging keeps the stored order, so w1 is still first and w2 second. Its new name has replaced
  // "Home", and member m9 follows m1, although the second push did not list m1.
  const json& home = copy.body["workspaces"][0];
  EXPECT_EQ(home["workspace"]["name"], "Our home");
  ASSERT_EQ(home["members"].size(), 2u);
  EXPECT_EQ(home["members"][1]["id"], "m9");
  EXPECT_EQ(home["members"][1]["workspace_id"], "w1") << "a member belongs to the entry it came in";
  EXPECT_EQ(copy.body["workspaces"][1]["workspace"]["name"], "Cabin");

  EXPECT_EQ(pull(server, bob).body["workspaces"], json::array()) << "another account sees nothing of it";
}

TEST(AccountServerHouseholds, BadPushesAndMissingTokensAreRefused) {
  AccountServer server;
  const std::string ada = verified_account(server, "ada@example.test", "ada password 1")["access_token"];
  struct Case {
    const char* name;
    std::string body;
    const char* code;
  };
  // These three entries differ from a good one in a single field each, so the refusal can only
  // come from that field. The long name is one byte over the limit.
  json no_id = entry("", "Home", json::array());
  json long_name = entry("w1", "", json::array());
  long_name["workspace"]["name"] = std::string(kMaxHouseholdTextBytes + 1, 'x');
  // The innermost pairs form one object, so the list holds a single member whose user_id is the
  // number 7 instead of a string.
  json bad_member = entry("w1", "Home", json::array({{{"id", "m1"}, {"user_id", 7}}}));
  // The "too many" row repeats one workspace id, so merging would leave a single workspace. It is
  // still refused, because the check counts the entries as they were sent.
  const Case cases[] = {
      {"not JSON", "{", "INVALID_JSON"},
      {"no list", R"({"version":1})", "INVALID_HOUSEHOLD"},
      {"empty workspace id", body_of(json::array({no_id})).dump(), "INVALID_HOUSEHOLD"},
      {"long name", body_of(json::array({long_name})).dump(), "INVALID_HOUSEHOLD"},
      {"member user id not text", body_of(json::array({bad_member})).dump(), "INVALID_HOUSEHOLD"},
      {"too many", body_of(json(std::vector<json>(kMaxHouseholdWorkspaces + 1, entry("w", "n", json::array())))).dump(),
       "INVALID_HOUSEHOLD"},
  };
  for (const Case& c : cases) {
    const Reply refused = push(server, ada, c.body);
    EXPECT_EQ(refused.status, 400) << c.name;
    EXPECT_EQ(refusal_code(refused), c.code) << c.name;
  }
  // One pull after the loop covers all the rows: had any of them stored something, the list would
  // not be empty.
  EXPECT_EQ(pull(server, ada).body["workspaces"], json::array()) << "nothing of a refused push is kept";
  // The pushed body is valid, so only the token can be the reason for the 401. The empty token
  // sends a header of just "Bearer " with nothing after it.
  for (const char* token : {"", "not-a-token"}) {
    EXPECT_EQ(pull(server, token).status, 401) << token;
    EXPECT_EQ(push(server, token, body_of(json::array()).dump()).status, 401) << token;
  }
}

TEST(AccountServerHouseholds, TheCopyHoldsABoundedNumberOfWorkspaces) {
  AccountServer server;
  const std::string ada = verified_account(server, "ada@example.test", "ada password 1")["access_token"];
  // Ids run from w<from> to w<from + count - 1>: batch(0, 3) gives w0, w1 and w2. Batches that
  // overlap therefore name the same workspaces.
  const auto batch = [](int from, int count) {
    json entries = json::array();
    for (int i = from; i < from + count; ++i)
      entries.push_back(entry(("w" + std::to_string(i)).c_str(), "n", json::array()));
    return body_of(entries).dump();
  };
  ASSERT_EQ(push(server, ada, batch(0, kMaxHouseholdWorkspaces)).status, 200);
  // This push holds a single new workspace, well within what one push may carry. The refusal is
  // about the total it would bring the copy to, hence 413 here and not the 400 of an oversized
  // push.
  const Reply full = push(server, ada, batch(kMaxHouseholdWorkspaces, 1));
  EXPECT_EQ(full.status, 413);
  EXPECT_EQ(refusal_code(full), "HOUSEHOLD_COPY_FULL");
  EXPECT_EQ(push(server, ada, batch(0, 3)).status, 200) << "known workspaces still merge";
  // The size is still exactly the limit: the refused workspace was not added, and the three known
  // ones were merged without being counted twice.
  EXPECT_EQ(pull(server, ada).body["workspaces"].size(), kMaxHouseholdWorkspaces);
}

TEST(AccountServerHouseholds, CheckReducesAndMergeKeepsStoredIdentity) {
  // The pushed entry disagrees with the stored one below in name, owner, and the first member's
  // id, role, status and acceptance time, so each check shows which side wins.
  json pushed_entry =
      entry("w1", "Renamed",
            json::array({member("m-new", "u1", "viewer", "active"), member("m-2", "u2", "member", "pending")}));
  pushed_entry["workspace"]["owner_user_id"] = "u-other";
  pushed_entry["extra"] = "dropped";
  pushed_entry["members"][0]["secret"] = "dropped";
  pushed_entry["members"][0]["accepted_at"] = "2024-02-02 00:00:00";
  // The check and the merge are called directly, without a server. The merge takes the checked
  // value, so a refusal has to end the test here.
  auto checked = server::checked_household_push(body_of(json::array({pushed_entry})));
  ASSERT_TRUE(checked.ok()) << checked.refusal().message;
  // Unknown keys are dropped without a refusal, at the level of the entry and of the member.
  EXPECT_FALSE(checked.value()[0].contains("extra"));
  EXPECT_FALSE(checked.value()[0]["members"][0].contains("secret"));

  const json stored = json::array({entry("w1", "Home", json::array({member("m-1", "u1", "admin", "pending")}))});
  const json merged = server::merged_household_copy(stored, checked.value());
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0]["workspace"]["name"], "Renamed");
  EXPECT_EQ(merged[0]["workspace"]["owner_user_id"], "u1") << "the first owner stays";
  ASSERT_EQ(merged[0]["members"].size(), 2u);
  // Members are matched by user_id, not by id: m-new and m-1 are both u1, so they become one
  // member. It keeps the stored id, while role goes from admin to viewer, status from pending to
  // active, and accepted_at from null to the pushed time.
  const json& kept = merged[0]["members"][0];
  EXPECT_EQ(kept["id"], "m-1") << "the stored member's id stays";
  EXPECT_EQ(kept["role"], "viewer");
  EXPECT_EQ(kept["status"], "active");
  EXPECT_EQ(kept["accepted_at"], "2024-02-02 00:00:00");
  EXPECT_EQ(kept["invited_at"], "2024-01-01 00:00:00");
  // No stored member has user u2, so this one is appended with the id it was pushed with.
  EXPECT_EQ(merged[0]["members"][1]["id"], "m-2");
}

}  // namespace
}  // namespace wexo::testing
