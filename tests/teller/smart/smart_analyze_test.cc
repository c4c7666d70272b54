// Smart analysis over a stored ledger with a fake provider, a fixed clock
// and a fixed time zone: the first run classifies the merchants and the
// transactions, the second asks the model nothing and writes nothing, the
// third is answered from the cache with identical JSON. Also the empty
// store, the snapshot's freshness after a run that classified, the
// snapshot stage alone storing what a full run stores (and the plan made
// of it), and overlapping runs sending each merchant to the model once.
#include "teller/smart/analysis_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "llm/llm_config.h"
#include "teller/cache/fingerprints.h"
#include "teller/cache/result_caches.h"
#include "teller/cache/transactions.h"
#include "teller/fake_llm_provider.h"
#include "teller/merchant_intel/store.h"
#include "teller/plan/financial_plan.h"
#include "teller/store_fixture.h"

namespace wexo::teller::smart {
namespace {

using namespace std::chrono_literals;
using testing::FakeLlmProvider;

// 2026-11-20 12:00:00 UTC.
constexpr std::chrono::sys_seconds kAnalysisTime{std::chrono::sys_days{std::chrono::year{2026} / 11 / 20} + 12h};

class SmartAnalyzeTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    StoreTest::SetUp();
  }

  // A checking account with three monthly charges of one unknown merchant,
  // one purchase at another, and a pending twin that the loader drops.
  void store_ledger() {
    testing::store_exec("INSERT INTO cached_accounts (id, name, account_type) VALUES ('chk', 'Checking', 'depository')");
    std::vector<CachedTransaction> ledger;
    const auto add = [&](const char* id, const char* amount, const char* date, const char* description,
                         const char* status = "posted") {
      CachedTransaction tx = testing::make_tx(id, "chk", amount, date, status);
      tx.description = description;
      tx.counterparty = "";
      ledger.push_back(tx);
    };
    add("t1", "-12.00", "2026-09-03", "ZORBLAX GIZMOS");
    add("t2", "-12.00", "2026-10-03", "ZORBLAX GIZMOS");
    add("t3", "-12.00", "2026-11-03", "ZORBLAX GIZMOS");
    add("t4", "-30.00", "2026-11-10", "QQZX FLORP BAZAAR");
    add("t5", "-30.00", "2026-11-10", "QQZX FLORP BAZAAR", "pending");
    cache::upsert_transactions(ledger);
  }

  // The merchants are unknown in the seed, newest first: QQZX, then ZORBLAX.
  static std::string classification_reply() {
    return json{{"1", {{"display_name", "Florp Bazaar"}, {"display_category", "Shopping"}, {"merchant_type", "retail"}}},
                {"2",
                 {{"display_name", "Zorblax"},
                  {"display_category", "Software & Subscriptions"},
                  {"merchant_type", "subscription"},
                  {"functional_group", "Gadget Streaming"}}}}
        .dump();
  }
};

TEST_F(SmartAnalyzeTest, AnEmptyStoreFailsAndStoresNothing) {
  const Result<json> result = smart_analyze(kAnalysisTime);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "No transactions found. Please connect a bank account first.");
  EXPECT_EQ(testing::store_count("cached_analysis"), 0);
  EXPECT_EQ(testing::store_count("classified_snapshot"), 0);
  EXPECT_EQ(testing::store_count("transaction_intelligence"), 0);
}

