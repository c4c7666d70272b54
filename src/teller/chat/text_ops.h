// The small text operations that the chat's routing stages and its reports
// share: phrase tests, the merchant key by which charges are grouped, the
// edit distance and the fuzzy match of a typed merchant name.
//
// All functions are pure and thread-safe. Texts are UTF-8; an ill-formed
// byte counts as a character that is neither a letter nor a number.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wexo::teller::chat {

// True when `text` contains at least one of `phrases` as a plain substring
// (no word boundaries: "top" is found in "stop").
bool has_any(std::string_view text, std::span<const std::string_view> phrases);
bool has_any(std::string_view text, std::initializer_list<std::string_view> phrases);

// True when `text` contains `phrase` as a plain substring.
inline bool contains(std::string_view text, std::string_view phrase) {
  return text.find(phrase) != std::string_view::npos;
}

// The grouping key of a merchant text: full Unicode upper case, only letters,
// numbers and the space kept, runs of spaces joined to one, no space at
// either end. "Trader Joe's" gives "TRADER JOES".
std::string merchant_key(std::string_view text);

// `text` in Unicode lower case with every character that is not a letter or
// a number removed.
std::string alphanumeric_lower(std::string_view text);

// The Levenshtein distance of `a` and `b` counted in Unicode characters.
std::size_t edit_distance(std::string_view a, std::string_view b);

// Whether a typed merchant name `query` refers to `text` (a description or a
// counterparty): after alphanumeric_lower of both, the query is a
// subsequence of the text or lies within an edit distance of
// max(ceil(0.3 x query bytes), 2) of it, or within
// max(ceil(0.3 x min(query bytes, word bytes)), 1) of one of the text's
// words. An empty query (after the filter) never matches.
bool fuzzy_merchant_match(std::string_view query, std::string_view text);

// fuzzy_merchant_match of one query against many texts, each distinct text
// judged once: a history repeats a few thousand descriptions a hundred
// thousand times. The texts must outlive the matcher. Not thread-safe.
class FuzzyMerchantMatcher {
 public:
  explicit FuzzyMerchantMatcher(std::string_view query) : query_(query) {}
  bool matches(std::string_view text);

 private:
  std::string query_;
  std::unordered_map<std::string_view, bool> verdicts_;
};

}  // namespace wexo::teller::chat
