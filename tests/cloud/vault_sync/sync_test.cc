// The backup operations and commands against the real account server (the
// cloud), the automatic push after a credential import and after a new
// enrollment, and a scripted cloud for the answers the server never gives.
#include "cloud/vault_sync/sync.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "cloud/cloud_fixture.h"
#include "cloud/shared_state.h"
#include "cloud/vault_sync/credentials_fixture.h"
#include "cloud/vault_sync/transfer.h"
#include "cloud/vault_sync/vault_key.h"
#include "support/test_app.h"
#include "teller/callback.h"
#include "teller/link_flow.h"
#include "teller/neighbours.h"
#include "wexo_vault/crypto.h"

namespace wexo::cloud::vault_sync {
namespace {

const std::string kDecryptionFailed = "Decryption failed \u2014 wrong vault key or corrupted data";

std::string random_key() {
  std::string key;
  EXPECT_TRUE(wexo_vault::random_bytes(32, &key).ok());
  return key;
}

// A vault of its own per test, beside the real account server as the cloud.
class VaultSyncCloud : public testing::AccountServerCloud {
 protected:
  void SetUp() override {
    AccountServerCloud::SetUp();
    wexo_vault::set_path(testing::scratch_dir() / "vault.enc");
    make_verified_account();
    client_.auth_token = server_sign_in()["access_token"].get<std::string>();
  }

  // The local credentials of a linked bank, and a vault key; the key's bytes.
  std::string store_linked_bank() {
    testing::store_bank_credentials(testing::kBankIdentity, "app_sync_1");
    EXPECT_TRUE(
        teller::save_enrollments(json::array({testing::stored_enrollment(
                                     "enr_1", "tok_secret_1", json::array({testing::bank_account("acc_1", "Chase")}))}))
            .ok());
    EXPECT_TRUE(ensure_vault_key().ok());
    return *load_local_vault_key();
  }

  // Another installation's vault: empty, same account.
  void switch_to_empty_vault() { wexo_vault::set_path(testing::scratch_dir() / "vault.enc"); }

  testing::HttpReply server_get(const std::string& path) {
    return server.send(
        {.method = "GET", .target = path, .headers = {{"Authorization", "Bearer " + *client_.auth_token}}});
  }

