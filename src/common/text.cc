/*
 * Handles UTF-8 text bytewise where that is enough and decodes it through ICU where the identity
 * of a character matters. Trimming and word splitting rest on two probes that decode one character
 * forward or backward and return the byte length of the white space found, with 0 as the signal to
 * stop. Case mapping sends pure ASCII through simple byte loops and other text through UTF-16. The
 * later helpers build on the earlier ones: capitalizing on splitting, snippets on character
 * offsets, and redaction on replacement.
 */
#include "common/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "common/utf8.h"

namespace wexo {
namespace {

// ASCII is answered without an ICU lookup; characters such as U+00A0 and U+3000 are left to the
// Unicode property.
bool is_space(UChar32 c) {
  if (c < 0) return false;  // an ill-formed byte
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(c);
}

// The length in bytes of the white space that starts `text` at `i`, or 0.
std::size_t space_at(std::string_view text, std::size_t i) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  auto offset = static_cast<std::int32_t>(i);
  UChar32 c;
  // U8_NEXT moves offset past the character it decodes, so the distance from i is the byte length:
  // 3 for U+3000.
  U8_NEXT(s, offset, length, c);
  return is_space(c) ? static_cast<std::size_t>(offset) - i : 0;
}

// The length in bytes of the white space that ends `text` before `end`, or 0.
std::size_t space_before(std::string_view text, std::size_t end) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  auto offset = static_cast<std::int32_t>(end);
  UChar32 c;
  // U8_PREV steps back to the first byte of the character and needs at least one byte before end,
  // which trim ensures by testing end > 0.
  U8_PREV(s, 0, offset, c);
  return is_space(c) ? end - static_cast<std::size_t>(offset) : 0;
}

bool is_ascii_text(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// UTF-8 continuation bytes have the form 10xxxxxx, and every other byte counts as a start. In the
// two bytes C3 A9 only C3 does, so they make one character.
bool starts_char(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The first character of `text` by its full upper-case mapping, as UTF-8;
// `consumed` is set to its length in bytes.
std::string upper_first_character(std::string_view text, std::size_t& consumed) {
  consumed = 0;
  if (text.empty()) return {};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t i = 0;
  UChar32 c;
  U8_NEXT(bytes, i, static_cast<std::int32_t>(text.size()), c);
  // Set before any early return for non-empty text, so the caller can skip the source character
  // even when it is copied unchanged.
  consumed = static_cast<std::size_t>(i);
  if (c < 0) return std::string(text.substr(0, consumed));  // an ill-formed byte stays as it is

  // A character above U+FFFF takes two UTF-16 units, the most there can be, so the unchecked
  // append below fits.
  UChar source[2];
  std::int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, c);
  UChar upper[8];  // no full upper-case mapping of one character is longer than three
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t upper_length = u_strToUpper(upper, 8, source, source_length, "", &status);
  char out[32];
  std::int32_t out_length = 0;
  if (U_SUCCESS(status)) u_strToUTF8(out, sizeof out, &out_length, upper, upper_length, &status);
  // A failure in either ICU step falls back to the original bytes of the character.
  if (U_FAILURE(status)) return std::string(text.substr(0, consumed));
  return std::string(out, static_cast<std::size_t>(out_length));
}

}  // namespace

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // ASCII case mapping never changes the length, so unequal sizes settle the answer and one index
  // serves both texts.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string unicode_lower(std::string_view text) {
  if (is_ascii_text(text)) return ascii_lower(text);
  std::string lowered;
  // The text is mapped as a whole because a mapping can depend on the neighbours: a capital sigma
  // at the end of a word gets its final form.
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lowered);
  return lowered;
}

