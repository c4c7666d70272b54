// teller_categorize_pending through the running command table over a stored
// ledger, with a fake OpenAI-compatible provider on 127.0.0.1: the seed
// overrides, the one categoriser call for what no profile places, the
// records written with their kinds, the counts, the payee cache file, and a
// second call that asks the model nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_app.h"
#include "teller/analytics/subcategory.h"
#include "teller/cache/edits.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/categorize/payee_cache.h"
#include "teller/fake_llm_provider.h"
#include "teller/store_fixture.h"

namespace wexo::teller {
namespace {

using testing::invoke_and_wait;

CachedTransaction tx(std::string id, std::string account, std::string amount, std::string description) {
  CachedTransaction t = testing::make_tx(std::move(id), std::move(account), std::move(amount), "2026-11-02");
  t.description = std::move(description);
  t.counterparty = "";
  return t;
}

json counts(std::int64_t classified, std::int64_t llm_count, std::int64_t seed_overrides) {
  return {{"classified", classified}, {"llm_count", llm_count}, {"seed_overrides", seed_overrides}};
}

class CategorizePendingTest : public testing::StoreTest {
 protected:
  void TearDown() override { testing::stop_test_app(app_); }

  json categorize_pending() {
    const testing::Answer answer = invoke_and_wait(app_, "teller_categorize_pending");
    EXPECT_TRUE(answer.ok) << answer.body.dump();
    return answer.body;
  }

  std::unordered_map<std::string, TxIntelligence> stored() {
    auto loaded = cache::load_all_tx_intelligence();
    EXPECT_TRUE(loaded.ok());
    return loaded ? *loaded : std::unordered_map<std::string, TxIntelligence>{};
  }

