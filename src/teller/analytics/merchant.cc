/*
 * Reduces a bank description to a short upper-case merchant key, so that differently written lines
 * of one merchant can share it. A line with an ACH company name takes a short route: trim the
 * company's trailing words and expand abbreviations. Any other line goes through a chain of text
 * steps that edit one string in place, is then split into words, loses noise and trailing location
 * words, and ends in the same expansion. The order of the steps matters, because later ones rely
 * on characters that earlier ones keep or remove. An empty key means that no word was left.
 */
#include "teller/analytics/merchant.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/text.h"
#include "common/word_lists.h"

namespace wexo::teller::analytics {
namespace {

using Words = std::vector<std::string_view>;

// ---------------------------------------------------------------------------
// The tables. List order matters wherever a step takes the first match.

// Cut just before each of these, in this order.
constexpr std::string_view CUT_MARKERS[] = {" INDN:", " CO ID:", " TRACE", " DES:", " ID:"};

// At most one is removed from the start.
constexpr std::string_view PROCESSOR_PREFIXES[] = {
    "SQ *",      "TST*",    "PP*",         "PAYPAL *",   "SP *",      "IN *",       "APL*",  "GOOGLE*", "AMZN*",
    "WEB PYMNT", "WEB PMT", "ONLINE PMT ", "RECURRING ", "DES: ",     "CHECKCARD ", "POS DEBIT ", "CARD ", "WWW.",
};

// The text after the first of these that is followed by something replaces the key.
constexpr std::string_view PROCESSOR_MARKERS[] = {
    "PAYPAL *", "PAYPAL*", "SQ *", "SQ*", "TST*", "TST *", "SP *", "SP*", "IN *", "IN*", "APL*", "AMZN*", "GOOGLE*",
};

// Each becomes a blank, entry by entry (".COM" goes before ".CO").
constexpr std::string_view DOMAIN_SUFFIXES[] = {".COM", ".NET", ".IO", ".ORG", ".CO", ".AI", ".APP", ".DEV"};

// Dropped wherever they stand as a whole word.
constexpr std::string_view NOISE_WORDS[] = {
    "PURCHASE", "DEBIT",  "CREDIT",   "CARD",      "POS",     "CHECKCARD", "CHECK",  "ONLINE",
    "BANKING",  "AUTH",   "APPROVAL", "APPROVED",  "PENDING", "WITHDRAWAL", "ATM",   "PAYMENT",
    "PMT",      "RECURRING", "RECUR", "ACH",       "TRACE",   "DES",       "ID",     "CO",
    "INDN",     "REF",    "NO",       "NUMBER",    "STORE",   "SUBSCRI",   "SUBSCRIPTION",
};

// Matched here against the last word only, so the same letters inside a name stay.
constexpr std::string_view COUNTRY_CODES[] = {"US", "UK", "GB", "USA", "CAN"};

// Removed only from the end of the word list, and only when the last word has two characters.
constexpr std::string_view US_STATE_CODES[] = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL", "IN", "IA", "KS", "KY",
    "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND",
    "OH", "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "DC",
};

// Chain names, tried in this order: a one-word code, a two-word name, a one-word name.
constexpr std::string_view CHAIN_CODES[] = {"AMZN", "WMT", "TGT", "KFC", "CFA", "CVS", "WFM",
                                            "MCD",  "VZW", "HD",  "WM",  "BK",  "BP"};
constexpr std::string_view CHAIN_TWO_WORD_NAMES[] = {"WAL MART", "HOME DEPOT", "WHOLE FOODS", "TRADER JOES",
                                                     "WHOLEFDS MKT"};
constexpr std::string_view CHAIN_ONE_WORD_NAMES[] = {"LOWES",  "EXXON",  "SHELL",   "TARGET",  "COSTCO", "LOWE'S",
                                                     "KROGER", "PUBLIX", "WALMART", "CHEVRON", "SAFEWAY"};

// Trailing words removed from an ACH company name, and from a general key
// (where every country code goes too).
constexpr std::string_view ACH_COMPANY_SUFFIXES[] = {"CO", "US", "NA", "AS", "OF", "LN", "LLC", "INC", "LTD", "COM", "CORP"};
constexpr std::string_view KEY_SUFFIXES[] = {"CO",  "US",  "NA",  "AS",  "OF",   "LN",   "LLC",    "INC",
                                             "LTD", "COM", "USA", "THE", "CORP", "PROD", "PRODUCT"};

// Words after a star that mark a plan name glued to the merchant ("HULUPLUSX*MONTHLY").
constexpr std::string_view PLAN_WORDS_AFTER_STAR[] = {"PROD", "PRODUCT", "MONTHLY", "ANNUAL", "SUB", "SUBSCRIPTION"};

// The short form is compared with the whole key, not word by word. "AMZN MKTP US" first loses
// "US", and "AMZN MKTP" then becomes "AMAZON"; with any further word left it would not match.
struct Abbreviation {
  std::string_view short_form;
  std::string_view full_name;
};

constexpr Abbreviation ABBREVIATIONS[] = {
    {"HD", "HOME DEPOT"},    {"WM", "WALMART"},          {"BK", "BURGER KING"},    {"WFM", "WHOLE FOODS"},
    {"WMT", "WALMART"},      {"TGT", "TARGET"},          {"MCD", "MCDONALDS"},     {"CFA", "CHICK-FIL-A"},
    {"CVS", "CVS PHARMACY"}, {"VZW", "VERIZON"},         {"VZN", "VERIZON"},       {"APL", "APPLE"},
    {"AMZN", "AMAZON"},      {"NFLX", "NETFLIX"},        {"APPL", "APPLE"},        {"MSFT", "MICROSOFT"},
    {"GOOG", "GOOGLE"},      {"SBUX", "STARBUCKS"},      {"SPTFY", "SPOTIFY"},     {"GOOGL", "GOOGLE"},
    {"STBKS", "STARBUCKS"},  {"CHPTR", "CHEAPTIX"},      {"CSTCO", "COSTCO"},      {"HOMEDPT", "HOME DEPOT"},
    {"MCDNLDS", "MCDONALDS"}, {"WHOLEFDS", "WHOLE FOODS"}, {"HOMEDEPOT", "HOME DEPOT"}, {"CHICKFILA", "CHICK-FIL-A"},
    {"CHICK FIL", "CHICK-FIL-A"}, {"AMZN MKTP", "AMAZON"}, {"AMAZON MKTP", "AMAZON"}, {"WHOLEFDS MKT", "WHOLE FOODS MKT"},
    {"AMZN DIGITAL", "AMAZON"}, {"AMZN MKTPLACE", "AMAZON"},
};

// ---------------------------------------------------------------------------

bool all_ascii_digits(std::string_view word) {
  // The test for empty is needed because all_of is true for an empty range; it makes a date with
  // an empty part, such as "01//15", fail.
  return !word.empty() && std::all_of(word.begin(), word.end(), is_ascii_digit);
}

bool all_ascii_letters(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), is_ascii_letter);
}

