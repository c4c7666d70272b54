// The bank API client against the fake bank: mutual TLS, basic auth, the
// records' defaults, the paged sync and the error texts.
#include <gtest/gtest.h>

#include "common/base64.h"
#include "support/fake_bank.h"
#include "teller/client.h"

namespace wexo::testing {
namespace {

namespace client = teller::client;

std::unique_ptr<client::BankClient> connect(const FakeBank& bank) {
  // The stray newlines before and after the PEM texts are part of the test: an identity must still
  // be built from them.
  auto built = client::build_mtls_client(bank.client_identity().certificate_pem + "\n",
                                         "\n\n" + bank.client_identity().private_key_pem);
  // ASSERT_TRUE needs a function that returns void, so a failure is only recorded here and a null
  // pointer goes back. Callers must assert on the pointer before they use it.
  EXPECT_TRUE(built.ok()) << built.error();
  return built.ok() ? std::move(*built) : nullptr;
}

std::string from_id(const ReceivedRequest& request) {
  const std::size_t at = request.target.find("from_id=");
  // Takes everything after the eight characters of "from_id=", which is the bare cursor only as
  // long as that parameter stands last in the target.
  return at == std::string::npos ? "" : request.target.substr(at + 8);
}

TEST(BankClient, PagesThroughTransactionsAndStopsAtTheFirstShortOrStalePage) {
  struct Case {
    const char* name;
    int rows;
    int known;  // the first `known` ids are already stored
    std::vector<std::string> cursors;  // "from_id" of each request ("" for none)
    std::size_t fresh;
  };
  // A page holds 250 rows, and the cursor is the last id of the page before. A full page may not
  // be the last, so 250 rows need a second request while 249 do not. With 250 known ids the full
  // first page brings nothing new and the sync stops. With 249 known, t-249 alone is new, which is
  // enough to go on: 600 - 249 = 351.
  const Case cases[] = {
      {"empty", 0, 0, {""}, 0},
      {"249 rows", 249, 0, {""}, 249},
      {"250 rows", 250, 0, {"", "t-249"}, 250},
      {"251 rows", 251, 0, {"", "t-249"}, 251},
      {"600 rows", 600, 0, {"", "t-249", "t-499"}, 600},
      {"250 known", 250, 250, {""}, 0},
      {"one new on the first page", 600, 249, {"", "t-249", "t-499"}, 351},
  };
  FakeBank bank;
  auto bank_client = connect(bank);
  ASSERT_TRUE(bank_client);
  for (const Case& c : cases) {
    // Both numbers go into the account id, so the two cases with 600 rows do not share scripted
    // pages or recorded requests.
    const std::string account = std::string("acc_") + std::to_string(c.rows) + "_" + std::to_string(c.known);
    const json txs = bank_transactions("t", c.rows);
    bank.script_transaction_pages(account, txs);
    std::unordered_set<std::string> known;
    for (int i = 0; i < c.known; ++i) known.insert("t-" + std::to_string(i));
    const std::size_t before = bank.requests().size();
    auto fresh = client::sync_account_transactions(*bank_client, "tok_secret", account, known);
    ASSERT_TRUE(fresh.ok()) << c.name << ": " << fresh.error();
    EXPECT_EQ(fresh->size(), c.fresh) << c.name;
    for (const auto& tx : *fresh) EXPECT_EQ(tx.account_id, account) << c.name;
    const auto requests = bank.requests("/accounts/" + account);
    ASSERT_EQ(requests.size(), c.cursors.size()) << c.name;
    // The total over all paths must grow by the same number, so the sync made no request outside
    // this account.
    EXPECT_EQ(bank.requests().size() - before, c.cursors.size()) << c.name;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(from_id(requests[i]), c.cursors[i]) << c.name << " page " << i;
      EXPECT_TRUE(requests[i].target.find("?count=250") != std::string::npos) << c.name;
      // The token is the user name and the password is empty, hence the colon at the end before
      // encoding.
      EXPECT_EQ(requests[i].header("Authorization"), "Basic " + base64::encode("tok_secret:")) << c.name;
      EXPECT_EQ(requests[i].client_name, "wexo-bank-client") << c.name;
    }
  }
}

TEST(BankClient, FailuresAreTheClientsOrTheApisTexts) {
  struct Case {
    const char* name;
    FakeReply reply;
    std::string error_starts;
  };
  const Case cases[] = {
      {"404 without body", {.status = 404}, "Teller API error (404 Not Found): "},
      {"401 with body", {.status = 401, .body = R"({"error":"bad token"})"},
       R"(Teller API error (401 Unauthorized): {"error":"bad token"})"},
      {"not JSON", {.body = "<html>"}, "error decoding response body"},
      {"not an array", {.body = R"({"a":1})"}, "error decoding response body"},
      {"dropped connection", {.ending = FakeReply::Ending::CloseWithoutReply}, ""},
  };
  FakeBank bank;
  auto bank_client = connect(bank);
  ASSERT_TRUE(bank_client);
  for (const Case& c : cases) {
    bank.server().script("/accounts", c.reply);
    auto accounts = client::list_accounts(*bank_client, "tok");
    ASSERT_FALSE(accounts.ok()) << c.name;
    EXPECT_TRUE(accounts.error().starts_with(c.error_starts)) << c.name << ": " << accounts.error();
    // Searches for the token together with its colon, the form in which it is sent; "tok" alone
    // would also hit the "bad token" of the 401 body.
    EXPECT_EQ(accounts.error().find("tok:"), std::string::npos) << c.name;
    // An empty expected start matches whatever text comes, so the dropped connection is only
    // required to give some error.
    if (c.error_starts.empty()) {
      EXPECT_FALSE(accounts.error().empty()) << c.name;
    }
  }
  // A failure on the second page returns only the error.
  bank.server().script("/accounts/acc/transactions", {.body = bank_transactions("p", 250).dump()});
  // Replies for one path are served in the order they were scripted: the full first page makes the
  // client ask again, and that request gets the 500.
  bank.server().script("/accounts/acc/transactions", {.status = 500, .body = "down"});
  auto synced = client::sync_account_transactions(*bank_client, "tok", "acc", {});
  ASSERT_FALSE(synced.ok());
  EXPECT_EQ(synced.error(), "Teller API error (500 Internal Server Error): down");
}

TEST(BankClient, RecordsTakeOnlyTextMembersAndTheAccountIdIsOneSegment) {
  FakeBank bank;
  auto bank_client = connect(bank);
  ASSERT_TRUE(bank_client);
  // The slash and the question mark must arrive percent-encoded; sent raw, they would change the
  // path and start a query.
  bank.server().script("/accounts/a%2Fb%3Fc/balances", {.body = R"({"available": null, "ledger": "10.50"})"});
  auto balance = client::get_balance(*bank_client, "tok", "a/b?c");
  ASSERT_TRUE(balance.ok()) << balance.error();
  // The body names no account, so the id comes from the argument, in its unencoded form. The null
  // available balance becomes "0" and the absent currency "USD".
  EXPECT_EQ(balance->account_id, "a/b?c");
  EXPECT_EQ(balance->available, "0");
  EXPECT_EQ(balance->ledger, "10.50");
  EXPECT_EQ(balance->currency, "USD");
  // A dot segment stays a segment: no request for "/balances" of the API's root.
  bank.server().script("/accounts/%2E%2E/balances", {.body = R"({"available": "1.00", "ledger": "2.00"})"});
  auto dots = client::get_balance(*bank_client, "tok", "..");
  ASSERT_TRUE(dots.ok()) << dots.error();
  EXPECT_EQ(dots->ledger, "2.00");

  // The amount is a JSON number, not text, so it falls back to "0" instead of being converted to
  // "12.5".
  const auto tx = client::transaction_from_json(json{{"id", "x"}, {"amount", 12.5}}, "acc");
  EXPECT_EQ(tx.amount, "0");
  EXPECT_EQ(tx.category, "");
  EXPECT_EQ(tx.counterparty, "");
  EXPECT_EQ(tx.account_id, "acc");
  EXPECT_EQ(client::account_from_json(json{{"id", "a"}, {"institution", "Plain"}}).institution, "");

  // The failure comes from building the client, before a request could be sent.
  auto bad = client::build_mtls_client("not a certificate", "not a key");
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().starts_with("Failed to build mTLS identity: ")) << bad.error();
}

TEST(BankClient, DurationsPrintWithTheLargestUnit) {
  using std::chrono::nanoseconds;
  // The unit is the largest one that gives at least 1, and trailing zeros of the fraction are
  // dropped: 1,520,000,000 ns is 1.52s, and 12,000 ns prints without a decimal point.
  EXPECT_EQ(client::format_duration(nanoseconds(1'520'000'000)), "1.52s");
  EXPECT_EQ(client::format_duration(nanoseconds(845'312'000)), "845.312ms");
  EXPECT_EQ(client::format_duration(nanoseconds(12'000)), "12µs");
  EXPECT_EQ(client::format_duration(nanoseconds(80)), "80ns");
}

}  // namespace
}  // namespace wexo::testing
