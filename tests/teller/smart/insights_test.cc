// The insights: cutting the array out of the model's reply, ranking and
// filtering its items, the prompt around the digest, and the command's
// errors, model call and cache with a fake provider.
#include "teller/smart/insights.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "llm/llm_config.h"
#include "teller/cache/transactions.h"
#include "teller/fake_llm_provider.h"
#include "teller/store_fixture.h"

namespace wexo::teller::smart {
namespace {

using testing::FakeLlmProvider;

// Builds one item as the model would send it. The tests tell items apart by title; the type is
// filler.
json item(double savings, const char* confidence, const char* title) {
  return {{"potential_savings_monthly", savings}, {"confidence", confidence}, {"title", title}, {"type", "x"}};
}

// Keeps the order of the result, so comparing titles checks ranking and filtering at once. The
// result must hold an "insights" array of objects, because a const lookup of a missing key is
// undefined.
std::vector<std::string> titles(const json& result) {
  std::vector<std::string> out;
  for (const json& i : result["insights"]) out.push_back(i.value("title", ""));
  return out;
}

TEST(RankInsights, Replies) {
  // Savings run from 10 for t1 to 120 for t12.
  json twelve = json::array();
  for (int i = 1; i <= 12; ++i) twelve.push_back(item(10.0 * i, "high", ("t" + std::to_string(i)).c_str()));
  // A thirteenth item equals t12 at 120 and comes last, so it must rank right behind t12. The ten
  // kept are then 120, 120, 110 and so on down to 40, which drops t1 to t3.
  twelve.push_back(item(120, "low", "tie after t12"));
  struct Case {
    const char* name;
    std::string reply;
    // Titles in ranked order; an empty list means the reply gave no usable insight.
    std::vector<std::string> expected;
  } cases[] = {
      {"prose around the array",
       "Here you go:\n[" + item(20, "high", "a").dump() + "]\nHope it helps!", {"a"}},
      {"savings 4.99 dropped, 5 and 5.0 kept",
       json::array({item(4.99, "high", "low"), item(5, "medium", "five"), item(5.0, "low", "five point oh")}).dump(),
       {"five", "five point oh"}},
      {"capitalised confidence dropped",
       json::array({item(50, "High", "capital"), item(40, "medium", "ok")}).dump(), {"ok"}},
      {"savings given as text sorts as 0 and is dropped",
       R"([{"potential_savings_monthly": "40", "confidence": "high", "title": "text"},
           {"potential_savings_monthly": 6, "confidence": "high", "title": "six"}])",
       {"six"}},
      {"twelve items give the ten highest, ties in model order", twelve.dump(),
       {"t12", "tie after t12", "t11", "t10", "t9", "t8", "t7", "t6", "t5", "t4"}},
      {"a second bracketed text makes the cut invalid", "[" + item(20, "high", "a").dump() + "] see [ref 7]", {}},
      {"the only ] before the first [", "] nothing [", {}},
      {"no array at all", "Nothing worth flagging.", {}},
      {"not an array", "[1, 2", {}},
      {"non-object items are dropped", "[1, \"two\", null]", {}},
      {"an item nested 100,000 levels deep",
       "[" + item(20, "high", "a").dump() + "," + std::string(100'000, '[') + std::string(100'000, ']') + "]", {}},
  };
  // No reply is an error here: text that cannot be parsed gives an empty list. That costs good
  // items too. In the "[ref 7]" case and the deeply nested one, item "a" is lost with the rest,
  // since the cut text is parsed as a whole. The nested case must also return without exhausting
  // the stack.
  for (const Case& c : cases) EXPECT_EQ(titles(rank_insights(c.reply)), c.expected) << c.name;
}

TEST(CutJsonArray, Bounds) {
  EXPECT_EQ(cut_json_array("  \n[1]\t "), "[1]");
  // The cut runs from the first [ to the last ], so text between two arrays stays in.
  EXPECT_EQ(cut_json_array("x [a] y [b] z"), "[a] y [b]");
  // Both brackets exist but in the wrong order; the answer is an empty array, not a range of
  // negative length.
  EXPECT_EQ(cut_json_array("]["), "[]");
  EXPECT_EQ(cut_json_array(""), "[]");
}

TEST(BuildInsightsPrompt, DigestInItsPlace) {
  const std::string prompt = build_insights_prompt("DIGEST LINE\n");
  EXPECT_TRUE(prompt.starts_with("You are Wexo, a personal finance analyst."));
  // Of the three line feeds after the digest, the first is its own and the other two come from the
  // template.
  EXPECT_NE(prompt.find("- \"Consider switching insurance\"\n\nDIGEST LINE\n\n\nReturn ONLY a valid JSON array."),
            std::string::npos);
  EXPECT_TRUE(prompt.ends_with("If nothing meets that bar, return `[]`."));
  // The total catches a template line added or lost anywhere, which the checks on the start,
  // middle and end would miss.
  EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\n'), 93) << "92 joins plus the digest's own line feed";
}

class InsightsCommandTest : public testing::StoreTest {
 protected:
  // One row is enough to get past the check for missing transactions.
  void store_one_transaction() {
    CachedTransaction tx = testing::make_tx("i1", "chk", "-20.00", "2026-11-02");
    cache::upsert_transactions({tx});
  }
};

TEST_F(InsightsCommandTest, WithoutTransactions) {
  const Result<json> result = get_insights();
  ASSERT_FALSE(result.ok());
  // No model is set up here either, so this message shows that transactions are checked first.
  EXPECT_EQ(result.error(), "No transaction data available. Sync your bank accounts first.");
}

TEST_F(InsightsCommandTest, WithoutAModel) {
  store_one_transaction();
  const Result<json> result = get_insights();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "No LLM configured. Set up an AI provider in Settings to get spending insights.");
  EXPECT_EQ(testing::store_count("cached_insights"), 0);
}

TEST_F(InsightsCommandTest, AsksOnceThenAnswersFromTheCache) {
  FakeLlmProvider provider(testing::kAnthropic);
  store_one_transaction();
  // The failure is set before the call that meets it; the successful answer is set only
  // afterwards.
  provider.fail(400);
  const Result<json> failed = get_insights();
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("LLM call failed: Anthropic API error (400")) << failed.error();
  EXPECT_EQ(testing::store_count("cached_insights"), 0) << "a failure is not stored";

  // The leading prose and the item worth 2 a month show that the command cuts and ranks the reply
  // before returning it.
  provider.answer("Sure:\n" + json::array({item(12, "high", "keep"), item(2, "high", "drop")}).dump());
  const Result<json> first = get_insights();
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(titles(*first), std::vector<std::string>{"keep"});
  // The failed call also sent a prompt, so the successful one is at index 1; the assertion stops
  // the test before an index out of range.
  ASSERT_EQ(provider.prompts().size(), 2u);
  EXPECT_NE(provider.prompts()[1].find("USER'S ACTUAL FINANCIAL DATA:\n"), std::string::npos);

  // No further answer is set, so this call has to succeed without the provider.
  const Result<json> second = get_insights();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->dump(), first->dump());
  EXPECT_EQ(provider.prompts().size(), 2u) << "answered from the cache";
}

}  // namespace
}  // namespace wexo::teller::smart
