// The e-mail and password account operations against the real account
// server, and against a scripted server for reply shapes it never gives.
#include "cloud/account.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cloud/cloud_fixture.h"
#include "user_data/user_data.h"
#include "vault/vault.h"

namespace wexo::cloud {
namespace {

namespace fs = std::filesystem;
using testing::AccountServerCloud;
using testing::FakeReply;
using testing::ScriptedCloud;
using testing::expect_not_logged;
using testing::json_reply;
using testing::stored_session;

// Tests login, registration, verification and password reset by looking at everything a sign-in
// touches: the CloudClient in memory, the session file, the user-data marker, the vault and the
// log. AccountAtServer cases talk to a real account server and read its printed codes;
// AccountAtScriptedCloud cases set the reply for a path with fake.script before the call. The
// seeding helper plants another user's data, so a test can tell whether a sign-in got far enough
// to wipe it. Refused calls are checked for leaving the state as it was.
bool session_file_exists() { return fs::exists(session_file_path(kAuthFile)); }

// Another user's marker and a vault entry that a wipe removes.
void seed_other_users_data() {
  // The marker names an owner whose id no test account has, so a successful sign-in sees a change
  // of user.
  user_data::write_marker("someone-else");
  ASSERT_TRUE(vault::set("vault_sync.key", "the other user's key").ok());
}

bool other_users_data_survived() {
  const auto key = vault::get("vault_sync.key");
  // vault::get distinguishes a failed read from a missing entry: ok() covers the first, and an
  // empty optional compares unequal to the text, which covers the second.
  return user_data::read_marker() == "someone-else" && key.ok() && *key == "the other user's key";
}

using AccountAtServer = AccountServerCloud;

TEST_F(AccountAtServer, LoginWipesAnotherUsersDataThenStoresTheSession) {
  make_verified_account();
  // Has to come before the login, which is what compares the marker and wipes.
  seed_other_users_data();
  CloudClient client;

  Result<json> answer = login(client, kEmail, kPassword);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ((*answer)["status"], "ok");
  const json& account = (*answer)["account"];
  EXPECT_EQ(account["email"], kEmail);
  EXPECT_TRUE(account["id"].is_string()) << account;

  EXPECT_TRUE(client.is_authenticated());
  EXPECT_TRUE(client.logged_in);
  EXPECT_EQ(client.account_info, account);
  ASSERT_TRUE(client.refresh_token.has_value());
  // The marker now holds the new account's id, so the next sign-in of the same account is not
  // taken for a change of user.
  EXPECT_EQ(user_data::read_marker(), account["id"].get<std::string>());
  // The read itself succeeds; it is the entry that is gone.
  EXPECT_FALSE(vault::get("vault_sync.key")->has_value()) << "the data guard wiped the other user's data";

  const auto stored = stored_session();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->auth_token, client.auth_token);
  EXPECT_EQ(stored->refresh_token, client.refresh_token);
  EXPECT_EQ(stored->account_info, account);
  // Uses the token against the server itself, since equal copies in memory and in the file could
  // both be wrong.
  EXPECT_EQ(testing::get_me(server, *client.auth_token).status, 200) << "the stored token is the server's";

