// The live and the cached dashboard through the command table against the
// fake bank, and the live balances that the forecasts start from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/calendar.h"
#include "host/app_handle.h"
#include "store_fixture.h"
#include "support/fake_bank.h"
#include "support/test_app.h"
#include "teller/bank_queries.h"
#include "teller/bills/auto_events.h"
#include "teller/cache/accounts.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/credentials.h"
#include "teller/dashboard/cached.h"
#include "teller/dashboard/live.h"
#include "teller/edits/transaction_edits.h"

namespace wexo::testing {
namespace {

const std::filesystem::path kGoldenDir = std::filesystem::path(WEXO_TESTS_DIR) / "teller" / "data" / "dashboard";

// A file that cannot be opened gives empty text to the parser, so a wrong name shows up as a
// failed comparison with the answer, not as an error here.
json golden(const std::string& name) {
  std::ifstream file(kGoldenDir / name);
  std::stringstream text;
  text << file.rdbuf();
  return parse_or_null(text.str());
}

// A transaction object as the bank API sends it.
json bank_tx(const std::string& id, const std::string& amount, const std::string& date, const std::string& description,
             const std::string& status = "posted", const std::string& type = "card_payment") {
  // The counterparty's name is built from the id, as in "Counterparty chk-6". A test that stores a
  // row ahead of the bank has to spell it the same way if the two are to agree.
  return json{{"id", id},
              {"amount", amount},
              {"date", date},
              {"description", description},
              {"details", {{"category", "general"}, {"counterparty", {{"name", "Counterparty " + id}}}}},
              {"type", type},
              {"status", status}};
}

// Replaces the type and subtype alone. The name stays the one that bank_account gives, which is
// why the credit card and the savings account appear as "Checking acc_card" and "Checking acc_sav"
// in the expected rows.
json bank_account_of(const std::string& id, const std::string& type, const std::string& subtype) {
  json account = bank_account(id, "First Bank");
  account["type"] = type;
  account["subtype"] = subtype;
  return account;
}

// The amounts go in as text and are not reformatted, so "5000" and "5000.00" stay distinct and the
// tests can see that the store keeps the bank's spelling.
std::string balance_body(const std::string& id, const std::string& available, const std::string& ledger) {
  return json{{"account_id", id}, {"available", available}, {"ledger", ledger}, {"currency", "USD"}}.dump();
}

// The rows of `sql`, each row's columns joined with "|", rows with ";".
std::string store_rows(const std::string& sql) {
  // An error comes back as text in angle brackets instead of ending the test, so the comparison at
  // the caller fails and prints the reason.
  auto conn = teller::cache::db();
  if (!conn) return "<" + conn.error() + ">";
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) return "<" + stmt.error() + ">";
  std::string out;
  while (stmt->step() == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(stmt->get()); ++c) {
      // A NULL column reads as "<null>" and an empty text as nothing. A row with two empty columns
      // in the middle therefore looks like "chk-6|||Business;".
      const auto* text = sqlite3_column_text(stmt->get(), c);
      out += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "<null>");
    }
    out += ";";
  }
  return out;
}

// One enrollment whose token does not decrypt (two accounts) and one with a
// checking account (balance slow, so it ends last), a credit card (balance
// fails; stored from an earlier refresh) and a savings account (transactions
// fail; one stored transaction).
class DashboardTest : public ::testing::Test {
 protected:
  // The app already exists when this runs, since it is a member. The credentials and the
  // enrollments must be in place before a test asks for a live dashboard, and derived fixtures add
  // their rows after this.
  void SetUp() override {
    store_bank_credentials(bank_.client_identity());
    // Must stay the first enrollment in the list: a later test removes it by position 0 to get a
    // list in which every token decrypts.
    json broken = stored_enrollment("enr_bad", "tok_bad",
                                    json::array({bank_account("acc_gone_1", "Gone Bank"), bank_account("acc_gone_2", "Gone Bank")}));
    broken["access_token_encrypted"] = "AAAA";  // decodes, but is no machine-key blob
    ASSERT_TRUE(teller::save_enrollments(json::array(
                    {broken, stored_enrollment("enr_1", "tok_1",
                                               json::array({bank_account_of("acc_chk", "depository", "checking"),
                                                            bank_account_of("acc_card", "credit", "credit_card"),
                                                            bank_account_of("acc_sav", "depository", "savings")}))}))
                    .ok());

    // What an earlier refresh left: the card's balances, a savings
    // transaction with its classification, a checking transaction that the
    // bank lists again.
    teller::cache::upsert_cached_accounts({json{{"id", "acc_card"},
                                               {"name", "Old name"},
                                               {"type", "credit"},
                                               {"enrollment_id", "enr_1"},
                                               {"balance_available", "900.00"},
                                               {"balance_ledger", "100.00"}}});
    // The savings account's transactions request fails in script_bank_round, so this row is the
    // one that the live dashboard can show for that account.
    teller::CachedTransaction saved = make_tx("sav-1", "acc_sav", "250.00", "2026-01-05");
    saved.description = "ZQXW JKVB 4821";
    teller::CachedTransaction listed_again = make_tx("chk-0", "acc_chk", "-3.10", "2026-01-04");
    listed_again.description = "STARBUCKS STORE 0042";
    // Since chk-0 is stored here and sent again by the bank, it counts as skipped, not as new, in
    // the refresh log.
    teller::cache::upsert_transactions({saved, listed_again});
    // Gives sav-1 a stored category, which must survive a refresh in which the bank sends nothing
    // for its account.
    teller::cache::save_tx_intelligence({{"sav-1", "transfer", "transfer", "Transfers & Fees", ""}});
  }

  // Runs before the members are destroyed, so the app is stopped while the fake bank still stands.
  void TearDown() override { stop_test_app(app_); }

