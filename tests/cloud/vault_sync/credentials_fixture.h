// A fresh vault for each test of the backup and the pairing, and the bank
// credentials and enrollments stored in it as the bank connection stores
// them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "common/json.h"
#include "support/fake_bank.h"
#include "teller/credentials.h"
#include "teller/store_fixture.h"
#include "vault/scratch.h"
#include "vault/vault.h"
#include "wexo_vault/vault.h"

namespace wexo::testing {

inline const PemIdentity kBankIdentity{"-----BEGIN CERTIFICATE-----\nMIIBcertificate\n-----END CERTIFICATE-----\n",
                                       "-----BEGIN PRIVATE KEY-----\nMIIEprivatekey\n-----END PRIVATE KEY-----\n"};

class FreshVault : public ::testing::Test {
 protected:
  void SetUp() override { wexo_vault::set_path(vault_file_); }

  // The certificate pair and the application id, as the credential import stores them.
  static void store_credentials(const std::string& app_id = "app_test_123456") {
    store_bank_credentials(kBankIdentity, app_id);
  }

  // Stores `list` (a JSON array of stored enrollment objects) as the whole list.
  static void store_enrollments(const json& enrollments) { ASSERT_TRUE(teller::save_enrollments(enrollments).ok()); }

  // One stored enrollment of `token` with one account at `bank`.
  static json enrollment(const std::string& id, const std::string& token, const std::string& bank) {
    return stored_enrollment(id, token, json::array({bank_account("acc_" + id, bank)}));
  }

  static std::optional<std::string> entry(std::string_view key) {
    auto value = vault::get(key);
    EXPECT_TRUE(value.ok()) << value.error();
    return value.ok() ? *value : std::nullopt;
  }

  std::filesystem::path vault_file_ = scratch_dir() / "vault.enc";
  LogCapture log_;
};

}  // namespace wexo::testing
