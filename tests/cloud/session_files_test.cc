// The cloud client's session files: the protected form, what a start
// restores from each file (and the one-time plaintext migration of
// auth.json), and the client's own small operations.
#include "cloud/session_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cloud/client.h"
#include "cloud/dpapi.h"
#include "common/base64.h"
#include "llm/sign_in_token.h"
#include "teller/store_fixture.h"
#include "user_data/user_data.h"

namespace wexo::cloud {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;

fs::path file(std::string_view name) { return session_file_path(name); }

void write_plain(std::string_view name, const std::string& text) { std::ofstream(file(name), std::ios::binary) << text; }

std::string contents(std::string_view name) {
  std::ifstream in(file(name), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The JSON a file holds in protected form, or null when it is not in that form.
json sealed_json(std::string_view name) {
  Result<std::string> plain = unseal(contents(name));
  return plain.ok() ? json::parse(*plain) : json();
}

void write_sealed(std::string_view name, const std::string& text) {
  Result<std::string> sealed = seal(text);
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  write_plain(name, *sealed);
}

unsigned mode_of(std::string_view name) {
  struct stat st {};
  EXPECT_EQ(::stat(file(name).c_str(), &st), 0) << name;
  return st.st_mode & 0777;
}

const char* kSession = R"({"auth_token": "access-aaaaaaaa", "refresh_token": "refresh-bbbbbbbb",
                           "account_info": {"id": "u1", "email": "ada@example.com"}})";

TEST(SessionFiles, SealedRecordIsOneLineOfBase64OfPrettyJsonAndOwnerOnly) {
  CloudClient client;
  client.auth_token = "access-aaaaaaaa";
  client.account_info = json{{"email", "ada@example.com"}};
  client.save_auth();

  const std::string text = contents(kAuthFile);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  ASSERT_TRUE(base64::decode(text).ok()) << text;
  EXPECT_EQ(base64::decode(text)->size(), unseal(text)->size() + 28);  // nonce and tag around the plaintext
  EXPECT_EQ(*unseal(text),
            "{\n  \"auth_token\": \"access-aaaaaaaa\",\n  \"refresh_token\": null,\n  \"account_info\": {\n"
            "    \"email\": \"ada@example.com\"\n  }\n}");
  EXPECT_EQ(mode_of(kAuthFile), 0600u);

  client.save_auth();
  EXPECT_NE(contents(kAuthFile), text) << "every write draws a fresh nonce";
}

TEST(SessionFiles, ProtectedSessionIsRestoredAndRewrittenUnderAFreshNonce) {
  write_sealed(kAuthFile, kSession);
  const std::string before = contents(kAuthFile);
  LogCapture log;

  CloudClient client = CloudClient::create();
  EXPECT_EQ(client.auth_token, "access-aaaaaaaa");
  EXPECT_EQ(client.refresh_token, "refresh-bbbbbbbb");
  EXPECT_EQ(client.account_info, (json{{"id", "u1"}, {"email", "ada@example.com"}}));
  EXPECT_TRUE(client.logged_in);
  EXPECT_TRUE(client.is_authenticated());
  EXPECT_NE(contents(kAuthFile), before);
  EXPECT_EQ(sealed_json(kAuthFile)["auth_token"], "access-aaaaaaaa");
  EXPECT_EQ(user_data::read_marker(), "u1") << "a restored profile stamps the marker";
  EXPECT_FALSE(fs::exists(file(kAuthMigratedFile)));
  EXPECT_EQ(log.messages("[Cloud]"), std::vector<std::string>{"[Cloud] restored auth from disk"});
}

TEST(SessionFiles, NoFilesRestoreNothing) {
  CloudClient client = CloudClient::create();
  EXPECT_FALSE(client.auth_token || client.refresh_token || client.account_info || client.relay_passphrase);
  EXPECT_FALSE(client.logged_in || client.relay_enabled || client.mobile_access_enabled);
  EXPECT_FALSE(user_data::read_marker());
  for (auto name : {kAuthFile, kAuthMigratedFile, kRelayFile, kMobileFile}) EXPECT_FALSE(fs::exists(file(name)));
}

TEST(SessionFiles, PlaintextSessionIsMigratedOnceThenReadProtected) {
  write_plain(kAuthFile, kSession);
  {
    LogCapture log;
    CloudClient client = CloudClient::create();
    EXPECT_EQ(client.auth_token, "access-aaaaaaaa");
    EXPECT_TRUE(client.logged_in);
    EXPECT_EQ(log.messages("[Cloud]"),
              (std::vector<std::string>{"[Cloud] DPAPI decrypt failed, trying one-time plaintext migration",
                                        "[Cloud] restored auth from disk"}));
  }
  EXPECT_EQ(contents(kAuthMigratedFile), "1");
  EXPECT_EQ(sealed_json(kAuthFile)["refresh_token"], "refresh-bbbbbbbb");

  LogCapture log;
  CloudClient again = CloudClient::create();
  EXPECT_EQ(again.auth_token, "access-aaaaaaaa");
  EXPECT_EQ(log.messages("[Cloud]"), std::vector<std::string>{"[Cloud] restored auth from disk"});
}

TEST(SessionFiles, PlaintextSessionAfterTheMigrationIsIgnoredAndKept) {
  write_plain(kAuthMigratedFile, "1");
  write_plain(kAuthFile, kSession);
  LogCapture log;
  CloudClient client = CloudClient::create();
  EXPECT_FALSE(client.auth_token);
  EXPECT_FALSE(client.logged_in);
  EXPECT_EQ(contents(kAuthFile), kSession);
  EXPECT_EQ(log.messages("[Cloud]"),
            std::vector<std::string>{
                "[Cloud] DPAPI decrypt failed and migration already done \u2014 ignoring plaintext auth.json"});
}

TEST(SessionFiles, UnreadableSessionMarksTheMigrationSoTheNextStartWarns) {
  write_plain(kAuthFile, "neither base64 nor JSON");
  EXPECT_FALSE(CloudClient::create().logged_in);
  EXPECT_EQ(contents(kAuthMigratedFile), "1");
  LogCapture log;
  EXPECT_FALSE(CloudClient::create().logged_in);
  EXPECT_EQ(log.messages("[Cloud] DPAPI decrypt failed and migration").size(), 1u);
}

struct RecordCase {
  const char* name;
  std::string text;
  bool restored;
};

TEST(SessionFiles, SessionRecordsThatRestoreNothing) {
  const RecordCase cases[] = {
      {"no access token", R"({"auth_token": null, "refresh_token": "r-1234567890"})", false},
      {"a key twice", R"({"auth_token": "a-1234567890", "auth_token": "b-1234567890"})", false},
      {"token of another type", R"({"auth_token": 42})", false},
      {"not an object", R"(["auth_token"])", false},
      {"empty token still restores", R"({"auth_token": ""})", true},
      {"unknown members are ignored", R"({"auth_token": "a-1", "other": 1})", true},
  };
  for (const RecordCase& c : cases) {
    fs::remove(file(kAuthFile));
    write_sealed(kAuthFile, c.text);
    CloudClient client = CloudClient::create();
    EXPECT_EQ(client.logged_in, c.restored) << c.name;
    EXPECT_EQ(client.auth_token.has_value(), c.restored) << c.name;
  }
}

TEST(SessionFiles, SessionWithoutProfileIsRestoredWithoutStampingTheMarker) {
  write_sealed(kAuthFile, R"({"auth_token": "access-aaaaaaaa"})");
  CloudClient client = CloudClient::create();
  EXPECT_TRUE(client.logged_in);
  EXPECT_FALSE(client.account_info);
  EXPECT_FALSE(user_data::read_marker());
  EXPECT_EQ(client.get_account_status(), (json{{"authenticated", true}, {"account", json::object()}}));
}

TEST(SessionFiles, RelayConfigIsRestoredFromEitherFormAndRewrittenProtected) {
  write_plain(kRelayFile, R"({"enabled": true, "passphrase": "correct horse"})");
  LogCapture log;
  CloudClient client = CloudClient::create();
  EXPECT_TRUE(client.relay_enabled);
  EXPECT_EQ(client.relay_passphrase, "correct horse");
  EXPECT_EQ(sealed_json(kRelayFile), (json{{"enabled", true}, {"passphrase", "correct horse"}}));
  EXPECT_EQ(log.messages("[Cloud]"),
            (std::vector<std::string>{"[Cloud] DPAPI decrypt failed for relay config, trying plaintext migration",
                                      "[Cloud] restored relay config: enabled=true, has_passphrase=true"}));
}

TEST(SessionFiles, RelayConfigWithoutItsFlagIsUnreadable) {
  write_plain(kRelayFile, R"({"passphrase": "correct horse"})");
  CloudClient client = CloudClient::create();
  EXPECT_FALSE(client.relay_enabled);
  EXPECT_FALSE(client.relay_passphrase);
  EXPECT_EQ(contents(kRelayFile), R"({"passphrase": "correct horse"})");
}

TEST(SessionFiles, PlaintextMobileFlagIsRestoredAndRewrittenProtected) {
  write_plain(kMobileFile, R"({"enabled": true})");
  LogCapture log;
  CloudClient client = CloudClient::create();
  EXPECT_TRUE(client.mobile_access_enabled);
  EXPECT_EQ(sealed_json(kMobileFile), (json{{"enabled", true}}));
  EXPECT_EQ(log.messages("[Cloud]"), std::vector<std::string>{"[Cloud] restored mobile config: enabled=true"});

  client.set_mobile_access_enabled(false);
  EXPECT_EQ(sealed_json(kMobileFile), (json{{"enabled", false}}));
  EXPECT_FALSE(CloudClient::create().mobile_access_enabled);
}

TEST(SessionFiles, FailedProtectionKeepsThePreviousFile) {
  CloudClient client;
  client.auth_token = "first-token-1234";
  client.save_auth();
  const std::string before = contents(kAuthFile);
  std::ofstream(dpapi::machine_key_path(), std::ios::trunc) << "short";  // a corrupt key stops every protection

  LogCapture log;
  client.auth_token = "second-token-1234";
  client.save_auth();
  EXPECT_EQ(contents(kAuthFile), before);
  const auto lines = log.messages("[Cloud] DPAPI protect failed, auth NOT persisted to disk: Machine key file");
  EXPECT_EQ(lines.size(), 1u);
}

TEST(SessionFiles, SignOutDeletesOnlyTheSessionFile) {
  write_sealed(kAuthFile, kSession);
  write_plain(kMobileFile, R"({"enabled": true})");
  CloudClient client = CloudClient::create();
  client.clear_session();
  EXPECT_FALSE(client.auth_token || client.refresh_token || client.account_info || client.logged_in);
  EXPECT_FALSE(fs::exists(file(kAuthFile)));
  EXPECT_TRUE(fs::exists(file(kMobileFile)));
  CloudClient::clear_auth();  // nothing left to delete: no error
  EXPECT_FALSE(CloudClient::create().logged_in);
}

TEST(SessionFiles, LanguageModelProviderReadsTheSameSessionFile) {
  write_sealed(kAuthFile, kSession);
  EXPECT_EQ(llm::read_sign_in_token(file(kAuthFile)), "access-aaaaaaaa");
  write_plain(kAuthFile, kSession);
  EXPECT_EQ(llm::read_sign_in_token(file(kAuthFile)), "access-aaaaaaaa");
  write_sealed(kAuthFile, R"({"auth_token": ""})");
  EXPECT_FALSE(llm::read_sign_in_token(file(kAuthFile)));
}

TEST(CloudClientAuth, RequireAuthNeedsANonEmptyToken) {
  CloudClient client;
  EXPECT_EQ(client.require_auth().error(), "Not logged in \u2014 please sign in first.");
  client.auth_token = "";
  client.logged_in = true;
  EXPECT_EQ(client.require_auth().error(), "Not logged in \u2014 please sign in first.");
  EXPECT_EQ(client.get_account_status(), (json{{"authenticated", false}}));
  client.auth_token = "t";
  ASSERT_TRUE(client.require_auth().ok());
  EXPECT_EQ(*client.require_auth(), "t");
}

struct ErrorCase {
  const char* name;
  std::string body;
  int status;
  std::string message;
};

TEST(CloudClientAuth, ParseErrorMessage) {
  const ErrorCase cases[] = {
      {"code and message", R"({"code": "E1", "message": "Bad"})", 400, "E1: Bad"},
      {"number message falls to detail", R"({"message": 5, "detail": "Use another"})", 400, "Use another"},
      {"code alone", R"({"code": "E2"})", 409, "E2"},
      {"message alone", R"({"message": "Nope"})", 403, "Nope"},
      {"code of another type", R"({"code": 7, "detail": "D"})", 400, "D"},
      {"not JSON", "<html>oops</html>", 500, "HTTP 500 Internal Server Error"},
      {"array", R"(["code", "message"])", 400, "HTTP 400 Bad Request"},
      {"empty object", "{}", 502, "HTTP 502 Bad Gateway"},
      {"empty body", "", 401, "HTTP 401 Unauthorized"},
      {"code without a phrase", "", 299, "HTTP 299 <unknown status code>"},
      {"code with no standard phrase", "", 599, "HTTP 599 <unknown status code>"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(CloudClient::parse_error_message(c.body, c.status), c.message) << c.name;
  }
}

}  // namespace
}  // namespace wexo::cloud
