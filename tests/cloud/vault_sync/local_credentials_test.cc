// Gathering the backup plaintext from the vault and the payee cache, and
// writing a restored one back: whole or not at all.
#include "cloud/vault_sync/local_credentials.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "cloud/dpapi.h"
#include "cloud/vault_sync/credentials_fixture.h"
#include "common/base64.h"
#include "config/data_dir.h"
#include "vault/scratch.h"

namespace wexo::cloud::vault_sync {
namespace {

namespace fs = std::filesystem;

class VaultSyncPayloadTest : public testing::FreshVault {
 protected:
  void SetUp() override {
    FreshVault::SetUp();
    fs::remove(payee_file());
  }
  static fs::path payee_file() { return config::data_dir() / "payee_categories.json"; }
};

TEST_F(VaultSyncPayloadTest, GathersTheCredentialsAndSkipsEnrollmentsWithoutAToken) {
  store_credentials("app_gather_1");
  json no_token = enrollment("enr_none", "x", "Ally");
  no_token.erase("access_token_encrypted");
  json empty_token = enrollment("enr_empty", "x", "Ally");
  empty_token["access_token_encrypted"] = "";
  store_enrollments(json::array(
      {enrollment("enr_1", "tok_1", "Chase"), no_token, empty_token, enrollment("enr_2", "tok_2", "Citi")}));

  auto payload = build_sync_payload();
  ASSERT_TRUE(payload.ok()) << payload.error();
  EXPECT_EQ(payload->app_id, "app_gather_1");
  EXPECT_EQ(payload->cert_pem, testing::kBankIdentity.certificate_pem);
  EXPECT_EQ(payload->key_pem_plaintext, testing::kBankIdentity.private_key_pem);
  ASSERT_EQ(payload->enrollments.size(), 2u);
  EXPECT_EQ(payload->enrollments[0].enrollment_id, "enr_1");
  EXPECT_EQ(payload->enrollments[0].access_token_plaintext, "tok_1");
  EXPECT_EQ(payload->enrollments[0].institution_name, "Chase");
  EXPECT_EQ(payload->enrollments[0].accounts[0]["id"], "acc_enr_1");
  EXPECT_EQ(payload->enrollments[1].access_token_plaintext, "tok_2");
  EXPECT_FALSE(payload->payee_categories.has_value());
  EXPECT_EQ(log_.messages("[VaultSync] Skipping"),
            (std::vector<std::string>{"[VaultSync] Skipping enrollment 'enr_none' \u2014 missing access token",
                                      "[VaultSync] Skipping enrollment 'enr_empty' \u2014 missing access token"}));
}

TEST_F(VaultSyncPayloadTest, EachMissingPieceFailsWithItsMessage) {
  EXPECT_EQ(build_sync_payload().error(), "No Teller app_id in vault");
  ASSERT_TRUE(vault::set("teller.app_id", "app").ok());
  EXPECT_EQ(build_sync_payload().error(), "No Teller cert in vault");
  store_credentials();
  auto payload = build_sync_payload();
  ASSERT_TRUE(payload.ok()) << payload.error();
  EXPECT_TRUE(payload->enrollments.empty()) << "no enrollment list counts as an empty one";

  json damaged = enrollment("enr_bad", "x", "Ally");
  damaged["access_token_encrypted"] = "%%%";
  store_enrollments(json::array({enrollment("enr_1", "tok_1", "Chase"), damaged}));
  EXPECT_EQ(build_sync_payload().error(),
            "Bad base64 in access_token for enrollment 'enr_bad': Invalid symbol 37, offset 0.");
}

TEST_F(VaultSyncPayloadTest, CarriesAValidPayeeCacheAndLeavesAnInvalidOneOut) {
  store_credentials();
  testing::write_bytes(payee_file(), R"({"blue bottle":"Dining"})");
  auto payload = build_sync_payload();
  ASSERT_TRUE(payload.ok());
  EXPECT_EQ(payload->payee_categories, (json{{"blue bottle", "Dining"}}));
  testing::write_bytes(payee_file(), "{not json");
  EXPECT_FALSE(build_sync_payload()->payee_categories.has_value());
  EXPECT_EQ(testing::read_bytes(payee_file()), "{not json") << "the cache is never written";
}

VaultSyncPayload restored_payload() {
  VaultSyncPayload p;
  p.app_id = "app_restored_99";
  p.cert_pem = "RESTORED CERT";
  p.key_pem_plaintext = "RESTORED KEY";
  p.enrollments.push_back({"enr_a", "Chase", "tok_a", json::array({{{"id", "acc_a"}}})});
  p.enrollments.push_back({"enr_b", "Ally", "", nullptr});
  p.payee_categories = json{{"not", "applied"}};
  return p;
}

TEST_F(VaultSyncPayloadTest, ApplyingReplacesTheWholeListInTheStoredFormat) {
  store_credentials();
  store_enrollments(
      json::array({enrollment("old_1", "t", "X"), enrollment("old_2", "t", "Y"), enrollment("old_3", "t", "Z")}));
  ASSERT_TRUE(vault::set("teller.environment", "sandbox").ok());

  ASSERT_TRUE(apply_sync_payload(restored_payload()).ok());
  EXPECT_EQ(entry("teller.app_id"), "app_restored_99");
  EXPECT_EQ(entry("teller.cert_pem"), base64::encode("RESTORED CERT"));
  EXPECT_EQ(*dpapi::unprotect(*base64::decode(*entry("teller.key_pem"))), "RESTORED KEY");
  EXPECT_EQ(entry("teller.environment"), "sandbox");

  const json stored = json::parse(*entry("teller.enrollments"));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1], (json{{"access_token_encrypted", ""},
                             {"accounts", nullptr},
                             {"enrollment_id", "enr_b"},
                             {"institution_name", "Ally"}}));
  EXPECT_TRUE(entry("teller.enrollments")->starts_with(R"([{"access_token_encrypted":")"));
  auto loaded = teller::load_enrollments();
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(*teller::decrypt_token((*loaded)[0].access_token_encrypted), "tok_a");
  EXPECT_FALSE(fs::exists(payee_file()));
  EXPECT_EQ(log_.messages("[VaultSync] Applied"),
            std::vector<std::string>{"[VaultSync] Applied sync payload: app_id=app_rest, 2 enrollments"});
}

// A restore that stopped half-way would leave a new certificate beside the
// old enrollments; the four entries go in one save or not at all.
TEST_F(VaultSyncPayloadTest, AFailedSaveAppliesNothing) {
  store_credentials("app_before");
  store_enrollments(json::array({enrollment("old_1", "t", "X")}));
  const fs::path vault_file = vault_file_;
  fs::remove(vault_file);
  fs::create_directories(vault_file);  // the next save cannot write the file

  const Status applied = apply_sync_payload(restored_payload());
  ASSERT_FALSE(applied.ok());
  EXPECT_TRUE(applied.error().starts_with("vault write failed: ")) << applied.error();
  EXPECT_EQ(entry("teller.app_id"), "app_before");
  EXPECT_EQ(entry("teller.cert_pem"), base64::encode(testing::kBankIdentity.certificate_pem));
  EXPECT_EQ(json::parse(*entry("teller.enrollments"))[0]["enrollment_id"], "old_1");

  fs::remove(vault_file);
  ASSERT_TRUE(vault::set("unrelated", "a later save").ok());
  wexo_vault::set_path(vault_file);  // read the file back
  EXPECT_EQ(entry("teller.app_id"), "app_before");
  EXPECT_EQ(json::parse(*entry("teller.enrollments"))[0]["enrollment_id"], "old_1");
}

// A change of the list that read it before a restore began must not write
// that old list back over the restored one: the restore waits for it.
TEST_F(VaultSyncPayloadTest, ARestoreWaitsForAChangeOfTheListInProgress) {
  store_credentials();
  store_enrollments(json::array({enrollment("old_1", "t", "X")}));
  std::promise<void> inside;
  std::promise<void> release;
  std::thread change([&] {
    const Status changed = teller::update_enrollments([&](json& list) -> Status {
      inside.set_value();
      release.get_future().wait();
      list.push_back(enrollment("old_2", "t", "Y"));
      return {};
    });
    EXPECT_TRUE(changed.ok()) << changed.error();
  });
  inside.get_future().wait();
  std::future<Status> restored = std::async(std::launch::async, [] { return apply_sync_payload(restored_payload()); });
  EXPECT_EQ(restored.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
      << "the restore ran while the list was being changed";
  release.set_value();
  change.join();
  const Status applied = restored.get();
  ASSERT_TRUE(applied.ok()) << applied.error();
  const json stored = json::parse(*entry("teller.enrollments"));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["enrollment_id"], "enr_a");
  EXPECT_EQ(stored[1]["enrollment_id"], "enr_b");
}

}  // namespace
}  // namespace wexo::cloud::vault_sync