  // The tests call this before each live refresh, also when the same bank data is wanted a second
  // time.
  void script_bank_round() {
    // The delay makes the first account finish last. The dashboard must still list it first, so
    // its order comes from the enrollments and not from the order of the answers.
    bank_.server().script("/accounts/acc_chk/balances",
                          {.body = balance_body("acc_chk", "1200.50", "1250.00"), .delay = std::chrono::milliseconds(300)});
    // With this failure the card has to fall back on its stored balances, 900.00 and 100.00.
    bank_.server().script("/accounts/acc_card/balances", {.status = 500, .body = "card balance down"});
    bank_.server().script("/accounts/acc_sav/balances", {.body = balance_body("acc_sav", "5000", "5000.00")});
    // The rows cover the ways a category is found: chk-1, chk-4 and chk-6 by merchant, chk-2 with
    // a text that gives none, and chk-5 with a positive amount, which makes it income although its
    // merchant sells food. The pending chk-3 has the date, amount and text of chk-4 and is dropped
    // from the listing.
    bank_.script_transaction_pages(
        "acc_chk", json::array({bank_tx("chk-1", "-15.49", "2026-01-10", "NETFLIX.COM 866-579-7172 CA"),
                                bank_tx("chk-2", "2500.00", "2026-01-09", "QXZJ WVKY 0001", "posted", "deposit"),
                                bank_tx("chk-3", "-82.10", "2026-01-08", "WHOLE FOODS MKT #10234", "pending"),
                                bank_tx("chk-4", "-82.10", "2026-01-08", "WHOLE FOODS MKT #10234"),
                                bank_tx("chk-5", "12.00", "2026-01-10", "UBER EATS REFUND", "posted", "deposit"),
                                bank_tx("chk-6", "-5.75", "2026-01-10", "STARBUCKS STORE 1234"),
                                bank_tx("chk-0", "-3.10", "2026-01-04", "STARBUCKS STORE 0042")}));
    // The same charge as chk-1 with the opposite sign: on a credit account a positive amount is
    // spending, so both rows must end up as expenses in the same category.
    bank_.script_transaction_pages("acc_card",
                                   json::array({bank_tx("card-1", "15.49", "2026-01-11", "NETFLIX.COM 866-579-7172 CA")}));
    // Leaves the savings account with a good balance and no fresh transactions, so that the two
    // requests of one account are seen to fail apart from each other.
    bank_.server().script("/accounts/acc_sav/transactions", {.status = 503, .body = "busy"});
  }

  // Every balance answered, `chk_pages` the checking account's new rows and
  // none for the others.
  void script_bills_round(const json& chk_pages) {
    // No request fails or is delayed in this round, so a difference in the bill events can come
    // only from the transactions.
    bank_.server().script("/accounts/acc_chk/balances", {.body = balance_body("acc_chk", "1200.50", "1250.00")});
    bank_.server().script("/accounts/acc_card/balances", {.body = balance_body("acc_card", "10.00", "10.00")});
    bank_.server().script("/accounts/acc_sav/balances", {.body = balance_body("acc_sav", "5000", "5000.00")});
    bank_.script_transaction_pages("acc_chk", chk_pages);
    bank_.script_transaction_pages("acc_card", json::array());
    bank_.script_transaction_pages("acc_sav", json::array());
  }

  // Ordered by event_id, so that two texts can be compared whatever order the events were written
  // in.
  static std::string bill_events() {
    return store_rows(
        "SELECT event_id, merchant_key, title, expected_amount, due_date, confidence, source, status "
        "FROM bill_calendar_events ORDER BY event_id");
  }

  // The events made afresh from the stored rows, in place of those there.
  static std::string bill_events_of_the_store() {
    // The old events go first, so that one the refresh did not make again cannot stay and hide a
    // difference. It destroys what the live refresh wrote, so a test must read bill_events()
    // before calling this.
    store_exec("DELETE FROM bill_calendar_events");
    if (!teller::bills_calendar::refresh_auto_bill_events_from_seed().ok()) return "<refresh failed>";
    return bill_events();
  }

  // Declared before the app, so the bank is built first and destroyed last.
  FakeBank bank_;
  host::AppHandle app_ = make_test_app();
};

TEST_F(DashboardTest, LiveDashboardAnswersTheBankWithTheStoreAsFallbackAndStoresWhatItGot) {
  // The user chose the category of one transaction the bank is about to send.
  teller::CachedTransaction chosen = make_tx("chk-6", "acc_chk", "-5.75", "2026-01-10");
  // Date, amount, text and counterparty repeat what the bank will send for chk-6, so the bank's
  // copy brings no change except that the row is already stored.
  chosen.description = "STARBUCKS STORE 1234";
  chosen.counterparty = "Counterparty chk-6";
  teller::cache::upsert_transactions({chosen});
  // The merchant alone would give chk-6 "Food & Dining", as it does for chk-0. A different choice
  // by the user shows whether the refresh overwrites it.
  ASSERT_TRUE(teller::transaction_edits::set_user_category({"chk-6"}, "Business", "").ok());

  script_bank_round();
  // Created after the setup and before the call, so that it holds the messages of the refresh.
  LogCapture log;
  const Answer first = invoke_and_wait(app_, "teller_get_dashboard");
  ASSERT_TRUE(first.ok) << first.error();
  EXPECT_EQ(first.body, golden("live.json")) << first.body.dump(2);

  // The new transactions are stored (the pending twin too, though not
  // listed or classified), the stale card
  // balance is not snapshotted, the derived categories are written back with
  // the kind that the account's type gives.
  EXPECT_EQ(store_count("transactions"), 9);
  // The uncategorized chk-2 and the pending chk-3 have no row. The empty type and subtype of chk-6
  // show that the user's choice was left as it was. The signs are read by account: card-1 with
  // 15.49 on the credit card is an expense, chk-5 with 12.00 on the checking account is income.
  EXPECT_EQ(store_rows("SELECT tx_id, tx_type, tx_subtype, category FROM transaction_intelligence ORDER BY tx_id"),
            "card-1|expense|expense|Entertainment;"
            "chk-0|expense|expense|Food & Dining;"
            "chk-1|expense|expense|Entertainment;"
            "chk-4|expense|expense|Groceries;"
            "chk-5|income|income|Income;"
            "chk-6|||Business;"
            "sav-1|transfer|transfer|Transfers & Fees;");
  // The card's row is half new: its name replaces "Old name", while the balances are the earlier
  // ones because the bank's answer failed.
  EXPECT_EQ(store_rows("SELECT id, name, balance_available, balance_ledger FROM cached_accounts ORDER BY id"),
            "acc_card|Checking acc_card|900.00|100.00;acc_chk|Checking acc_chk|1200.50|1250.00;"
            "acc_sav|Checking acc_sav|5000|5000.00;");
  // A fallback balance must not enter the history, or an old figure would be recorded as that of
  // the day of the refresh.
  EXPECT_EQ(store_rows("SELECT DISTINCT account_id FROM balance_history ORDER BY account_id"), "acc_chk;acc_sav;");
  // The five are card-1, chk-0, chk-1, chk-4 and chk-5. The user's chk-6 and the earlier sav-1 are
  // not among them.
  EXPECT_EQ(log.messages("[Teller] dashboard wrote back "),
            std::vector<std::string>(1, "[Teller] dashboard wrote back 5 sign-corrected categories"));
  // The two skipped rows of the checking account are chk-0 and chk-6. The savings account has no
  // line, as its transactions did not arrive.
  const std::vector<std::string> stored_new = {"[Teller] dashboard: 5 new txns for acc_chk (skipped 2 cached)",
                                               "[Teller] dashboard: 1 new txns for acc_card (skipped 0 cached)"};
  // The colon in the prefix keeps the "wrote back" message out of this list.
  EXPECT_EQ(log.messages("[Teller] dashboard: "), stored_new);

  // A second call with the same bank data adds nothing and rewrites no
  // classification.
  const std::string intelligence_before =
      store_rows("SELECT tx_id, tx_type, category, subcategory, classified_at FROM transaction_intelligence ORDER BY tx_id");
  // Takes in every column, so a row that was written again with any changed value would be
  // noticed.
  const std::string transactions_before = store_rows("SELECT * FROM transactions ORDER BY id");
  // The bank's answers are set up anew, so that the second refresh meets the same round as the
  // first.
  script_bank_round();
  // Without this the first refresh's messages would make the checks for silence below fail.
  log.clear();
  const Answer second = invoke_and_wait(app_, "teller_get_dashboard");
  ASSERT_TRUE(second.ok) << second.error();
  // The same rows; among equal dates the stored ones now come in the store's
  // order, where the first call listed the bank's new ones first.
  EXPECT_EQ(second.body["accounts"], first.body["accounts"]);
  EXPECT_EQ(second.body["failed_accounts"], first.body["failed_accounts"]);
  // Takes the rows by value and sorts that copy, so the answers themselves keep their order.
  const auto by_id = [](json rows) {
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return a["id"] < b["id"]; });
    return rows;
  };
  EXPECT_EQ(by_id(second.body["transactions"]), by_id(first.body["transactions"]));
  EXPECT_EQ(store_rows("SELECT * FROM transactions ORDER BY id"), transactions_before);
  // classified_at is part of the text, so writing the same category again with a new time would
  // count as a change.
  EXPECT_EQ(store_rows("SELECT tx_id, tx_type, category, subcategory, classified_at FROM transaction_intelligence ORDER BY tx_id"),
            intelligence_before);
  // The stored categories already agree with the derived ones, so the second refresh has nothing
  // to correct.
  EXPECT_TRUE(log.messages("[Teller] dashboard wrote back").empty());
  EXPECT_TRUE(log.messages("[Teller] dashboard: ").empty());
}

