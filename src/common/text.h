// Text primitives shared by the whole program: ASCII case mapping, trimming
// and splitting at Unicode white space (the White_Space property, through
// ICU), substring tests with or without word boundaries, counting and cutting
// by characters (Unicode scalar values), Unicode lower case, and keeping a
// secret out of texts that travel on.
//
// All functions are pure and thread-safe. Views returned point into the
// argument; the caller keeps it alive. Ill-formed UTF-8 bytes count as
// characters that are not white space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wexo {

// `text` with a-z mapped to A-Z (ascii_upper) or A-Z to a-z (ascii_lower);
// every other byte unchanged.
std::string ascii_upper(std::string_view text);
std::string ascii_lower(std::string_view text);

// True when `a` and `b` are equal once A-Z are mapped to a-z.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// `text` in Unicode lower case (ICU's root locale); ill-formed bytes become
// U+FFFD. Plain ASCII text takes the ASCII mapping, which is the same.
std::string unicode_lower(std::string_view text);

// `text` by the full Unicode upper-case mapping (ICU's root locale: "\u00df"
// gives "SS"); ill-formed bytes become U+FFFD. Plain ASCII text takes the
// ASCII mapping, which is the same.
std::string unicode_upper(std::string_view text);

// True for a letter or a number: a character with the Unicode Alphabetic
// property or a numeric type (decimal digits, letter numbers such as Roman
// numerals, other numbers such as superscripts and fractions).
bool is_alphanumeric(char32_t c);

// The words of `text` (split_words) joined with single blanks, each word's
// first character by its full Unicode upper-case mapping (one character may
// become several: "\u00df" gives "SS"; an ill-formed byte stays) and the
// rest of the word by `lower_rest`, which sees the rest as a text of its own.
std::string capitalize_words(std::string_view text, std::string (*lower_rest)(std::string_view));

// capitalize_words with the rest by its full Unicode lower-case mapping
// (unicode_lower, final sigma included): "STARBUCKS  COFFEE #123" gives
// "Starbucks Coffee #123", "7-ELEVEN" gives "7-eleven". The first character
// takes its upper-case form, not its title-case form.
std::string title_case_words(std::string_view text);

// `text` without the Unicode white space at both ends (trim) or at its start
// (trim_start).
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);

// `text` without HTTP's optional white space (blanks and tabs) at both ends.
std::string_view trim_http_space(std::string_view text);

// The words of `text`: the pieces between runs of Unicode white space, never
// empty, in order.
std::vector<std::string_view> split_words(std::string_view text);

// The pieces of `text` between occurrences of `separator` (not empty), in
// order; empty pieces included, so "a,,b" split at "," has three.
std::vector<std::string_view> split_at(std::string_view text, std::string_view separator);

// `words` joined with single blanks.
std::string join_words(const std::vector<std::string_view>& words);

// `text` with every occurrence of `from` (not empty) replaced by `to`,
// scanning left to right without overlaps.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// True when `keyword` occurs in `text` with no ASCII letter right before or
// right after it, so "nsf" is found in "NSF FEE" (lower-cased) but not in
// "transfer".
bool contains_word(std::string_view text, std::string_view keyword);

inline bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The number of characters of well-formed UTF-8 `text`.
std::size_t char_count(std::string_view text);

// The byte offset of the character at `index` of well-formed UTF-8 `text`
// (its size when the text is shorter).
std::size_t offset_of_char(std::string_view text, std::size_t index);

// The first `n` characters of `text` read as UTF-8, ill-formed sequences
// replaced by U+FFFD first; never cuts inside a character.
std::string snippet(std::string_view text, std::size_t n);

// `text` with "&", "<", ">", the double quote and the apostrophe written as
// HTML character references, so that it can stand as element text or as a
// quoted attribute value.
std::string escape_html(std::string_view text);

// The fewest characters that redact() takes for a secret. No real key is
// shorter, and masking a shorter text would cut holes into ordinary words.
inline constexpr std::size_t kMinSecretChars = 8;

// `text` with every occurrence of the whole `secret` replaced by kMask,
// scanning left to right without overlaps; unchanged when `secret` has fewer
// than kMinSecretChars characters. A part of the secret is never masked.
std::string redact(std::string_view text, std::string_view secret);

// The mask marker: four bullets, U+2022.
inline constexpr std::string_view kMask = "\u2022\u2022\u2022\u2022";

}  // namespace wexo
