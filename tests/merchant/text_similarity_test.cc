// Jaro, Jaro-Winkler and Levenshtein, pinned to the published examples and
// to values worked out by hand, counting characters rather than bytes.
#include "common/text_similarity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace wexo {
namespace {

// One pair of texts with the expected result of the four measures. The last column is one minus
// the distance divided by the length of the longer text, or 1 when both are empty.
struct Case {
  const char* name;
  const char* a;
  const char* b;
  double jaro;
  double jaro_winkler;
  std::size_t distance;
  double levenshtein;
};

TEST(TextSimilarity, KnownValues) {
  // MARTHA and MARHTA share six letters with one transposition: (1 + 1 + 5/6) / 3 = 0.9444. Three
  // common leading letters add 3 × 0.1 × 0.0556, giving 0.9611. In the capped row seven letters
  // agree at the start but four count: 0.9167 + 0.4 × 0.0833 = 0.95.
  const Case cases[] = {
      {"transposed pair", "MARTHA", "MARHTA", 0.944444444444, 0.961111111111, 2, 0.666666666667},
      {"one deletion", "DWAYNE", "DUANE", 0.822222222222, 0.84, 2, 0.666666666667},
      {"longer second text", "DIXON", "DICKSONX", 0.766666666667, 0.813333333333, 4, 0.5},
      {"no common prefix", "CRATE", "TRACE", 0.733333333333, 0.733333333333, 2, 0.6},
      {"prefix bonus capped at four", "ABCDEFGH", "ABCDEFGX", 0.916666666667, 0.95, 1, 0.875},
      {"missing letter", "STARBUKS", "STARBUCKS", 0.962962962963, 0.977777777778, 1, 0.888888888889},
      {"classic distance", "kitten", "sitting", 0.746031746032, 0.746031746032, 3, 0.571428571429},
      {"equal texts", "NETFLIX", "NETFLIX", 1.0, 1.0, 0, 1.0},
      {"nothing in common", "ABC", "XYZ", 0.0, 0.0, 3, 0.0},
      {"both empty", "", "", 1.0, 1.0, 0, 1.0},
      {"one empty", "ABC", "", 0.0, 0.0, 3, 0.0},
      {"accented letter is one character", "CAF\xc3\x89", "CAFE", 0.833333333333, 0.883333333333, 1, 0.75},
      {"ill-formed byte is one character", "a\xff", "ab", 0.666666666667, 0.7, 1, 0.5},
  };
  for (const Case& c : cases) {
    // The table is rounded to twelve decimals, so the tolerance of 1e-9 absorbs the rounding. The
    // distance is a whole number and compared exactly.
    EXPECT_NEAR(jaro_similarity(c.a, c.b), c.jaro, 1e-9) << c.name;
    EXPECT_NEAR(jaro_winkler(c.a, c.b), c.jaro_winkler, 1e-9) << c.name;
    EXPECT_EQ(levenshtein_distance(c.a, c.b), c.distance) << c.name;
    EXPECT_NEAR(normalized_levenshtein(c.a, c.b), c.levenshtein, 1e-9) << c.name;
  }
}

TEST(TextSimilarity, IsSymmetric) {
  EXPECT_DOUBLE_EQ(jaro_winkler("DIXON", "DICKSONX"), jaro_winkler("DICKSONX", "DIXON"));
  EXPECT_DOUBLE_EQ(normalized_levenshtein("kitten", "sitting"), normalized_levenshtein("sitting", "kitten"));
}

// Texts that share letters, prefixes and lengths in many ways, multi-byte
// and ill-formed ones among them, scored each against each.
const std::vector<std::string> kBoundTexts = {
    "",           "A",          "AB",          "BA",          "MARTHA",      "MARHTA",     "DWAYNE",
    "DUANE",      "DIXON",      "DICKSONX",    "STARBUCKS",   "STARBUKS",    "NETFLIX",    "NETFLIX 12",
    "BLUE BOTTLE", "BLUE BOTTLE COFFEE", "WHOLE FOODS MARKET", "AAAAAAAA", "AAAB",   "CAF\xc3\x89",
    "CAFE",       "a\xff",      "\xff\xfe",    "\x80",        "ZQXJ",        "JOE'S DINER", "7-ELEVEN",
};

TEST(SimilarityScorer, GivesTheMeasuresExactlyAndABoundNeverBelowThem) {
  for (const std::string& a : kBoundTexts) {
    // One scorer serves the whole inner loop, so nothing left over from one text may influence the
    // score of the next.
    SimilarityScorer scorer(a);
    for (const std::string& b : kBoundTexts) {
      const double measured = std::max(jaro_winkler(a, b), normalized_levenshtein(a, b));
      const std::string pair = '"' + a + "\" against \"" + b + '"';
      // Equality is exact here, so the scorer has to arrive at the very same double as the
      // separate functions.
      EXPECT_EQ(scorer.similarity(b), measured) << pair;
      // A bound below the true score would let a caller that skips low bounds lose a real match.
      EXPECT_GE(scorer.at_most(b), measured) << pair;
    }
  }
}

// A bound that always answered 1 would pass the test above, so this one checks that it falls when
// little is shared.
TEST(SimilarityScorer, TheBoundTightensWithFewerSharedCharacters) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    double below;  // the bound is under this
  };
  // With one of four letters shared, Jaro is at most (1/4 + 1/4 + 1) / 3 = 0.5, just under 0.51.
  // For 7 against 30 characters it is at most (1 + 7/30 + 1) / 3 = 0.744, and the full prefix
  // bonus raises that to 0.847, under 0.85.
  const Case cases[] = {
      {"nothing in common", "ABC", "XYZ", 1e-6},
      {"one text empty", "ABC", "", 1e-6},
      {"one of four letters shared, no prefix", "ABCD", "WXYA", 0.51},
      {"very different lengths", "NETFLIX", "NETFLIX STREAMING PREMIUM PLAN", 0.85},
  };
  for (const Case& c : cases) EXPECT_LT(SimilarityScorer(c.a).at_most(c.b), c.below) << c.name;
  // These pairs score exactly 1, so their bound may not be lower, though it may lie slightly
  // above.
  EXPECT_GE(SimilarityScorer("").at_most(""), 1.0) << "both empty";
  EXPECT_GE(SimilarityScorer("NETFLIX").at_most("NETFLIX"), 1.0) << "equal texts";
}

}  // namespace
}  // namespace wexo
