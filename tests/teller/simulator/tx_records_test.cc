// Stored transaction records read exactly as the transaction values built
// from them: member by member, through the sign rules, through every
// reader of the forecast, and through every what-if and the suggested
// scenarios, so that the commands (records) and the values they stand for
// give one answer.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "../store_fixture.h"
#include "../synthetic_ledger.h"
#include "simulator_values.h"
#include "teller/detectors/income_streams.h"
#include "teller/detectors/recurring.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_value.h"
#include "teller/simulator/decide.h"
#include "teller/simulator/forecast.h"
#include "teller/simulator/forecast_summary.h"
#include "teller/simulator/input.h"
#include "teller/simulator/profile.h"
#include "teller/simulator/records_json.h"
#include "teller/simulator/scenarios.h"
#include "teller/simulator/what_if.h"

namespace wexo::teller::simulator {
namespace {

using finance::TxRecord;

// Feeds the same transactions to the simulator in two forms, as TxRecord and as JSON values, and
// requires equal answers. One test uses a small table of awkward rows and compares each member and
// each sign rule; the fixture does the same for the generated ledger, from the recurring charges
// and income streams up to forecasts, decisions, what-ifs and suggestions. In both, accounts_by_id
// and tx_records turn rows into records, and tx_values turns the records into values. Most
// comparisons come with a check that the answer is not empty or zero, since two empty answers
// would agree as well.
CachedTransaction row(std::string id, std::string account, std::string amount, std::string date,
                      std::string description, std::string category = "Shopping", std::string tx_type = "card_payment",
                      std::string status = "posted") {
  CachedTransaction tx = testing::make_tx(std::move(id), std::move(account), std::move(amount), std::move(date),
                                          std::move(status));
  tx.description = std::move(description);
  tx.category = std::move(category);
  tx.tx_type = std::move(tx_type);
  return tx;
}

// Every kind of account and amount that the sign rules tell apart.
std::vector<CachedTransaction> table_of_rows() {
  // The next test picks out rows by position, so a new row belongs at the end. Among the odd ones
  // are an account in no enrollment (h, m), an account without a type (i), an empty amount (j), a
  // decimal comma (k), a negative zero (l) and a date that is no date (m).
  return {
      row("a", "chk", "-12.50", "2025-06-01", "SAFEWAY #1"),
      row("b", "chk", "2000.00", "2025-06-01", "ACME CORP DES:PAYROLL", "Income", "ach"),
      row("c", "card", "40.00", "2025-06-02", "NETFLIX.COM"),
      row("d", "card", "-40.00", "2025-06-03", "PAYMENT THANK YOU", "", "payment"),
      row("e", "sav", "150.00", "2025-06-04", "TRANSFER FROM CHK", "Transfers & Fees", "transfer"),
      row("f", "chk", "-3.00", "2025-06-05", "MONTHLY FEE", "Transfers & Fees", "fee"),
      row("g", "chk", "25.00", "2025-06-06", "REFUND SHOP", "Shopping", "refund"),
      row("h", "elsewhere", "300.00", "2025-06-07", "VENMO CASHOUT", ""),
      row("i", "notype", "120.00", "2025-06-08", "GIG PAY"),
      row("j", "chk", "", "2025-06-09", "NO AMOUNT"),
      row("k", "chk", "12,50", "", "BAD AMOUNT NO DATE"),
      row("l", "chk", "-0", "2025-06-10", "ZERO", "Shopping", "card_payment", "pending"),
      row("m", "", "-7.25", "not a date", ""),
  };
}

std::vector<TellerEnrollment> table_enrollments() {
  // "elsewhere" and the empty account id of the table are in neither enrollment, while "notype" is
  // listed with an empty type. The two cases read differently, as the checks on records 7 and 8
  // show.
  return {{"e1", "First Bank", "", {{"chk", "Checking", "0001", "checking", "", ""}, {"sav", "Savings", "0002", "savings", "", ""}}},
          {"e2", "Card Co", "", {{"card", "Visa", "4242", "credit", "", ""}, {"notype", "Odd", "", "", "", ""}}}};
}

// The first thirteen are the members that a transaction value has. The last three are not among
// them, so the two forms must also agree on a member that is absent.
const char* const kKeys[] = {"id",     "amount",       "date",          "description",       "category",
                             "status", "tx_type",      "account_id",    "counterparty_name", "account_type",
                             "account_name", "account_last_four", "institution", "merchant", "excluded", ""};

TEST(SimulatorTxRecords, ReadAsTheirValuesMemberByMember) {
  const std::vector<CachedTransaction> rows = table_of_rows();
  const AccountsById accounts = accounts_by_id(table_enrollments());
  const std::vector<TxRecord> records = tx_records(rows, accounts);
  const std::vector<json> values = tx_values(records);
  // Values made through the records must equal those built straight from the rows, order included;
  // otherwise the comparisons below would rest on the wrong reference.
  ASSERT_EQ(values, build_tx_values(rows, table_enrollments()));
  // The loop indexes records by the row number, so a different size has to stop the test here.
  ASSERT_EQ(records.size(), rows.size());
  // These match the descriptions of rows i and h, so both rows are read once without and once with
  // an override.
  const finance::IncomeOverrides gig = {"GIG PAY", "VENMO CASHOUT"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TxRecord& r = records[i];
    const json& v = values[i];
    // Adds the row's id to a failure message, which would otherwise not say which row of the loop
    // failed.
    SCOPED_TRACE(rows[i].id);
    for (const char* key : kKeys) {
      EXPECT_EQ(finance::tx_text(r, key), finance::tx_text(v, key)) << key;
      EXPECT_EQ(finance::tx_text_or_empty(r, key), finance::tx_text_or_empty(v, key)) << key;
    }
    // An amount that cannot be read is an empty optional, and two empty optionals are equal, so
    // the unreadable rows take part as well.
    EXPECT_EQ(finance::tx_amount(r), finance::tx_amount(v));
    EXPECT_EQ(finance::spending_amount(r), finance::spending_amount(v));
    EXPECT_EQ(finance::income_amount_with_overrides(r, {}), finance::income_amount_with_overrides(v, {}));
    EXPECT_EQ(finance::income_amount_with_overrides(r, gig), finance::income_amount_with_overrides(v, gig));
  }
  // The table reaches each outcome of the rules at least once.
  EXPECT_EQ(finance::spending_amount(records[0]), 12.5);
  EXPECT_EQ(finance::spending_amount(records[2]), 40.0);
  EXPECT_EQ(finance::income_amount_with_overrides(records[1], {}), 2000.0);
  // The 150.00 that reaches the savings account is a transfer, so it is not income although the
  // amount is positive.
  EXPECT_EQ(finance::income_amount_with_overrides(records[4], {}), std::nullopt);
  // An account that is not found counts as "depository", and an empty category reads as
  // "Uncategorized".
  EXPECT_EQ(finance::tx_text(records[7], "account_type"), "depository");
  EXPECT_EQ(finance::tx_text(records[7], "category"), "Uncategorized");
  // This account is found, so its empty type is kept and the "depository" fallback does not apply.
  // That decides the next two checks: both descriptions are named as income, but only the row that
  // counts as depository gives an amount.
  EXPECT_EQ(finance::tx_text(records[8], "account_type"), "");
  EXPECT_EQ(finance::income_amount_with_overrides(records[8], gig), std::nullopt);
  EXPECT_EQ(finance::income_amount_with_overrides(records[7], gig), 300.0);
  // An empty amount gives no number at all, not zero.
  EXPECT_EQ(finance::tx_amount(records[9]), std::nullopt);
}

// The generated household ledger as the loader gives it back, as records
// over its rows and as the values of those records.
class SimulatorTxRecordsLedger : public ::testing::Test {
 protected:
  void SetUp() override {
    std::unordered_map<std::string, std::string> category_of;
    for (const TxIntelligence& c : ledger_.classifications) category_of[c.tx_id] = c.category;
    rows_ = ledger_.transactions;
    for (CachedTransaction& tx : rows_) {
      const auto found = category_of.find(tx.id);
      // Left empty when there is no classification. The records read such a category as
      // "Uncategorized", and a backward category cut below relies on that name.
      tx.category = found == category_of.end() ? "" : found->second;
    }
    TellerEnrollment enrollment{"enr_1", "First Bank", "", {}};
    for (const auto& [id, type] : ledger_.accounts) enrollment.accounts.push_back({id, id, "0042", type, "", ""});
    accounts_ = accounts_by_id({enrollment});
    // Has to follow the joining of the categories and the account map, since the records are made
    // from both. The rows and the map stay in the fixture for the whole test.
    records_ = tx_records(rows_, accounts_);
    values_ = tx_values(records_);
  }