TEST_F(SmartAnalyzeTest, ClassifiesThenRunsWithoutTheModelThenAnswersFromTheCache) {
  FakeLlmProvider provider(testing::kOpenAi);
  store_ledger();
  provider.answer(classification_reply());

  // Run 1: one model request for the two merchants; every transaction classified.
  const Result<json> first = smart_analyze(kAnalysisTime);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_EQ(provider.prompts().size(), 1u);
  EXPECT_NE(provider.prompts()[0].find("1. QQZX FLORP BAZAAR\n2. ZORBLAX GIZMOS"), std::string::npos);
  EXPECT_EQ((*first)["summary"]["transaction_count"], 4) << "the pending twin is left out";
  EXPECT_EQ((*first)["summary"]["new_transactions_classified"], 4);
  EXPECT_EQ((*first)["merchant_profiles"]["ZORBLAX GIZMOS"]["display_name"], "Zorblax");
  EXPECT_EQ(testing::store_count("transaction_intelligence"), 4);
  EXPECT_EQ(testing::store_text("SELECT tx_subtype FROM transaction_intelligence WHERE tx_id = 't1'"), "subscription");
  EXPECT_EQ(testing::store_text("SELECT tx_subtype FROM transaction_intelligence WHERE tx_id = 't4'"),
            "one_time_expense");
  EXPECT_EQ(testing::store_text("SELECT category FROM transaction_intelligence WHERE tx_id = 't4'"), "Shopping");
  // The detectors and the monthly summaries see the categories the run gave.
  EXPECT_EQ((*first)["monthly_summaries"]["2026-11"]["expenses"], 42.0);
  ASSERT_EQ((*first)["planner"]["recurring_charges"].size(), 1u);
  EXPECT_EQ((*first)["planner"]["recurring_charges"][0]["name"], "Zorblax");

  // The snapshot carries the fingerprints of the time after the run's own writes.
  const auto snapshot = cache::load_classified_snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->tx_fingerprint, *cache::transaction_fingerprint());
  EXPECT_EQ(snapshot->payload["metadata"]["intelligence_revision"], *cache::intelligence_fingerprint());
  EXPECT_EQ(snapshot->payload["metadata"]["merchant_revision"], merchant_intel::revision_token());
  EXPECT_EQ(snapshot->payload["metadata"]["categorizer_version"], "v2-sign-aware");
  EXPECT_EQ(snapshot->payload["generated_at"], "2026-11-20T12:00:00+00:00");
  EXPECT_EQ(snapshot->payload["groups"]["subscriptions"].size(), 1u);
  EXPECT_EQ(snapshot->payload["groups"]["one_time_expense"].size(), 1u);
  EXPECT_EQ(snapshot->payload["totals"]["monthly_recurring_total"], 12.0);

  // Run 2: the run's own writes (classifications, profiles) are part of the key it kept its result
  // under, so the next ask is answered from the cache, identical, without writes.
  const std::string intelligence_after_first = *cache::intelligence_fingerprint();
  const std::string snapshot_after_first = cache::load_classified_snapshot()->payload.dump();
  const Result<json> second = smart_analyze(kAnalysisTime + 1s);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second->dump(), first->dump());
  EXPECT_EQ(log_.messages("[Scanner] Cache miss").size(), 1u);
  EXPECT_EQ(log_.messages("[Scanner] Returning cached analysis").size(), 1u);
  EXPECT_EQ(provider.prompts().size(), 1u) << "no model call";
  EXPECT_EQ(*cache::intelligence_fingerprint(), intelligence_after_first);
  EXPECT_EQ(cache::load_classified_snapshot()->payload.dump(), snapshot_after_first) << "snapshot not rewritten";

  // A full run over the same data, once the cache is emptied, computes what was kept.
  ASSERT_TRUE((*cache::db())->exec("DELETE FROM cached_analysis"));
  const Result<json> third = smart_analyze(kAnalysisTime + 2s);
  ASSERT_TRUE(third.ok()) << third.error();
  EXPECT_EQ((*third)["summary"]["new_transactions_classified"], 0);
  json without_count = *third;
  without_count["summary"].erase("new_transactions_classified");
  json first_without_count = *first;
  first_without_count["summary"].erase("new_transactions_classified");
  EXPECT_EQ(without_count.dump(), first_without_count.dump()) << "the first run left nothing for a second one";
}

// What a run leaves for the planner: the snapshot without its intelligence
// revision (the classification time is part of it), and the classifications.
std::string planner_state() {
  json snapshot = cache::load_classified_snapshot()->payload;
  EXPECT_EQ(snapshot["metadata"]["intelligence_revision"], *cache::intelligence_fingerprint()) << "fresh";
  snapshot["metadata"].erase("intelligence_revision");
  return snapshot.dump() + "\n" +
         testing::store_text("SELECT group_concat(tx_id || ' ' || tx_type || ' ' || tx_subtype || ' ' || category || "
                             "' ' || subcategory, '; ') FROM (SELECT * FROM transaction_intelligence ORDER BY tx_id)");
}

json rule_based_plan() {
  const Result<json> plan = plan::financial_plan_generate(
      {.risk_tolerance = "moderate", .goals_json = R"([{"name":"Car","target":10000,"saved":2000}])",
       .additional_context = "", .retirement_json = R"({"current_age":30,"target_age":65,"savings":20000})"});
  EXPECT_TRUE(plan.ok()) << plan.error();
  return plan.ok() ? *plan : json();
}

TEST_F(SmartAnalyzeTest, TheSnapshotStageAloneStoresWhatAFullRunStores) {
  FakeLlmProvider provider(testing::kOpenAi);
  store_ledger();
  std::vector<CachedTransaction> pay;
  for (const char* date : {"2026-09-01", "2026-10-01", "2026-11-01"}) {
    CachedTransaction tx = testing::make_tx(std::string("p") + date, "chk", "2500.00", date);
    tx.description = "ACME PAYROLL";
    tx.counterparty = "";
    pay.push_back(tx);
  }
  cache::upsert_transactions(pay);
  provider.answer(classification_reply());
  ASSERT_TRUE(smart_analyze(kAnalysisTime).ok());
  std::filesystem::remove(llm::llm_config_path());  // the plans below are rule-based; the profiles stay
  const std::string after_full_run = planner_state();
  const json plan_after_full_run = rule_based_plan();

  testing::store_exec("DELETE FROM classified_snapshot; DELETE FROM transaction_intelligence; DELETE FROM cached_analysis");
  ASSERT_TRUE(refresh_classified_snapshot(kAnalysisTime).ok());
  EXPECT_EQ(planner_state(), after_full_run);
  EXPECT_EQ(rule_based_plan(), plan_after_full_run);
  EXPECT_EQ(testing::store_count("cached_analysis"), 0) << "no analysis result stored";
}

