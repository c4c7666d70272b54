// Rule learning from category overrides: the merchant key, when a rule is
// created (three examples), which learned rule an override rewrites, and
// which field the learned condition tests.
#include "teller/rules/learning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "common/text.h"
#include "store_fixture.h"
#include "teller/cache/category_rules.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/rules/matching.h"

namespace wexo::teller::rules {
namespace {

using testing::make_tx;
using testing::store_count;
using testing::store_exec;

class RuleLearningTest : public testing::StoreTest {};

// Stores a transaction with the given merchant texts, classified under
// `category`, as an override leaves it before learning runs.
void store_classified(const std::string& id, const std::string& description, const std::string& counterparty,
                      const std::string& category) {
  // Learning needs both rows: the transaction carries the merchant's text and the intelligence row
  // carries the category. An example counts only when the two belong to the same id.
  CachedTransaction tx = make_tx(id, "acc-1", "-12.50", "2026-03-01");
  tx.description = description;
  tx.counterparty = counterparty;
  cache::upsert_transactions({tx});
  cache::save_tx_intelligence({{id, "card_payment", "", category, ""}});
}

std::vector<cache::CategoryRule> rules() {
  // ASSERT cannot be used in a function that returns a value, so a failed listing is recorded by
  // EXPECT and an empty list is returned. A test that expects no rules still fails then, because
  // the EXPECT has already marked it.
  auto listed = cache::list_rules();
  EXPECT_TRUE(listed.ok()) << listed.error();
  return listed.ok() ? *listed : std::vector<cache::CategoryRule>{};
}

void insert_rule(const std::string& id, const std::string& source, const std::string& conditions,
                 const std::string& enabled = "1") {
  // The texts go into the SQL as they are, so none may contain a single quote. The actions start
  // as '[]', which lets a test tell an untouched rule from a rewritten one.
  store_exec(
      "INSERT INTO category_rules (id, stage, conditions_json, actions_json, enabled, source) VALUES ('" + id +
      "', 'default', '" + conditions + "', '[]', " + enabled + ", '" + source + "')");
}

TEST(MerchantKey, CounterpartyThenDescriptionWords) {
  struct Case {
    const char* description;
    const char* counterparty;
    const char* key;
    KeyField field;
  };
  // A counterparty is used as it stands, with its case and "#12". Otherwise the key is the first
  // three words of the description in lower case, without numbers and single letters: "POS DEBIT
  // 4411 SQ *GREEN LEAF" loses 4411 and stops at "pos debit sq". The two bytes of the accented
  // letter end a word, giving "caf", and the hyphen splits "Moka-Bar" in two. When no word
  // qualifies, the key is empty.
  const std::vector<Case> cases = {
      {"anything", "Green Leaf Grocer #12", "Green Leaf Grocer #12", KeyField::Counterparty},
      {"POS DEBIT 4411 SQ *GREEN LEAF", "", "pos debit sq", KeyField::Description},
      {"Caf\xc3\xa9 Moka-Bar 7 downtown extra", "", "caf moka bar", KeyField::Description},
      {"a 1 b 22 c", "", "", KeyField::Description},
      {"", "", "", KeyField::Description},
  };
  for (const Case& c : cases) {
    const MerchantKey key = merchant_key(c.description, c.counterparty);
    EXPECT_EQ(key.text, c.key) << c.description;
    EXPECT_EQ(key.field, c.field) << c.description;
  }
}

TEST_F(RuleLearningTest, ThirdOverrideOfAMerchantCreatesTheRule) {
  store_classified("t1", "card 1", "Green Leaf Grocer", "Groceries");
  store_classified("t2", "card 2", "Green Leaf Grocer", "Groceries");
  // Only stored rows are counted, and there are two. The call does not count as a further example,
  // so the override has to be stored before learning runs.
  auto_learn_from_override("card 2", "Green Leaf Grocer", "Groceries", "Produce");
  EXPECT_TRUE(rules().empty());

  // The third stored row reaches the threshold. The three descriptions differ, so it is the
  // counterparty that ties the rows together.
  store_classified("t3", "card 3", "Green Leaf Grocer", "Groceries");
  auto_learn_from_override("card 3", "Green Leaf Grocer", "Groceries", "Produce");
  const auto learned = rules();
  ASSERT_EQ(learned.size(), 1u);
  EXPECT_EQ(learned[0].source, "auto_learned");
  EXPECT_EQ(learned[0].stage, "default");
  EXPECT_EQ(learned[0].conditions_json, R"([{"field":"counterparty","op":"contains","value":"Green Leaf Grocer"}])");
  // "Produce" is in none of the stored rows; the subcategory comes from the override's arguments
  // alone.
  EXPECT_EQ(learned[0].actions_json,
            R"([{"field":"category","value":"Groceries"},{"field":"subcategory","value":"Produce"}])");
  EXPECT_EQ(log_.messages("[Rules] Auto-learned rule: 'Green Leaf Grocer' \u2192 Groceries").size(), 1u);
}

TEST_F(RuleLearningTest, OnlyTransactionsOfTheCategoryCount) {
  store_classified("t1", "card", "Green Leaf", "Groceries");
  store_classified("t2", "card", "Green Leaf", "Groceries");
  // Category names are compared with their case, so "groceries" does not count, and t4 belongs to
  // another merchant. That leaves two examples, one short of a rule.
  store_classified("t3", "card", "Green Leaf", "groceries");
  store_classified("t4", "card", "Other Shop", "Groceries");
  auto_learn_from_override("card", "Green Leaf", "Groceries", "");
  EXPECT_TRUE(rules().empty());
}

TEST_F(RuleLearningTest, PercentAndUnderscoreInTheKeyMatchOnlyThemselves) {
  // "100%_pure" would match "100 x pure" and "100 pure" if its signs counted
  // as wildcards, and the third override would learn a rule.
  store_classified("t1", "card", "100%_pure", "Groceries");
  store_classified("t2", "card", "100 x pure", "Groceries");
  store_classified("t3", "card", "100 pure", "Groceries");
  auto_learn_from_override("card", "100%_pure", "Groceries", "");
  EXPECT_TRUE(rules().empty());
  // Asking for the count directly shows why nothing was learned: only t1 matches, where wildcards
  // would have given 3.
  auto counted = cache::count_merchant_transactions_in_category("100%_pure", "Groceries");
  ASSERT_TRUE(counted.ok()) << counted.error();
  EXPECT_EQ(*counted, 1);
}

TEST_F(RuleLearningTest, DescriptionKeyLearnsADescriptionCondition) {
  // The key drops the number and becomes "moka bar downtown". The learned condition keeps that
  // lower-case form, although the stored description has capitals.
  for (const char* id : {"t1", "t2", "t3"}) store_classified(id, "MOKA BAR downtown 12", "", "Coffee");
  auto_learn_from_override("MOKA BAR downtown 12", "", "Coffee", "Cafe");
  const auto learned = rules();
  ASSERT_EQ(learned.size(), 1u);
  EXPECT_EQ(learned[0].conditions_json, R"([{"field":"description","op":"contains","value":"moka bar downtown"}])");
}

TEST_F(RuleLearningTest, NothingLearnedWithoutKeyOrCategory) {
  // Three rows are stored in both halves, so a lack of examples is not what prevents a rule. Here
  // the description yields no key, having only single letters and numbers; below there is a key,
  // but the category is empty.
  for (const char* id : {"t1", "t2", "t3"}) store_classified(id, "a 1 b 2", "", "Coffee");
  auto_learn_from_override("a 1 b 2", "", "Coffee", "Cafe");
  // New ids keep the first three transactions from being overwritten.
  for (const char* id : {"u1", "u2", "u3"}) store_classified(id, "card", "Moka", "");
  auto_learn_from_override("card", "Moka", "", "Cafe");
  EXPECT_TRUE(rules().empty());
}

TEST_F(RuleLearningTest, CoveringLearnedRuleIsRewrittenAndEnabled) {
  struct Case {
    const char* conditions;
    const char* source;
    bool rewritten;
  };
  // An auto-learned "contains" rule on the same field covers the merchant when either text
  // contains the other, ignoring case. "green leaf" lies within "Green Leaf Grocer", which in turn
  // lies within "GREEN LEAF GROCER INC", and the empty value lies within everything. Each of the
  // last four rows breaks one of these conditions: source, operator, field or text.
  const std::vector<Case> cases = {
      {R"([{"field":"counterparty","op":"contains","value":"green leaf"}])", "auto_learned", true},
      {R"([{"field":"counterparty","op":"contains","value":"GREEN LEAF GROCER INC"}])", "auto_learned", true},
      {R"([{"field":"counterparty","op":"contains","value":""}])", "auto_learned", true},
      {R"([{"field":"counterparty","op":"contains","value":"green leaf"}])", "manual", false},
      {R"([{"field":"counterparty","op":"is","value":"green leaf grocer"}])", "auto_learned", false},
      {R"([{"field":"description","op":"contains","value":"green leaf"}])", "auto_learned", false},
      {R"([{"field":"counterparty","op":"contains","value":"blue leaf"}])", "auto_learned", false},
  };
  for (const Case& c : cases) {
    store_exec("DELETE FROM category_rules");
    // Inserted as disabled, so that being enabled afterwards can only be the work of the override.
    insert_rule("r1", c.source, c.conditions, "0");
    // This test stores no transactions, so the three-example threshold is never met. Rewriting a
    // covering rule needs no examples, and in the other cases no new rule can appear beside the
    // old one.
    auto_learn_from_override("card", "Green Leaf Grocer", "Groceries", "Produce");
    const auto after = rules();
    ASSERT_EQ(after.size(), 1u) << c.conditions;
    EXPECT_EQ(after[0].enabled, c.rewritten) << c.conditions;
    // The conditions stay as they were even in a rewritten rule: "green leaf" is not narrowed to
    // the full merchant name.
    EXPECT_EQ(after[0].conditions_json, c.conditions);
    EXPECT_EQ(after[0].actions_json == "[]", !c.rewritten) << c.conditions;
    if (c.rewritten) {
      EXPECT_EQ(after[0].actions_json,
                R"([{"field":"category","value":"Groceries"},{"field":"subcategory","value":"Produce"}])");
    }
  }
}

// Overrides of one merchant, learned one by one as the override command
// does, give a rule that categorises the merchant's next transaction and
// leaves other merchants alone.
TEST_F(RuleLearningTest, LearnedRuleCategorisesTheMerchantAndNoOther) {
  struct Merchant {
    const char* description;
    const char* counterparty;
    const char* other_description;
    const char* other_counterparty;
  };
  // The first merchant is learned by its counterparty, the second by its description. The others
  // are close on purpose: "CARD 0194" resembles "CARD 0193", and "TEA HOUSE DOWNTOWN" shares a
  // word with the key "moka bar downtown", which has to occur as a whole.
  const std::vector<Merchant> merchants = {
      {"CARD 0193", "Moka Bar", "CARD 0194", "Tea House"},
      {"MOKA BAR DOWNTOWN 0193", "", "TEA HOUSE DOWNTOWN 0194", ""},
  };
  for (const Merchant& m : merchants) {
    // The rule and rows of the previous merchant must go, or the check for exactly one rule would
    // count that rule too.
    store_exec("DELETE FROM transactions; DELETE FROM transaction_intelligence; DELETE FROM category_rules;");
    for (int i = 1; i <= 3; ++i) {
      store_classified("t" + std::to_string(i), m.description, m.counterparty, "Dining");
      // Learning runs after every stored row. The first two calls do nothing and the third creates
      // the rule.
      auto_learn_from_override(m.description, m.counterparty, "Dining", "Coffee");
    }
    ASSERT_EQ(rules().size(), 1u) << m.description;

    // Neither id is stored: the batch matches the texts it is given. Their amount also differs
    // from the stored examples, as the rule tests only the merchant.
    const auto matched = apply_rules_batch({{"new", m.description, m.counterparty, "-4.10", "acc-1"},
                                            {"other", m.other_description, m.other_counterparty, "-4.10", "acc-1"}});
    ASSERT_TRUE(matched.contains("new")) << m.description;
    EXPECT_EQ(matched.at("new").category, "Dining");
    EXPECT_EQ(matched.at("new").subcategory, "Coffee");
    EXPECT_FALSE(matched.contains("other")) << m.description;
    // The categoriser's form: the merchant's text in another letter case.
    auto match = match_transaction(ascii_lower(m.description), ascii_lower(m.counterparty), "-9", "");
    ASSERT_TRUE(match.has_value()) << m.description;
    EXPECT_EQ(match->category, "Dining");
  }
}

}  // namespace
}  // namespace wexo::teller::rules
