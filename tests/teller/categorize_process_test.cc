// Pending categorisation through the real program over a stored ledger, with
// a fake OpenAI-compatible provider on 127.0.0.1: the first call answers its
// counts, asks the model once and writes "payee_categories.json"; the second
// call asks the model nothing.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

#include "support/shell_process.h"
#include "teller/cache/transactions.h"
#include "teller/categorize/payee_cache.h"
#include "teller/fake_llm_provider.h"
#include "teller/store_fixture.h"

namespace wexo::testing {
namespace {

class CategorizeProcessTest : public StoreTest {};

TEST_F(CategorizeProcessTest, FirstCallAsksTheModelOnceAndTheSecondNothing) {
  FakeLlmProvider provider(kOpenAi);
  store_exec("INSERT INTO cached_accounts (id, name, account_type) VALUES ('chk', 'Checking', 'depository')");
  std::vector<teller::CachedTransaction> ledger;
  for (const auto& [id, amount, description] : std::vector<std::array<const char*, 3>>{
           {"t1", "-12.00", "ZORBLAX GIZMOS"}, {"t2", "-30.00", "QQZX FLORP BAZAAR"}, {"t3", "-12.00", "ZORBLAX GIZMOS"}}) {
    teller::CachedTransaction tx = make_tx(id, "chk", amount, "2026-11-02");
    tx.description = description;
    tx.counterparty = "";
    ledger.push_back(tx);
  }
  teller::cache::upsert_transactions(ledger);
  // One question per payee, keys in byte order ("qqzx florp bazaar|out",
  // "zorblax gizmos|out"); the answer places all three transactions.
  provider.answer(R"({"1": "Shopping", "2": "Entertainment"})");

  RunningShell shell = start_shell({"--headless"});
  ASSERT_NE(shell.port, 0);
  const json first = invoke_shell(shell, "teller_categorize_pending");
  ASSERT_EQ(first["status"], 200) << first.dump();
  EXPECT_EQ(first["body"], (json{{"classified", 3}, {"llm_count", 3}, {"seed_overrides", 0}}));
  EXPECT_EQ(provider.prompts().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(teller::categorize::payee_cache_path()));

  const json second = invoke_shell(shell, "teller_categorize_pending");
  ASSERT_EQ(second["status"], 200) << second.dump();
  EXPECT_EQ(second["body"], (json{{"classified", 0}, {"llm_count", 0}, {"seed_overrides", 0}}));
  EXPECT_EQ(provider.prompts().size(), 1u) << "the second call asks the model nothing";
  EXPECT_EQ(stop_shell(shell), 0);
}

}  // namespace
}  // namespace wexo::testing