  testing::FakeLlmProvider provider_{testing::kOpenAi};
  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(CategorizePendingTest, AnEmptyStoreAnswersZeros) {
  EXPECT_EQ(categorize_pending(), counts(0, 0, 0));
  EXPECT_TRUE(provider_.prompts().empty());
}

// The category an imported row's file gave it stands against a merchant
// profile, as the user's own choice does.
TEST_F(CategorizePendingTest, AnImportedRowKeepsItsFilesCategory) {
  CachedTransaction imported = tx("u2", "import:Everyday Checking", "-5.00", "STARBUCKS STORE 1234");
  imported.source_type = "import";
  imported.category = "Groceries";
  cache::upsert_transactions({imported, tx("u3", "chk", "-6.00", "STARBUCKS STORE 1234")});
  cache::save_tx_intelligence({{"u2", "expense", "expense", "Groceries", ""}, {"u3", "expense", "expense", "Groceries", ""}});
  EXPECT_EQ(categorize_pending(), counts(1, 0, 1)) << "only the row nobody chose for is placed by the profile";
  const auto after = stored();
  EXPECT_EQ(after.at("u2").category, "Groceries");
  EXPECT_EQ(after.at("u3").category, "Food & Dining");
  EXPECT_TRUE(provider_.prompts().empty());
}

TEST_F(CategorizePendingTest, OverridesFromProfilesCategorisesTheRestOnceAndAsksNothingTheSecondTime) {
  testing::store_exec(
      "INSERT INTO cached_accounts (id, name, account_type) VALUES ('chk', 'Checking', 'depository'), "
      "('card', 'Card', 'credit')");
  cache::upsert_transactions({
      tx("t1", "chk", "-4.50", "STARBUCKS STORE 1234"),      // profile, unclassified: override
      tx("t2", "card", "5.25", "STARBUCKS STORE 1234"),      // profile, already its category: nothing
      tx("t3", "chk", "-6.00", "STARBUCKS STORE 1234"),      // profile, the user's "Tax": override
      tx("t4", "card", "12.00", "ZORBLAX GIZMOS"),           // no profile, unclassified: categoriser
      tx("t5", "chk", "1500.00", "QQZX PAYOUT"),            // deposit placed in "Income"
      tx("t6", "gone", "1500.00", "QQZX PAYOUT"),           // the same on an account not in the store
      tx("t7", "chk", "-9.00", "QQZX FLORP BAZAAR"),              // no profile, "Shopping": left alone
      tx("t8", "chk", "-3.00", "ZQXJ GIZMOS"),              // no profile, "Uncategorized": categoriser
  });
  cache::save_tx_intelligence({{"t2", "expense", "expense", "Food & Dining", ""},
                               {"t3", "expense", "expense", "Tax", ""},
                               {"t7", "expense", "expense", "Shopping", ""},
                               {"t8", "expense", "expense", "Uncategorized", ""}});

  // Keys in byte order: "qqzx payout|in", "zorblax gizmos|out", "zqxj gizmos|out".
  provider_.answer(R"({"1": "Income", "2": "Shopping", "3": "Food & Dining"})");
  EXPECT_EQ(categorize_pending(), counts(6, 4, 2));

  const auto prompts = provider_.prompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_NE(prompts[0].find("Payees:\n1. QQZX PAYOUT\n2. ZORBLAX GIZMOS\n3. ZQXJ GIZMOS\n\n"), std::string::npos)
      << prompts[0];

  struct Row {
    const char* id;
    const char* category;
    const char* kind;
    const char* description;
  };
  const Row rows[] = {
      {"t1", "Food & Dining", "expense", "STARBUCKS STORE 1234"},
      {"t2", "Food & Dining", "expense", ""},  // untouched: its stored row, empty subcategory
      {"t3", "Food & Dining", "expense", "STARBUCKS STORE 1234"},
      {"t4", "Shopping", "expense", "ZORBLAX GIZMOS"},
      {"t5", "Income", "income", "QQZX PAYOUT"},
      {"t6", "Income", "transfer", "QQZX PAYOUT"},
      {"t7", "Shopping", "expense", ""},
      {"t8", "Food & Dining", "expense", "ZQXJ GIZMOS"},
  };
  const auto after = stored();
  for (const Row& r : rows) {
    ASSERT_TRUE(after.contains(r.id)) << r.id;
    const TxIntelligence& got = after.at(r.id);
    EXPECT_EQ(got.category, r.category) << r.id;
    EXPECT_EQ(got.tx_type, r.kind) << r.id;
    EXPECT_EQ(got.tx_subtype, r.kind) << r.id;
    const std::string subcategory(*r.description ? analytics::infer_subcategory(r.category, r.description, "") : "");
    EXPECT_EQ(got.subcategory, subcategory) << r.id;
  }

  // Profile matches are settled here, not by the categoriser: only its answers are cached.
  std::ifstream file(categorize::payee_cache_path());
  EXPECT_EQ(json::parse(file, nullptr, false), (json{{"zorblax gizmos|out", "Shopping"},
                                                      {"qqzx payout|in", "Income"},
                                                      {"zqxj gizmos|out", "Food & Dining"}}));

  EXPECT_EQ(categorize_pending(), counts(0, 0, 0));
  EXPECT_EQ(provider_.prompts().size(), 1u);

  // A new payee that the model leaves out stays "Uncategorized": counted,
  // not written, and asked about again.
  cache::upsert_transactions({tx("t9", "chk", "-2.00", "SNORKEL HUT")});
  cache::save_tx_intelligence({{"t9", "expense", "expense", "Uncategorized", ""}});
  provider_.answer("{}");
  provider_.answer(R"({"1": "Travel"})");
  EXPECT_EQ(categorize_pending(), counts(0, 1, 0));
  EXPECT_EQ(stored().at("t9").category, "Uncategorized");
  EXPECT_EQ(categorize_pending(), counts(1, 1, 0));
  EXPECT_EQ(stored().at("t9").category, "Travel");
  EXPECT_EQ(provider_.prompts().size(), 3u);
}

TEST_F(CategorizePendingTest, ACategoryTheUserChoseStaysTheirs) {
  testing::store_exec("INSERT INTO cached_accounts (id, name, account_type) VALUES ('chk', 'Checking', 'depository')");
  cache::upsert_transactions({
      tx("t1", "chk", "-4.50", "STARBUCKS STORE 1234"),  // a profile places it, the user chose "Coffee Shops"
      tx("t2", "chk", "-8.00", "ZORBLAX GIZMOS"),        // no profile, the user chose "Uncategorized"
      tx("t3", "chk", "-4.50", "STARBUCKS STORE 1234"),  // the same merchant, not edited: overridden
  });
  const std::vector<cache::EditRow> ledger = {{"e1", "t1", "category_override", json::object(), "local"},
                                              {"e2", "t2", "category_override", json::object(), "local"}};
  ASSERT_TRUE(cache::override_category_recorded({"t1", "t2"}, "Coffee Shops", "", ledger).ok());
  ASSERT_TRUE(cache::override_category({"t2"}, "Uncategorized", "").ok());
  EXPECT_EQ(categorize_pending(), counts(1, 0, 1));
  EXPECT_TRUE(provider_.prompts().empty()) << "nothing the user chose goes to the model";
  const auto after = stored();
  EXPECT_EQ(after.at("t1").category, "Coffee Shops");
  EXPECT_EQ(after.at("t2").category, "Uncategorized");
  EXPECT_EQ(after.at("t3").category, "Food & Dining");
}

}  // namespace
}  // namespace wexo::teller
