// The merchant map of an analysis run: one member per distinct merchant key
// that the cascade resolves.
#include "teller/merchant_intel/merchant_map.h"

#include <gtest/gtest.h>

#include "merchant/merchant_fixture.h"
#include "teller/merchant_intel/cascade.h"

namespace wexo::teller::merchant_intel {
namespace {

// The description is taken as json so that a test can also pass a value that is not text, such as
// 42.
json tx(json description) { return json{{"description", std::move(description)}, {"amount", "-1.00"}}; }

TEST(MerchantMap, OneFlatEntryPerResolvedKey) {
  const SeedStore store = testing::store_of(std::vector<std::string>{
      R"({"n": ["Netflix"], "d": "netflix.com", "dn": "Netflix", "fg": "Video Streaming", "dc": "Entertainment",
          "mt": "subscription"})",
      R"({"n": ["First Bank"], "dc": "Financial", "mt": "transfer", "cbt": true, "nuc": true})",
      R"({"n": ["XFBCEEAC"], "cbp": true})",
      R"({"n": ["Starbucks"], "dc": "Food & Dining", "mt": "restaurant"})",
  });
  // Three spellings of Netflix fall together under one key. The last four entries have no
  // description, a number, an empty text and no object at all; each must be passed over without an
  // error and without a member in the map.
  const json map = build_merchant_map(store, {
      tx("NETFLIX.COM"), tx("Netflix"), tx("NETFLIX"),  // one key
      tx("FIRST BANK"),
      tx("BFBCAEAC"),                  // a near miss at 0.75: no match
      tx("STARBUKS"),                  // misspelt
      tx("QQZX UNKNOWN"),              // unresolved
      json{{"amount", "1"}}, tx(42), tx(""), json("not an object"),
  });
  // Members are named by the key from the transaction, so the misspelt "STARBUKS" stays misspelt.
  // Its score equals the Jaro-Winkler similarity to "STARBUCKS": all 8 letters match, (8/8 + 8/9 +
  // 1) / 3 = 0.963, and the common prefix of four adds 0.4 × 0.037, giving 0.978. Fields that a
  // record lacks come out as empty text or false.
  EXPECT_EQ(map, json::parse(R"({
    "NETFLIX": {"domain": "netflix.com", "display_name": "Netflix", "functional_group": "Video Streaming",
                "display_category": "Entertainment", "merchant_type": "subscription", "is_essential": false,
                "match_method": "ExactName", "match_score": 1.0, "could_be_transfer": false,
                "could_be_payroll": false, "needs_user_confirmation": false},
    "FIRST BANK": {"domain": "", "display_name": "", "functional_group": "", "display_category": "Financial",
                   "merchant_type": "transfer", "is_essential": false, "match_method": "ExactName",
                   "match_score": 1.0, "could_be_transfer": true, "could_be_payroll": false,
                   "needs_user_confirmation": true},
    "STARBUKS": {"domain": "", "display_name": "", "functional_group": "", "display_category": "Food & Dining",
                 "merchant_type": "restaurant", "is_essential": false, "match_method": "Fuzzy",
                 "match_score": 0.9777777777777777, "could_be_transfer": false, "could_be_payroll": false,
                 "needs_user_confirmation": false}
  })"));
}

TEST(MerchantMap, AnEmptyListGivesAnEmptyObject) {
  EXPECT_EQ(build_merchant_map(testing::store_of(std::vector<json>{}), {}), json::object());
  EXPECT_EQ(build_merchant_map({}), json::object());
}

// Through the process-wide store (filled from the compiled-in seed); the
// lookup memo stays untouched.
TEST(MerchantMap, UsesTheStoreWithoutTheMemo) {
  // The size is compared with its earlier value, not with zero, because the memo belongs to the
  // process and other tests may have filled it.
  const std::size_t memo_before = lookup_memo().size();
  const json map = build_merchant_map({tx("SQ *STARBUCKS STORE 1234 SEATTLE WA"), tx("AMZN Mktp US*2K4L12345")});
  EXPECT_EQ(map.at("AMAZON").at("match_method"), "ExactName");
  EXPECT_EQ(map.at("AMAZON").at("display_category"), "Shopping");
  // Two members mean that both descriptions resolved, and to different keys, despite the store
  // number and reference code in them.
  EXPECT_EQ(map.size(), 2u) << map.dump();
  EXPECT_EQ(lookup_memo().size(), memo_before);
}

}  // namespace
}  // namespace wexo::teller::merchant_intel
