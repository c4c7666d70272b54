// The bank commands through the command table against the fake bank: the
// certificate-zip import, credentials, enrollments, accounts and balances,
// the hourly sync and the notifications it sends, and the bank-link server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "host/app_handle.h"
#include "support/fake_bank.h"
#include "support/http_client.h"
#include "support/test_app.h"
#include "teller/cache/notifications.h"
#include "teller/cache/transactions.h"
#include "teller/callback.h"
#include "teller/credentials.h"
#include "teller/hourly_sync.h"
#include "teller/link_flow.h"
#include "teller/store_fixture.h"
#include "vault/vault.h"

namespace wexo::testing {
namespace {

// getenv gives a null pointer when HOME is not set, and a path cannot be built from that, so the
// variable must exist before a test calls this.
std::filesystem::path home() { return std::getenv("HOME"); }

// Filled by the event subscriber and read by the waiting test. Both take the mutex before touching
// the list, and the condition variable wakes the test after each push.
struct Events {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<std::string, json>> seen;
};

TEST(BankCommands, ImportsTheCertificateZipOnlyFromAnOpenDialogsPath) {
  FakeBank bank;
  host::AppHandle app = make_test_app();
  const PemIdentity& id = bank.client_identity();
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string error;  // empty: accepted
  };
  // Entry names match in mixed case and inside a folder, but a name that climbs out with "../" is
  // treated as if it were not there. When neither file is found, the certificate is the one
  // reported.
  const Case cases[] = {
      {"mixed case in a folder", {{"teller/Cert.PEM", id.certificate_pem}, {"teller/Private_Key.pem", id.private_key_pem}}, ""},
      {"key one folder up", {{"cert.pem", id.certificate_pem}, {"../key.pem", id.private_key_pem}},
       "key.pem not found in zip. Expected key.pem or private_key.pem."},
      {"no entries of ours", {{"readme.txt", "x"}}, "cert.pem not found in zip. Expected cert.pem or certificate.pem."},
  };
  int n = 0;
  for (const Case& c : cases) {
    const auto zip = home() / ("teller-" + std::to_string(n++) + ".zip");
    write_zip(zip, c.entries);
    // The command reads only paths that were granted, so each zip needs its grant before the call.
    app.dialog_grants().grant_read(zip);
    const Answer answer = invoke_and_wait(app, "teller_save_credentials", {{"app_id", "  app_abcdefghij "}, {"zip_path", zip.string()}});
    if (c.error.empty()) {
      ASSERT_TRUE(answer.ok) << c.name << ": " << answer.error();
      EXPECT_EQ(answer.body, json({{"status", "ok"}})) << c.name;
    } else {
      EXPECT_EQ(answer.error(), c.error) << c.name;
    }
  }
  // Holds the same entries as the accepted case, so the missing grant is the only reason left for
  // a refusal.
  const auto ungranted = home() / "ungranted.zip";
  write_zip(ungranted, cases[0].entries);
  EXPECT_TRUE(invoke_and_wait(app, "teller_save_credentials", {{"app_id", "x"}, {"zip_path", ungranted.string()}})
                  .error().starts_with("Cannot open zip file: not allowed"));
  // The path is still not granted, yet the error is about the id: a blank id is refused before the
  // zip is opened.
  EXPECT_EQ(invoke_and_wait(app, "teller_save_credentials", {{"app_id", "  "}, {"zip_path", ungranted.string()}}).error(),
            "Application ID is required");