// The refresh hands the bills the rows it holds rather than reading the
// store again; the events must be those that the stored rows give.
TEST_F(DashboardTest, LiveBillEventsAreThoseOfTheStoredRows) {
  const std::string today = local_date_today();
  // Dates are counted back from today, so the age of the charges and the gaps between them do not
  // depend on when the test runs.
  const auto day = [&today](int back) { return *add_days(today, -back); };
  // Captures nothing and builds a row as the store keeps it, with the amount as text. The source
  // stays what make_tx gives until the import row below changes it.
  const auto stored = [](const std::string& id, const std::string& account, const std::string& date,
                         const std::string& description, const std::string& amount) {
    teller::CachedTransaction tx = make_tx(id, account, amount, date);
    tx.description = description;
    return tx;
  };
  // A bill charged to the checking account and, on its latest day, to an
  // imported account stored after it (the store's order on that day decides
  // the bill's title); a bill of an account whose enrollment does not
  // decrypt, so that it is not listed; an excluded charge that would break
  // the first bill's steady amount.
  teller::cache::upsert_transactions({stored("q1", "acc_chk", day(100), "QUUXNET BROADBAND AUTOPAY", "-65.00"),
                                      stored("q2", "acc_chk", day(65), "QUUXNET BROADBAND AUTOPAY", "-65.00"),
                                      stored("q3", "acc_chk", day(30), "QUUXNET BROADBAND AUTOPAY", "-65.00"),
                                      stored("z1", "acc_gone_1", day(95), "ZAPCO INSURANCE AUTOPAY", "-40.00"),
                                      stored("z2", "acc_gone_1", day(60), "ZAPCO INSURANCE AUTOPAY", "-40.00"),
                                      stored("z3", "acc_gone_1", day(25), "ZAPCO INSURANCE AUTOPAY", "-40.00"),
                                      stored("q9", "acc_chk", day(5), "QUUXNET BROADBAND AUTOPAY", "-900.00")});
  // Has the date, text and amount of q3 but another account and source, so it competes with q3 for
  // the bill's latest charge.
  teller::CachedTransaction imported = stored("i3", "imp_1", day(30), "QUUXNET BROADBAND AUTOPAY", "-65.00");
  imported.source_type = "import";
  // A separate call after the others, because the test needs this row to come later in the store
  // than q3.
  teller::cache::upsert_transactions({imported});
  // Five days back, q9 would be the newest charge of that merchant, and its 900.00 would stand
  // against the steady 65.00. A refresh that hands over its rows without regard to the flag would
  // then give other events than the store does.
  store_exec("UPDATE transactions SET excluded = 1 WHERE id = 'q9'");
  // From the bank: a new bill of three charges, one pending twin of a posted
  // charge, and a charge the store holds already.
  script_bills_round(json::array({bank_tx("s1", "-9.99", day(70), "ZQ STREAMING SUBSCRIPTION"),
                                  bank_tx("s2", "-9.99", day(40), "ZQ STREAMING SUBSCRIPTION"),
                                  bank_tx("s3", "-9.99", day(10), "ZQ STREAMING SUBSCRIPTION"),
                                  bank_tx("p1", "-9.99", day(10), "ZQ STREAMING SUBSCRIPTION", "pending"),
                                  bank_tx("q3", "-65.00", day(30), "QUUXNET BROADBAND AUTOPAY")}));

  ASSERT_TRUE(invoke_and_wait(app_, "teller_get_dashboard").ok);
  // Read before the events are rebuilt at the end of the test, since the rebuild deletes them.
  const std::string live = bill_events();
  // Checks that each of the three bills is there. Without this the final comparison would also
  // pass if both sides were empty.
  for (const char* merchant : {"QUUXNET", "ZAPCO", "ZQ STREAMING"}) {
    EXPECT_NE(live.find(std::string("recurring_detect:") + merchant), std::string::npos) << merchant << ": " << live;
  }
  // Title and amount are neighbouring columns in bill_events(), so one fragment checks both. It
  // ends at 65, so that an amount printed as 65.0 matches too.
  EXPECT_NE(live.find("|QUUXNET BROADBAND AUTOPAY|65"), std::string::npos) << "the imported row names it: " << live;

  // The left side was made by the live refresh from the rows in its hands, the right side is made
  // now from the stored rows.
  EXPECT_EQ(live, bill_events_of_the_store());
}

