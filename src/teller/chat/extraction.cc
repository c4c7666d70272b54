/*
 * Pulls arguments out of a plain-language question by fixed phrase and keyword lists: a merchant,
 * a search term, a dollar limit, a period and a category. The merchant, search and amount readers
 * take the text after a phrase, and the first phrase in list order that gives a usable result
 * wins, wherever it stands in the question. Their phrases are lower case and compared exactly, so
 * the question must be lower-cased first; match_category_keyword does its own lower-casing and
 * compares whole words. Finding nothing is a normal result, given as an empty optional.
 */
#include "teller/chat/extraction.h"

#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/money.h"
#include "common/text.h"
#include "teller/chat/text_ops.h"

namespace wexo::teller::chat {
namespace {

// What follows one of these is taken as a merchant without the kExcludedBeginnings test. The blank
// at the end keeps "paid to " from matching "paid today".
constexpr std::array<std::string_view, 12> kStrongMerchantPhrases = {
    "charged by ", "charges from ", "purchases at ", "transactions from ", "transactions at ", "spent at ",
    "spend at ",   "spent on ",     "spend on ",     "paid at ",           "paid to ",         "payment to "};

// The leading blank keeps " at " from matching inside "what ". These words also introduce dates
// and general nouns, so extract_merchant filters what follows them.
constexpr std::array<std::string_view, 3> kWeakMerchantPhrases = {" from ", " at ", " in "};

// Compared as beginnings; the blank in "a " and "an " keeps a name such as "antiques" usable.
constexpr std::array<std::string_view, 25> kExcludedBeginnings = {
    "today",    "yesterday", "this",    "last",    "the",      "my",      "all",       "each",    "a ",
    "an ",      "specific",  "total",   "general", "january",  "february", "march",    "april",   "may",
    "june",     "july",      "august",  "september", "october", "november", "december"};

constexpr std::array<std::string_view, 8> kTrailingTimePhrases = {
    " this month", " last month", " this week", " last week", " recently", " today", " yesterday", " this year"};

// "search for " must come before "search ", or "search for rent" would give "for rent".
constexpr std::array<std::string_view, 5> kSearchPhrases = {"find ", "search for ", "search ", "look for ", "show me "};
constexpr std::array<std::string_view, 3> kSearchExcluded = {"transaction", "spending", "my "};

// The dollar sign is part of each phrase, so "over 200" gives no amount.
constexpr std::array<std::string_view, 5> kOverPhrases = {"over $", "above $", "more than $", "greater than $",
                                                          "exceeding $"};
constexpr std::array<std::string_view, 4> kUnderPhrases = {"under $", "below $", "less than $", "cheaper than $"};

struct CategoryKeywords {
  std::string_view name;
  std::span<const std::string_view> keywords;
};

// Keywords are matched as whole words, so "pet" does not match "carpet"; is_form_of covers their
// regular plurals.
constexpr std::string_view kFood[] = {"dining", "restaurant", "food"};
constexpr std::string_view kGroceries[] = {"grocer", "grocery", "groceries"};
constexpr std::string_view kEntertainment[] = {"entertainment", "streaming"};
constexpr std::string_view kShopping[] = {"shopping", "retail", "clothing"};
constexpr std::string_view kTransportation[] = {"transport", "gas", "fuel", "uber", "lyft", "parking", "toll"};
constexpr std::string_view kUtilities[] = {"utility", "utilities", "electric", "internet", "phone"};
constexpr std::string_view kInsurance[] = {"insurance"};
constexpr std::string_view kHealthcare[] = {"healthcare", "medical", "doctor", "pharmacy"};
constexpr std::string_view kWellness[] = {"gym", "fitness"};
constexpr std::string_view kCoffee[] = {"coffee", "cafe"};
constexpr std::string_view kTravel[] = {"travel", "hotel", "flight", "airbnb"};
constexpr std::string_view kEducation[] = {"education", "tuition", "school"};
constexpr std::string_view kSoftware[] = {"subscription", "software"};
constexpr std::string_view kPets[] = {"pet"};
constexpr std::string_view kGifts[] = {"gift", "donation"};
constexpr std::string_view kPersonalCare[] = {"personal care", "beauty", "salon", "barber"};
constexpr std::string_view kHome[] = {"home", "furnishing", "maintenance"};

// Order decides when a text fits several categories: "hotel parking" gives Transportation, which
// stands before Travel.
constexpr std::array<CategoryKeywords, 17> kCategories = {{
    {"Food & Dining", kFood},
    {"Groceries", kGroceries},
    {"Entertainment", kEntertainment},
    {"Shopping", kShopping},
    {"Transportation", kTransportation},
    {"Utilities", kUtilities},
    {"Insurance", kInsurance},
    {"Healthcare", kHealthcare},
    {"Health & Wellness", kWellness},
    {"Coffee & Cafes", kCoffee},
    {"Travel", kTravel},
    {"Education", kEducation},
    {"Software & Subscriptions", kSoftware},
    {"Pets", kPets},
    {"Gifts & Donations", kGifts},
    {"Personal Care", kPersonalCare},
    {"Home", kHome},
}};

bool begins_with_any(std::string_view text, std::span<const std::string_view> beginnings) {
  for (const std::string_view b : beginnings) {
    if (text.starts_with(b)) return true;
  }
  return false;
}

// The text after the first `phrase`, trimmed, cut at the first "?", "." or
// "!", and trimmed again; nothing when the phrase does not occur.
std::optional<std::string_view> tail_after(std::string_view question, std::string_view phrase) {
  const std::size_t at = question.find(phrase);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view tail = trim(question.substr(at + phrase.size()));
  tail = tail.substr(0, tail.find_first_of("?.!"));
  return trim(tail);
}

// Strips time phrases off the end, since they are not part of the name. For "corner bakery today
// this month" the list first takes " this month", then " today", and "corner bakery" is left.
std::string clean_merchant(std::string_view tail) {
  for (const std::string_view suffix : kTrailingTimePhrases) {
    while (tail.ends_with(suffix)) tail.remove_suffix(suffix.size());
  }
  return std::string(trim(tail));
}

// The limit counts bytes, so a name with non-ASCII letters reaches 60 with fewer characters.
bool fits(std::string_view text) { return !text.empty() && text.size() <= 60; }

// Reads the digits and dots right behind a phrase: "charges over $12.50 at cafes" gives 12.5. A
// phrase whose number cannot be read does not end the search; the next phrase is tried.
std::optional<double> amount_after(std::string_view question, std::span<const std::string_view> phrases) {
  for (const std::string_view phrase : phrases) {
    const std::size_t at = question.find(phrase);
    if (at == std::string_view::npos) continue;
    std::size_t end = at + phrase.size();
    while (end < question.size() && (is_ascii_digit(question[end]) || question[end] == '.')) ++end;
    if (const auto value = read_decimal_number(question.substr(at + phrase.size(), end - at - phrase.size()))) {
      return value;
    }
  }
  return std::nullopt;
}

// The pieces of `text` between characters that are not letters or numbers.
std::vector<std::string_view> alphanumeric_words(std::string_view text) {
  std::vector<std::string_view> words;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0, word_start = -1;
  while (offset < length) {
    const std::int32_t start = offset;
    UChar32 c;
    U8_NEXT(bytes, offset, length, c);
    // U8_NEXT gives a negative value for malformed bytes, which then separate words as punctuation
    // does. "gas/fuel" becomes "gas" and "fuel".
    const bool kept = c >= 0 && is_alphanumeric(static_cast<char32_t>(c));
    if (kept && word_start < 0) word_start = start;
    if (!kept && word_start >= 0) {
      words.push_back(text.substr(static_cast<std::size_t>(word_start), static_cast<std::size_t>(start - word_start)));
      word_start = -1;
    }
  }
  if (word_start >= 0) words.push_back(text.substr(static_cast<std::size_t>(word_start)));
  return words;
}

// Whether `word` is `keyword` or its plural ("restaurants", "pets",
// "pharmacies").
bool is_form_of(std::string_view word, std::string_view keyword) {
  if (word == keyword) return true;
  // The word must be longer than the keyword and share all but its last letter, which lets "y"
  // change to "ies". For "pharmacies" and "pharmacy" the shared part is "pharmac", and the last
  // test finds "ies". The keyword must not be empty.
  if (word.size() <= keyword.size() || !word.starts_with(keyword.substr(0, keyword.size() - 1))) return false;
  const std::string_view rest = word.substr(keyword.size());
  if (word.starts_with(keyword) && (rest == "s" || rest == "es")) return true;
  return keyword.ends_with('y') && word.substr(keyword.size() - 1) == "ies";
}

// Whether `keyword` (one word, or words separated by blanks) stands in
// `words` as one word or as consecutive words, each word also in its plural.
bool holds_keyword(const std::vector<std::string_view>& words, std::string_view keyword) {
  const std::vector<std::string_view> parts = split_words(keyword);
  // Without the empty test a blank keyword would match every text.
  if (parts.empty() || parts.size() > words.size()) return false;
  for (std::size_t i = 0; i + parts.size() <= words.size(); ++i) {
    bool all = true;
    for (std::size_t k = 0; k < parts.size() && all; ++k) all = is_form_of(words[i + k], parts[k]);
    if (all) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> query_period_hint(std::string_view question) {
  // Tested first, so a question with both, such as "this month vs last month", counts as last
  // month.
  if (contains(question, "last month")) return "last_month";
  if (contains(question, "this month")) return "this_month";
  return std::nullopt;
}

std::optional<std::string> extract_merchant(std::string_view question) {
  for (const std::string_view phrase : kStrongMerchantPhrases) {
    const auto tail = tail_after(question, phrase);
    if (!tail) continue;
    std::string merchant = clean_merchant(*tail);
    if (fits(merchant)) return merchant;
  }
  // Runs only when no strong phrase gave a name. For "refunds from last month at corner bakery"
  // the tail of " from " begins with "last" and is refused, then " at " gives "corner bakery".
  for (const std::string_view phrase : kWeakMerchantPhrases) {
    const auto tail = tail_after(question, phrase);
    if (!tail) continue;
    std::string merchant = clean_merchant(*tail);
    if (fits(merchant) && !begins_with_any(merchant, kExcludedBeginnings)) return merchant;
  }
  return std::nullopt;
}

std::optional<std::string> extract_search_term(std::string_view question) {
  for (const std::string_view phrase : kSearchPhrases) {
    const auto tail = tail_after(question, phrase);
    // "find my rent" is refused because its tail begins with "my ", and the next phrases are
    // tried.
    if (tail && fits(*tail) && !begins_with_any(*tail, kSearchExcluded)) return std::string(*tail);
  }
  return std::nullopt;
}

std::optional<double> extract_over_threshold(std::string_view question) { return amount_after(question, kOverPhrases); }

std::optional<double> extract_under_threshold(std::string_view question) {
  return amount_after(question, kUnderPhrases);
}

std::optional<std::string> match_category_keyword(std::string_view text) {
  const std::string lowered = unicode_lower(text);
  // The words are views into lowered, which must therefore live until the loops end.
  const std::vector<std::string_view> words = alphanumeric_words(lowered);
  for (const CategoryKeywords& category : kCategories) {
    for (const std::string_view keyword : category.keywords) {
      if (holds_keyword(words, keyword)) return std::string(category.name);
    }
  }
  return std::nullopt;
}

}  // namespace wexo::teller::chat