// "2024-01-15", "01/15", "01/15/24"; not "1/15".
bool is_date_word(std::string_view word) {
  if (word.find_first_of("/-") == std::string_view::npos) return false;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the last character so that the final part is closed as well.
  for (std::size_t i = 0; i <= word.size(); ++i) {
    if (i == word.size() || word[i] == '/' || word[i] == '-') {
      parts.push_back(word.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  for (std::string_view part : parts) {
    if (part.size() > 4 || !all_ascii_digits(part)) return false;
  }
  // Only the lengths are checked, not the calendar: a four-digit first part is enough, otherwise
  // the first two parts need two digits each.
  return parts[0].size() == 4 || (parts[0].size() == 2 && parts[1].size() == 2);
}

bool is_dropped_word(std::string_view word) {
  if (is_one_of(word, NOISE_WORDS)) return true;
  if (is_date_word(word)) return true;
  // Catches phone numbers and long references even with separators: "800-555-1234" has ten digits.
  if (std::count_if(word.begin(), word.end(), is_ascii_digit) >= 10) return true;
  // Shorter numbers stay because they can belong to a name, as "365" does; "7-ELEVEN" also stays,
  // being neither a date nor all digits.
  if (word.size() >= 4 && all_ascii_digits(word)) return true;  // store and terminal numbers
  return word.size() == 1 && is_ascii_letter(word[0]);
}

// The number of words of the chain name that `words` starts with, or 0.
std::size_t chain_name_length(const Words& words) {
  // The length tells clean_trailing_words where the chain name ends: "HOME DEPOT AUSTIN" gives 2,
  // "SHELL AUSTIN" gives 1.
  if (words.empty()) return 0;
  if (is_one_of(words[0], CHAIN_CODES)) return 1;
  if (words.size() >= 2) {
    const std::string pair = std::string(words[0]) + ' ' + std::string(words[1]);
    if (is_one_of(pair, CHAIN_TWO_WORD_NAMES)) return 2;
  }
  return is_one_of(words[0], CHAIN_ONE_WORD_NAMES) ? 1 : 0;
}

void drop_trailing_suffixes(Words& words, std::span<const std::string_view> suffixes, bool with_country_codes) {
  // Stops at one word, so a company made only of suffixes keeps its first: "US CORP" becomes "US".
  while (words.size() >= 2 &&
         (is_one_of(words.back(), suffixes) || (with_country_codes && is_country_code(words.back())))) {
    words.pop_back();
  }
}

// ---------------------------------------------------------------------------
// Branch A: the company name of an ACH line ("ACME CO DES:PAYROLL ID:...").

std::optional<std::string_view> ach_company_name(std::string_view upper) {
  // The leading blank keeps a word that merely ends in "DES:" from matching. The result is a view
  // into `upper`, which the caller must keep alive.
  if (const std::size_t at = upper.find(" DES:"); at != std::string_view::npos) {
    const std::string_view before = trim(upper.substr(0, at));
    if (!before.empty()) return before;
  }
  std::string pattern;
  for (std::string_view keyword : ACH_DES_KEYWORDS) {
    for (std::string_view lead : {std::string_view("DES"), std::string_view("DES ")}) {
      pattern.assign(lead).append(keyword);
      const std::size_t at = upper.find(pattern);
      // At position 0 there is no company before the pattern, so the next spelling or keyword is
      // tried.
      if (at == std::string_view::npos || at == 0) continue;
      const std::string_view before = trim(upper.substr(0, at));
      if (!before.empty()) return before;
    }
  }
  return std::nullopt;
}

std::string key_from_company_name(std::string_view company) {
  const std::string upper = ascii_upper(title_case(company));
  // The words are views into the local `upper`, which has to live until they are joined.
  Words words = split_words(upper);
  drop_trailing_suffixes(words, ACH_COMPANY_SUFFIXES, false);
  return expand_abbreviation(join_words(words));
}

// ---------------------------------------------------------------------------
// Branch B: every other description.

void cut_at_markers(std::string& s) {
  // Each search runs on the text already cut, so the earliest marker wins whatever the order:
  // "SHOP ID:12 TRACE9" becomes "SHOP ID:12", then "SHOP".
  for (std::string_view marker : CUT_MARKERS) {
    if (const std::size_t at = s.find(marker); at != std::string::npos) s.resize(at);
  }
}

void remove_processor_prefix(std::string& s) {
  for (std::string_view prefix : PROCESSOR_PREFIXES) {
    // Matches at the very start only; a processor name further in is left to
    // skip_past_processor_marker.
    if (std::string_view(s).starts_with(prefix)) {
      s = std::string(trim_start(std::string_view(s).substr(prefix.size())));
      return;
    }
  }
}

// Needed before the star rule, which would keep the wrong side. "0115 SQ *BLUE CAFE" becomes "BLUE
// CAFE" here, while the star rule alone would leave "0115 SQ".
void skip_past_processor_marker(std::string& s) {
  for (std::string_view marker : PROCESSOR_MARKERS) {
    const std::size_t at = s.find(marker);
    if (at == std::string::npos) continue;
    const std::string_view after = trim_start(std::string_view(s).substr(at + marker.size()));
    // A marker with nothing behind it would empty the key, so the search moves on to the next one.
    if (!after.empty()) {
      s = std::string(after);
      return;
    }
  }
}

// Has to run before filter_characters, which turns the dot into a blank and would leave "COM" as a
// word of its own.
void blank_domain_suffixes(std::string& s) {
  for (std::string_view suffix : DOMAIN_SUFFIXES) {
    if (s.find(suffix) != std::string::npos) s = replace_all(s, suffix, " ");
  }
}

// Keeps ASCII letters and digits, blanks, "-", "&", "'", "/" and "*"; every
// other character (a multi-byte one as a whole) becomes one blank.
std::string filter_characters(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto length = static_cast<std::int32_t>(s.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    // U8_NEXT moves `i` past the whole sequence and gives a negative `c` for malformed bytes,
    // which therefore become a blank too.
    U8_NEXT(bytes, i, length, c);
    const bool kept = c >= 0 && c < 0x80 &&
                      (is_ascii_letter(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c)) ||
                       c == ' ' || c == '-' || c == '&' || c == '\'' || c == '/' || c == '*');
    out += kept ? static_cast<char>(c) : ' ';
  }
  return out;
}

// Decides which side of the first star names the merchant. With nothing before it, stars become
// blanks and the rest is kept; otherwise the text before it is the name.
void apply_star_rule(std::string& s) {
  const std::size_t star = s.find('*');
  if (star == std::string::npos) return;
  const std::string_view before = trim(std::string_view(s).substr(0, star));
  if (before.empty()) {
    std::replace(s.begin(), s.end(), '*', ' ');
    return;
  }
  // Several words or a short word are taken as they are: "AMZN MKTP US*2K4" gives "AMZN MKTP US"
  // and "UBER*MONTHLY" gives "UBER".
  if (before.find(' ') != std::string_view::npos || before.size() < 7) {
    s = std::string(before);
    return;
  }
  const std::string after = ascii_upper(trim(std::string_view(s).substr(star + 1)));
  const bool plan_follows = std::any_of(std::begin(PLAN_WORDS_AFTER_STAR), std::end(PLAN_WORDS_AFTER_STAR),
                                        [&](std::string_view word) { return after.starts_with(word); });
  // For a single word of seven or more characters, a plan word after the star costs it its last
  // letter: "HULUPLUSX*MONTHLY" becomes "HULUPLUS". Without a plan word it stays whole.
  s = std::string(plan_follows ? before.substr(0, before.size() - 1) : before);
}

// Country, state and corporate words at the end, and the city after a chain
// name. Empty words mean the empty key.
void clean_trailing_words(Words& words) {
  while (!words.empty() && is_country_code(words.back())) words.pop_back();
  if (words.empty()) return;
  if (words.back().size() == 2) {
    std::size_t removed = 0;
    while (!words.empty() && is_one_of(words.back(), US_STATE_CODES)) {
      words.pop_back();
      ++removed;
    }
    if (words.empty()) return;
    // A removed state suggests that a city stands before it, but only a known chain shows where
    // the name ends. "WALMART AUSTIN TX" becomes "WALMART", while "BLUE CAFE AUSTIN TX" keeps
    // "AUSTIN". At most one word goes.
    if (removed > 0 && words.size() >= 2) {
      const std::size_t chain = chain_name_length(words);
      if (chain > 0 && words.size() > chain && words.back().size() >= 3 && all_ascii_letters(words.back())) {
        words.pop_back();
      }
    }
  }
  // Country codes are tested again because removing a state or city can bring another one to the
  // end.
  drop_trailing_suffixes(words, KEY_SUFFIXES, true);
}

std::string key_from_general_description(std::string s) {
  cut_at_markers(s);
  remove_processor_prefix(s);
  skip_past_processor_marker(s);
  blank_domain_suffixes(s);
  s = filter_characters(s);
  // Relies on filter_characters having kept the stars.
  apply_star_rule(s);

  Words words;
  // The words point into `s`, so `s` must not change from here until they are joined.
  for (std::string_view word : split_words(s)) {
    if (!is_dropped_word(word)) words.push_back(word);
  }
  clean_trailing_words(words);
  if (words.empty()) return {};
  return expand_abbreviation(trim(join_words(words)));
}

}  // namespace

std::string normalize_merchant(std::string_view description) {
  std::string upper = ascii_upper(description);
  // The ACH route comes first because the general one would keep the company's words only after
  // cutting and filtering them.
  if (const auto company = ach_company_name(upper)) return key_from_company_name(*company);
  // Moving `upper` is possible here because no company view into it is in use.
  return key_from_general_description(std::move(upper));
}

// Makes one replacement and does not expand the result again; a key without an entry comes back
// unchanged.
std::string expand_abbreviation(std::string_view upper) {
  for (const Abbreviation& a : ABBREVIATIONS) {
    if (a.short_form == upper) return std::string(a.full_name);
  }
  return std::string(upper);
}

std::string title_case(std::string_view text) { return capitalize_words(text, ascii_lower); }

// Compares exactly, so the token must already be upper case.
bool is_country_code(std::string_view token) { return is_one_of(token, COUNTRY_CODES); }

}  // namespace wexo::teller::analytics