// A new row from the bank whose id the store holds under another account
// moves that row: the refresh cannot place it, and the bills read the store.
TEST_F(DashboardTest, LiveBillEventsReadTheStoreWhenANewRowWasStoredBefore) {
  const std::string today = local_date_today();
  // Stores q100, q65 and q30 under the savings account, 35 days apart, which is enough for one
  // recurring bill.
  for (int back : {100, 65, 30}) {
    teller::CachedTransaction tx = make_tx("q" + std::to_string(back), "acc_sav", "-65.00", *add_days(today, -back));
    tx.description = "QUUXNET BROADBAND AUTOPAY";
    teller::cache::upsert_transactions({tx});
  }
  // The bank sends q30 for the checking account, while the store holds that id under the savings
  // account. The row looks new to the account that receives it and is nevertheless already stored.
  script_bills_round(json::array({bank_tx("q30", "-65.00", *add_days(today, -30), "QUUXNET BROADBAND AUTOPAY")}));

  ASSERT_TRUE(invoke_and_wait(app_, "teller_get_dashboard").ok);
  const std::string live = bill_events();
  EXPECT_NE(live.find("recurring_detect:QUUXNET"), std::string::npos) << live;
  // If the refresh had used its own rows, q30 could count for both accounts or for the wrong one,
  // and the events would differ from these.
  EXPECT_EQ(live, bill_events_of_the_store());
}

// At first sav-1 and chk-0 are in the store, but their accounts have no stored row yet, so neither
// is listed. The refresh stores those accounts, and after it the cached answer has its full form.
TEST_F(DashboardTest, CachedDashboardAnswersTheStoreWithoutAskingTheBank) {
  // Before any refresh: the one stored account and none of its transactions.
  EXPECT_EQ(invoke_and_wait(app_, "teller_get_dashboard_cached").body,
            json({{"accounts", json::array({{{"balance_available", "900.00"},
                                             {"balance_ledger", "100.00"},
                                             {"enrollment_id", "enr_1"},
                                             {"id", "acc_card"},
                                             {"institution", ""},
                                             {"last_four", ""},
                                             {"name", "Old name"},
                                             {"subtype", ""},
                                             {"type", "credit"}}})},
                  {"from_cache", true},
                  {"transactions", json::array()}}));

  script_bank_round();
  ASSERT_TRUE(invoke_and_wait(app_, "teller_get_dashboard").ok);
  // The count is taken after the refresh, so any further request would have to come from the
  // cached call.
  const std::size_t requests = bank_.requests().size();
  const Answer cached = invoke_and_wait(app_, "teller_get_dashboard_cached");
  ASSERT_TRUE(cached.ok) << cached.error();
  EXPECT_EQ(cached.body, golden("cached.json")) << cached.body.dump(2);
  EXPECT_EQ(bank_.requests().size(), requests);
}

// Compares the shortened answers with the full one instead of fixed rows, so it holds whatever the
// bank round contains.
TEST_F(DashboardTest, CachedDashboardAnswersItsNewestRowsAlone) {
  script_bank_round();
  ASSERT_TRUE(invoke_and_wait(app_, "teller_get_dashboard").ok);
  const Answer full = invoke_and_wait(app_, "teller_get_dashboard_cached");
  ASSERT_TRUE(full.ok) << full.error();
  // Refers into full.body, which must therefore stay unchanged while the cases run.
  const json& rows = full.body["transactions"];
  // With fewer than two rows, "all but the oldest" would ask for none or wrap below zero.
  ASSERT_GE(rows.size(), 2u);

  struct Case {
    const char* name;
    std::size_t newest;
    std::size_t listed;
  };
  // The bank round leaves eight rows in the listing, so the last two cases ask for 7 and get 7,
  // and ask for 13 and get 8. Zero is a valid request for no rows and does not mean "no limit".
  for (const Case& c : {Case{"none", 0, 0}, Case{"the newest one", 1, 1}, Case{"all but the oldest", rows.size() - 1, rows.size() - 1},
                        Case{"more than stored", rows.size() + 5, rows.size()}}) {
    const Answer head = invoke_and_wait(app_, "teller_get_dashboard_cached", {{"newest", c.newest}});
    ASSERT_TRUE(head.ok) << c.name << ": " << head.error();
    json expected = full.body;
    // Takes the first rows of the full list, which is sorted newest first. The accounts and the
    // other members must be the same as without a limit, and an empty vector still gives an empty
    // array, not null.
    expected["transactions"] = json(std::vector<json>(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(c.listed)));
    EXPECT_EQ(head.body, expected) << c.name;
  }
  // A negative count is refused, not read as zero or as no limit.
  EXPECT_FALSE(invoke_and_wait(app_, "teller_get_dashboard_cached", {{"newest", -1}}).ok);
}

// A row of the CSV import under `account_id`.
teller::CachedTransaction imported_tx(std::string id, std::string account_id, std::string amount, std::string date,
                                      std::string description) {
  // The counterparty is cleared because make_tx may set one. Without it the live dashboard answers
  // an empty counterparty_name and the cached one leaves the member out.
  teller::CachedTransaction tx = make_tx(std::move(id), std::move(account_id), std::move(amount), std::move(date));
  tx.description = std::move(description);
  tx.counterparty = {};
  tx.source_type = "import";
  tx.import_job_id = "job_1";
  return tx;
}

// The pseudo account that the dashboards list for imported rows.
json imported_account(const std::string& id) {
  // The balances are null, not zero, since an import brings rows but no balance. Apart from the
  // id, the members are the same for each imported account.
  return json{{"balance_available", nullptr},
              {"balance_ledger", nullptr},
              {"enrollment_id", ""},
              {"id", id},
              {"institution", "CSV import"},
              {"last_four", ""},
              {"name", "Imported transactions"},
              {"subtype", "checking"},
              {"type", "depository"}};
}

std::vector<std::string> member_texts(const json& rows, const char* key) {
  std::vector<std::string> texts;
  for (const json& row : rows) texts.push_back(row.value(key, "<none>"));
  return texts;
}

