// String similarity measures over Unicode characters, for fuzzy matching of
// merchant names.
//
// Both functions decode their arguments as UTF-8 (an ill-formed byte counts
// as one U+FFFD character), compare code points exactly (no case folding or
// normalisation), and return a value in [0, 1] where 1 means equal. Pure and
// thread-safe.
#pragma once

#include <cstddef>
#include <string_view>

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

}  // namespace wexo
