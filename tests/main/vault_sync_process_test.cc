// Two installations of the real program (two data directories) and one
// account server: the bank credentials linked on the first are backed up
// under its vault key and restored on the second with that key; a change on
// the first reaches the second through the automatic push; and a pairing
// code completes so that a test phone opens the credentials.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cloud/dpapi.h"
#include "common/base64.h"
#include "support/account_server.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"
#include "support/test_phone.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEmail = "ada@example.com";
constexpr const char* kPassword = "a long enough passphrase 42";
constexpr const char* kCertPem = "-----BEGIN CERTIFICATE-----\nMIIBprocess\n-----END CERTIFICATE-----\n";
constexpr const char* kKeyPem = "-----BEGIN PRIVATE KEY-----\nMIIEprocess\n-----END PRIVATE KEY-----\n";

json answered(const json& reply) {
  EXPECT_EQ(reply["status"], 200) << reply.dump();
  return reply["body"];
}

std::string refused(const json& reply) {
  EXPECT_EQ(reply["status"], 400) << reply.dump();
  return reply["body"].is_string() ? reply["body"].get<std::string>() : reply.dump();
}

class Installation {
 public:
  explicit Installation(const testing::AccountServer& server)
      : shell_(testing::start_shell({"--headless", "--cloud", server.origin()}, {"HOME=" + home_.path().string()})) {}
  ~Installation() { testing::stop_shell(shell_); }

  json invoke(const std::string& command, const json& args = json::object()) {
    return testing::invoke_shell(shell_, command, args);
  }
  // `secret` protected with this installation's machine key, in Base64.
  std::string protect(const std::string& secret) const {
    auto blob = cloud::dpapi::protect(secret, home_.path() / ".wexo" / ".machine_key");
    EXPECT_TRUE(blob.ok()) << blob.error();
    return blob.ok() ? base64::encode(*blob) : std::string();
  }
  std::string unprotect(const std::string& stored) const {
    auto blob = base64::decode(stored);
    if (!blob) return "<not base64>";
    auto plain = cloud::dpapi::unprotect(*blob, home_.path() / ".wexo" / ".machine_key");
    return plain.ok() ? *plain : "<" + plain.error() + ">";
  }
  json vault_value(const std::string& key) { return answered(invoke("vault_get", {{"field_path", key}}))["value"]; }

 private:
  testing::TempDir home_;
  testing::RunningShell shell_;
};

class VaultSyncProcess : public ::testing::Test {
 protected:
  // Links a bank on `a` the way the bank connection stores it.
  static void link_bank(Installation& a) {
    const json enrollments = json::array({{{"access_token_encrypted", a.protect("tok_process_1")},
                                           {"accounts", json::array({{{"id", "acc_p1"},
                                                                      {"name", "Checking"},
                                                                      {"last_four", "9876"},
                                                                      {"type", "depository"},
                                                                      {"subtype", "checking"},
                                                                      {"institution", "Chase"}}})},
                                           {"enrollment_id", "enr_p1"},
                                           {"institution_name", "Chase"}}});
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"teller.app_id", "app_process_1"},
                                     {"teller.cert_pem", base64::encode(kCertPem)},
                                     {"teller.key_pem", a.protect(kKeyPem)},
                                     {"teller.enrollments", enrollments.dump()}}) {
      answered(a.invoke("vault_set", {{"field_path", key}, {"value", value}}));
    }
  }

  testing::AccountServer server_;
};