// The bank fixture with rows of two CSV imports: the default "import"
// account and one the commit named, dated between the bank's rows.
class DashboardWithImportTest : public DashboardTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, so that the bank's accounts and earlier rows are there before
    // the imported ones are added.
    DashboardTest::SetUp();
    // The three rows differ in how they get a category: imp_1 has the text of chk-4 and takes its
    // merchant's, imp_2 has a text that gives none, and imp_3 relies on the stored classification
    // that follows.
    teller::cache::upsert_transactions({imported_tx("imp_1", "import", "-42.00", "2026-01-09", "WHOLE FOODS MKT #10234"),
                                        imported_tx("imp_2", "import", "-9.99", "2026-01-12", "ZQXW QQQ 11"),
                                        imported_tx("imp_3", "csv-savings", "100.00", "2026-01-10", "QQXV PAYOUT")});
    teller::cache::save_tx_intelligence({{"imp_3", "income", "income", "Income", ""}});
  }
};

TEST_F(DashboardWithImportTest, LiveListsImportedRowsUnderTheirPseudoAccountsNewestFirst) {
  script_bank_round();
  const Answer live = invoke_and_wait(app_, "teller_get_dashboard");
  ASSERT_TRUE(live.ok) << live.error();
  const json& accounts = live.body["accounts"];
  // The linked accounts come in the order of the enrollments, then the imported ones sorted by id.
  // The accounts of the enrollment that does not decrypt are absent.
  EXPECT_EQ(member_texts(accounts, "id"),
            (std::vector<std::string>{"acc_chk", "acc_card", "acc_sav", "csv-savings", "import"}));
  // Guards the two indexed checks that follow.
  ASSERT_EQ(accounts.size(), 5u);
  EXPECT_EQ(accounts[3], imported_account("csv-savings"));
  EXPECT_EQ(accounts[4], imported_account("import"));
  // Equal dates keep account order: the bank's rows, then the imported ones.
  EXPECT_EQ(member_texts(live.body["transactions"], "id"),
            (std::vector<std::string>{"imp_2", "card-1", "chk-1", "chk-5", "chk-6", "imp_3", "chk-2", "imp_1", "chk-4",
                                      "sav-1", "chk-0"}));
  // Imported rows are shaped and categorised as the live dashboard's stored
  // rows are: the merchant's category, else the stored one, else
  // "Uncategorized"; the cached dashboard says the same of them.
  const auto row_of = [&live](const std::string& id) {
    // Returns a copy of the row. An id that is not listed gives null, which fails the comparison
    // at the caller.
    for (const json& row : live.body["transactions"]) {
      if (row["id"] == id) return row;
    }
    return json();
  };
  // The display name is taken from chk-4 because both rows have the same description, so the test
  // does not fix the spelling of the name.
  EXPECT_EQ(row_of("imp_1"), json({{"account_id", "import"},
                                   {"amount", "-42.00"},
                                   {"category", "Groceries"},
                                   {"counterparty_name", ""},
                                   {"date", "2026-01-09"},
                                   {"description", "WHOLE FOODS MKT #10234"},
                                   {"id", "imp_1"},
                                   {"merchant_display_name", row_of("chk-4")["merchant_display_name"]},
                                   {"status", "posted"}}));
  EXPECT_EQ(row_of("imp_2")["category"], "Uncategorized");
  EXPECT_EQ(row_of("imp_3")["category"], "Income");
  // The derived category is written back for an imported row as well, which is what lets the
  // cached dashboard show it later.
  EXPECT_EQ(store_text("SELECT category FROM transaction_intelligence WHERE tx_id = 'imp_1'"), "Groceries");
}

// The cached answer derives nothing here that the refresh did not store first, so the live call
// has to come before it.
TEST_F(DashboardWithImportTest, CachedListsImportedRowsWithTheirStoredCategories) {
  script_bank_round();
  ASSERT_TRUE(invoke_and_wait(app_, "teller_get_dashboard").ok);
  // Starts after the live call, so that the messages are those of the cached one.
  LogCapture log;
  const Answer cached = invoke_and_wait(app_, "teller_get_dashboard_cached");
  ASSERT_TRUE(cached.ok) << cached.error();
  // The stored accounts are counted, not the imported ones listed after them.
  EXPECT_EQ(log.messages("[Teller] cached dashboard: "),
            std::vector<std::string>(1, "[Teller] cached dashboard: 3 accounts, 11 transactions"));
  // The golden file describes the bank's part. The imported accounts are appended in the order in
  // which the dashboard lists them, and only the accounts of this value are compared.
  json expected = golden("cached.json");
  expected["accounts"].push_back(imported_account("csv-savings"));
  expected["accounts"].push_back(imported_account("import"));
  EXPECT_EQ(cached.body["accounts"], expected["accounts"]);
  EXPECT_EQ(member_texts(cached.body["transactions"], "id"),
            (std::vector<std::string>{"imp_2", "card-1", "chk-1", "chk-5", "chk-6", "imp_3", "chk-2", "imp_1", "chk-4",
                                      "sav-1", "chk-0"}));
  // Matches the id list above position by position: imp_2 and chk-2 are uncategorized, chk-4 and
  // imp_1 both have "Groceries". Here chk-6 has its merchant's category, as no user choice was
  // stored in this test.
  EXPECT_EQ(member_texts(cached.body["transactions"], "category"),
            (std::vector<std::string>{"Uncategorized", "Entertainment", "Entertainment", "Income", "Food & Dining",
                                      "Income", "Uncategorized", "Groceries", "Groceries", "Transfers & Fees",
                                      "Food & Dining"}));
  // The whole row is compared, so it also shows that the cached form leaves out counterparty_name
  // and merchant_display_name when there is nothing to put in them.
  EXPECT_EQ(cached.body["transactions"][0], json({{"account_id", "import"},
                                                 {"amount", "-9.99"},
                                                 {"category", "Uncategorized"},
                                                 {"date", "2026-01-12"},
                                                 {"description", "ZQXW QQQ 11"},
                                                 {"id", "imp_2"},
                                                 {"status", "posted"}}));
}