  const testing::SyntheticLedger ledger_ = testing::make_synthetic_ledger();
  std::vector<CachedTransaction> rows_;
  AccountsById accounts_;
  std::vector<TxRecord> records_;
  std::vector<json> values_;
  // The card's 300 is a debt, hence the minus sign.
  const std::vector<AccountBalance> balances_ = {{"chk", 2500}, {"card", -300}};
};

json streams_json(const std::vector<IncomeStream>& streams) {
  // Starting from an array makes an empty list read as [] and not as null.
  json out = json::array();
  for (const IncomeStream& s : streams) {
    // Each stream becomes an array of seven entries, so one comparison covers all its fields and a
    // failure prints them. A missing day of the month becomes null, which no real day can equal.
    out.push_back({s.merchant, s.amount, s.frequency, s.day_of_month ? json(*s.day_of_month) : json(), s.last_date,
                   s.next_expected, s.confidence});
  }
  return out;
}

TEST_F(SimulatorTxRecordsLedger, TheReadersAgree) {
  const SimulatorContext context = testing::fixed_context(testing::kLedgerToday);
  const json recurring = analytics::detect_recurring(records_, context.lookup, context.today);
  EXPECT_EQ(recurring, analytics::detect_recurring(values_, context.lookup, context.today));
  EXPECT_FALSE(recurring["recurring_charges"].empty());

  const finance::IncomeOverrides tokens = {"ACME"};
  // Runs once without any override and once with one, because the income streams depend on the
  // sign rules and so on the overrides.
  for (const finance::IncomeOverrides& t : {finance::IncomeOverrides{}, tokens}) {
    const json streams = streams_json(detect_income_streams(records_, t, context.lookup));
    EXPECT_EQ(streams, streams_json(detect_income_streams(values_, t, context.lookup)));
    EXPECT_FALSE(streams.empty());
  }

  const SpendingProfile a = build_spending_profile(records_, context.today);
  const SpendingProfile b = build_spending_profile(values_, context.today);
  EXPECT_GT(a.base_daily, 0);
  // The doubles are compared exactly, without a tolerance. Both forms therefore have to be added
  // up in the same order; a change to only one of the readers could break this by the last bit.
  EXPECT_EQ(a.base_daily, b.base_daily);
  EXPECT_EQ(a.std_dev, b.std_dev);
  EXPECT_EQ(a.weekday_factors, b.weekday_factors);
  EXPECT_EQ(a.month_factors, b.month_factors);
  EXPECT_EQ(a.trend_per_day, b.trend_per_day);
  EXPECT_EQ(a.recent_daily_mean, b.recent_daily_mean);

  // The generated history covers 531 days, so this also shows that its dates were read.
  EXPECT_GT(HistoryExtent(records_).span_days, 500u);
  EXPECT_EQ(HistoryExtent(records_).span_days, HistoryExtent(values_).span_days);
  EXPECT_EQ(HistoryExtent(records_).transactions, HistoryExtent(values_).transactions);
}

TEST_F(SimulatorTxRecordsLedger, OneForecastAndOneDecision) {
  const SimulatorContext context = testing::fixed_context(testing::kLedgerToday);
  const finance::IncomeOverrides tokens = {"ACME"};
  const RecordForecastInputs from_records{records_, balances_, testing::kNoSignals, tokens};
  const ForecastInputs from_values{values_, balances_, testing::kNoSignals, tokens};
  // 3 July 2025 lies inside the 365 days that follow 14 June, so the event has an effect on the
  // forecast.
  const std::vector<InjectedEvent> events = {{"Trip", std::nullopt, 900, {std::chrono::year(2025), std::chrono::July,
                                                                          std::chrono::day(3)}}};
  const json forecast = to_json(build_forecast_with_events(from_records, 365, events, context));
  // The whole result is compared as JSON, not only the balances.
  EXPECT_EQ(forecast, to_json(build_forecast_with_events(from_values, 365, events, context)));
  EXPECT_EQ(forecast["timeline"].size(), 365u);

  DecisionQuery query;
  query.amount = 1800;
  query.date = "2025-06-20";
  const auto by_records = run_decision(from_records, query, context);
  const auto by_values = run_decision(from_values, query, context);
  // Both results are dereferenced below, so a refusal must end the test with its message.
  ASSERT_TRUE(by_records.ok()) << by_records.error();
  ASSERT_TRUE(by_values.ok()) << by_values.error();
  EXPECT_EQ(to_json(*by_records), to_json(*by_values));
}

struct WhatIfCase {
  // Printed when a check fails, since one loop runs all the cases.
  const char* name;
  WhatIfScenario scenario;
};

TEST_F(SimulatorTxRecordsLedger, EveryWhatIfAndTheSuggestedScenarios) {
  const SimulatorContext context = testing::fixed_context(testing::kLedgerToday);
  const finance::IncomeOverrides tokens = {"ACME"};
  const RecordForecastInputs from_records{records_, balances_, testing::kNoSignals, tokens};
  const ForecastInputs from_values{values_, balances_, testing::kNoSignals, tokens};
  using enum WhatIfDirection;
  using enum ScenarioType;
  // What the simulator refuses has no place here: SwitchToAnnual and a backward IncomeChange would
  // give an error and no result. Several cases leave out the amount, the horizon or the start
  // date, so the defaults are compared too, and the "Uncategorized" cut reaches rows whose stored
  // category is empty.
  const WhatIfCase cases[] = {
      {"forward cancellation", {.direction = Forward, .scenario_type = CancelSubscription, .merchant = "NETFLIX.COM"}},
      {"forward category cut", {.direction = Forward, .scenario_type = CancelCategory, .category = "Groceries"}},
      {"forward added expense", {.direction = Forward, .scenario_type = AddExpense, .amount = 4000}},
      {"forward investment",
       {.direction = Forward, .scenario_type = InvestInstead, .merchant = "BISTRO 22"}},
      {"forward reduction", {.direction = Forward, .scenario_type = ReduceSpending, .horizon_days = 365}},
      {"forward reduction of one category",
       {.direction = Forward, .scenario_type = ReduceSpending, .category = "Food & Dining", .amount = 50}},
      {"forward income change", {.direction = Forward, .scenario_type = IncomeChange, .amount = -20}},
      {"forward income change of one payer",
       {.direction = Forward, .scenario_type = IncomeChange, .merchant = "ACME CORP DES:PAYROLL", .amount = 10}},
      {"backward cancellation", {.direction = Backward, .scenario_type = CancelSubscription, .merchant = "NETFLIX.COM"}},
      {"backward category cut",
       {.direction = Backward, .scenario_type = CancelCategory, .category = "Uncategorized", .start_date = "2024-09-01"}},
      {"backward added expense", {.direction = Backward, .scenario_type = AddExpense, .amount = 80, .frequency = "weekly"}},
      {"backward investment", {.direction = Backward, .scenario_type = InvestInstead, .merchant = "BISTRO 22"}},
      {"backward reduction", {.direction = Backward, .scenario_type = ReduceSpending, .category = "Groceries"}},
  };
  for (const WhatIfCase& c : cases) {
    const auto by_records = run_what_if(from_records, c.scenario, context);
    const auto by_values = run_what_if(from_values, c.scenario, context);
    ASSERT_TRUE(by_records.ok()) << c.name << ": " << by_records.error();
    ASSERT_TRUE(by_values.ok()) << c.name << ": " << by_values.error();
    // A scenario that matched no transaction would leave the difference at 0, and the two forms
    // would then agree without having been tested.
    EXPECT_NE(by_records->difference, 0) << c.name;
    EXPECT_EQ(to_json(*by_records), to_json(*by_values)) << c.name;
  }

  const json scenarios = suggest_scenarios(records_, tokens, context);
  // Compares the full set of lists; the three checks after it make sure that this history fills
  // the main ones.
  EXPECT_EQ(scenarios, suggest_scenarios(values_, tokens, context));
  EXPECT_FALSE(scenarios["suggested_scenarios"].empty());
  EXPECT_FALSE(scenarios["top_spending_categories"].empty());
  EXPECT_FALSE(scenarios["drip_habits"].empty());
}

}  // namespace
}  // namespace wexo::teller::simulator