TEST_F(VaultSyncProcess, CredentialsPushedFromOneAreRestoredInTheOtherAndPairingCompletes) {
  Installation a(server_);
  answered(a.invoke("cloud_register", {{"email", kEmail}, {"password", kPassword}, {"display_name", "Ada"}}));
  answered(a.invoke("cloud_verify_email", {{"email", kEmail}, {"code", server_.code_for(kEmail)}}));
  link_bank(a);
  const std::string vault_key = answered(a.invoke("vault_ensure_key"))["vault_key"];
  ASSERT_TRUE(vault_key.starts_with("wexo-vk-"));
  EXPECT_EQ(answered(a.invoke("vault_sync_push")), (json{{"status", "ok"}}));

  Installation b(server_);
  answered(b.invoke("cloud_login", {{"email", kEmail}, {"password", kPassword}}));
  const json status = answered(b.invoke("vault_sync_status"));
  EXPECT_EQ(status, (json{{"has_local_creds", false},
                          {"has_vault_key", false},
                          {"has_remote_bundle", true},
                          {"health", {{"ok", {{"has_bundle", true}}}}}}));
  EXPECT_EQ(refused(b.invoke("vault_sync_pull", {{"vault_key", "wexo-vk-" + std::string(43, 'z')}})),
            "Invalid vault key length: expected 32 bytes, got 33");
  const std::string other_key = answered(b.invoke("vault_generate_key"))["vault_key"];
  EXPECT_EQ(refused(b.invoke("vault_sync_pull", {{"vault_key", other_key}})),
            "Decryption failed \u2014 wrong vault key or corrupted data");
  EXPECT_TRUE(b.vault_value("teller.app_id").is_null()) << "a wrong key restores nothing";

  EXPECT_EQ(answered(b.invoke("vault_sync_pull", {{"vault_key", vault_key}})), (json{{"restored", true}}));
  EXPECT_EQ(b.vault_value("teller.app_id"), "app_process_1");
  EXPECT_EQ(b.unprotect(b.vault_value("teller.key_pem")), kKeyPem) << "protected with the second machine's key";
  EXPECT_EQ(answered(b.invoke("vault_get_key_display")), (json{{"vault_key", vault_key}}));
  const json listed = answered(b.invoke("teller_list_enrollments"));
  ASSERT_EQ(listed["enrollments"].size(), 1u) << listed.dump();
  EXPECT_EQ(listed["enrollments"][0]["enrollment_id"], "enr_p1");

  // Removing the bank on the first pushes the change; the second pulls it.
  answered(a.invoke("teller_remove_enrollment", {{"enrollment_id", "enr_p1"}}));
  EXPECT_EQ(answered(b.invoke("vault_sync_auto_pull")), (json{{"pulled", true}}));
  EXPECT_EQ(answered(b.invoke("teller_list_enrollments"))["enrollments"].size(), 0u);

  // The phone of the same account registers; the second desktop completes its code.
  const testing::HttpReply login = server_.post_json("/auth/login", {{"email", kEmail}, {"password", kPassword}});
  ASSERT_EQ(login.status, 200) << login.body;
  const std::string phone_token = json::parse(login.body)["access_token"];
  const auto phone_call = [&](const std::string& method, const std::string& target, const std::string& body) {
    testing::HttpCall call{
        .method = method,
        .target = target,
        .headers = {{"Authorization", "Bearer " + phone_token}, {"Content-Type", "application/json"}},
        .body = body};
    return server_.send(call);
  };
  testing::TestPhone phone;
  const testing::HttpReply registered =
      phone_call("POST", "/pair/register", json{{"mobile_pubkey", phone.public_key_b64()}}.dump());
  ASSERT_EQ(registered.status, 200) << registered.body;
  const std::string code = json::parse(registered.body)["code"];
  link_bank(b);  // the second desktop now holds a bank of its own
  EXPECT_EQ(answered(b.invoke("pair_check_ready")),
            (json{{"enrollment_count", 1}, {"has_cert", true}, {"has_key", true}, {"ready", true}}));
  EXPECT_EQ(answered(b.invoke("pair_complete_exchange", {{"code", code}})),
            (json{{"message", "Pairing complete \u2014 credentials securely transferred to mobile"}, {"ok", true}}));
  const json result = json::parse(phone_call("GET", "/pair/result?code=" + code, "").body);
  ASSERT_EQ(result["status"], "complete") << result.dump();
  auto plain = phone.open(result["desktop_pubkey"], result["encrypted_blob"]);
  ASSERT_TRUE(plain.ok()) << plain.error();
  const ordered_json payload = ordered_json::parse(*plain);
  EXPECT_EQ(payload["cert_pem"], kCertPem);
  EXPECT_EQ(payload["key_pem"], kKeyPem);
  EXPECT_EQ(payload["enrollments"][0]["access_token"], "tok_process_1");
}

}  // namespace
}  // namespace wexo