  CloudClient client_;
};

TEST_F(VaultSyncCloud, PushedCredentialsAreRestoredOnAnotherVaultWithTheKey) {
  const std::string key = store_linked_bank();
  ASSERT_TRUE(push_to_cloud(client_).ok());
  const testing::HttpReply stored = server_get("/vault/sync");
  ASSERT_EQ(stored.status, 200) << stored.body;
  EXPECT_EQ(stored.body.find("tok_secret_1"), std::string::npos) << "the cloud sees ciphertext only";
  EXPECT_EQ(json::parse(stored.body)["version"], 1);

  switch_to_empty_vault();
  Result<bool> restored = pull_from_cloud_with_key(client_, key);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_TRUE(*restored);
  auto app_id = vault::get("teller.app_id");
  EXPECT_EQ(**app_id, "app_sync_1");
  auto enrollments = teller::load_enrollments();
  ASSERT_TRUE(enrollments.ok()) << enrollments.error();
  ASSERT_EQ(enrollments->size(), 1u);
  EXPECT_EQ(*teller::decrypt_token((*enrollments)[0].access_token_encrypted), "tok_secret_1");
  EXPECT_EQ((*enrollments)[0].accounts[0].institution, "Chase");
  EXPECT_EQ(*load_local_vault_key(), key) << "the restoring device keeps the key";
}

TEST_F(VaultSyncCloud, AWrongKeyRestoresNothingAndSaysSo) {
  store_linked_bank();
  ASSERT_TRUE(push_to_cloud(client_).ok());
  switch_to_empty_vault();
  Result<bool> restored = pull_from_cloud_with_key(client_, random_key());
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error(), kDecryptionFailed);
  EXPECT_FALSE(vault::get("teller.app_id")->has_value());
  EXPECT_FALSE(has_vault_key());
}

TEST_F(VaultSyncCloud, AnEmptySlotIsNoRestoreAndTheBackfillFillsItOnce) {
  Result<bool> restored = pull_from_cloud_with_key(client_, random_key());
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_FALSE(*restored);
  EXPECT_FALSE(has_vault_key()) << "no bundle: the key is not stored";
  EXPECT_FALSE(backfill_push_if_needed(client_)) << "no key, no application id";

  store_linked_bank();
  EXPECT_FALSE(auto_pull_if_paired(client_));
  EXPECT_EQ(vault_sync_status(client_, local_sync_flags()), (json{{"has_local_creds", true},
                                                                  {"has_vault_key", true},
                                                                  {"has_remote_bundle", false},
                                                                  {"health", {{"ok", {{"has_bundle", false}}}}}}));
  EXPECT_TRUE(backfill_push_if_needed(client_));
  const std::string first = server_get("/vault/sync").body;
  EXPECT_FALSE(backfill_push_if_needed(client_)) << "an existing bundle is never overwritten";
  EXPECT_EQ(server_get("/vault/sync").body, first);
  EXPECT_EQ(vault_sync_status(client_, local_sync_flags())["health"], (json{{"ok", {{"has_bundle", true}}}}));
}

TEST_F(VaultSyncCloud, TheAutomaticPullAppliesTheCloudsListWithTheStoredKey) {
  store_linked_bank();
  ASSERT_TRUE(push_to_cloud(client_).ok());
  ASSERT_TRUE(teller::save_enrollments(json::array()).ok());  // a local change that the cloud does not know
  EXPECT_TRUE(auto_pull_if_paired(client_));
  EXPECT_EQ(teller::load_enrollments()->size(), 1u);
  EXPECT_EQ(log_.messages("[VaultSync] Auto-pull complete"),
            std::vector<std::string>{"[VaultSync] Auto-pull complete \u2014 applied 1 enrollments from cloud"});
}

TEST_F(VaultSyncCloud, PushNeedsAKeyAndThenASession) {
  testing::store_bank_credentials(testing::kBankIdentity);
  EXPECT_EQ(push_to_cloud(client_).error(), "No vault key stored locally \u2014 generate one first");
  try_auto_push(client_);
  EXPECT_TRUE(log_.messages("[VaultSync]").empty()) << "without a key the automatic push does nothing";
  ASSERT_TRUE(ensure_vault_key().ok());
  CloudClient signed_out;
  EXPECT_EQ(push_to_cloud(signed_out).error(), "No auth token \u2014 not logged in");
  try_auto_push(signed_out);
  EXPECT_EQ(log_.messages("[VaultSync] Auto-push"),
            std::vector<std::string>{
                "[VaultSync] Auto-push failed (will retry on next change): No auth token \u2014 not logged in"});
  EXPECT_EQ(vault_sync_status(signed_out, local_sync_flags()), (json{{"has_local_creds", true},
                                                                     {"has_vault_key", true},
                                                                     {"has_remote_bundle", false},
                                                                     {"health", "not_authenticated"}}));
}

TEST_F(VaultSyncCloud, DeleteEmptiesTheSlotAndAnEmptySlotRefusesTheDelete) {
  store_linked_bank();
  ASSERT_TRUE(push_to_cloud(client_).ok());
  ASSERT_TRUE(delete_vault_bundle(client_).ok());
  auto bundle = download_vault_bundle(client_);
  ASSERT_TRUE(bundle.ok()) << bundle.error();
  EXPECT_FALSE(bundle->has_value());
  const Status again = delete_vault_bundle(client_);
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(again.error().starts_with("Vault sync delete failed: 404 Not Found \u2014 {")) << again.error();
  EXPECT_TRUE(has_vault_key()) << "the local key stays";
}

// The page's view: the commands through the table, with the shared cloud state.
class VaultSyncCommands : public VaultSyncCloud {
 protected:
  void SetUp() override {
    VaultSyncCloud::SetUp();
    auto session = app_.states().try_get<wexo::CloudState>();
    ASSERT_NE(session, nullptr);
    (*session)->lock()->auth_token = client_.auth_token;
  }
  void TearDown() override { testing::stop_test_app(app_); }
  testing::Answer call(const char* command, json args = json::object()) {
    return testing::invoke_and_wait(app_, command, std::move(args));
  }
  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(VaultSyncCommands, PushPullStatusAndDeleteAnswerTheirObjects) {
  store_linked_bank();
  const std::string shown = call("vault_get_key_display").body["vault_key"];
  EXPECT_EQ(call("vault_sync_push").body, (json{{"status", "ok"}}));
  switch_to_empty_vault();
  EXPECT_EQ(call("vault_sync_pull", {{"vault_key", "wexo-vk-"}}).error(),
            "Invalid vault key length: expected 32 bytes, got 0");
  EXPECT_EQ(call("vault_sync_pull", {{"vault_key", "wexo-vk-" + bytes_to_base62(random_key())}}).error(),
            kDecryptionFailed);
  const std::string typed = "  wexo-vk- " + shown.substr(8) + "\n";
  EXPECT_EQ(call("vault_sync_pull", {{"vault_key", typed}}).body, (json{{"restored", true}}));
  EXPECT_EQ(call("vault_has_key").body, (json{{"has_key", true}}));
  EXPECT_EQ(call("vault_get_key_display").body, (json{{"vault_key", shown}}));
  EXPECT_EQ(call("vault_sync_auto_pull").body, (json{{"pulled", true}}));
  EXPECT_EQ(call("vault_sync_backfill").body, (json{{"pushed", false}}));
  EXPECT_EQ(call("vault_sync_status").body["has_remote_bundle"], true);
  EXPECT_EQ(call("vault_sync_delete").body, (json{{"status", "deleted"}}));
  EXPECT_EQ(call("vault_sync_status").body["has_remote_bundle"], false);
}

// The automatic push as the program's setup hook installs it, for one test.
struct VaultPushHook {
  VaultPushHook() { teller::neighbours::set_vault_push(try_auto_push); }
  ~VaultPushHook() { teller::neighbours::set_vault_push(nullptr); }
  VaultPushHook(const VaultPushHook&) = delete;
  VaultPushHook& operator=(const VaultPushHook&) = delete;
};

TEST_F(VaultSyncCommands, SavedBankCredentialsArePushedAtOnceAndRestoreElsewhere) {
  const VaultPushHook hook;
  ASSERT_TRUE(ensure_vault_key().ok());
  const std::string key = *load_local_vault_key();
  const auto zip = testing::scratch_dir() / "teller.zip";
  testing::write_zip(zip, {{"cert.pem", testing::kBankIdentity.certificate_pem},
                           {"key.pem", testing::kBankIdentity.private_key_pem}});
  app_.dialog_grants().grant_read(zip);
  ASSERT_FALSE(download_vault_bundle(client_)->has_value());
  for (const char* app_id : {"app_saved_1", "app_saved_2"}) {
    EXPECT_EQ(call("teller_save_credentials", {{"app_id", app_id}, {"zip_path", zip.string()}}).body,
              (json{{"status", "ok"}}))
        << app_id;
    EXPECT_EQ(server_get("/vault/sync").status, 200) << app_id;
  }

  switch_to_empty_vault();
  Result<bool> restored = pull_from_cloud_with_key(client_, key);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_TRUE(*restored);
  EXPECT_EQ(vault::get("teller.app_id")->value_or(""), "app_saved_2") << "the second save was pushed too";
  auto creds = teller::load_teller_creds();
  ASSERT_TRUE(creds.ok()) << creds.error();
  EXPECT_EQ(creds->certificate_pem, testing::kBankIdentity.certificate_pem);
  EXPECT_EQ(creds->key_pem, testing::kBankIdentity.private_key_pem);
}

// The bank beside the cloud: both origins go into the one settings file.
class VaultSyncEnrollment : public VaultSyncCloud {
 protected:
  void point_settings() override { bank_.emplace(testing::cloud_settings(server.origin())); }
  std::optional<testing::FakeBank> bank_;
};

TEST_F(VaultSyncEnrollment, ANewEnrollmentIsPushedAtOnceAndRestoresElsewhere) {
  const VaultPushHook hook;
  testing::store_bank_credentials(bank_->client_identity(), "app_link_1");
  ASSERT_TRUE(ensure_vault_key().ok());
  const std::string key = *load_local_vault_key();
  bank_->script_accounts(json::array({testing::bank_account("acc_9", "Link Bank")}));
  bank_->script_transaction_pages("acc_9", testing::bank_transactions("n", 2));
  ASSERT_FALSE(download_vault_bundle(client_)->has_value());

  auto channel = std::make_shared<teller::callback::EnrollmentChannel>();
  channel->send({.access_token = "tok_linked_9", .enrollment_id = "enr_9"});
  CloudClient signed_in;
  signed_in.auth_token = client_.auth_token;
  std::vector<json> completed;
  teller::run_enrollment_waiter(
      [&](std::string_view event, const json& payload) -> Status {
        EXPECT_EQ(event, "teller_enrollment_complete");
        completed.push_back(payload);
        return {};
      },
      host::make_shared_lock(std::move(signed_in)), channel, std::chrono::seconds(5));
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0]["success"], true) << completed[0].dump();
  EXPECT_EQ(server_get("/vault/sync").status, 200);

