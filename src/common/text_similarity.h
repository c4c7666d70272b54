// String similarity measures over Unicode characters, for fuzzy matching of
// merchant names.
//
// Both functions decode their arguments as UTF-8 (an ill-formed byte counts
// as one U+FFFD character), compare code points exactly (no case folding or
// normalisation), and return a value in [0, 1] where 1 means equal. Pure and
// thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wexo {

// The Jaro similarity: with m characters matching inside the window of
// floor(max(|a|, |b|) / 2) - 1 positions and t half the number of matched
// characters out of order, (m/|a| + m/|b| + (m - t)/m) / 3; 0 when nothing
// matches, 1 when both texts are empty.
double jaro_similarity(std::string_view a, std::string_view b);

// The Jaro-Winkler similarity: the Jaro similarity j raised by the common
// prefix of at most 4 characters, l, with scaling factor 0.1:
// j + 0.1 * l * (1 - j).
double jaro_winkler(std::string_view a, std::string_view b);

// The Levenshtein distance (insertions, deletions and substitutions of one
// character, each costing 1).
std::size_t levenshtein_distance(std::string_view a, std::string_view b);

// 1 - levenshtein_distance / max(|a|, |b|); 1 when both texts are empty.
double normalized_levenshtein(std::string_view a, std::string_view b);

// Working memory of the measures, reused from one comparison to the next.
struct SimilarityScratch {
  std::vector<char> a_matched, b_matched;  // Jaro's matched characters
  std::vector<std::size_t> row;            // one row of the distance table
};

// One text `a` compared with many texts b, without the free functions'
// decoding of `a` and allocations on every call. Not thread-safe (it keeps
// working memory): one scorer per thread.
class SimilarityScorer {
 public:
  explicit SimilarityScorer(std::string_view a);

  // max(jaro_winkler(a, b), normalized_levenshtein(a, b)), the very same
  // value (the same arithmetic in the same order).
  double similarity(std::string_view b);

  // A cheap upper bound of similarity(b), from the lengths, the common
  // prefix and the number of b's characters that `a` could match (counted
  // per class of characters), in one pass over b. It is never below the
  // value, rounding included, so a b whose bound cannot beat a score needs
  // no similarity computed.
  double at_most(std::string_view b);

 private:
  static constexpr std::size_t kClasses = 128;  // characters are counted by code point modulo this

  // at_most of b's characters: the bytes of an ASCII text or decoded code points.
  template <class Text>
  double bound_of(Text b);
  // The number of b's characters that have a class-mate in a to pair with.
  template <class Text>
  std::size_t shared_classes(Text b);

  std::u32string a_;                                 // the code points of a
  std::array<std::uint32_t, kClasses> counts_ = {};  // a_'s characters per class
  std::array<std::uint32_t, kClasses> seen_ = {};    // at_most's count of b per class; all 0 between calls
  std::u32string b_;                                 // the code points of the b at hand
  SimilarityScratch scratch_;
};

}  // namespace wexo