TEST_F(SmartAnalyzeTest, TheSnapshotStageOfAnEmptyStoreFails) {
  const Status refreshed = refresh_classified_snapshot(kAnalysisTime);
  ASSERT_FALSE(refreshed.ok());
  EXPECT_EQ(refreshed.error(), kNoTransactions);
  EXPECT_EQ(testing::store_count("classified_snapshot"), 0);
}

TEST_F(SmartAnalyzeTest, OverlappingAsksAfterOneChangeRunOnce) {
  FakeLlmProvider provider(testing::kOpenAi);
  store_ledger();
  // Slow enough that the other asks arrive while the first one runs.
  provider.answer(classification_reply(), 400ms);
  std::vector<Result<json>> answers(3, fail(std::string("not asked")));
  std::vector<std::thread> screens;
  for (Result<json>& answer : answers) screens.emplace_back([&answer] { answer = smart_analyze(kAnalysisTime); });
  for (std::thread& screen : screens) screen.join();
  for (const Result<json>& answer : answers) {
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer->dump(), answers.front()->dump());
  }
  EXPECT_EQ(provider.prompts().size(), 1u);
  EXPECT_EQ(log_.messages("[Scanner] Cache miss").size(), 1u) << "one run for the three asks";
  EXPECT_EQ(log_.messages("[Scanner] Returning cached analysis").size(), 2u);
  EXPECT_EQ(testing::store_count("transaction_intelligence"), 4);
}

TEST_F(SmartAnalyzeTest, InvalidUtf8IsReplacedNotThrown) {
  testing::store_exec("INSERT INTO cached_accounts (id, name, account_type) VALUES ('chk', 'Checking', 'depository')");
  CachedTransaction tx = testing::make_tx("u1", "chk", "-250.00", "2026-11-04");
  tx.description = "CAF\xC3 BROKEN \xFF";
  cache::upsert_transactions({tx});
  const Result<json> result = smart_analyze(kAnalysisTime);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_NO_THROW((void)result->dump());
  EXPECT_EQ(testing::store_count("cached_analysis"), 1) << "the result was stored";
  const Result<json> again = smart_analyze(kAnalysisTime);
  ASSERT_TRUE(again.ok());
}

TEST_F(SmartAnalyzeTest, TheAnswerListsTheNewestFeesAndCountsTheRest) {
  testing::store_exec("INSERT INTO cached_accounts (id, name, account_type) VALUES ('chk', 'Checking', 'depository')");
  std::vector<CachedTransaction> fees;
  for (int day = 1; day <= 60; ++day) {
    char date[16];
    std::snprintf(date, sizeof date, "2026-%02d-%02d", 1 + (day - 1) / 28, 1 + (day - 1) % 28);
    CachedTransaction tx = testing::make_tx("fee" + std::to_string(day), "chk", "-35.00", date);
    tx.description = "OVERDRAFT FEE";
    fees.push_back(tx);
  }
  cache::upsert_transactions(fees);
  const Result<json> result = smart_analyze(kAnalysisTime);
  ASSERT_TRUE(result.ok()) << result.error();
  const json& section = (*result)["fees"];
  ASSERT_EQ(section["fees"].size(), 50u);
  EXPECT_EQ(section["more_count"], 10);
  EXPECT_EQ(section["summary"]["count"], 60);
  EXPECT_EQ(section["summary"]["total_amount"], "$2100.00") << "the total counts every fee";
  EXPECT_EQ(section["fees"][0]["date"], "2026-03-04") << "newest first";
}

TEST(ResolveTxSubtype, SetsAreTestedInOrder) {
  SubtypeSets sets;
  sets.subscriptions = {"NETFLIX"};
  sets.recurring_income = {"ACME PAYROLL", "NETFLIX"};
  sets.recurring_expense = {"CITY WATER", "NETFLIX"};
  struct Case {
    const char* name;
    const char* description;
    const char* tx_type;
    const char* expected;
  } cases[] = {
      {"in every set", "NETFLIX", "expense", "subscription"},
      {"income merchant", "ACME PAYROLL", "income", "recurring_income"},
      {"recurring expense", "CITY WATER", "expense", "recurring_expense"},
      {"unknown income", "SOMEONE NEW", "income", "one_time_income"},
      {"unknown transfer", "SOMEONE NEW", "transfer", "one_time_expense"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_tx_subtype(c.description, c.tx_type, sets), c.expected) << c.name;
}

}  // namespace
}  // namespace wexo::teller::smart
