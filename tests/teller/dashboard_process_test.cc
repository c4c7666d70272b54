// The dashboards through the real program against the fake bank: the live
// one answers the bank's accounts and transactions and stores them, the
// cached one then answers the same accounts without a bank request, and the
// live one infers the bills of a recurring charge into the calendar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/calendar.h"
#include "support/fake_bank.h"
#include "support/shell_process.h"
#include "teller/credentials.h"

namespace wexo::testing {
namespace {

// A status other than 200 fails the test but does not stop it, so the body is still returned and
// the reply's full text stands in the failure message. The reply must hold both members, since a
// const lookup does not add a missing one.
json answered(const json& reply) {
  EXPECT_EQ(reply["status"], 200) << reply.dump();
  return reply["body"];
}

// Keeps the order of the rows, so comparing two results checks the order of the listing as well as
// its members. An id that is not a string throws.
std::vector<std::string> ids_of(const json& rows) {
  std::vector<std::string> ids;
  for (const json& row : rows) ids.push_back(row["id"].get<std::string>());
  return ids;
}

// A file that cannot be opened reads as empty text, so the searches for log lines then fail rather
// than this helper.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Three transactions of the first account and two of the second make the five that the live answer
// must list.
TEST(DashboardProcess, LiveStoresWhatTheBankSentAndCachedAnswersItWithoutTheBank) {
  FakeBank bank;
  store_bank_credentials(bank.client_identity());
  const json accounts = json::array({bank_account("acc_1", "First Bank"), bank_account("acc_2", "First Bank")});
  ASSERT_TRUE(teller::save_enrollments(json::array({stored_enrollment("enr_1", "tok_1", accounts)})).ok());
  bank.server().script("/accounts/acc_1/balances", {.body = R"({"available":"10.00","ledger":"11.00"})"});
  bank.server().script("/accounts/acc_2/balances", {.body = R"({"available":"20.00","ledger":"21.00"})"});
  bank.script_transaction_pages("acc_1", bank_transactions("a", 3));
  bank.script_transaction_pages("acc_2", bank_transactions("b", 2));

  const std::filesystem::path errors = std::filesystem::path(std::getenv("HOME")) / "shell-stderr.txt";
  RunningShell shell = start_shell({"--headless"}, {}, errors);
  ASSERT_NE(shell.port, 0);
  const json live = answered(invoke_shell(shell, "teller_get_dashboard"));
  EXPECT_EQ(ids_of(live["accounts"]), (std::vector<std::string>{"acc_1", "acc_2"}));
  EXPECT_EQ(live["accounts"][1]["balance_available"], "20.00");
  EXPECT_EQ(live["failed_accounts"], json::array());
  EXPECT_EQ(live["transactions"].size(), 5u);

  // Taken after the live call, so that the equal count further down shows that the cached answer
  // sent no request of its own.
  const std::size_t requests = bank.requests().size();
  const json cached = answered(invoke_shell(shell, "teller_get_dashboard_cached"));
  EXPECT_EQ(cached["from_cache"], true);
  EXPECT_EQ(ids_of(cached["accounts"]), (std::vector<std::string>{"acc_1", "acc_2"}));
  EXPECT_EQ(cached["accounts"][0]["balance_ledger"], "11.00");
  EXPECT_EQ(ids_of(cached["transactions"]), ids_of(live["transactions"]));
  EXPECT_EQ(bank.requests().size(), requests);
  // The shell has to end before its stderr file is read, or the last lines might not be in it yet.
  EXPECT_EQ(stop_shell(shell), 0);

  const std::string lines = read_text(errors);
  // These are fragments, not whole lines: the second and the last stop where the text that follows
  // may differ from run to run.
  for (const char* line : {"[Teller][perf] dashboard START\n", "[Teller][perf] join_all returned in ",
                           "[Teller][perf] acct acc_2 (Checking acc_2) future START\n",
                           "[Teller] dashboard: 2 accounts, 5 transactions, 0 failed — TOTAL "}) {
    EXPECT_NE(lines.find(line), std::string::npos) << line << " not in:\n" << lines;
  }
}

TEST(DashboardProcess, LiveInfersTheBillsOfARecurringCharge) {
  FakeBank bank;
  store_bank_credentials(bank.client_identity());
  const json accounts = json::array({bank_account("acc_1", "First Bank")});
  ASSERT_TRUE(teller::save_enrollments(json::array({stored_enrollment("enr_1", "tok_1", accounts)})).ok());
  bank.server().script("/accounts/acc_1/balances", {.body = R"({"available":"10.00","ledger":"11.00"})"});
  const std::string today = local_date_today();
  // Gives the ids q100, q65 and q30, each named after its distance in days from today.
  json charges = json::array();
  // 35 days apart, so that no two charges share a calendar month.
  for (int back : {100, 65, 30}) {
    charges.push_back({{"id", "q" + std::to_string(back)},
                       {"amount", "-65.00"},
                       {"date", *add_days(today, -back)},
                       {"description", "QUUXNET BROADBAND AUTOPAY"},
                       {"details", {{"category", "utilities"}, {"counterparty", {{"name", "Quuxnet"}}}}},
                       {"type", "card_payment"},
                       {"status", "posted"}});
  }
  bank.script_transaction_pages("acc_1", charges);

  RunningShell shell = start_shell({"--headless"});
  ASSERT_NE(shell.port, 0);
  // The last charge lies 30 days back and the interval is 35, so the next ones fall on day 5, day
  // 40 and day 75. A range of 60 days takes in the first two and leaves out the third.
  const json range = {{"range_start", today}, {"range_end", *add_days(today, 60)}};
  // An empty calendar here shows that the events found later come from the dashboard refresh, not
  // from the start of the shell.
  EXPECT_EQ(answered(invoke_shell(shell, "bills_calendar_get", range))["count"], 0) << "nothing before the sync";
  const json live = answered(invoke_shell(shell, "teller_get_dashboard"));
  EXPECT_EQ(live["transactions"].size(), 3u);
  const json calendar = answered(invoke_shell(shell, "bills_calendar_get", range));
  // Stops the test on a wrong count, because the checks below index the first two events.
  ASSERT_EQ(calendar["count"], 2) << calendar.dump();
  EXPECT_EQ(calendar["events"][0]["due_date"], *add_days(today, 5));
  EXPECT_EQ(calendar["events"][1]["due_date"], *add_days(today, 40));
  // The charges are sent as the text -65.00, while the calendar holds the expected amount as a
  // positive number.
  EXPECT_EQ(calendar["events"][0]["expected_amount"], 65.0);
  EXPECT_EQ(stop_shell(shell), 0);
}

}  // namespace
}  // namespace wexo::testing