  // Comparing the whole list also proves that the success line was logged exactly once.
  EXPECT_EQ(log_.messages("[Cloud] login: success for "), std::vector<std::string>{"[Cloud] login: success for ada@example.com"});
  expect_not_logged(log_, *client.auth_token);
  expect_not_logged(log_, *client.refresh_token);
  expect_not_logged(log_, kPassword);
}

TEST_F(AccountAtServer, RegistrationWaitsForThePrintedCodeThenSignsIn) {
  CloudClient client;
  Result<json> registered = register_account(client, kEmail, kPassword, "Ada");
  ASSERT_TRUE(registered.ok()) << registered.error();
  EXPECT_EQ(*registered, (json{{"status", "verification_required"}, {"email", kEmail}, {"code_delivery", "terminal"}}));
  // Waiting for a code is a successful answer but not a session, so none of the three members may
  // be set yet.
  EXPECT_FALSE(client.auth_token || client.logged_in || client.account_info);
  EXPECT_FALSE(session_file_exists());
  EXPECT_FALSE(user_data::read_marker()) << "no data guard before a session";

  // The code is taken from what the server printed, the same way a person at the terminal would
  // get it.
  const std::string code = server.code_for(kEmail);
  ASSERT_FALSE(code.empty()) << server.error_output();
  Result<json> verified = verify_email(client, kEmail, code);
  ASSERT_TRUE(verified.ok()) << verified.error();
  EXPECT_EQ((*verified)["status"], "ok");
  EXPECT_EQ((*verified)["account"]["name"], "Ada");
  EXPECT_EQ((*verified)["account"]["email_verified"], true);
  EXPECT_TRUE(client.is_authenticated());
  ASSERT_TRUE(stored_session().has_value());
  // The session appears in the file only after verification; before it, the file did not exist.
  EXPECT_EQ(stored_session()->auth_token, client.auth_token);
  EXPECT_EQ(user_data::read_marker(), (*verified)["account"]["id"].get<std::string>());
  expect_not_logged(log_, code);
}

TEST_F(AccountAtServer, RefusalsCarryTheServersCodeAndMessageAndChangeNothing) {
  make_verified_account();
  CloudClient client;
  // Planted so that a refused call which clears or replaces the token would be noticed after the
  // loop.
  client.auth_token = "kept-token-123456";

  struct Case {
    const char* name;
    std::function<Result<json>()> call;
    std::string error;
    std::string logged;
  };
  // A wrong password and an unknown address expect the same text, so the answer does not tell
  // which addresses have accounts. The cases share one client, so the checks after the loop cover
  // them all.
  const Case cases[] = {
      {"wrong password", [&] { return login(client, kEmail, "not the password at all"); },
       "INVALID_CREDENTIALS: The e-mail address or password is incorrect.", "[Cloud] login failed: "},
      {"unknown account", [&] { return login(client, "nobody@example.com", kPassword); },
       "INVALID_CREDENTIALS: The e-mail address or password is incorrect.", "[Cloud] login failed: "},
      {"duplicate registration", [&] { return register_account(client, kEmail, kPassword, "Ada"); },
       "EMAIL_TAKEN: An account with this e-mail address already exists.", "[Cloud] register failed: "},
      {"wrong code", [&] { return verify_email(client, kEmail, "000000"); },
       "INVALID_CODE: The code is not valid. Ask for a new code.", "[Cloud] verify_email failed: "},
  };
  for (const Case& c : cases) {
    // Emptied for each case so that the last event below belongs to this call and not to an
    // earlier one.
    log_.clear();
    Result<json> answer = c.call();
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error(), c.error) << c.name;
    const auto events = log_.events();
    ASSERT_FALSE(events.empty()) << c.name;
    EXPECT_EQ(events.back().level, log::Level::Error) << c.name;
    // The logged line is the operation's prefix followed by the same text the caller gets, for
    // example "[Cloud] verify_email failed: " and then "INVALID_CODE: ...".
    EXPECT_EQ(events.back().message, c.logged + c.error) << c.name;
  }
  EXPECT_EQ(client.auth_token, "kept-token-123456");
  EXPECT_FALSE(client.logged_in || client.account_info || client.refresh_token);
  EXPECT_FALSE(session_file_exists());
}

TEST_F(AccountAtServer, PasswordResetWithThePrintedCode) {
  make_verified_account();
  CloudClient client;
  ASSERT_EQ(*forgot_password(client, kEmail), (json{{"status", "ok"}}));
  const std::string first_code = server.code_for(kEmail);
  ASSERT_FALSE(first_code.empty());
  // The purpose "reset" asks for another reset code.
  ASSERT_EQ(*resend_code(client, kEmail, "reset"), (json{{"status", "ok"}}));
  const std::string code = server.code_for(kEmail);  // the newer code replaces the first
  ASSERT_FALSE(code.empty());

  const std::string new_password = "another long password";
  Result<json> reset = reset_password(client, kEmail, code, new_password);
  ASSERT_TRUE(reset.ok()) << reset.error();
  EXPECT_EQ(*reset, (json{{"status", "ok"}}));
  EXPECT_FALSE(client.is_authenticated()) << "a reset signs nobody in";
  // Both logins are needed: the old password must stop working, and the new one must work.
  EXPECT_FALSE(login(client, kEmail, kPassword).ok());
  EXPECT_TRUE(login(client, kEmail, new_password).ok());
  expect_not_logged(log_, new_password);
  expect_not_logged(log_, code);
}