  switch_to_empty_vault();
  Result<bool> restored = pull_from_cloud_with_key(client_, key);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_TRUE(*restored);
  auto enrollments = teller::load_enrollments();
  ASSERT_TRUE(enrollments.ok()) << enrollments.error();
  ASSERT_EQ(enrollments->size(), 1u);
  EXPECT_EQ((*enrollments)[0].enrollment_id, "enr_9");
  EXPECT_EQ(*teller::decrypt_token((*enrollments)[0].access_token_encrypted), "tok_linked_9");
  EXPECT_EQ((*enrollments)[0].accounts[0].institution, "Link Bank");
  EXPECT_EQ(vault::get("teller.app_id")->value_or(""), "app_link_1");
}

// A cloud that answers what the account server never does.
class VaultSyncScripted : public testing::ScriptedCloud {
 protected:
  void SetUp() override {
    ScriptedCloud::SetUp();
    wexo_vault::set_path(testing::scratch_dir() / "vault.enc");
    client_.auth_token = "token-1";
  }
  void script(int status, std::string body) { fake.script("/vault/sync", {.status = status, .body = std::move(body)}); }
  CloudClient client_;
};

TEST_F(VaultSyncScripted, NotFoundBodiesTellAMissingRouteFromAnEmptySlot) {
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> error;  // nothing: no bundle
  } cases[] = {
      {"the slot's own answer", R"({"code":"x","message":"No vault bundle stored"})", std::nullopt},
      {"a framework's page", "<pre>Cannot GET /vault/sync</pre>", std::string(kEndpointMissing)},
      {"a JSON not-found", R"({"error":"Not Found"})", std::string(kEndpointMissing)},
      {"anything else", "gone", std::nullopt},
  };
  for (const Case& c : cases) {
    script(404, c.body);
    auto bundle = download_vault_bundle(client_);
    if (c.error) {
      EXPECT_EQ(bundle.ok() ? "" : bundle.error(), *c.error) << c.name;
    } else {
      ASSERT_TRUE(bundle.ok()) << c.name << ": " << bundle.error();
      EXPECT_FALSE(bundle->has_value()) << c.name;
    }
  }
  EXPECT_EQ(log_.messages("[Cloud] vault sync 404"),
            std::vector<std::string>{"[Cloud] vault sync 404 with unexpected body: gone"});
  script(404, "Cannot GET /vault/sync");
  EXPECT_EQ(vault_sync_status(client_, local_sync_flags())["health"],
            (json{{"endpoint_missing", {{"detail", kEndpointMissing}}}}));
  script(503, "down");
  EXPECT_EQ(vault_sync_status(client_, local_sync_flags())["health"],
            (json{{"unavailable", {{"detail", "Vault sync fetch failed: 503 Service Unavailable \u2014 down"}}}}));
  const auto requests = requests_to("/vault/sync");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().header("Authorization"), "Bearer token-1");
}

TEST_F(VaultSyncScripted, UploadFailuresAndANewerBundleVersion) {
  script(404, "Cannot PUT /vault/sync");
  EXPECT_EQ(upload_vault_bundle(client_, {}).error(), kEndpointMissing);
  script(500, "boom");
  EXPECT_EQ(upload_vault_bundle(client_, {}).error(), "Vault sync push failed: 500 Internal Server Error \u2014 boom");
  script(200, R"({"ciphertext":"","nonce":"","salt":"","synced_at":1.5,"version":2})");
  EXPECT_EQ(pull_from_cloud_with_key(client_, random_key()).error(),
            "Vault bundle version 2 not supported \u2014 please update Wexo");
  EXPECT_FALSE(has_vault_key());
  script(200, R"({"ciphertext":"","nonce":""})");
  EXPECT_EQ(download_vault_bundle(client_).error(), "error decoding response body: missing field `salt`");
}

}  // namespace
}  // namespace wexo::cloud::vault_sync
