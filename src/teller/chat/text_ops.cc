/*
 * Reduces texts to comparable forms and tests them against each other, reading UTF-8 by character
 * with ICU. One filter, keep_alphanumeric, stands behind both merchant_key and alphanumeric_lower.
 * The fuzzy match works on the lower-cased form and goes from the whole text to its single words,
 * ending at the first test that holds; FuzzyMerchantMatcher stores its verdict for each text.
 */
#include "teller/chat/text_ops.h"

#include <unicode/utf8.h>

#include <cmath>
#include <cstdint>

#include "common/text.h"
#include "common/text_similarity.h"

namespace wexo::teller::chat {
namespace {

// Calls `take` with every character of `text` and its bytes; an ill-formed
// byte comes as -1.
template <class Take>
void for_each_char(std::string_view text, Take take) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  while (offset < length) {
    const std::int32_t start = offset;
    UChar32 c;
    // Moves offset past what it read, by at least one byte even on ill-formed input, so the loop
    // ends and start to offset spans this character.
    U8_NEXT(bytes, offset, length, c);
    take(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
  }
}

// `text` with only its letters, numbers and (when `keep_space`) blanks.
std::string keep_alphanumeric(std::string_view text, bool keep_space) {
  std::string kept;
  kept.reserve(text.size());
  for_each_char(text, [&](UChar32 c, std::string_view bytes) {
    if (c < 0) return;
    if ((keep_space && c == ' ') || is_alphanumeric(static_cast<char32_t>(c))) kept += bytes;
  });
  return kept;
}

// True when every character of `needle` occurs in `hay` in the same order.
// Greedy: each character of `needle` takes its first match after the
// previous one.
bool is_subsequence(std::string_view needle, std::string_view hay) {
  const auto* n = reinterpret_cast<const std::uint8_t*>(needle.data());
  const auto* h = reinterpret_cast<const std::uint8_t*>(hay.data());
  const auto n_length = static_cast<std::int32_t>(needle.size());
  const auto h_length = static_cast<std::int32_t>(hay.size());
  std::int32_t i = 0, j = 0;
  while (i < n_length) {
    UChar32 wanted;
    U8_NEXT(n, i, n_length, wanted);
    // j is never set back, which keeps the order: "sbk" is found in "starbucks", but "kb" is not,
    // as no "b" follows the "k".
    for (;;) {
      if (j >= h_length) return false;
      UChar32 c;
      U8_NEXT(h, j, h_length, c);
      if (c == wanted) break;
    }
  }
  return true;
}

// Three tenths of the length, rounded up, but at least `floor`: with a floor of 2, 4 bytes give 2
// and 12 bytes give 4.
std::size_t limit_of(double bytes, std::size_t floor) {
  const auto ceiling = static_cast<std::size_t>(std::ceil(0.3 * bytes));
  return ceiling > floor ? ceiling : floor;
}

// edit_distance(a, b) <= limit, skipping the full distance when the lengths
// alone rule it out (the distance is at least the difference in length).
bool within_distance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t na = char_count(a), nb = char_count(b);
  const std::size_t gap = na > nb ? na - nb : nb - na;
  if (gap > limit) return false;
  return edit_distance(a, b) <= limit;
}

}  // namespace

bool has_any(std::string_view text, std::span<const std::string_view> phrases) {
  for (const std::string_view phrase : phrases) {
    if (contains(text, phrase)) return true;
  }
  return false;
}

bool has_any(std::string_view text, std::initializer_list<std::string_view> phrases) {
  return has_any(text, std::span<const std::string_view>(phrases.begin(), phrases.size()));
}

std::string merchant_key(std::string_view text) {
  const std::string kept = keep_alphanumeric(unicode_upper(text), /*keep_space=*/true);
  std::string key;
  key.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] == ' ') {
      // Dropped punctuation can leave two spaces side by side: "A & B" becomes "A B". Leading
      // spaces are skipped, and at most one can remain at the end for the pop_back below.
      if (!key.empty() && key.back() != ' ') key += ' ';
    } else {
      key += kept[i];
    }
  }
  if (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

std::string alphanumeric_lower(std::string_view text) {
  return keep_alphanumeric(unicode_lower(text), /*keep_space=*/false);
}

std::size_t edit_distance(std::string_view a, std::string_view b) { return levenshtein_distance(a, b); }

bool fuzzy_merchant_match(std::string_view query, std::string_view text) {
  const std::string q = alphanumeric_lower(query);
  if (q.empty()) return false;
  const std::string t = alphanumeric_lower(text);
  if (!t.empty()) {
    if (is_subsequence(q, t)) return true;
    if (within_distance(q, t, limit_of(static_cast<double>(q.size()), 2))) return true;
  }
  // Splits the original text, since `t` has no spaces left. "wallmart" fails against all of
  // "walmart supercenter 123", but is one edit from "walmart", where 7 bytes allow 3.
  for (const std::string_view word : split_words(text)) {
    const std::string w = alphanumeric_lower(word);
    if (w.empty()) continue;
    const std::size_t shorter = q.size() < w.size() ? q.size() : w.size();
    if (within_distance(q, w, limit_of(static_cast<double>(shorter), 1))) return true;
  }
  return false;
}

bool FuzzyMerchantMatcher::matches(std::string_view text) {
  // The false is a placeholder, overwritten at once when the entry is new; a known text returns
  // its stored verdict.
  const auto [verdict, fresh] = verdicts_.try_emplace(text, false);
  if (fresh) verdict->second = fuzzy_merchant_match(query_, text);
  return verdict->second;
}

}  // namespace wexo::teller::chat
