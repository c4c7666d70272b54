// The account server's e-mail and password accounts, through the real
// executable: the whole life of an account, then each refusal.
#include <gtest/gtest.h>

#include <regex>

#include "account_server/account_fixture.h"
#include "server/code_limit.h"

namespace wexo::testing {
namespace {

// 64 lower-case hex digits, the length of 32 bytes written as hex.
const std::regex kToken("^[0-9a-f]{64}$");

// The type is tested first because get<std::string> throws on a null or a number, which would end
// the test without a useful message.
bool is_token(const json& value) { return value.is_string() && std::regex_match(value.get<std::string>(), kToken); }

// Takes one account from registration to a password reset, each step using the codes and tokens
// that the step before gave. ASSERT guards the replies that later steps read from; EXPECT is used
// where the test can go on.
TEST(AccountServerFlow, RegisterVerifySignInRefreshAndReset) {
  AccountServer server;
  const std::string email = "ada@example.test";
  const std::string password = "first password";

  // The address is sent with spaces and capitals, while every later request uses the plain
  // lower-case form. The test thus also shows that the server trims and lower-cases it.
  const Reply registered =
      post(server, "/auth/register", {{"email", "  Ada@Example.TEST "}, {"password", password}, {"name", "Ada"}});
  ASSERT_EQ(registered.status, 200) << registered.body;
  EXPECT_EQ(registered.body, (json{{"verification_required", true}, {"email", email}, {"code_delivery", "terminal"}}));
  const std::string code = server.code_for(email);
  ASSERT_TRUE(std::regex_match(code, std::regex("^[0-9]{8}$"))) << server.error_output();

  const Reply verified = post(server, "/auth/verify-email", {{"email", email}, {"code", code}});
  ASSERT_EQ(verified.status, 200) << verified.body;
  EXPECT_TRUE(is_token(verified.body["access_token"]));
  EXPECT_TRUE(is_token(verified.body["refresh_token"]));
  // Kept as the reference: /auth/me and the sign-in reply must both give exactly this object
  // later.
  const json profile = verified.body["user"];
  EXPECT_EQ(profile["email"], email);
  EXPECT_EQ(profile["name"], "Ada");
  EXPECT_EQ(profile["email_verified"], true);
  EXPECT_TRUE(std::regex_match(profile.value("created_at", ""), std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)")));
  EXPECT_FALSE(profile.value("id", "").empty());

  const Reply me = get_me(server, verified.body["access_token"]);
  ASSERT_EQ(me.status, 200) << me.body;
  EXPECT_EQ(me.body, profile);

  const Reply signed_in = post(server, "/auth/login", {{"email", email}, {"password", password}});
  ASSERT_EQ(signed_in.status, 200) << signed_in.body;
  EXPECT_EQ(signed_in.body["account"], profile);  // the same stable id
  // Held apart from the reply because it is presented twice below, and searched for in the log at
  // the end.
  const std::string refresh = signed_in.body["refresh_token"];

  const Reply refreshed = post(server, "/auth/refresh", {{"refresh_token", refresh}});
  ASSERT_EQ(refreshed.status, 200) << refreshed.body;
  EXPECT_TRUE(is_token(refreshed.body["access_token"]));
  // A refresh hands out a new refresh token as well, and the old one works once only: presenting
  // it again just below gives 401.
  EXPECT_NE(refreshed.body["refresh_token"], refresh);
  EXPECT_EQ(get_me(server, refreshed.body["access_token"]).status, 200);
  const Reply reused = post(server, "/auth/refresh", {{"refresh_token", refresh}});
  EXPECT_EQ(reused.status, 401);
  EXPECT_EQ(refusal_code(reused), "INVALID_TOKEN");

  // The reply says nothing but "ok"; the code itself comes from the server's output.
  ASSERT_EQ(post(server, "/auth/forgot-password", {{"email", email}}).body, (json{{"status", "ok"}}));
  const std::string reset_code = server.code_for(email);
  ASSERT_FALSE(reset_code.empty());
  const std::string new_password = "second password";
  const Reply reset =
      post(server, "/auth/reset-password", {{"email", email}, {"code", reset_code}, {"newPassword", new_password}});
  ASSERT_EQ(reset.status, 200) << reset.body;
  EXPECT_EQ(reset.body, (json{{"status", "ok"}}));

  // Every token issued before the reset is dead.
  for (const json& access : {verified.body["access_token"], signed_in.body["access_token"], refreshed.body["access_token"]}) {
    EXPECT_EQ(get_me(server, access).status, 401);
  }
  // This refresh token has not been presented before, so its refusal is not the single-use rule
  // seen above.
  EXPECT_EQ(post(server, "/auth/refresh", {{"refresh_token", refreshed.body["refresh_token"]}}).status, 401);
  // Both sign-ins are needed: the first shows that the old password stopped working, the second
  // that the new one took its place.
  EXPECT_EQ(post(server, "/auth/login", {{"email", email}, {"password", password}}).status, 401);
  EXPECT_EQ(post(server, "/auth/login", {{"email", email}, {"password", new_password}}).status, 200);

  // Only the code lines carry secrets, by design; nothing else does.
  const std::string log = server.error_output();
  // The log was copied after the last request, so it covers the whole flow. Both passwords, the
  // first refresh token and the sign-in's access token are looked for.
  for (const std::string& secret : {password, new_password, refresh, std::string(signed_in.body["access_token"])}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
  }
}

// One row of the refusal table: the request to send, and the status and code that must come back.
// The name only labels a failed check.
struct RefusalCase {
  const char* name;
  HttpCall call;
  int status;
  const char* code;
};

// Takes the body as raw text, not as json, so that the table can send malformed, empty and
// non-UTF-8 bodies.
HttpCall json_post(const std::string& path, const std::string& body) {
  return {.method = "POST", .target = path, .headers = {{"Content-Type", "application/json"}}, .body = body};
}

// nested(3) gives "[[[]]]". The table puts 40 levels inside an object, 41 in all; the text is
// well-formed, so only its depth can make it INVALID_JSON.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(AccountServerRefusals, BadInputIsRefusedWithItsCode) {
  AccountServer server;
  // Some rows also fix the order of the server's checks. The weak new password comes with an
  // unknown account and still gets WEAK_PASSWORD, so the password is judged before the code. The
  // oversized body is 1,048,577 spaces, which is not JSON either, yet gets 413, so size is judged
  // before parsing. The POST to /auth/me carries no token and gets 405, so the method is judged
  // before the token.
  const std::vector<RefusalCase> cases = {
      {"malformed JSON", json_post("/auth/login", R"({"email": "a@b.test", "password": )"), 400, "INVALID_JSON"},
      {"not an object", json_post("/auth/login", R"(["a@b.test", "secret12"])"), 400, "INVALID_JSON"},
      {"empty body", json_post("/auth/register", ""), 400, "INVALID_JSON"},
      {"not UTF-8", json_post("/auth/login", "{\"email\": \"\xff\", \"password\": \"x\"}"), 400, "INVALID_JSON"},
      {"too deep", json_post("/auth/login", R"({"email": )" + nested(40) + "}"), 400, "INVALID_JSON"},
      {"number for a text", json_post("/auth/login", R"({"email": 5, "password": "secret12"})"), 400,
       "INVALID_REQUEST"},
      {"missing member", json_post("/auth/verify-email", R"({"email": "a@b.test"})"), 400, "INVALID_REQUEST"},
      {"name not a text", json_post("/auth/register", R"({"email": "a@b.test", "password": "long enough", "name": []})"),
       400, "INVALID_REQUEST"},
      {"invalid e-mail", json_post("/auth/register", R"({"email": "not-an-address", "password": "long enough"})"), 400,
       "INVALID_EMAIL"},
      {"two at signs", json_post("/auth/register", R"({"email": "a@b@c.test", "password": "long enough"})"), 400,
       "INVALID_EMAIL"},
      {"weak password", json_post("/auth/register", R"({"email": "a@b.test", "password": "short"})"), 400,
       "WEAK_PASSWORD"},
      {"weak new password",
       json_post("/auth/reset-password", R"({"email": "a@b.test", "code": "123456", "newPassword": "1234567"})"), 400,
       "WEAK_PASSWORD"},
      {"unknown purpose", json_post("/auth/resend-code", R"({"email": "a@b.test", "purpose": "login"})"), 400,
       "INVALID_PURPOSE"},
      {"code of an unknown account", json_post("/auth/verify-email", R"({"email": "a@b.test", "code": "123456"})"), 400,
       "INVALID_CODE"},
      {"reset of an unknown account",
       json_post("/auth/reset-password", R"({"email": "a@b.test", "code": "123456", "newPassword": "long enough"})"),
       400, "INVALID_CODE"},
      {"unknown refresh token", json_post("/auth/refresh", R"({"refresh_token": "abc"})"), 401, "INVALID_TOKEN"},
      {"me without a token", {.target = "/auth/me"}, 401, "INVALID_TOKEN"},
      {"me with an unknown token", {.target = "/auth/me", .headers = {{"Authorization", "Bearer " + std::string(64, 'a')}}},
       401, "INVALID_TOKEN"},
      {"me with another scheme", {.target = "/auth/me", .headers = {{"Authorization", "Basic YTpi"}}}, 401,
       "INVALID_TOKEN"},
      {"unknown path", {.target = "/nothing/here"}, 404, "NOT_FOUND"},
      {"wrong method", json_post("/auth/me", "{}"), 405, "METHOD_NOT_ALLOWED"},
      {"body over the limit", json_post("/auth/login", std::string(1024 * 1024 + 1, ' ')), 413, "body_too_large"},
  };
  // One server answers all the rows, so a row must not depend on, or leave behind, state that
  // changes the answer to another.
  for (const RefusalCase& c : cases) {
    const Reply reply = as_reply(server.send(c.call));
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
    // refusal_code also checks the body's shape, so each row proves a non-empty message and an
    // equal detail too.
    EXPECT_EQ(refusal_code(reply), c.code) << c.name;
  }
  // None of them started an account or printed a code.
  EXPECT_EQ(server.error_output().find("code for"), std::string::npos) << server.error_output();
}

TEST(AccountServerRefusals, UnknownAccountAndWrongPasswordGetTheSameAnswer) {
  AccountServer server;
  // The account has to be verified; otherwise the sign-in could be refused for that reason instead
  // of for its password.
  verified_account(server, "known@example.test", "right password");
  const Reply unknown = post(server, "/auth/login", {{"email", "nobody@example.test"}, {"password", "right password"}});
  const Reply wrong = post(server, "/auth/login", {{"email", "known@example.test"}, {"password", "wrong password"}});
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(refusal_code(unknown), "INVALID_CREDENTIALS");
  EXPECT_EQ(wrong.status, unknown.status);
  // Whole bodies are compared, so even a different wording of the message would fail. A difference
  // would let a caller find out which addresses have accounts.
  EXPECT_EQ(wrong.body, unknown.body);
}

// The password is the right one, so only the missing verification can cause the 403. The
// registration also shows that the name may be left out.
TEST(AccountServerRefusals, UnverifiedAccountCannotSignIn) {
  AccountServer server;
  ASSERT_EQ(post(server, "/auth/register", {{"email", "new@example.test"}, {"password", "right password"}}).status, 200);
  const Reply reply = post(server, "/auth/login", {{"email", "new@example.test"}, {"password", "right password"}});
  EXPECT_EQ(reply.status, 403);
  EXPECT_EQ(refusal_code(reply), "EMAIL_NOT_VERIFIED");
}

TEST(AccountServerRefusals, DuplicateRegistration) {
  AccountServer server;
  verified_account(server, "taken@example.test", "right password");
  // Differs from the stored address in case only, so the 409 shows that duplicates are found after
  // lower-casing.
  const Reply taken = post(server, "/auth/register", {{"email", "TAKEN@example.test"}, {"password", "other password"}});
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(refusal_code(taken), "EMAIL_TAKEN");

  // An address that is not verified yet may be registered again, by anyone:
  // that sends a new code, but the first registration's password stays.
  ASSERT_EQ(post(server, "/auth/register", {{"email", "again@example.test"}, {"password", "first password"}}).status, 200);
  // Read before the second registration, so that the two codes can be told apart.
  const std::string first_code = server.code_for("again@example.test");
  ASSERT_EQ(post(server, "/auth/register",
                 {{"email", "again@example.test"}, {"password", "second password"}, {"name", "Mallory"}})
                .status,
            200);
  const std::string second_code = server.code_for("again@example.test");
  ASSERT_FALSE(second_code.empty());
  // Two random codes can be equal by chance. The first would then be valid, and trying it here
  // would use it up, so the check is left out in that case.
  if (first_code != second_code) {
    EXPECT_EQ(refusal_code(post(server, "/auth/verify-email", {{"email", "again@example.test"}, {"code", first_code}})),
              "INVALID_CODE");
  }
  const Reply verified = post(server, "/auth/verify-email", {{"email", "again@example.test"}, {"code", second_code}});
  ASSERT_EQ(verified.status, 200);
  // The first registration gave no name. An empty name shows that the one sent with the second was
  // not taken over either.
  EXPECT_EQ(verified.body["user"]["name"], "");
  // The second registration must not choose the password: whoever sent it could otherwise sign in
  // once the address's owner has entered the code.
  EXPECT_EQ(post(server, "/auth/login", {{"email", "again@example.test"}, {"password", "second password"}}).status, 401);
  EXPECT_EQ(post(server, "/auth/login", {{"email", "again@example.test"}, {"password", "first password"}}).status, 200);
}

// Known and unknown addresses get the same answers to the same requests,
// the limit's 429 included; only a known one gets its codes.
TEST(AccountServerRefusals, ResendCodeTellsNothingAboutUnknownAddresses) {
  AccountServer server;
  ASSERT_EQ(post(server, "/auth/register", {{"email", "wait@example.test"}, {"password", "right password"}}).status, 200);
  ASSERT_FALSE(server.code_for("wait@example.test").empty());
  // The unknown address asks as often as the registration did.
  ASSERT_EQ(post(server, "/auth/forgot-password", {{"email", "nobody@example.test"}}).status, 200);

  // Each address has asked for one code before the loop, so the four requests here are its second
  // to fifth.
  const char* purposes[] = {"signup_verify", "password_reset", "verify", "reset"};
  for (std::size_t i = 0; i < std::size(purposes); ++i) {
    const char* purpose = purposes[i];
    // The unknown address asks first in each round and the known one second, so both stand at the
    // same count when their answers are compared.
    const Reply unknown = post(server, "/auth/resend-code", {{"email", "nobody@example.test"}, {"purpose", purpose}});
    const Reply known = post(server, "/auth/resend-code", {{"email", "wait@example.test"}, {"purpose", purpose}});
    EXPECT_EQ(known.status, unknown.status) << purpose;
    EXPECT_EQ(known.body, unknown.body) << purpose;
    // Before round i an address has already asked i + 1 times, and it is served while that is
    // below the limit. With a limit of 3, rounds 0 and 1 would be answered "ok" and rounds 2 and 3
    // refused.
    if (i + 1 < server::kMaxCodesPerAddress) {
      EXPECT_EQ(unknown.body, (json{{"status", "ok"}})) << purpose;
      // Besides checking that a code was sent, this takes it, so that the check after the loop
      // finds nothing left over.
      EXPECT_FALSE(server.code_for("wait@example.test").empty()) << purpose;
    } else {
      // The status and body were already found equal for both addresses, so checking the unknown
      // one covers the known one.
      EXPECT_EQ(unknown.status, 429) << purpose;
      EXPECT_EQ(refusal_code(unknown), "TOO_MANY_CODES") << purpose;
    }
  }
  // Every code sent was taken above, so an empty answer means that the refused requests sent none.
  EXPECT_EQ(server.code_for("wait@example.test", 300), "");
  EXPECT_EQ(server.code_for("nobody@example.test", 300), "");
}

TEST(AccountServerCodes, ExpiredCodeIsRefused) {
  // A lifetime of 0 seconds lets the code expire at once, so the test needs no waiting.
  AccountServer server({.extra_arguments = {"--code-lifetime", "0"}});
  ASSERT_EQ(post(server, "/auth/register", {{"email", "late@example.test"}, {"password", "right password"}}).status,
            200);
  // Built once and sent twice: the second request must carry the very same code, and the change of
  // answer from CODE_EXPIRED to INVALID_CODE is what the test is about.
  const json verify = {{"email", "late@example.test"}, {"code", server.code_for("late@example.test")}};
  const Reply expired = post(server, "/auth/verify-email", verify);
  EXPECT_EQ(expired.status, 400);
  EXPECT_EQ(refusal_code(expired), "CODE_EXPIRED");
  // An expired code is gone for good.
  EXPECT_EQ(refusal_code(post(server, "/auth/verify-email", verify)), "INVALID_CODE");
}

TEST(AccountServerCodes, CodeIsVoidAfterTooManyWrongGuesses) {
  AccountServer server;
  ASSERT_EQ(post(server, "/auth/register", {{"email", "guess@example.test"}, {"password", "right password"}}).status,
            200);
  const std::string code = server.code_for("guess@example.test");
  // The guess must never be the real code. "00000000" serves unless that is the code, and then
  // "00000001" is used.
  const std::string wrong = code == "00000000" ? "00000001" : "00000000";
  // Five wrong guesses use up the code. Each must still get the plain INVALID_CODE.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(refusal_code(post(server, "/auth/verify-email", {{"email", "guess@example.test"}, {"code", wrong}})),
              "INVALID_CODE")
        << i;
  }
  // The sixth try has the right code but gets the same answer as a wrong one, so the reply does
  // not give away that the guess was correct.
  const Reply right = post(server, "/auth/verify-email", {{"email", "guess@example.test"}, {"code", code}});
  EXPECT_EQ(right.status, 400);
  EXPECT_EQ(refusal_code(right), "INVALID_CODE");
}

