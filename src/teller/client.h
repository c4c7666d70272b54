// The bank API client: the only code that talks to the bank-data API.
//
// Requests go to the setting "bank.api_base_url" (an HTTPS origin without a
// trailing slash) over mutual TLS with the user's client certificate and
// HTTP basic authentication (the access token as the user, no password).
// Certificate verification is never switched off; the trusted roots are
// those of the HTTP client ("tls.ca_file"). Nothing here logs a token, a key
// or a body; the paged sync writes timing lines to standard error.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "net/http_client.h"
#include "teller/records.h"
#include "teller/types.h"

namespace wexo::teller::client {

inline constexpr unsigned kPageSize = 250;

// One configured client: the client identity and a small pool of HTTP
// connections. Thread-safe: concurrent requests each borrow a connection of
// their own. The private key is wiped from memory when the client goes.
class BankClient {
 public:
  BankClient(net::ClientIdentity identity, std::string base_url);
  ~BankClient();
  BankClient(const BankClient&) = delete;
  BankClient& operator=(const BankClient&) = delete;

  // GET base URL + `path_and_query` with the token as the basic-auth user.
  // Fails with the HTTP client's text when no response arrives, or with
  // "Teller API error (<status> <reason>): <body>" for a status outside 2xx;
  // answers the parsed JSON body otherwise, or fails with the parser's text.
  Result<json> get_json(const std::string& path_and_query, std::string_view token) const;

 private:
  Result<net::HttpClient> borrow() const;
  void give_back(net::HttpClient client) const;

  net::ClientIdentity identity_;
  std::string base_url_;
  mutable std::mutex mutex_;
  mutable std::vector<net::HttpClient> idle_;  // guarded by mutex_
};

// Trims both texts, joins them with one line feed and checks that they form
// one identity (at least one certificate and a private key). Fails with
// "Failed to build mTLS identity: <reason>" or "Failed to build mTLS client:
// <reason>". The base URL is read from the settings here.
Result<std::unique_ptr<BankClient>> build_mtls_client(std::string_view certificate_pem,
                                                      std::string_view key_pem);

// The records of the API's JSON objects; a member counts only when it is a
// JSON string, otherwise the field keeps its default.
TellerAccount account_from_json(const json& value);
TellerBalance balance_from_json(const json& value, std::string account_id);
TellerTransaction transaction_from_json(const json& value, std::string account_id);

// The enrollment's accounts, in the API's order.
Result<std::vector<TellerAccount>> list_accounts(const BankClient& client, std::string_view token);

// One account's balance.
Result<TellerBalance> get_balance(const BankClient& client, std::string_view token, std::string_view account_id);

// One page of an account's transactions, `count` of them after the cursor.
Result<std::vector<TellerTransaction>> get_transactions_from(const BankClient& client, std::string_view token,
                                                             std::string_view account_id, unsigned count,
                                                             const std::optional<std::string>& from_id);

// Pages through the account's transactions (pages of 250, each after the
// last id of the one before) until a page brings nothing new or holds fewer
// than 250, and answers those whose id is not in `known`, in the API's
// order. A failure on any page answers only the error.
Result<std::vector<TellerTransaction>> sync_account_transactions(const BankClient& client, std::string_view token,
                                                                 std::string_view account_id,
                                                                 const std::unordered_set<std::string>& known);

// A duration as "1.52s", "845.312ms", "12µs" or "80ns": the largest unit
// that fits, with a fraction without trailing zeros.
std::string format_duration(std::chrono::nanoseconds elapsed);

}  // namespace wexo::teller::client