// The text that the page receives is the value's own compact text, byte for
// byte, whatever the stored texts hold.
TEST_F(DashboardWithImportTest, CachedTextIsTheValuesCompactText) {
  // Covers what JSON text has to escape, plus bytes that are not valid UTF-8. The text with a NUL
  // inside needs its length, 8, or it would end at "nul". The last one is the first two bytes of a
  // three-byte sequence, cut off at the end of the string.
  const std::string descriptions[] = {
      "say \"hi\"", "back\\slash", "line\nbreak\ttab\r\b\f", std::string("nul\0byte", 8), "\x01\x1f\x7f control",
      "Caf\xc3\xa9 \xe2\x98\x95", "ill-formed \xff\xfe\xc3", "", "\xe2\x82",
  };
  std::vector<teller::CachedTransaction> rows;
  int n = 0;
  for (const std::string& description : descriptions) {
    // The day runs through 1, 2 and 3 again and again, so several rows share a date and the order
    // among equal dates is tested too. The amounts differ from row to row.
    rows.push_back(imported_tx("odd_" + std::to_string(n), "import", "-1.0" + std::to_string(n), "2026-02-0" + std::to_string(n % 3 + 1),
                               description));
    ++n;
  }
  // The last row also gets an id with a broken byte and a quote, so that members other than the
  // description are tested for escaping.
  rows.back().id = "id \xc3(\"";
  // Its amount, -1.08, occurs once, so this pending row has no posted twin and stays in the
  // listing.
  rows.back().status = "pending";
  ASSERT_TRUE(teller::cache::upsert_transactions(rows).empty());
  script_bank_round();
  ASSERT_TRUE(invoke_and_wait(app_, "teller_get_dashboard").ok);

  // Nothing is written between the two calls, so both read the same store and may be compared byte
  // for byte.
  const Result<json> value = teller::dashboard::cached_dashboard();
  const Result<teller::dashboard::SharedText> text = teller::dashboard::cached_dashboard_text();
  ASSERT_TRUE(value.ok()) << value.error();
  ASSERT_TRUE(text.ok()) << text.error();
  // With the indent -1 the text has no spaces or line breaks, false keeps non-ASCII characters as
  // they are, and the replace handler puts U+FFFD for ill-formed bytes where the default would
  // throw.
  EXPECT_EQ(**text, value->dump(-1, ' ', false, json::error_handler_t::replace));
  // Eleven rows from the bank round and the fixture's import, and nine from this test.
  EXPECT_EQ(value->at("transactions").size(), 11u + std::size(descriptions));
  // Through the command table, as the page reads it.
  EXPECT_EQ(invoke_and_wait(app_, "teller_get_dashboard_cached").body,
            json::parse(value->dump(-1, ' ', false, json::error_handler_t::replace)));
}

// The live dashboard's text, which the command answers, is its value's
// compact text byte for byte, merchant display names and odd texts included.
TEST_F(DashboardWithImportTest, LiveTextIsTheValuesCompactText) {
  // The first text has a known merchant, so that a display name is written. The length 10 in the
  // third takes in the literal's closing NUL, so that text has a NUL in the middle and one at its
  // end.
  const std::string descriptions[] = {"STARBUCKS STORE 1234",         "say \"hi\"\\",
                                      std::string("nul\0line\n", 10), "Caf\xc3\xa9 \xe2\x98\x95",
                                      "ill-formed \xff\xfe\xc3",      ""};
  std::vector<teller::CachedTransaction> rows;
  int n = 0;
  for (const std::string& description : descriptions) {
    rows.push_back(imported_tx("odd_" + std::to_string(n), "import", "-2.0" + std::to_string(n),
                               "2026-02-0" + std::to_string(n % 3 + 1), description));
    ++n;
  }
  ASSERT_TRUE(teller::cache::upsert_transactions(rows).empty());
  // The first refresh stores the bank's new rows; the next two list the same.
  script_bank_round();
  // Brings the store to a settled state. In a first refresh the new rows may be placed differently
  // among equal dates, so its text could not be compared with that of a later one.
  ASSERT_TRUE(invoke_and_wait(app_, "teller_get_dashboard").ok);
  script_bank_round();
  // The value and the text come from two separate refreshes, each with its own scripted round, so
  // they match only if a refresh with unchanged data gives the same result.
  const Result<json> value = teller::dashboard::live_dashboard();
  script_bank_round();
  const Result<std::string> text = teller::dashboard::live_dashboard_text();
  ASSERT_TRUE(value.ok()) << value.error();
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, value->dump(-1, ' ', false, json::error_handler_t::replace));
  // Eleven rows as before and six from this test.
  EXPECT_EQ(value->at("transactions").size(), 11u + std::size(descriptions));
  // Makes sure that a display name did occur, or the comparison above would say nothing about how
  // such names are written.
  EXPECT_NE(text->find("\"merchant_display_name\""), std::string::npos);
}

// Runs both dashboards first, so that either of them would have had the chance to store an
// imported account before the tables are read.
TEST_F(DashboardWithImportTest, ThePseudoAccountsNeverReachBalancesNetWorthOrTheStoredAccounts) {
  script_bank_round();
  ASSERT_TRUE(invoke_and_wait(app_, "teller_get_dashboard").ok);
  ASSERT_TRUE(invoke_and_wait(app_, "teller_get_dashboard_cached").ok);
  EXPECT_EQ(store_rows("SELECT id FROM cached_accounts ORDER BY id"), "acc_card;acc_chk;acc_sav;");
  EXPECT_EQ(store_rows("SELECT DISTINCT account_id FROM balance_history ORDER BY account_id"), "acc_chk;acc_sav;");

  // The net worth must name the three linked accounts and none of the two imported ones.
  const Answer snapshot = invoke_and_wait(app_, "networth_snapshot_get", {{"range_json", json::object()}});
  ASSERT_TRUE(snapshot.ok) << snapshot.error();
  EXPECT_EQ(member_texts(snapshot.body["teller_accounts"], "id"),
            (std::vector<std::string>{"acc_chk", "acc_card", "acc_sav"}));

  // The enrollment whose token does not decrypt would end the balance call
  // before any request; without it every linked account is asked.
  auto listed = teller::read_enrollments_json();
  ASSERT_TRUE(listed.ok() && listed->has_value());
  json enrollments = **listed;
  // Position 0 is the enrollment that the fixture made undecryptable.
  enrollments.erase(0);
  ASSERT_TRUE(teller::save_enrollments(enrollments).ok());
  // The different figures 1, 2 and 3 show which account each balance belongs to. The card's 2
  // comes back as -2 because a credit balance is a debt.
  bank_.server().script("/accounts/acc_chk/balances", {.body = balance_body("acc_chk", "1", "1")});
  bank_.server().script("/accounts/acc_card/balances", {.body = balance_body("acc_card", "2", "2")});
  bank_.server().script("/accounts/acc_sav/balances", {.body = balance_body("acc_sav", "3", "3")});
  auto balances = teller::fetch_all_balances();
  ASSERT_TRUE(balances.ok()) << balances.error();
  EXPECT_EQ(*balances, (std::vector<teller::AccountBalance>{{"acc_chk", 1}, {"acc_card", -2}, {"acc_sav", 3}}));
  // The ids of imported rows mean nothing to the bank, so no request may carry them.
  for (const char* pseudo : {"/accounts/import", "/accounts/csv-savings"}) {
    EXPECT_TRUE(bank_.requests(pseudo).empty()) << pseudo;
  }
}

