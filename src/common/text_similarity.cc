#include "common/text_similarity.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <numeric>

namespace wexo {
namespace {

// Appends the code points of `text` to `out`.
void decode_into(std::string_view text, std::u32string& out) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT_OR_FFFD(bytes, i, length, c);
    out.push_back(static_cast<char32_t>(c));
  }
}

// A character of an ASCII text or of decoded code points, as a code point.
char32_t code_point(char c) { return static_cast<unsigned char>(c); }
char32_t code_point(char32_t c) { return c; }

// Far above the rounding error of the measures' few operations, so that a
// bound plus this is never below the measure it bounds.
constexpr double kSlack = 1e-9;

std::u32string code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  decode_into(text, out);
  return out;
}

double jaro_of(std::u32string_view a, std::u32string_view b, SimilarityScratch& scratch) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  const std::size_t longer = std::max(a.size(), b.size());
  const std::size_t window = longer / 2 > 0 ? longer / 2 - 1 : 0;

  std::vector<char>& a_matched = scratch.a_matched;
  std::vector<char>& b_matched = scratch.b_matched;
  a_matched.assign(a.size(), 0);
  b_matched.assign(b.size(), 0);
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t from = i > window ? i - window : 0;
    const std::size_t to = std::min(b.size(), i + window + 1);
    for (std::size_t j = from; j < to; ++j) {
      if (b_matched[j] || a[i] != b[j]) continue;
      a_matched[i] = b_matched[j] = 1;
      ++matches;
      break;
    }
  }
  if (matches == 0) return 0.0;

  // Walk both sequences of matched characters in order; each position where
  // they differ is half a transposition.
  std::size_t out_of_order = 0;
  for (std::size_t i = 0, j = 0; i < a.size(); ++i) {
    if (!a_matched[i]) continue;
    while (!b_matched[j]) ++j;
    if (a[i] != b[j]) ++out_of_order;
    ++j;
  }
  const double m = static_cast<double>(matches);
  const double t = static_cast<double>(out_of_order) / 2.0;
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) + (m - t) / m) / 3.0;
}

double jaro_winkler_of(std::u32string_view a, std::u32string_view b, SimilarityScratch& scratch) {
  const double j = jaro_of(a, b, scratch);
  std::size_t prefix = 0;
  while (prefix < 4 && prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  return j + 0.1 * static_cast<double>(prefix) * (1.0 - j);
}

std::size_t levenshtein_of(std::u32string_view a, std::u32string_view b, SimilarityScratch& scratch) {
  // One row of the distance table at a time.
  std::vector<std::size_t>& row = scratch.row;
  row.resize(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
      diagonal = above;
    }
  }
  return row[b.size()];
}

double normalized_levenshtein_of(std::u32string_view a, std::u32string_view b, SimilarityScratch& scratch) {
  const std::size_t longer = std::max(a.size(), b.size());
  if (longer == 0) return 1.0;
  return 1.0 - static_cast<double>(levenshtein_of(a, b, scratch)) / static_cast<double>(longer);
}

}  // namespace

double jaro_similarity(std::string_view a, std::string_view b) {
  SimilarityScratch scratch;
  return jaro_of(code_points(a), code_points(b), scratch);
}

double jaro_winkler(std::string_view a, std::string_view b) {
  SimilarityScratch scratch;
  return jaro_winkler_of(code_points(a), code_points(b), scratch);
}

std::size_t levenshtein_distance(std::string_view a, std::string_view b) {
  SimilarityScratch scratch;
  return levenshtein_of(code_points(a), code_points(b), scratch);
}

double normalized_levenshtein(std::string_view a, std::string_view b) {
  SimilarityScratch scratch;
  return normalized_levenshtein_of(code_points(a), code_points(b), scratch);
}

// ---- SimilarityScorer ----

SimilarityScorer::SimilarityScorer(std::string_view a) : a_(code_points(a)) {
  for (const char32_t c : a_) ++counts_[c % kClasses];
}

double SimilarityScorer::similarity(std::string_view b) {
  b_.clear();
  decode_into(b, b_);
  const double winkler = jaro_winkler_of(a_, b_, scratch_);
  // The distance table is the dearer part: skipped when even the most that
  // the shared characters allow (see bound_of) stays below Jaro-Winkler.
  const std::size_t longer = std::max(a_.size(), b_.size());
  if (longer > 0 && static_cast<double>(shared_classes(std::u32string_view(b_))) / static_cast<double>(longer) +
                            kSlack <= winkler) {
    return winkler;
  }
  return std::max(winkler, normalized_levenshtein_of(a_, b_, scratch_));
}

template <class Text>
std::size_t SimilarityScorer::shared_classes(Text b) {
  std::size_t shared = 0;
  for (const auto c : b) {
    const std::size_t k = code_point(c) % kClasses;
    if (++seen_[k] <= counts_[k]) ++shared;
  }
  for (const auto c : b) seen_[code_point(c) % kClasses] = 0;
  return shared;
}

double SimilarityScorer::at_most(std::string_view b) {
  // An ASCII text is its own code points; only another is decoded.
  if (std::all_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return bound_of(b);
  }
  b_.clear();
  decode_into(b, b_);
  return bound_of(std::u32string_view(b_));
}

template <class Text>
double SimilarityScorer::bound_of(Text b) {
  const std::size_t shared = shared_classes(b);
  if (a_.empty() && b.empty()) return 1.0 + kSlack;
  // Jaro's matches pair equal characters, so there are at most `shared` of
  // them, none out of order at best; an edit script keeps at most `shared`
  // characters, so the distance is at least the longer length minus that.
  // Jaro-Winkler grows with Jaro for a fixed prefix.
  if (shared == 0) return kSlack;
  std::size_t prefix = 0;
  while (prefix < 4 && prefix < a_.size() && prefix < b.size() && a_[prefix] == code_point(b[prefix])) ++prefix;
  const double m = static_cast<double>(shared);
  const double la = static_cast<double>(a_.size());
  const double lb = static_cast<double>(b.size());
  const double jaro = (m / la + m / lb + 1.0) / 3.0;
  const double winkler = jaro + 0.1 * static_cast<double>(prefix) * (1.0 - jaro);
  const double levenshtein = m / std::max(la, lb);
  return std::max(winkler, levenshtein) + kSlack;
}

}  // namespace wexo