using AccountAtScriptedCloud = ScriptedCloud;

TEST_F(AccountAtScriptedCloud, SignInRepliesWithoutAUsableAccessTokenWipeAndStoreNothing) {
  struct Case {
    const char* name;
    json reply;
    std::string path;
    std::function<Result<json>(CloudClient&)> call;
  };
  auto by_login = [](CloudClient& c) { return login(c, "bob@example.com", "pw"); };
  // The null case shows that access_token decides as soon as it is present: its null value is not
  // skipped in favour of the usable text in token. The last two cases put verification and
  // registration through the same rule.
  const Case cases[] = {
      {"no token member", {{"account", {{"id", "bob"}}}}, "/auth/login", by_login},
      {"empty access token", {{"access_token", ""}, {"account", {{"id", "bob"}}}}, "/auth/login", by_login},
      {"null access token hides a text token", {{"access_token", nullptr}, {"token", "t-1234567890"}}, "/auth/login",
       by_login},
      {"token of another type", {{"token", 12345}, {"user", {{"id", "bob"}}}}, "/auth/login", by_login},
      {"verification reply", {{"user", {{"id", "bob"}}}}, "/auth/verify-email",
       [](CloudClient& c) { return verify_email(c, "bob@example.com", "123456"); }},
      {"registration without verification", {{"verification_required", false}, {"account", {{"id", "bob"}}}},
       "/auth/register", [](CloudClient& c) { return register_account(c, "bob@example.com", "pw", "Bob"); }},
  };
  // Seeded once for the whole loop, because each case must leave this data in place for the next.
  seed_other_users_data();
  for (const Case& c : cases) {
    fake.script(c.path, json_reply(200, c.reply));
    CloudClient client;
    // An earlier session's tokens, which a sign-in that yields no usable token must leave alone.
    client.auth_token = "previous-token-1234";
    client.refresh_token = "previous-refresh-1234";

    Result<json> answer = c.call(client);
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error(), "no access token in reply") << c.name;
    EXPECT_EQ(client.auth_token, "previous-token-1234") << c.name;
    EXPECT_EQ(client.refresh_token, "previous-refresh-1234") << c.name;
    EXPECT_FALSE(client.account_info || client.logged_in) << c.name;
    EXPECT_FALSE(session_file_exists()) << c.name;
    EXPECT_TRUE(other_users_data_survived()) << c.name;
  }
  // The requests add up over the loop, so a count equal to the number of cases leaves no room for
  // a call to /auth/me.
  EXPECT_EQ(fake.requests().size(), std::size(cases)) << "one sign-in request each, no profile request";
}