// Credentials are stored but no enrollment is, so the live dashboard has no account to ask about
// and still succeeds.
TEST(DashboardOnImportedStore, CachedAndLiveAnswerTheImportedRowsWithoutABankAccount) {
  FakeBank bank;
  store_bank_credentials(bank.client_identity());
  host::AppHandle app = make_test_app();
  teller::cache::upsert_transactions({imported_tx("imp_1", "import", "-12.50", "2026-02-01", "ZQXW QQQ 11"),
                                      imported_tx("imp_2", "import", "900.00", "2026-02-03", "QQXV PAYOUT")});
  // Listed newest first, the reverse of the order in which the rows were stored.
  const json rows = json::array({{{"account_id", "import"},
                                  {"amount", "900.00"},
                                  {"category", "Uncategorized"},
                                  {"date", "2026-02-03"},
                                  {"description", "QQXV PAYOUT"},
                                  {"id", "imp_2"},
                                  {"status", "posted"}},
                                 {{"account_id", "import"},
                                  {"amount", "-12.50"},
                                  {"category", "Uncategorized"},
                                  {"date", "2026-02-01"},
                                  {"description", "ZQXW QQQ 11"},
                                  {"id", "imp_1"},
                                  {"status", "posted"}}});
  const Answer cached = invoke_and_wait(app, "teller_get_dashboard_cached");
  ASSERT_TRUE(cached.ok) << cached.error();
  EXPECT_EQ(cached.body, json({{"accounts", json::array({imported_account("import")})},
                               {"from_cache", true},
                               {"transactions", rows}}));

  const Answer live = invoke_and_wait(app, "teller_get_dashboard");
  ASSERT_TRUE(live.ok) << live.error();
  json live_rows = rows;
  // The two answers differ in this one member of the rows: the live one gives the counterparty as
  // empty text, the cached one leaves it out.
  for (json& row : live_rows) row["counterparty_name"] = "";
  EXPECT_EQ(live.body, json({{"accounts", json::array({imported_account("import")})},
                             {"failed_accounts", json::array()},
                             {"transactions", live_rows}}));
  // The imported account is made for the answer and is not stored by either call.
  EXPECT_EQ(store_count("cached_accounts"), 0);
  EXPECT_TRUE(bank.requests().empty());
  stop_test_app(app);
}

// Works out the months from the cached rows and compares them with the command's answer, so that
// the two cannot drift apart. The rows include dates and accounts that are easy to treat
// differently in the two places.
TEST(DashboardOnImportedStore, TransactionMonthsAreTheMonthsOfTheCachedRows) {
  host::AppHandle app = make_test_app();
  teller::cache::upsert_cached_accounts({json{{"id", "acc_linked"}, {"name", "Checking"}}});
  teller::cache::upsert_transactions({
      make_tx("bank-1", "acc_linked", "-1.00", "2025-11-30"),
      make_tx("bank-2", "acc_linked", "-2.00", "2025-12-01"),
      make_tx("bank-2p", "acc_linked", "-2.00", "2025-12-01", "pending"),  // a pending twin
      make_tx("bank-3", "acc_new", "-3.00", "2024-06-15"),                 // linked, not refreshed yet: not listed
      make_tx("bank-4", "acc_linked", "-4.00", ""),                        // no date
      make_tx("bank-5", "acc_linked", "-5.00", "2022"),                    // a date short of a month
      make_tx("bank-6", "acc_linked", "-6.00", "2022-07-04"),
      imported_tx("imp_1", "import", "-5.00", "2026-01-02", "A"),
      imported_tx("imp_2", "import", "-6.00", "2026-01-20", "B"),
      imported_tx("imp_3", "Savings CSV", "-7.00", "2023-03-09", "C"),
  });
  // An excluded row is still listed, so 2025-11 has to stay among the months although this is its
  // one row.
  store_exec("UPDATE transactions SET excluded = 1 WHERE id = 'bank-1'");  // the month's one row
  const Answer cached = invoke_and_wait(app, "teller_get_dashboard_cached");
  ASSERT_TRUE(cached.ok) << cached.error();
  std::vector<std::string> listed;
  for (const json& row : cached.body["transactions"]) {
    const std::string date = row.value("date", "");
    // Cuts "2022-07-04" to "2022-07" and leaves the short "2022" as it is. A row without a date
    // gives no month.
    if (!date.empty()) listed.push_back(date.substr(0, 7));
  }
  // std::unique removes neighbours that are equal, so the list has to be sorted first.
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());

  const Answer months = invoke_and_wait(app, "teller_transaction_months");
  ASSERT_TRUE(months.ok) << months.error();
  EXPECT_EQ(months.body, json({{"months", listed}}));
  // The fixed list catches an error that both answers share. 2024-06 is absent because acc_new has
  // no stored account, and 2026-01 stands once for two rows.
  EXPECT_EQ(listed, (std::vector<std::string>{"2022", "2022-07", "2023-03", "2025-11", "2025-12", "2026-01"}));
  stop_test_app(app);
}

using AccountIdsWithoutAccountRowTest = StoreTest;

// An id is answered when its rows come from an import, no account row has that id, and no bank row
// uses it. That leaves out acc_linked for its account row and acc_new for bank-2.
TEST_F(AccountIdsWithoutAccountRowTest, OnlyAccountsOfImportedRowsWithoutAStoredAccount) {
  teller::cache::upsert_cached_accounts({json{{"id", "acc_linked"}, {"name", "Checking"}}});
  teller::cache::upsert_transactions({
      make_tx("bank-1", "acc_linked", "-1.00", "2026-01-01"),             // a stored account
      make_tx("bank-2", "acc_new", "-2.00", "2026-01-01"),                // linked, not refreshed yet
      imported_tx("imp_1", "import", "-3.00", "2026-01-02", "A"),         // the import's default
      imported_tx("imp_2", "import", "-4.00", "2026-01-03", "B"),
      imported_tx("imp_3", "acc_linked", "-5.00", "2026-01-02", "C"),     // imported into a stored account
      imported_tx("imp_4", "acc_new", "-6.00", "2026-01-02", "D"),        // beside the bank's own rows
      imported_tx("imp_5", "Savings CSV", "-7.00", "2026-01-02", "E"),    // an account the commit named
  });
  auto ids = teller::cache::account_ids_without_account_row();
  ASSERT_TRUE(ids.ok()) << ids.error();
  // The two rows under "import" give one id. Capital letters sort before small ones, hence
  // "Savings CSV" comes first.
  EXPECT_EQ(*ids, (std::vector<std::string>{"Savings CSV", "import"}));
}