std::string unicode_upper(std::string_view text) {
  if (is_ascii_text(text)) return ascii_upper(text);
  std::string upper;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(upper);
  return upper;
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return is_ascii_letter(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c));
  const auto code = static_cast<UChar32>(c);
  // Both tests are needed: a fraction such as U+00BD is numeric but not alphabetic, while most
  // letters have no numeric type.
  return u_hasBinaryProperty(code, UCHAR_ALPHABETIC) || u_getIntPropertyValue(code, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string capitalize_words(std::string_view text, std::string (*lower_rest)(std::string_view)) {
  std::string out;
  for (std::string_view word : split_words(text)) {
    if (!out.empty()) out += ' ';
    std::size_t consumed = 0;
    out += upper_first_character(word, consumed);
    // The cut is made at the length of the source character, not of its upper-case form, which may
    // differ in size.
    out += lower_rest(word.substr(consumed));
  }
  return out;
}

std::string title_case_words(std::string_view text) { return capitalize_words(text, unicode_lower); }

std::string_view trim_start(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t n = space_at(text, begin);
    if (n == 0) break;
    begin += n;
  }
  return text.substr(begin);
}

std::string_view trim(std::string_view text) {
  // Text that is all white space is already empty after this, so the backward loop does not run.
  text = trim_start(text);
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t n = space_before(text, end);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(0, end);
}

std::string_view trim_http_space(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  // npos means that no word is open. For " a  b" a word opens at 1 and is stored at 2, the second
  // blank finds none open, and "b" opens at 4 and is stored after the loop.
  std::size_t word_start = std::string_view::npos;
  while (i < text.size()) {
    const std::size_t n = space_at(text, i);
    if (n > 0) {
      if (word_start != std::string_view::npos) words.push_back(text.substr(word_start, i - word_start));
      word_start = std::string_view::npos;
      i += n;
      continue;
    }
    if (word_start == std::string_view::npos) word_start = i;
    ++i;  // a continuation byte is never white space, so byte steps are safe here
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

std::string join_words(const std::vector<std::string_view>& words) {
  std::string out;
  for (std::string_view word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

std::vector<std::string_view> split_at(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  // Each round drops the piece and its separator from the front, so the search restarts at 0. An
  // empty separator would match there without shortening the text, and the loop would not end.
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  // What remains is always a piece, even when empty: "a," gives "a" and "", and an empty text
  // gives one empty piece.
  pieces.push_back(text);
  return pieces;
}

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the source means that the "&" of a written reference is not escaped again; a
  // reference already in the input is, so "&lt;" becomes "&amp;lt;".
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out += to;
    // The search continues in the source after the match, so inserted text is never searched:
    // replacing "a" by "aa" ends normally.
    start = at + from.size();
  }
  out.append(text, start);
  return out;
}

bool contains_word(std::string_view text, std::string_view keyword) {
  // Moving on by one byte rather than past the match keeps overlapping candidates: in "xa a a" the
  // keyword "a a" fails at 1, after the "x", but is found at 3.
  for (std::size_t at = text.find(keyword); at != std::string_view::npos; at = text.find(keyword, at + 1)) {
    const std::size_t end = at + keyword.size();
    // Only ASCII letters block a match, so digits, underscores and bytes of other characters count
    // as boundaries: "fee" is found in "fee2".
    const bool open_before = at == 0 || !is_ascii_letter(text[at - 1]);
    const bool open_after = end == text.size() || !is_ascii_letter(text[end]);
    if (open_before && open_after) return true;
  }
  return false;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += starts_char(byte);
  return count;
}

std::size_t offset_of_char(std::string_view text, std::size_t index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (starts_char(text[i]) && seen++ == index) return i;
  }
  return text.size();
}

std::string snippet(std::string_view text, std::size_t n) {
  // Repair comes before counting because offset_of_char relies on well-formed text to find the
  // cut.
  const std::string valid = to_valid_utf8(text);
  return valid.substr(0, offset_of_char(valid, n));
}

std::string redact(std::string_view text, std::string_view secret) {
  // The length counts characters, not bytes. This test also keeps an empty secret away from
  // replace_all, which needs a non-empty search text to advance.
  if (char_count(secret) < kMinSecretChars) return std::string(text);
  return replace_all(text, secret, kMask);
}

}  // namespace wexo