// A profile nested 10,000 levels is refused before it becomes a value; one
// just within the depth limit whose indented text would pass the stored-JSON
// cap leaves a session file that keeps the tokens and drops the profile.
TEST_F(AccountAtScriptedCloud, HostileProfilesNeitherCrashNorWriteAHugeSessionFile) {
  // Written as text by hand, so that the nesting reaches the client's parser without this test
  // first building such a value.
  const std::string deep_reply = R"({"access_token":"a-1234567890","account":)" + std::string(10'000, '[') +
                                 std::string(10'000, ']') + "}";
  fake.script("/auth/login", {.status = 200, .body = deep_reply});
  CloudClient client;
  Result<json> answer = login(client, "me@example.com", "pw");
  ASSERT_FALSE(answer.ok());
  // The refusal comes from the depth limit of 256, and the whole login fails because the profile
  // is part of the login reply.
  EXPECT_NE(answer.error().find("nested deeper than 256 levels"), std::string::npos) << answer.error();
  EXPECT_FALSE(session_file_exists());

  // /auth/me answering 400,000 levels: the sign-in keeps the e-mail alone.
  fake.script("/auth/login", json_reply(200, {{"token", "only-token-1234"}}));
  // Here the deep text arrives in the separate profile request, after the token was accepted, so
  // it costs only the profile and not the sign-in.
  fake.script("/auth/me", {.status = 200, .body = std::string(400'000, '[') + std::string(400'000, ']')});
  answer = login(client, "me@example.com", "pw");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ((*answer)["account"], (json{{"email", "me@example.com"}}));

  // 250 levels holding 20,000 numbers: a 60 KB reply whose indented text is
  // some 10 MB.
  json wide = json::array();
  for (int i = 0; i < 20'000; ++i) wide.push_back(i % 10);
  json profile = wide;
  // The number array is one level and the loop adds 248, which makes 249; the reply object around
  // the profile brings it to 250, just inside the limit of 256. json::array is spelled out so that
  // each pass really adds an array around the value.
  for (int level = 0; level < 248; ++level) profile = json::array({std::move(profile)});
  fake.script("/auth/login", json_reply(200, {{"access_token", "a-1234567890"}, {"account", profile}}));
  answer = login(client, "me@example.com", "pw");
  ASSERT_TRUE(answer.ok()) << answer.error();
  ASSERT_TRUE(session_file_exists());
  // Far below the size of the indented profile, so the file can only be this small if the profile
  // was left out.
  EXPECT_LT(fs::file_size(session_file_path(kAuthFile)), 4096u);
  const std::optional<AuthState> kept = stored_session();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->auth_token, "a-1234567890");
  EXPECT_FALSE(kept->account_info) << "the profile is asked for again at the next start";
  EXPECT_EQ(client.account_info, profile) << "this run keeps it";
}

TEST_F(AccountAtScriptedCloud, ARegistrationWaitingForItsCodeSaysHowTheCodeComesOnlyWhenTheCloudSaysSo) {
  struct Case {
    const char* name;
    json reply;
    json answer;
  };
  // A code_delivery that is not a string is dropped from the answer instead of being passed on or
  // failing the registration.
  const Case cases[] = {
      {"a cloud that mails its codes", {{"verification_required", true}},
       {{"status", "verification_required"}, {"email", "bob@example.com"}}},
      {"a cloud that prints them", {{"verification_required", true}, {"code_delivery", "terminal"}},
       {{"status", "verification_required"}, {"email", "bob@example.com"}, {"code_delivery", "terminal"}}},
      {"a delivery that is no text", {{"verification_required", true}, {"code_delivery", 1}},
       {{"status", "verification_required"}, {"email", "bob@example.com"}}},
  };
  for (const Case& c : cases) {
    fake.script("/auth/register", json_reply(200, c.reply));
    CloudClient client;
    Result<json> answer = register_account(client, "bob@example.com", "pw", "Bob");
    ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error();
    EXPECT_EQ(*answer, c.answer) << c.name;
  }
}

TEST_F(AccountAtScriptedCloud, ProfileComesFromTheReplyOrFromAuthMe) {
  // Only "token": the profile is read with it from /auth/me.
  fake.script("/auth/login", json_reply(200, {{"token", "only-token-1234"}}));
  // This reply differs from the fallback, which holds the e-mail alone, so the id proves that the
  // profile was really fetched.
  fake.script("/auth/me", json_reply(200, {{"id", "u-me"}, {"email", "me@example.com"}}));
  CloudClient client;
  Result<json> answer = login(client, "me@example.com", "pw");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ((*answer)["account"], (json{{"id", "u-me"}, {"email", "me@example.com"}}));
  EXPECT_EQ(client.auth_token, "only-token-1234");
  EXPECT_FALSE(client.refresh_token);
  const auto me = requests_to("/auth/me");
  ASSERT_EQ(me.size(), 1u);
  // The profile request is made with the token just received.
  EXPECT_EQ(me[0].header("Authorization"), "Bearer only-token-1234");

  // "user" without "account": taken whole, no profile request.
  fake.script("/auth/login",
              json_reply(200, {{"access_token", "a-1234567890"}, {"refresh_token", "r-1234567890"}, {"user", "u"}}));
  // The same client signs in again, so whatever the earlier login left in it would show in the
  // checks below.
  answer = login(client, "me@example.com", "pw");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ((*answer)["account"], "u");
  EXPECT_EQ(client.refresh_token, "r-1234567890");
  // Still the one request from the first login: a profile in the reply, even a bare string, makes
  // a second lookup needless.
  EXPECT_EQ(requests_to("/auth/me").size(), 1u);

  // A profile request that fails gives the e-mail alone.
  fake.script("/auth/login", json_reply(200, {{"access_token", "a-1234567890"}}));
  fake.script("/auth/me", {.status = 200, .body = "not json"});
  answer = login(client, "me@example.com", "pw");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ((*answer)["account"], (json{{"email", "me@example.com"}}));
  EXPECT_FALSE(client.refresh_token) << "the earlier session's refresh token must not outlive it";

  // Verification prefers "user", registration "account".
  const json both = {{"access_token", "a-1234567890"}, {"user", "the user"}, {"account", "the account"}};
  // Both members are present with different texts, so the answer shows which one each operation
  // looks at first.
  fake.script("/auth/verify-email", json_reply(200, both));
  EXPECT_EQ((*verify_email(client, "me@example.com", "1"))["account"], "the user");
  fake.script("/auth/register", json_reply(200, both));
  EXPECT_EQ((*register_account(client, "me@example.com", "pw", "Me"))["account"], "the account");
  fake.script("/auth/register", json_reply(200, {{"access_token", "a-1234567890"}}));
  // Without a profile in the reply, and with /auth/me last scripted to answer text that is not
  // JSON, registration falls back to the e-mail and name it was called with.
  EXPECT_EQ((*register_account(client, "me@example.com", "pw", "Me"))["account"],
            (json{{"email", "me@example.com"}, {"name", "Me"}}));
}

TEST_F(AccountAtScriptedCloud, FailedRepliesBecomeErrorTexts) {
  struct Case {
    const char* name;
    FakeReply reply;
    std::string error;
    // When set, the error need only begin with the expected text, for messages whose ending comes
    // from a library or the system.
    bool prefix = false;
  };
  // A body with code and message gives both, joined as "X1: Denied". An error status whose body is
  // not JSON gives the status line instead, so the proxy's HTML never reaches the user.
  const Case cases[] = {
      {"code and message", json_reply(401, {{"code", "X1"}, {"message", "Denied"}}), "X1: Denied"},
      {"HTML from a proxy", {.status = 502, .body = "<html><body>Bad gateway</body></html>"}, "HTTP 502 Bad Gateway"},
      {"2xx that is not JSON", {.status = 200, .body = "<html>"}, "[json.exception.parse_error", true},
      {"closed without reply", {.ending = FakeReply::Ending::CloseWithoutReply}, "", true},
  };
  for (const Case& c : cases) {
    fake.script("/auth/login", c.reply);
    CloudClient client;
    Result<json> answer = login(client, "me@example.com", "pw");
    ASSERT_FALSE(answer.ok()) << c.name;
    if (c.prefix) {
      EXPECT_TRUE(answer.error().starts_with(c.error)) << c.name << ": " << answer.error();
      // An empty expected prefix matches anything, so this is the real check for the closed
      // connection: some text has to be there.
      EXPECT_FALSE(answer.error().empty()) << c.name;
    } else {
      EXPECT_EQ(answer.error(), c.error) << c.name;
    }
    EXPECT_FALSE(client.auth_token || client.account_info) << c.name;
  }
  // The log is not cleared between cases, so this counts over all four logins and finds the one
  // that was denied.
  EXPECT_EQ(log_.messages("[Cloud] login failed: X1: Denied").size(), 1u);
}

TEST_F(AccountAtScriptedCloud, ResetSendsTheNewPasswordAsNewPasswordAndIgnoresTheBody) {
  fake.script("/auth/reset-password", {.status = 200, .body = "anything at all"});
  CloudClient client;
  // The body is not JSON, yet the reset succeeds: the status alone decides.
  EXPECT_EQ(*reset_password(client, "me@example.com", "42", "new secret"), (json{{"status", "ok"}}));
  const auto sent = requests_to("/auth/reset-password");
  ASSERT_EQ(sent.size(), 1u);
  // Comparing parsed values makes member order irrelevant, while a missing, extra or differently
  // spelled member, such as new_password, would fail.
  EXPECT_EQ(json::parse(sent[0].body), (json{{"email", "me@example.com"}, {"code", "42"}, {"newPassword", "new secret"}}));
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
}

}  // namespace
}  // namespace wexo::cloud
