// A fake bank API for tests: the fake HTTPS server with mutual TLS required,
// the bank's JSON records, transaction pages scripted the way the bank pages
// them, a certificate zip written by the test, and the stored credentials
// and enrollments of the vault formats.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "support/fake_https_server.h"

namespace wexo::testing {

class FakeBank {
 public:
  // Starts the server and points "bank.api_base_url" (and `settings`) at it;
  // call before anything reads a setting.
  explicit FakeBank(const json& settings = json::object());

  FakeHttpsServer& server() { return server_; }
  std::string origin() const { return server_.origin(); }
  // The client identity that the server accepts.
  const PemIdentity& client_identity() const { return client_; }

  // Scripts "/accounts" (one reply) with `accounts` (bank JSON objects).
  void script_accounts(const json& accounts);
  // Scripts the pages of 250 of `transactions` for one account, the way the
  // bank answers a sync from the start (a final empty page when the count is
  // a multiple of 250).
  void script_transaction_pages(const std::string& account_id, const json& transactions);

  // The requests whose path begins with `prefix`.
  std::vector<ReceivedRequest> requests(const std::string& prefix = "/") const;

 private:
  FakeHttpsServer server_;
  PemIdentity client_;
};

// A bank account object as the API sends it.
json bank_account(const std::string& id, const std::string& institution);
// `count` bank transaction objects "<prefix>-<n>" for an account.
json bank_transactions(const std::string& prefix, int count);

// Writes a zip archive of (name, content) entries.
void write_zip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries);

// Stores "teller.app_id", "teller.cert_pem" and "teller.key_pem" as the
// credential import does.
void store_bank_credentials(const PemIdentity& identity, const std::string& app_id = "app_test_123456");

// The stored enrollment object of `token` (protected with the machine key)
// and accounts (bank account objects turned into stored ones).
json stored_enrollment(const std::string& enrollment_id, const std::string& token, const json& accounts);

}  // namespace wexo::testing
