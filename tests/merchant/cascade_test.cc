// The lookup indexes and the cascade: which stage answers a description,
// with which score and flags, and how the indexes are built from records.
#include "teller/merchant_intel/cascade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "common/text.h"
#include "common/text_similarity.h"
#include "merchant/merchant_fixture.h"
#include "teller/analytics/merchant.h"
#include "teller/merchant_intel/seed.h"

namespace wexo::teller::merchant_intel {
namespace {

using testing::store_of;

// A small store of the kinds of entries every stage needs.
SeedStore sample_store() {
  return store_of(std::vector<std::string>{
      R"({"n": ["Netflix"], "dn": "Netflix", "al": ["NETFLIX STREAMING"], "pp": ["NETFLIX"]})",
      R"({"n": ["Spotify"], "dn": "Spotify", "al": ["SPOTIFY PREMIUM"]})",
      R"({"n": ["Dairy Queen"], "ab": ["DQ"]})",
      R"({"n": ["Uber Eats"], "pp": ["UBER EATS"]})",
      R"({"n": ["Blue Bottle"]})",
      R"({"n": ["Starbucks"], "dn": "Starbucks Coffee"})",
      R"({"n": ["Whole Foods"], "dn": "Whole Foods Market"})",
  });
}

struct Case {
  const char* description;
  MatchMethod method;
  double score;
  const char* merchant;  // nullptr: no profile
  bool needs_confirmation = false;
};

void expect_case(const SeedStore& store, const Case& c) {
  const std::string key = analytics::normalize_merchant(c.description);
  const MerchantMatch m = full_lookup(store, key);
  EXPECT_EQ(to_string(m.method), to_string(c.method)) << c.description << " (key " << key << ")";
  EXPECT_NEAR(m.score, c.score, 1e-12) << c.description;
  EXPECT_EQ(m.needs_confirmation, c.needs_confirmation) << c.description;
  EXPECT_EQ(m.needs_llm, c.merchant == nullptr) << c.description;
  ASSERT_EQ(m.profile.has_value(), c.merchant != nullptr) << c.description;
  if (c.merchant) {
    EXPECT_EQ(m.profile->merchant_name, c.merchant) << c.description;
  }
}

TEST(Cascade, ScoresAndMethodsForDescriptions) {
  const SeedStore store = sample_store();
  const Case cases[] = {
      {"NETFLIX.COM", MatchMethod::ExactName, 1.0, "Netflix"},
      {"Spotify Premium", MatchMethod::ExactAlias, 1.0, "Spotify"},
      {"DQ", MatchMethod::ExactAbbreviation, 1.0, "Dairy Queen"},
      {"UBER EATS HELP", MatchMethod::PrefixPattern, 0.95, "Uber Eats"},
      {"NETFLIX STREAMING PLAN", MatchMethod::PrefixPattern, 0.95, "Netflix"},
      {"SQ *BLUE BOTTLE COFFEE", MatchMethod::PrefixDrop, 0.9, "Blue Bottle"},
      {"STARBUCKS COFFEE", MatchMethod::PrefixDrop, 0.9, "Starbucks"},
      {"STARBUKS", MatchMethod::Fuzzy, 0.9777777777777777, "Starbucks"},
      {"NETFLX", MatchMethod::Fuzzy, 0.9714285714285714, "Netflix"},
      // A two-byte key inside a candidate scores 0.9.
      {"BO", MatchMethod::Fuzzy, 0.9, "Blue Bottle"},
      // The display name wins but names no profile.
      {"FOODS MARKET", MatchMethod::Unresolved, 0.9, nullptr},
      {"ZQXJ HARDWARE EMPORIUM", MatchMethod::Unresolved, 0.5521885521885522, nullptr},
      // A one-byte key earns no containment score.
      {"7", MatchMethod::Unresolved, 0.0, nullptr},
  };
  for (const Case& c : cases) expect_case(store, c);
}

TEST(Cascade, FuzzyThresholds) {
  struct Threshold {
    const char* candidate;
    Case c;
  };
  const Threshold cases[] = {
      // The key contains the candidate: exactly 0.85, a match without confirmation.
      {"Acme", {"THE ACME SHOP", MatchMethod::Fuzzy, 0.85, "Acme", false}},
      // Levenshtein similarity of exactly 0.7 (3 edits in 10): confirmation.
      {"DDCEBCDCYG", {"CDCABCDCAG", MatchMethod::Fuzzy, 0.7, "DDCEBCDCYG", true}},
      {"XFBCEEAC", {"BFBCAEAC", MatchMethod::Fuzzy, 0.75, "XFBCEEAC", true}},
      {"GCHZAG", {"GCHFGH", MatchMethod::Fuzzy, 0.8444444444444443, "GCHZAG", true}},
      // Jaro-Winkler just below 0.7: unresolved, with its score.
      {"BGAGGA", {"FFAGGA", MatchMethod::Unresolved, 0.6944444444444443, nullptr, false}},
  };
  for (const Threshold& t : cases) {
    const SeedStore store = store_of(std::vector<std::string>{json{{"n", {t.candidate}}}.dump()});
    expect_case(store, t.c);
  }
}

TEST(Cascade, EqualFuzzyScoresGoToTheEarlierCandidate) {
  const SeedStore store = store_of(std::vector<std::string>{R"({"n": ["Blue Lagoon"]})", R"({"n": ["Blue Ridge"]})"});
  expect_case(store, {"BLUE", MatchMethod::Fuzzy, 0.9, "Blue Lagoon"});
}

// The fuzzy winner found by scoring every candidate, the long way.
std::pair<const std::string*, double> every_candidate_scored(const SeedStore& store, std::string_view key) {
  const std::string upper = ascii_upper(key);
  double best = 0.0;
  const std::string* winner = nullptr;
  for (const std::string& candidate : store.indexes.fuzzy_candidates) {
    double containment = 0.0;
    if (upper.size() >= 2 && candidate.find(upper) != std::string::npos) {
      containment = 0.9;
    } else if (candidate.size() >= 2 && upper.find(candidate) != std::string::npos) {
      containment = 0.85;
    }
    const double score =
        std::max({jaro_winkler(upper, candidate), normalized_levenshtein(upper, candidate), containment});
    if (score > best) {
      best = score;
      winner = &candidate;
    }
  }
  return {winner, best};
}

TEST(Cascade, TheFuzzyStageAnswersAsScoringEveryCandidateWould) {
  Result<std::string> seed = deobfuscate_seed();
  ASSERT_TRUE(seed) << seed.error();
  const SeedStore store = store_of(json::parse(*seed).get<std::vector<json>>());
  ASSERT_GT(store.indexes.fuzzy_candidates.size(), 100u);
  std::vector<std::string> keys = {"STARBUKS", "NETFLX", "WHOLE FODS", "BO", "ZQXJ HARDWARE EMPORIUM", "CAF\xc3\x89",
                                   "a\xff", "7", "AMAZN PRIME", "SPOTIFI USA", "UBR TRIP"};
  const char* const names[] = {"BLUE BOTTLE", "JOE'S DINER", "HULUPLUSX", "CITY WATER", "ACME UTILITIES"};
  for (const char* name : names) {
    for (int n : {3, 42, 256}) {
      char text[64];
      std::snprintf(text, sizeof text, "%s %d", name, n);
      keys.push_back(text);
    }
  }
  std::size_t fuzzy = 0;
  for (const std::string& key : keys) {
    const MerchantMatch m = full_lookup(store, key);
    if (m.method != MatchMethod::Fuzzy && m.method != MatchMethod::Unresolved) continue;
    ++fuzzy;
    const auto [winner, best] = every_candidate_scored(store, key);
    EXPECT_EQ(m.score, best) << key << ": the very same score";
    const bool resolves = winner && best >= 0.7 && store.indexes.name_index.contains(*winner);
    ASSERT_EQ(m.profile.has_value(), resolves) << key;
    if (resolves) {
      EXPECT_EQ(m.profile->merchant_name, store.indexes.name_index.at(*winner).merchant_name) << key;
    }
  }
  EXPECT_GT(fuzzy, keys.size() / 2) << "most keys reach the fuzzy stage";
}

TEST(Cascade, TrailingWordsAreDroppedOneAtATime) {
  const SeedStore store = store_of(std::vector<std::string>{R"({"n": ["Alpha Bravo"]})", R"({"n": ["Alpha"]})"});
  expect_case(store, {"ALPHA BRAVO CHARLIE DELTA", MatchMethod::PrefixDrop, 0.9, "Alpha Bravo"});
  expect_case(store, {"ALPHA ZULU", MatchMethod::PrefixDrop, 0.9, "Alpha"});
}

TEST(Cascade, TheLongestPrefixWinsAndEqualLengthsKeepTheirOrder) {
  const SeedStore longest = store_of(std::vector<std::string>{R"({"n": ["Shortco"], "pp": ["ABCD"]})",
                                                              R"({"n": ["Longco"], "pp": ["abcdefgh"]})"});
  expect_case(longest, {"ABCDEFGHIJ", MatchMethod::PrefixPattern, 0.95, "Longco"});
  expect_case(longest, {"ABCDXYZ", MatchMethod::PrefixPattern, 0.95, "Shortco"});
  const SeedStore equal = store_of(std::vector<std::string>{R"({"n": ["First"], "pp": ["ABCD"]})",
                                                            R"({"n": ["Second"], "pp": ["ABCD"]})"});
  expect_case(equal, {"ABCDXYZ", MatchMethod::PrefixPattern, 0.95, "First"});
}

TEST(Cascade, EntriesWhoseTargetIsMissingArePassedOver) {
  SeedStore store = store_of(std::vector<std::string>{R"({"n": ["Target Co"], "pp": ["TAR"]})"});
  store.indexes.alias_index["GONE ALIAS"] = "NOWHERE";
  store.indexes.abbreviation_index["GONE"] = "NOWHERE";
  store.indexes.prefix_index.insert(store.indexes.prefix_index.begin(), {"TARGETX", "NOWHERE"});
  // Neither the alias nor the abbreviation resolves; the fuzzy stage scores
  // the one candidate low.
  expect_case(store, {"GONE ALIAS", MatchMethod::Unresolved, 0.43333333333333335, nullptr});
  expect_case(store, {"GONE", MatchMethod::Unresolved, 0.47222222222222215, nullptr});
  expect_case(store, {"TARGETXYZ", MatchMethod::PrefixPattern, 0.95, "Target Co"});
}

TEST(Cascade, AnEmptyStoreResolvesNothing) {
  const SeedStore store;
  for (const char* key : {"NETFLIX", "A B", "ZZ"}) {
    const MerchantMatch m = full_lookup(store, key);
    EXPECT_EQ(m.method, MatchMethod::Unresolved) << key;
    EXPECT_EQ(m.score, 0.0) << key;
    EXPECT_TRUE(m.needs_llm) << key;
  }
}

TEST(Indexes, RecordsWithoutAUsableFirstNameAreInNoIndex) {
  const SeedStore store = store_of(std::vector<std::string>{
      R"({"n": [], "al": ["A1"]})", R"({"n": [""], "al": ["A2"]})", R"({"n": [5, "Acme"], "al": ["A3"]})",
      R"({"n": "Acme", "al": ["A4"]})", R"({"al": ["A5"]})", R"("Acme")", R"({"n": ["SQ *", "Acme"]})"});
  EXPECT_EQ(store.indexes.name_index.size(), 1u);
  EXPECT_TRUE(store.indexes.name_index.contains("ACME")) << "a later name that normalises is the primary key";
  EXPECT_TRUE(store.indexes.alias_index.empty());
  EXPECT_EQ(store.indexes.fuzzy_candidates, std::vector<std::string>{"ACME"});
  EXPECT_EQ(store.records.size(), 7u) << "unindexable records stay";
}

TEST(Indexes, ALaterRecordWinsANameAndEarlierAliasesFollowIt) {
  const SeedStore store = store_of(std::vector<std::string>{
      R"({"n": ["Acme"], "dc": "Shopping", "al": ["ACME STORES"]})", R"({"n": ["ACME"], "dc": "Groceries"})"});
  EXPECT_EQ(full_lookup(store, "ACME").profile->display_category, "Groceries");
  const MerchantMatch alias = full_lookup(store, "ACME STORES");
  EXPECT_EQ(alias.method, MatchMethod::ExactAlias);
  EXPECT_EQ(alias.profile->display_category, "Groceries");
  EXPECT_EQ(store.indexes.fuzzy_candidates, (std::vector<std::string>{"ACME", "ACME"})) << "duplicates allowed";
}

TEST(Indexes, KeysAreUpperCasedAndTrimmedOfUnicodeWhiteSpace) {
  const SeedStore store = store_of(std::vector<std::string>{
      R"({"n": ["Acme", "Acme Markets"], "dn": "Acme ", "al": ["\u00a0 acme online\u3000", "  "],
          "ab": ["\tacm\n"], "pp": ["acm*", ""]})"});
  const MerchantIndexes& ix = store.indexes;
  EXPECT_TRUE(ix.name_index.contains("ACME MARKETS")) << "every name is indexed";
  EXPECT_EQ(ix.alias_index, (std::unordered_map<std::string, std::string>{{"ACME ONLINE", "ACME"}}));
  EXPECT_EQ(ix.abbreviation_index, (std::unordered_map<std::string, std::string>{{"ACM", "ACME"}}));
  ASSERT_EQ(ix.prefix_index.size(), 1u);
  EXPECT_EQ(ix.prefix_index[0], (std::pair<std::string, std::string>{"ACM*", "ACME"}));
  // The display name is upper-cased only, so its trailing blank makes it differ.
  EXPECT_EQ(ix.fuzzy_candidates, (std::vector<std::string>{"ACME", "ACME "}));
}

TEST(Indexes, MergingAddsNewEntriesAndKeepsThePrefixOrder) {
  MerchantIndexes live = rebuild_all_indexes(testing::records_of({R"({"n": ["Old"], "pp": ["ABCD", "ABCDEF"]})"}));
  merge_indexes(live, rebuild_all_indexes(testing::records_of(
                          {R"({"n": ["New"], "pp": ["WXYZ", "ABCDEFGH"], "al": ["OLD ALIAS"]})",
                           R"({"n": ["Old"], "dc": "Travel"})"})));
  EXPECT_EQ(live.name_index.at("OLD").display_category, "Travel") << "a merged name replaces the live one";
  EXPECT_EQ(live.alias_index.at("OLD ALIAS"), "NEW");
  const std::vector<std::pair<std::string, std::string>> prefixes = {
      {"ABCDEFGH", "NEW"}, {"ABCDEF", "OLD"}, {"ABCD", "OLD"}, {"WXYZ", "NEW"}};
  EXPECT_EQ(live.prefix_index, prefixes);
  EXPECT_EQ(live.fuzzy_candidates, (std::vector<std::string>{"OLD", "NEW", "OLD"}));
}

TEST(MatchMethod, TextForms) {
  const std::pair<MatchMethod, const char*> forms[] = {
      {MatchMethod::ExactName, "ExactName"},         {MatchMethod::ExactAlias, "ExactAlias"},
      {MatchMethod::ExactAbbreviation, "ExactAbbreviation"}, {MatchMethod::PrefixPattern, "PrefixPattern"},
      {MatchMethod::PrefixDrop, "PrefixDrop"},       {MatchMethod::Fuzzy, "Fuzzy"},
      {MatchMethod::Unresolved, "Unresolved"}};
  for (const auto& [method, text] : forms) EXPECT_EQ(to_string(method), text);
}

TEST(LookupMemo, AnEntryComputedBeforeAnInvalidationIsNotStored) {
  LookupMemo memo;
  const LookupMemo::Probe before = memo.find("ACME");
  EXPECT_FALSE(before.hit);
  memo.clear();  // the profiles changed while the cascade ran
  EXPECT_FALSE(memo.insert_if_current("ACME", MerchantProfile{}, before.generation));
  EXPECT_FALSE(memo.find("ACME").hit);

  const LookupMemo::Probe fresh = memo.find("ACME");
  EXPECT_TRUE(memo.insert_if_current("ACME", std::nullopt, fresh.generation));
  const LookupMemo::Probe hit = memo.find("ACME");
  ASSERT_TRUE(hit.hit) << "a miss is remembered too";
  EXPECT_FALSE(hit.hit->has_value());
  EXPECT_EQ(memo.size(), 1u);
  memo.clear();
  EXPECT_EQ(memo.size(), 0u);
}

}  // namespace
}  // namespace wexo::teller::merchant_intel
