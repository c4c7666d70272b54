// The account server's backup slot and pairing relay through its HTTP face:
// one bundle per account, never another account's; codes found only by the
// account that registered them, completed once, collected once.
#include <gtest/gtest.h>

#include <string>

#include "account_server/account_fixture.h"

namespace wexo::testing {
namespace {

// Drives the backup slot and the pairing routes over HTTP as two verified accounts, ada and bob,
// with a server of their own for each test. Requests go through call, which adds the bearer token
// and an optional JSON body and returns the parsed reply. The tests are sequences: each step
// relies on what the earlier ones left on the server, and bob's calls are placed where a leak or a
// side effect between accounts would show.
const json kBundle = {{"ciphertext", "Y2lwaGVy"},
                      {"nonce", "bm9uY2U="},
                      {"salt", "c2FsdA=="},
                      {"synced_at", 1765000000.5},
                      {"version", 1}};

class VaultAndPairingRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    ada_ = verified_account(server_, "ada@example.com", "a long enough password")["access_token"];
    bob_ = verified_account(server_, "bob@example.com", "another long password")["access_token"];
  }

  // A null body means no body and no Content-Type header. The Authorization header is sent in
  // either case, so a bad token is tested by passing its text.
  Reply call(const std::string& token, const std::string& method, const std::string& target,
             const json& body = nullptr) {
    HttpCall request{.method = method, .target = target, .headers = {{"Authorization", "Bearer " + token}}};
    if (!body.is_null()) {
      request.headers["Content-Type"] = "application/json";
      request.body = body.dump();
    }
    return as_reply(server_.send(request));
  }

  AccountServer server_;
  std::string ada_, bob_;
};

TEST_F(VaultAndPairingRoutes, OneBundlePerAccountUntilItIsDeleted) {
  const Reply empty = call(ada_, "GET", "/vault/sync");
  EXPECT_EQ(empty.status, 404);
  EXPECT_NE(empty.body.dump().find("No vault bundle"), std::string::npos) << empty.body;

  EXPECT_EQ(call(ada_, "PUT", "/vault/sync", kBundle).body, (json{{"status", "ok"}}));
  EXPECT_EQ(call(ada_, "GET", "/vault/sync").body, kBundle);
  EXPECT_EQ(call(bob_, "GET", "/vault/sync").status, 404) << "another account sees no bundle";

  // A second PUT replaces the bundle rather than being refused or kept beside the first; the GET
  // below must return only the newer one.
  json newer = kBundle;
  newer["ciphertext"] = "bmV3ZXI=";
  ASSERT_EQ(call(ada_, "PUT", "/vault/sync", newer).status, 200);
  EXPECT_EQ(call(ada_, "GET", "/vault/sync").body, newer);

  EXPECT_EQ(call(ada_, "DELETE", "/vault/sync").body, (json{{"status", "deleted"}}));
  // Deleting an empty slot answers 404, so a repeated DELETE does not report success.
  EXPECT_EQ(call(ada_, "DELETE", "/vault/sync").status, 404);
  EXPECT_EQ(call(ada_, "GET", "/vault/sync").status, 404);
}

TEST_F(VaultAndPairingRoutes, BundlesNeedATokenAndTheirFiveMembers) {
  EXPECT_EQ(call("not-a-token", "GET", "/vault/sync").status, 401);
  EXPECT_EQ(call("not-a-token", "PUT", "/vault/sync", kBundle).status, 401);
  // Removes one member at a time from a complete bundle, so each refusal can only come from that
  // member.
  for (const char* member : {"ciphertext", "nonce", "salt", "synced_at", "version"}) {
    json partial = kBundle;
    partial.erase(member);
    const Reply refused = call(ada_, "PUT", "/vault/sync", partial);
    EXPECT_EQ(refused.status, 400) << member;
  }
  // The version is present and a number here; only its sign is wrong.
  json negative = kBundle;
  negative["version"] = -1;
  EXPECT_EQ(call(ada_, "PUT", "/vault/sync", negative).status, 400);
  EXPECT_EQ(call(ada_, "GET", "/vault/sync").status, 404) << "nothing refused was stored";
}

TEST_F(VaultAndPairingRoutes, APairingCodeServesItsOwnAccountOnce) {
  const Reply opened = call(ada_, "POST", "/pair/register", {{"mobile_pubkey", "UEhPTkUgS0VZ"}});
  ASSERT_EQ(opened.status, 200) << opened.body;
  const std::string code = opened.body["code"];
  ASSERT_EQ(code.size(), 6u);
  EXPECT_EQ(opened.body["expires_in"], 600);

  EXPECT_EQ(call(bob_, "GET", "/pair/pending?code=" + code).status, 404) << "another account cannot see the key";
  // Seven characters long, so it can never equal the six-character code issued above.
  EXPECT_EQ(refusal_code(call(ada_, "GET", "/pair/pending?code=000000x")), "PAIRING_CODE_NOT_FOUND");
  // Looking at the pending key does not use up the code: the completion below still succeeds.
  EXPECT_EQ(call(ada_, "GET", "/pair/pending?code=" + code).body, (json{{"mobile_pubkey", "UEhPTkUgS0VZ"}}));

  const json answer = {{"code", code}, {"desktop_pubkey", "REVTS1RPUA=="}, {"encrypted_blob", "QkxPQg=="}};
  // Tried before ada's own completion, which must then still work: a refused attempt from another
  // account leaves the pairing open.
  EXPECT_EQ(call(bob_, "POST", "/pair/complete", answer).status, 404);
  EXPECT_EQ(call(ada_, "POST", "/pair/complete", answer).body, (json{{"status", "ok"}}));
  EXPECT_EQ(call(ada_, "POST", "/pair/complete", answer).status, 404) << "completed once";
  EXPECT_EQ(call(ada_, "GET", "/pair/pending?code=" + code).status, 404);

  // As with completion, bob's refused attempt comes first and must not consume the result that ada
  // collects next.
  EXPECT_EQ(call(bob_, "GET", "/pair/result?code=" + code).status, 404);
  EXPECT_EQ(call(ada_, "GET", "/pair/result?code=" + code).body,
            (json{{"status", "complete"}, {"desktop_pubkey", "REVTS1RPUA=="}, {"encrypted_blob", "QkxPQg=="}}));
  EXPECT_EQ(call(ada_, "GET", "/pair/result?code=" + code).status, 404) << "collected once";
}

TEST_F(VaultAndPairingRoutes, AnAccountHasAFewCodesAtATime) {
  // Five codes stay open because none of them is completed, so the sixth registration meets the
  // limit.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(call(ada_, "POST", "/pair/register", {{"mobile_pubkey", "a2V5"}}).status, 200) << i;
  }
  EXPECT_EQ(refusal_code(call(ada_, "POST", "/pair/register", {{"mobile_pubkey", "a2V5"}})), "too_many_pairings");
  // The limit is counted per account, so bob can still register while ada is at hers.
  EXPECT_EQ(call(bob_, "POST", "/pair/register", {{"mobile_pubkey", "a2V5"}}).status, 200);
  EXPECT_EQ(call("not-a-token", "POST", "/pair/register", {{"mobile_pubkey", "a2V5"}}).status, 401);
}

}  // namespace
}  // namespace wexo::testing
