// Smart analysis and the insights through the real program over a stored
// ledger with a fake OpenAI-compatible provider on 127.0.0.1: without model
// settings the insights say so; the first analysis classifies, the second
// asks nothing, the third is answered from the cache with identical JSON;
// the insights come back ranked.
#include <gtest/gtest.h>

#include <vector>

#include "common/calendar.h"
#include "support/shell_process.h"
#include "teller/cache/transactions.h"
#include "teller/fake_llm_provider.h"
#include "teller/store_fixture.h"

namespace wexo::testing {
namespace {

class SmartProcessTest : public StoreTest {};

TEST_F(SmartProcessTest, AnalysisCachesAndInsightsRank) {
  FakeLlmProvider provider(kOpenAi);
  provider.remove_settings();

  store_exec("INSERT INTO cached_accounts (id, name, account_type) VALUES ('chk', 'Checking', 'depository')");
  const std::string today = local_date_today();
  std::vector<teller::CachedTransaction> ledger;
  for (const auto& [id, days_ago, amount, description] : std::vector<std::tuple<const char*, int, const char*, const char*>>{
           {"t1", 62, "-12.00", "ZORBLAX GIZMOS"}, {"t2", 31, "-12.00", "ZORBLAX GIZMOS"},
           {"t3", 1, "-12.00", "ZORBLAX GIZMOS"}, {"t4", 0, "-30.00", "QQZX FLORP BAZAAR"}}) {
    teller::CachedTransaction tx = make_tx(id, "chk", amount, *add_days(today, -days_ago));
    tx.description = description;
    tx.counterparty = "";
    ledger.push_back(tx);
  }
  teller::cache::upsert_transactions(ledger);

  RunningShell shell = start_shell({"--headless"});
  ASSERT_NE(shell.port, 0);
  const json no_model = invoke_shell(shell, "teller_get_insights");
  EXPECT_EQ(no_model["status"], 400);
  EXPECT_EQ(no_model["body"], "No LLM configured. Set up an AI provider in Settings to get spending insights.");

  provider.restore_settings();
  provider.answer(R"({"1": {"display_name": "Florp Bazaar", "display_category": "Shopping"},
                      "2": {"display_name": "Zorblax", "display_category": "Software & Subscriptions",
                            "merchant_type": "subscription"}})");
  const json first = invoke_shell(shell, "teller_smart_analyze");
  ASSERT_EQ(first["status"], 200) << first.dump();
  EXPECT_EQ(first["body"]["summary"]["new_transactions_classified"], 4);
  EXPECT_EQ(first["body"]["merchant_profiles"]["QQZX FLORP BAZAAR"]["display_name"], "Florp Bazaar");
  EXPECT_EQ(provider.prompts().size(), 1u);

  // The run's own writes are part of the key it kept its answer under.
  const json second = invoke_shell(shell, "teller_smart_analyze");
  ASSERT_EQ(second["status"], 200) << second.dump();
  EXPECT_EQ(second["body"].dump(), first["body"].dump()) << "answered from the cache";
  EXPECT_EQ(provider.prompts().size(), 1u) << "the second did not ask the model";

  provider.answer(R"(Here are your insights:
    [{"type": "subscription_audit", "title": "Small", "potential_savings_monthly": 6, "confidence": "low"},
     {"type": "habit_reduction", "title": "Big", "potential_savings_monthly": 40, "confidence": "high"},
     {"type": "fee_waste", "title": "Tiny", "potential_savings_monthly": 1, "confidence": "high"}])");
  const json insights = invoke_shell(shell, "teller_get_insights");
  ASSERT_EQ(insights["status"], 200) << insights.dump();
  ASSERT_EQ(insights["body"]["insights"].size(), 2u);
  EXPECT_EQ(insights["body"]["insights"][0]["title"], "Big");
  EXPECT_EQ(insights["body"]["insights"][1]["title"], "Small");
  EXPECT_EQ(provider.prompts().size(), 2u);
  EXPECT_EQ(stop_shell(shell), 0);
}

}  // namespace
}  // namespace wexo::testing