TEST(AccountServerLoginLimit, RepeatedFailuresAreRefusedWith429) {
  AccountServer server;
  verified_account(server, "target@example.test", "right password");
  const json wrong = {{"email", "target@example.test"}, {"password", "wrong password"}};
  // The first five failures are answered normally; the limit shows from the sixth request on.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(post(server, "/auth/login", wrong).status, 401) << i;
  // Now even the right password is refused, without being checked.
  const Reply blocked = post(server, "/auth/login", {{"email", "target@example.test"}, {"password", "right password"}});
  EXPECT_EQ(blocked.status, 429);
  EXPECT_EQ(refusal_code(blocked), "TOO_MANY_ATTEMPTS");
  // Unknown addresses are limited alike.
  const json unknown = {{"email", "ghost@example.test"}, {"password", "any password"}};
  // These still get 401 although the same client has just been blocked for the other address, so
  // the limit of five is counted for each address and not over all of a client's sign-ins.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(post(server, "/auth/login", unknown).status, 401) << i;
  // An unknown address that was never limited would show by this that it has no account.
  EXPECT_EQ(post(server, "/auth/login", unknown).status, 429);
}

TEST(AccountServerLoginLimit, SuccessClearsTheFailures) {
  AccountServer server;
  verified_account(server, "forgetful@example.test", "right password");
  const json wrong = {{"email", "forgetful@example.test"}, {"password", "wrong password"}};
  const json right = {{"email", "forgetful@example.test"}, {"password", "right password"}};
  // Four failures stay one below the limit, and two rounds make eight. If the success did not
  // clear the count, round 1 would reach five at i = 0 and get 429 at i = 1.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(post(server, "/auth/login", wrong).status, 401) << round << i;
    EXPECT_EQ(post(server, "/auth/login", right).status, 200) << round;
  }
}

TEST(AccountServerStore, AccountsSurviveARestart) {
  AccountServer first;
  // Keeps the verification reply, whose access token and user are used against the second server.
  const json account = verified_account(first, "lasting@example.test", "right password");
  const std::filesystem::path data = first.data_dir();
  // The first server has to be down before another opens the same data directory.
  first.stop();
  AccountServer second({.data_dir = data});
  // The token came from the first server, so a match shows that the session was stored as well as
  // the account. An error body would not equal the user object, so no separate status check is
  // needed.
  EXPECT_EQ(get_me(second, account["access_token"]).body, account["user"]);
}

}  // namespace
}  // namespace wexo::testing
