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
      // The beginning of a name, cut short, scores 0.9; a short piece of it nothing.
      {"BLUE BOTT", MatchMethod::Fuzzy, 0.96363636363636362, "Blue Bottle"},
      {"BO", MatchMethod::Unresolved, 0.57727272727272727, nullptr},
      // The display name wins but names no profile.
      {"WHOLE FOOD MARKET", MatchMethod::Unresolved, 0.98888888888888893, nullptr},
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
      // A winner from 0.7 and below 0.85 is a near miss: no match, but flagged.
      {"DDCEBCDCYG", {"CDCABCDCAG", MatchMethod::Unresolved, 0.7, nullptr, true}},
      {"XFBCEEAC", {"BFBCAEAC", MatchMethod::Unresolved, 0.75, nullptr, true}},
      {"GCHZAG", {"GCHFGH", MatchMethod::Unresolved, 0.8444444444444443, nullptr, true}},
      // Jaro-Winkler just below 0.7: unresolved, with its score, unflagged.
      {"BGAGGA", {"FFAGGA", MatchMethod::Unresolved, 0.6944444444444443, nullptr, false}},
  };
  for (const Threshold& t : cases) {
    const SeedStore store = store_of(std::vector<std::string>{json{{"n", {t.candidate}}}.dump()});
    expect_case(store, t.c);
  }
}

// A high similarity is a match only when the key is the merchant's own name,
// give or take a misspelt word, the end cut short, or blanks.
TEST(Cascade, AHighScoreNeedsTheCandidatesOwnWords) {
  struct Evidence {
    const char* candidate;
    Case c;
  };
  const Evidence cases[] = {
      {"Whole Foods", {"WHOLE FODS", MatchMethod::Fuzzy, 0.98181818181818181, "Whole Foods"}},
      {"Whole Foods", {"WHOLEFOODS", MatchMethod::Fuzzy, 0.98181818181818181, "Whole Foods"}},
      {"Dairy Queen", {"DAIRY QUE", MatchMethod::Fuzzy, 0.96363636363636362, "Dairy Queen"}},
      {"Starbucks", {"STARBUKS", MatchMethod::Fuzzy, 0.97777777777777775, "Starbucks"}},
      // Only the first word is the merchant's.
      {"State Farm", {"STATE FAIR", MatchMethod::Unresolved, 0.96, nullptr, true}},
      {"Dairy Queen", {"DAIRY", MatchMethod::Unresolved, 0.89090909090909098, nullptr, true}},
      {"Harbor Freight", {"HARBOR", MatchMethod::Unresolved, 0.88571428571428579, nullptr, true}},
      // More words than the merchant's name.
      {"State Farm", {"STATE FARMS TAVERN", MatchMethod::Unresolved, 0.91111111111111109, nullptr, true}},
      // Letters in common, not words.
      {"FreshDirect", {"FRESHMART GROCERS", MatchMethod::Unresolved, 0.84729649435531784, nullptr, true}},
      // A key or a candidate inside the other, not at its beginning.
      {"Social Security", {"SECURITY", MatchMethod::Unresolved, 0.57250000000000001, nullptr}},
      {"McAfee", {"FEE", MatchMethod::Unresolved, 0.5, nullptr}},
      {"Ring", {"SPRINGFIELD WATER", MatchMethod::Unresolved, 0.74509803921568629, nullptr, true}},
      {"Mobil", {"CORVID MOBILE", MatchMethod::Unresolved, 0.517948717948718, nullptr}},
  };
  for (const Evidence& e : cases) {
    const SeedStore store = store_of(std::vector<std::string>{json{{"n", {e.candidate}}}.dump()});
    expect_case(store, e.c);
  }
}

// A word for a kind of business (a later word of some merchant's name) names
// no merchant when a learned profile holds it alone; a learned prefix pattern
// names one only as the key's whole first words. The seed's patterns match
// as they always have.
TEST(Cascade, LearnedProfilesDoNotTakeGenericWordsOrPiecesOfWords) {
  const SeedStore store = store_of(std::vector<std::string>{
      R"({"n": ["Whole Foods Market"]})",
      R"({"n": ["Tractor Supply"]})",
      R"({"n": ["Market"], "s": "agent"})",
      R"({"n": ["Supply Depot"], "s": "community", "pp": ["SUPPLY"]})",
      R"({"n": ["Acme Tools"], "s": "agent", "pp": ["ACME"]})",
      R"({"n": ["Zeta"], "pp": ["ZET"]})",
  });
  const Case cases[] = {
      {"MARKET", MatchMethod::ExactName, 1.0, "Market"},
      {"MARKET STREET DELI", MatchMethod::Unresolved, 0.86666666666666659, nullptr, true},
      {"SUPPLY HOUSE CAFE", MatchMethod::Unresolved, 0.83366013071895417, nullptr, true},
      {"ACME TOOLS 42", MatchMethod::PrefixPattern, 0.95, "Acme Tools"},
      {"ACME HARDWARE", MatchMethod::PrefixPattern, 0.95, "Acme Tools"},
      {"ACMEVILLE BAKERY", MatchMethod::Unresolved, 0.76166666666666671, nullptr, true},
      {"ZETLAND", MatchMethod::PrefixPattern, 0.95, "Zeta"},
  };
  for (const Case& c : cases) expect_case(store, c);
}

TEST(Cascade, EqualFuzzyScoresGoToTheEarlierCandidate) {
  const SeedStore store = store_of(std::vector<std::string>{R"({"n": ["Acmex"]})", R"({"n": ["Acmey"]})"});
  expect_case(store, {"ACME", MatchMethod::Fuzzy, 0.96, "Acmex"});
}

// The fuzzy winner found by scoring every candidate, the long way.
std::pair<const std::string*, double> every_candidate_scored(const SeedStore& store, std::string_view key) {
  const std::string upper = ascii_upper(key);
  double best = 0.0;
  const std::string* winner = nullptr;
  for (const std::string& candidate : store.indexes.fuzzy_candidates) {
    // The key cut short from the candidate, or the candidate as the key's first words.
    double containment = 0.0;
    if (upper.size() >= 4 && candidate.starts_with(upper) && upper.size() * 10 >= candidate.size() * 6) {
      containment = 0.9;
    } else if (candidate.size() >= 2 && (upper == candidate || upper.starts_with(candidate + ' '))) {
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
    const bool near = winner && best >= 0.7 && store.indexes.name_index.contains(*winner);
    EXPECT_EQ(m.profile.has_value() || m.needs_confirmation, near) << key;
    if (m.profile) {
      EXPECT_GE(best, 0.85) << key;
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