  // Only the first case was accepted, so its credentials are still there after the refused
  // imports. The preview shows the start of the id and masks the rest.
  EXPECT_EQ(invoke_and_wait(app, "teller_has_credentials").body,
            json({{"configured", true}, {"app_id_preview", "app_****"}}));
  auto creds = teller::load_teller_creds();
  ASSERT_TRUE(creds.ok()) << creds.error();
  EXPECT_EQ(creds->key_pem, id.private_key_pem);
  EXPECT_EQ(invoke_and_wait(app, "teller_clear_credentials").body, json({{"status", "cleared"}}));
  EXPECT_EQ(invoke_and_wait(app, "teller_has_credentials").body, json({{"configured", false}, {"app_id_preview", nullptr}}));
  stop_test_app(app);
}

TEST(BankCommands, AccountsBalancesEnrollmentsAndRemoval) {
  FakeBank bank;
  store_bank_credentials(bank.client_identity());
  host::AppHandle app = make_test_app();
  const json first = json::array({bank_account("acc_1", "First Bank"), bank_account("acc_2", "First Bank")});
  const json second = json::array({bank_account("acc_3", "Second Bank")});
  ASSERT_TRUE(teller::save_enrollments(json::array({stored_enrollment("enr_1", "tok_1", first),
                                                    stored_enrollment("enr_2", "tok_2", second)}))
                  .ok());

  // Two replies wait for the same path. The enrollments are asked in stored order, so enr_1
  // receives the accounts and enr_2 the 401.
  bank.script_accounts(first);
  bank.server().script("/accounts", {.status = 401, .body = "nope"});
  const Answer accounts = invoke_and_wait(app, "teller_get_accounts");
  // One failing bank does not fail the command: its error becomes a warning under the bank's name,
  // and the accounts of the other are returned.
  ASSERT_TRUE(accounts.ok) << accounts.error();
  ASSERT_EQ(accounts.body["accounts"].size(), 2u);
  EXPECT_EQ(accounts.body["accounts"][1]["id"], "acc_2");
  EXPECT_EQ(accounts.body["accounts"][1]["enrollment_id"], "enr_1");
  EXPECT_EQ(accounts.body["warnings"], json::array({"Second Bank: Teller API error (401 Unauthorized): nope"}));

  bank.server().script("/accounts/acc_3/balances", {.body = R"({"available":"12.00","ledger":"13.00","currency":"EUR"})"});
  // Only the account id is passed. The command finds the enrollment through the stored account
  // lists, here enr_2, and must use that enrollment's token for the request.
  const Answer balance = invoke_and_wait(app, "teller_get_balance", {{"account_id", "acc_3"}});
  ASSERT_TRUE(balance.ok) << balance.error();
  EXPECT_EQ(balance.body["balance"], json({{"account_id", "acc_3"}, {"available", "12.00"}, {"currency", "EUR"}, {"ledger", "13.00"}}));
  EXPECT_EQ(bank.requests("/accounts/acc_3").back().header("Authorization"), "Basic " + std::string("dG9rXzI6"));
  EXPECT_EQ(invoke_and_wait(app, "teller_get_balance", {{"account_id", "nowhere"}}).error(),
            "No enrollment found for account_id: nowhere");

  const Answer listed = invoke_and_wait(app, "teller_list_enrollments");
  ASSERT_TRUE(listed.ok) << listed.error();
  EXPECT_EQ(listed.body["enrollments"][0]["account_count"], 2);
  // Searching the dumped text covers nested members too, and it would also find the name
  // access_token_encrypted.
  EXPECT_EQ(listed.body.dump().find("access_token"), std::string::npos);

  EXPECT_EQ(invoke_and_wait(app, "teller_remove_enrollment", {{"enrollment_id", "enr_9"}}).error(), "Enrollment 'enr_9' not found");
  const Answer removed = invoke_and_wait(app, "teller_remove_enrollment", {{"enrollment_id", "enr_1"}});
  ASSERT_TRUE(removed.ok) << removed.error();
  EXPECT_EQ(removed.body["status"], "removed");
  // Reads the stored list instead of trusting the command's answer: the other enrollment must have
  // survived the rewrite.
  auto left = teller::load_enrollments();
  ASSERT_TRUE(left.ok());
  ASSERT_EQ(left->size(), 1u);
  EXPECT_EQ(left->front().enrollment_id, "enr_2");

  // A stored list that does not parse is never replaced.
  ASSERT_TRUE(vault::set("teller.enrollments", "{not json").ok());
  EXPECT_TRUE(invoke_and_wait(app, "teller_remove_enrollment", {{"enrollment_id", "enr_2"}})
                  .error().starts_with("Invalid enrollments JSON: "));
  EXPECT_EQ(vault::get("teller.enrollments")->value_or(""), "{not json");
  stop_test_app(app);
}

TEST(BankCommands, TheHourlySyncStoresNewRowsSkipsATokenThatDoesNotDecryptAndNotifiesOnce) {
  // An interval of one second lets three runs happen within the wait below.
  FakeBank bank(json{{"bank.sync_interval_seconds", 1}});
  store_bank_credentials(bank.client_identity());
  json broken = stored_enrollment("enr_bad", "tok_bad", json::array({bank_account("acc_bad", "Bad Bank")}));
  broken["access_token_encrypted"] = "AAAA";  // decodes, but is no machine-key blob
  // The enrollment that does not decrypt comes first, so the sync has to get past it to reach the
  // good one.
  ASSERT_TRUE(teller::save_enrollments(json::array(
                  {broken, stored_enrollment("enr_1", "tok_1", json::array({bank_account("acc_1", "First Bank"),
                                                                            bank_account("acc_2", "First Bank")}))}))
                  .ok());
  // With 251 rows the account takes two pages, so the first run also covers paging.
  bank.script_transaction_pages("acc_1", bank_transactions("a", 251));
  bank.script_transaction_pages("acc_2", bank_transactions("b", 3));
  // The second run finds everything stored: one request per account, nothing new.
  bank.script_transaction_pages("acc_1", bank_transactions("a", 3));
  bank.script_transaction_pages("acc_2", bank_transactions("b", 3));
  // Of the rows stored, a-89 and a-179 (-90.25 each) reach the threshold.
  ASSERT_TRUE(teller::cache::set_notification_rules({{{"rule_id", "large"},
                                                      {"rule_type", "large_txn"},
                                                      {"enabled", true},
                                                      {"threshold_amount", 90},
                                                      {"channel", "desktop"}}})
                  .ok());

  LogCapture log;
  host::AppHandle app = make_test_app();
  Events events;
  app.events().listen("teller_data_refreshed");
  app.events().listen("wexo://notification");
  // The callback copies name and payload out of the message under the lock, so nothing in the list
  // depends on the shared text afterwards.
  app.events().subscribe([&](std::shared_ptr<const std::string> wire) {
    const json event = json::parse(*wire);
    std::lock_guard lock(events.mutex);
    events.seen.emplace_back(event["event"].get<std::string>(), event["payload"]);
    events.arrived.notify_all();
  });
  EXPECT_EQ(teller::hourly_sync_interval(), std::chrono::seconds(1));
  // Started only after the replies, the rule and the subscriber are in place; events sent before
  // the subscription would be missing from the list.
  teller::hourly_sync_task(app.runtime(), app.emitter());
  {
    // The third run (nothing scripted: every account fails) starts only
    // after the second one has checked the rules.
    std::unique_lock lock(events.mutex);
    // Five events are one refresh and two notifications from the first run, then one refresh from
    // each of the next two. A repeated notification from the second run would arrive ahead of the
    // third refresh and show up at index 4.
    ASSERT_TRUE(events.arrived.wait_for(lock, std::chrono::seconds(20), [&] { return events.seen.size() >= 5; }));
    std::vector<std::string> names;
    // Later runs may already have added more events, so only the first five are compared. The lock
    // is held until the end of the block, which keeps the list still meanwhile.
    for (std::size_t i = 0; i < 5; ++i) names.push_back(events.seen[i].first);
    EXPECT_EQ(names, (std::vector<std::string>{"teller_data_refreshed", "wexo://notification", "wexo://notification",
                                               "teller_data_refreshed", "teller_data_refreshed"}));
    // 251 rows of acc_1 and 3 of acc_2 are new; the enrollment that cannot be decrypted adds none.
    EXPECT_EQ(events.seen[0].second, json({{"new_count", 254}}));
    std::set<std::string> notified;
    // The two notifications may come in either order, so their ids are collected in a set and
    // compared as a whole.
    for (std::size_t i : {1u, 2u}) {
      const json& payload = events.seen[i].second;
      EXPECT_EQ(payload["type"], "large_txn") << payload.dump();
      // The payload keeps the sign of the amount while the message shows its magnitude; the
      // threshold of 90 is likewise met by -90.25.
      EXPECT_EQ(payload["amount"], -90.25) << payload.dump();
      EXPECT_EQ(payload["message"], "Large transaction: $90.25 at " + payload["description"].get<std::string>());
      notified.insert(payload["tx_id"].get<std::string>());
    }
    EXPECT_EQ(notified, (std::set<std::string>{"a-89", "a-179"}));
    EXPECT_EQ(events.seen[3].second, json({{"new_count", 0}}));
  }
  // The later runs sent nothing and must not log a line with a count of zero.
  EXPECT_EQ(log.messages("[Timer] Sent"), std::vector<std::string>{"[Timer] Sent 2 notifications after hourly sync"});
  stop_test_app(app);
  // Empties the rule list that this test set, so that the rule does not outlast it.
  ASSERT_TRUE(teller::cache::set_notification_rules({}).ok());
  // The third run failed for both accounts, so these counts also show that a failed sync leaves
  // the stored rows in place.
  EXPECT_EQ(teller::cache::cached_tx_ids_for_account("acc_1")->size(), 251u);
  EXPECT_EQ(teller::cache::cached_tx_ids_for_account("acc_2")->size(), 3u);
  // Without a decrypted token the bank must not be contacted for this enrollment at all.
  EXPECT_TRUE(bank.requests("/accounts/acc_bad").empty());
}

}  // namespace
}  // namespace wexo::testing