// The cached dashboard tells "nothing stored" apart from an empty result and fails with no_cache,
// while the live one succeeds with empty lists.
TEST(DashboardOnEmptyStore, CachedIsNoCacheAndLiveIsEmpty) {
  FakeBank bank;
  store_bank_credentials(bank.client_identity());
  host::AppHandle app = make_test_app();
  EXPECT_EQ(invoke_and_wait(app, "teller_get_dashboard_cached").error(), "no_cache");
  const Answer live = invoke_and_wait(app, "teller_get_dashboard");
  EXPECT_EQ(live.body, json({{"accounts", json::array()}, {"failed_accounts", json::array()}, {"transactions", json::array()}}));
  // A live refresh that found no accounts must not turn the missing cache into an empty one.
  EXPECT_EQ(invoke_and_wait(app, "teller_get_dashboard_cached").error(), "no_cache");
  // Unlike the cached dashboard, the months command answers an empty store with an empty list, not
  // an error.
  EXPECT_EQ(invoke_and_wait(app, "teller_transaction_months").body, json({{"months", json::array()}}));
  EXPECT_TRUE(bank.requests().empty());
  stop_test_app(app);
}

// The fake bank runs, but its client identity is not stored, so the missing certificate is the
// reason for the error.
TEST(DashboardWithoutCredentials, LiveFailsWithTheCredentialsText) {
  FakeBank bank;
  host::AppHandle app = make_test_app();
  EXPECT_EQ(invoke_and_wait(app, "teller_get_dashboard").error(), "Teller certificate not configured");
  stop_test_app(app);
}

class FetchAllBalancesTest : public ::testing::Test {
 protected:
  // Two enrollments, so that the results have to be joined across tokens. The types "credit" and
  // "Credit" differ in case alone, to pin down which one turns the sign.
  void SetUp() override {
    store_bank_credentials(bank_.client_identity());
    ASSERT_TRUE(teller::save_enrollments(json::array(
                    {stored_enrollment("enr_1", "tok_1",
                                       json::array({bank_account_of("acc_a", "credit", "credit_card"),
                                                    bank_account_of("acc_b", "Credit", "credit_card"),
                                                    bank_account_of("acc_c", "depository", "checking")})),
                     stored_enrollment("enr_2", "tok_2",
                                       json::array({bank_account_of("acc_d", "depository", "savings"),
                                                    bank_account_of("acc_e", "depository", "savings")}))}))
                    .ok());
  }

  FakeBank bank_;
};

// The available amount is the one used: acc_a has 250.75 against a ledger of 1 and gives -250.75.
// For acc_b the type is spelled "Credit", which does not match, so its amount stays positive.
TEST_F(FetchAllBalancesTest, CreditBalancesAreNegativeFailuresLeftOutOrderKept) {
  // The first accounts answer last.
  bank_.server().script("/accounts/acc_a/balances", {.body = balance_body("acc_a", "250.75", "1"), .delay = std::chrono::milliseconds(300)});
  bank_.server().script("/accounts/acc_b/balances", {.body = balance_body("acc_b", "250.75", "1"), .delay = std::chrono::milliseconds(200)});
  // An amount that is not a number counts as 0 and the account stays in the result.
  bank_.server().script("/accounts/acc_c/balances", {.body = balance_body("acc_c", "n/a", "1")});
  // A failed request is different: the account is left out and the failure is logged, while the
  // other balances are still answered.
  bank_.server().script("/accounts/acc_d/balances", {.status = 500, .body = "down"});
  // Without an available amount the result is 0; the ledger's 7 does not take its place.
  bank_.server().script("/accounts/acc_e/balances", {.body = R"({"ledger":"7"})"});
  LogCapture log;
  auto balances = teller::fetch_all_balances();
  ASSERT_TRUE(balances.ok()) << balances.error();
  // Follows the order of the enrollments although acc_a, delayed by 300 ms, and acc_b, by 200 ms,
  // answer after the others.
  EXPECT_EQ(*balances, (std::vector<teller::AccountBalance>{{"acc_a", -250.75}, {"acc_b", 250.75}, {"acc_c", 0}, {"acc_e", 0}}));
  EXPECT_EQ(log.messages("Balance fetch failed for "),
            std::vector<std::string>{"Balance fetch failed for acc_d: Teller API error (500 Internal Server Error): down"});
  EXPECT_EQ(bank_.requests("/accounts/acc_d").back().header("Authorization"), "Basic " + std::string("dG9rXzI6"));
}

// An id that no enrollment lists is passed over without an error. The negative -40.5 of a savings
// account keeps its sign.
TEST_F(FetchAllBalancesTest, AsksOnlyForTheListedAccounts) {
  bank_.server().script("/accounts/acc_d/balances", {.body = balance_body("acc_d", "-40.5", "1")});
  auto some = teller::fetch_all_balances(std::vector<std::string>{"acc_d", "acc_nowhere"});
  ASSERT_TRUE(some.ok()) << some.error();
  EXPECT_EQ(*some, (std::vector<teller::AccountBalance>{{"acc_d", -40.5}}));
  // An empty list asks for nothing, whereas leaving the argument out asks for every linked
  // account.
  auto none = teller::fetch_all_balances(std::vector<std::string>{});
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->empty());
  // The one request is that for acc_d; neither the unknown id nor the empty list caused another.
  EXPECT_EQ(bank_.requests().size(), 1u);
}

TEST_F(FetchAllBalancesTest, ATokenThatDoesNotDecryptEndsTheCallBeforeAnyRequest) {
  auto listed = teller::read_enrollments_json();
  ASSERT_TRUE(listed.ok() && listed->has_value());
  json enrollments = **listed;
  // Breaks the second enrollment and leaves the first one good. That no request was made even for
  // the first shows that the tokens are decrypted before the bank is asked.
  enrollments[1]["access_token_encrypted"] = "AAAA";
  ASSERT_TRUE(teller::save_enrollments(enrollments).ok());
  auto balances = teller::fetch_all_balances();
  ASSERT_FALSE(balances.ok());
  // Compares the beginning alone, since the rest of the text is the system's own reason.
  EXPECT_TRUE(balances.error().starts_with("DPAPI unprotect failed: ")) << balances.error();
  EXPECT_TRUE(bank_.requests().empty());
}

// The certificate is looked up before the list is found to be empty, so a caller gets this error
// even when there is nothing to fetch.
TEST(FetchAllBalancesWithoutCertificate, FailsEvenForAnEmptyList) {
  FakeBank bank;
  EXPECT_EQ(teller::fetch_all_balances(std::vector<std::string>{}).error(), "Teller certificate not configured");
}

}  // namespace
}  // namespace wexo::testing
