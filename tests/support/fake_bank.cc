/*
 * Sets a test up as a customer of a bank: a scripted TLS server plays the API, the settings point
 * at it, and a client certificate from the same test CA lets requests through. The free functions
 * build matching data, either in the bank's JSON for scripting replies or in the stored form for
 * the vault. Replies are queued per path, so a test scripts them before the code under test asks.
 */
#include "support/fake_bank.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
// zip.h leaves zlib's DEF_MEM_LEVEL defined; a file compiled after this one in
// the same unity batch would see Beast's member of that name rewritten.
#undef DEF_MEM_LEVEL

#include "cloud/dpapi.h"
#include "common/base64.h"
#include "teller/client.h"
#include "teller/credentials.h"
#include "vault/vault.h"

namespace wexo::testing {

FakeBank::FakeBank(const json& settings)
    : server_(FakeServerOptions{.tls = true, .require_client_certificate = true}),
      client_(TestCa::get().issue_client("wexo-bank-client")) {
  // The server's address is set after the copy, so it replaces any "bank.api_base_url" that the
  // caller passed.
  json overrides = settings;
  overrides["bank.api_base_url"] = server_.origin();
  use_test_settings(overrides);
}

void FakeBank::script_accounts(const json& accounts) { server_.script("/accounts", {.body = accounts.dump()}); }

// The loop tests `at` after the step and with <=, so the last page is always shorter than a full
// one. 500 transactions give pages of 250, 250 and 0; 251 give 250 and 1; none give a single empty
// page.
void FakeBank::script_transaction_pages(const std::string& account_id, const json& transactions) {
  const std::string path = "/accounts/" + account_id + "/transactions";
  const std::size_t page = teller::client::kPageSize;
  std::size_t at = 0;
  do {
    json chunk = json::array();
    for (std::size_t i = at; i < std::min(at + page, transactions.size()); ++i) chunk.push_back(transactions[i]);
    server_.script(path, {.body = chunk.dump()});
    at += page;
  } while (at <= transactions.size());
}

std::vector<ReceivedRequest> FakeBank::requests(const std::string& prefix) const {
  std::vector<ReceivedRequest> matching;
  for (ReceivedRequest& request : server_.requests()) {
    // requests() returned a copy, so moving out of it leaves the server's log whole. The target
    // includes the query, and "/accounts" also matches the transaction paths below it.
    if (request.target.starts_with(prefix)) matching.push_back(std::move(request));
  }
  return matching;
}

json bank_account(const std::string& id, const std::string& institution) {
  return json{{"id", id},
              {"name", "Checking " + id},
              {"last_four", "1234"},
              {"type", "depository"},
              {"subtype", "checking"},
              {"institution", {{"id", "inst"}, {"name", institution}}}};
}

// The values depend on `n` alone: amounts run from -1.25 to -90.25 and days from 01 to 28, then
// both start over. For n = 8 the day is "09", for n = 9 it is "10", and n = 28 is back at "01".
json bank_transactions(const std::string& prefix, int count) {
  json txs = json::array();
  for (int n = 0; n < count; ++n) {
    txs.push_back(json{{"id", prefix + "-" + std::to_string(n)},
                       {"amount", "-" + std::to_string(n % 90 + 1) + ".25"},
                       {"date", "2026-01-" + std::string(n % 28 < 9 ? "0" : "") + std::to_string(n % 28 + 1)},
                       {"description", "SHOP " + std::to_string(n)},
                       {"details", {{"category", "shopping"}, {"counterparty", {{"name", "Shop"}}}}},
                       {"type", "card_payment"},
                       {"status", "posted"}});
  }
  return txs;
}

// A failed ASSERT returns from this function only, so the calling test goes on unless it checks
// for fatal failures itself.
void write_zip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr) << path;
  for (const auto& [name, content] : entries) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

void store_bank_credentials(const PemIdentity& identity, const std::string& app_id) {
  // Only the private key is protected before it is stored; the certificate is merely base64
  // encoded.
  auto blob = cloud::dpapi::protect(identity.private_key_pem);
  ASSERT_TRUE(blob.ok()) << blob.error();
  ASSERT_TRUE(vault::set("teller.app_id", app_id).ok());
  ASSERT_TRUE(vault::set("teller.cert_pem", base64::encode(identity.certificate_pem)).ok());
  ASSERT_TRUE(vault::set("teller.key_pem", base64::encode(*blob)).ok());
}

json stored_enrollment(const std::string& enrollment_id, const std::string& token, const json& accounts) {
  auto blob = cloud::dpapi::protect(token);
  // EXPECT is used because ASSERT needs a function returning void. After a failure the token is
  // stored as an empty string, since the result then holds no value to read.
  EXPECT_TRUE(blob.ok());
  json stored = json::array();
  for (const json& account : accounts) {
    stored.push_back(teller::account_to_json(teller::client::account_from_json(account)));
  }
  return json{{"access_token_encrypted", base64::encode(blob.ok() ? *blob : std::string())},
              {"accounts", std::move(stored)},
              {"enrollment_id", enrollment_id},
              {"institution_name", accounts.empty() ? "Unknown Bank" : accounts[0]["institution"]["name"]}};
}

}  // namespace wexo::testing
