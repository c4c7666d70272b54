/*
 * Sorts the words of a question into plain ones and ones that may be a merchant's name, and builds
 * merchant matching and spelling repair on that split. KnownMerchants::names drops the plain words
 * and compares the rest with the words of the transaction texts, allowing small misspellings.
 * mend_spelling leaves plain words and merchant names alone and moves other words toward the
 * vocabulary. A word added to either word list therefore stops counting as a merchant's name as
 * well. The month functions read a month name and relate it to the clock's months.
 */
#include "teller/chat/question_words.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "common/text.h"
#include "teller/chat/extraction.h"
#include "teller/chat/text_ops.h"

namespace wexo::teller::chat {
namespace {

// Question, filler and other common words of questions about money.
constexpr std::string_view kCommonWords[] = {
    "a",         "above",   "after",    "again",    "ago",       "all",     "also",    "am",        "an",
    "and",       "any",     "anything", "are",      "around",    "as",      "at",      "back",      "be",
    "been",      "before",  "being",    "below",    "best",      "between", "bit",     "both",      "but",
    "buy",       "by",      "can",      "come",     "came",      "could",   "current", "currently", "day",
    "days",      "did",     "do",       "does",     "doing",     "done",    "down",    "during",    "each",
    "else",      "ever",    "every",    "far",      "few",       "for",     "from",    "get",       "give",
    "go",        "goes",    "going",    "gone",     "good",      "got",     "had",     "has",       "having",
    "help",      "here",    "how",      "i",        "if",        "in",      "into",    "is",        "it",
    "its",       "just",    "kind",     "know",     "latest",    "less",    "let",     "like",      "list",
    "look",      "lot",     "lots",     "made",     "make",      "many",    "may",     "me",        "might",
    "mine",      "more",    "most",     "must",     "my",        "myself",  "need",    "new",       "next",
    "no",        "not",     "now",      "of",       "off",       "often",   "on",      "once",      "one",
    "only",      "or",      "other",    "our",      "out",       "over",    "own",     "past",      "pay",
    "paying",    "per",     "please",   "previous", "put",       "quick",   "quite",   "really",    "recent",
    "recently",  "right",   "same",     "see",      "should",    "show",    "since",   "so",        "some",
    "something", "still",   "such",     "sure",     "take",      "tell",    "than",    "that",      "the",
    "their",     "them",    "then",     "there",    "these",     "they",    "thing",   "things",    "those",
    "through",   "till",    "time",     "times",    "to",        "too",     "under",   "until",     "up",
    "us",        "use",     "used",     "usual",    "usually",   "very",    "want",    "was",       "way",
    "ways",      "we",      "well",     "went",     "were",      "whats",   "when",    "where",     "which",
    "while",     "who",     "why",      "will",     "with",      "without", "would",   "year",      "years",
    "yes",       "yet",     "you",      "your",     "hello",     "hi",      "hey",     "thanks",    "thank",
    "weather",   "joke",    "visited",  "shop",     "eating",    "eat",     "ive",     "im",        "dont",
    "didnt",     "whens",   "wheres",   "hows",     "lately",    "vs",      "ok",      "fixed",     "amount",
    "spends",    "payment", "payments", "transfer", "transfers", "ride",    "rides",   "trip",      "trips"};

// The words that the routing rules and the intent table are written in,
// nearest first on a tie of misspellings: the words a misspelt word is
// mended toward.
constexpr std::string_view kVocabulary[] = {
    "spend",         "spent",         "spending",     "money",       "month",     "months",     "monthly",
    "week",          "weekly",        "weekend",      "weekends",    "weekday",   "weekdays",   "today",
    "yesterday",     "transaction",   "transactions", "purchase",    "purchases", "charge",     "charges",
    "charged",       "expense",       "expenses",     "bought",      "paid",      "total",      "summary",
    "subscription",  "subscriptions", "recurring",    "refund",      "refunds",   "credit",     "duplicate",
    "double",        "twice",         "balance",      "balances",    "account",   "accounts",   "overview",
    "snapshot",      "category",      "categories",   "breakdown",   "break",     "highest",    "rank",
    "merchant",      "merchants",     "store",        "stores",      "vendor",    "vendors",    "place",
    "places",        "upcoming",      "bill",         "bills",       "daily",     "average",    "income",
    "salary",        "paycheck",      "deposit",      "deposits",    "earned",    "earn",       "small",
    "tiny",          "little",        "minor",        "large",       "biggest",   "largest",    "expensive",
    "compare",       "comparison",    "versus",       "compared",    "trend",     "trajectory", "insight",
    "insights",      "savings",       "saving",       "save",        "advice",    "cash",       "flow",
    "inflow",        "outflow",       "increase",     "decrease",    "changed",   "change",     "find",
    "search",        "dining",        "restaurant",   "restaurants", "food",      "groceries",  "grocery",
    "entertainment", "streaming",     "shopping",     "retail",      "clothing",  "transport",  "transportation",
    "fuel",          "parking",       "utility",      "utilities",   "electric",  "internet",   "phone",
    "insurance",     "healthcare",    "medical",      "doctor",      "pharmacy",  "health",     "fitness",
    "coffee",        "cafe",          "travel",       "hotel",       "flight",    "education",  "tuition",
    "school",        "software",      "gift",         "donation",    "beauty",    "salon",      "barber",
    "home",          "furnishing",    "maintenance",  "january",     "february",  "march",      "april",
    "june",          "july",          "august",       "september",   "october",   "november",   "december",
    "monday",        "tuesday",       "wednesday",    "thursday",    "friday",    "saturday",   "sunday",
    "last",          "this",          "what",         "much",        "have",      "about"};

// Category keywords that name a brand: the one word may stand for the
// merchant itself ("spend on uber").
constexpr std::string_view kBrandKeywords[] = {"uber", "lyft", "airbnb"};

// Must stay in calendar order, since month_of_word takes the position plus one as the month
// number.
constexpr std::array<std::string_view, 12> kMonths = {"january",   "february", "march",    "april",
                                                      "may",       "june",     "july",     "august",
                                                      "september", "october",  "november", "december"};

template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view word) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

bool is_brand(std::string_view word) { return listed(kBrandKeywords, word); }

bool is_listed_word(std::string_view word) {
  if (listed(kCommonWords, word) || listed(kVocabulary, word)) return true;
  if (std::find(kMonths.begin(), kMonths.end(), word) != kMonths.end()) return true;
  // Brand words are kept out of the category test, so that "uber" can still be looked up as a
  // merchant even though it is a category keyword.
  return !is_brand(word) && match_category_keyword(word).has_value();
}

// `word` and the forms it may be made from ("restaurants", "groceries" ->
// "grocery", "increased" -> "increase").
std::vector<std::string> word_forms(std::string_view word) {
  // The forms are only candidates and need not be real words: "groceries" gives "grocery",
  // "groceri" and "grocerie" besides itself. Callers test each one against the lists, so a
  // nonsense form simply finds nothing. The length checks keep very short words from being cut
  // down to almost nothing.
  std::vector<std::string> forms{std::string(word)};
  if (word.size() > 3 && word.ends_with("ies")) forms.push_back(std::string(word.substr(0, word.size() - 3)) + "y");
  if (word.size() > 3 && word.ends_with("es")) forms.emplace_back(word.substr(0, word.size() - 2));
  if (word.size() > 2 && word.ends_with('s')) forms.emplace_back(word.substr(0, word.size() - 1));
  // "increased", "charged", "compared": the verb of a known word
  if (word.size() > 4 && word.ends_with("ed")) {
    forms.emplace_back(word.substr(0, word.size() - 1));
    forms.emplace_back(word.substr(0, word.size() - 2));
  }
  return forms;
}

// The words of `text` in lower case, split at blanks and ASCII punctuation,
// each with only its letters and numbers.
std::vector<std::string> name_words(std::string_view text) {
  std::string spaced = unicode_lower(text);
  for (char& c : spaced) {
    const auto u = static_cast<unsigned char>(c);
    // Only ASCII bytes are turned into blanks, so the bytes of an accented letter stay together.
    // "McDonald's #123" is split into "mcdonald", "s" and "123".
    if (u < 0x80 && !is_ascii_letter(c) && !is_ascii_digit(c)) c = ' ';
  }
  std::vector<std::string> words;
  for (const std::string_view piece : split_words(spaced)) {
    std::string w = alphanumeric_lower(piece);
    // A piece made only of non-ASCII punctuation can lose every character, and an empty word must
    // not enter the list.
    if (!w.empty()) words.push_back(std::move(w));
  }
  return words;
}

std::size_t length_gap(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

// The edits a spelling of `letters` characters may differ by.
std::size_t spelling_limit(std::size_t letters) {
  // Short names must match exactly, because one edit would turn them into a different name. The
  // callers pass sizes in bytes, so an accented letter counts more than once.
  if (letters <= 3) return 0;
  if (letters <= 5) return 1;
  return 2;
}

bool close_spelling(std::string_view typed, std::string_view word) {
  const std::size_t limit = spelling_limit(typed.size());
  // Each edit changes the length by at most one, so a larger gap already rules the pair out, and
  // the costlier distance is skipped without changing the result.
  if (length_gap(typed.size(), word.size()) > limit) return false;
  return edit_distance(typed, word) <= limit;
}

// Whether the joined `key`, or each of `wanted` in turn, is spelt like a run
// of up to three consecutive `words`.
bool text_names(const std::vector<std::string>& words, std::string_view key, const std::vector<std::string>& wanted) {
  // Joining neighbouring words finds names that are spaced differently: the key "starbucks"
  // matches the words "star" and "bucks" through the run "starbucks".
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string run;
    for (std::size_t k = i; k < words.size() && k < i + 3; ++k) {
      run += words[k];
      if (close_spelling(key, run)) return true;
    }
  }
  // A single wanted word is the key itself, and the loop above has already compared it with each
  // word alone.
  if (wanted.size() < 2) return false;
  // Here the words may stand in any order and apart. With "delta" and "air" wanted, the text words
  // "air", "canada", "delta" match, although no run of them is close to "deltaair".
  return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& t) { return close_spelling(w, t); });
  });
}

std::optional<unsigned> month_of_word(std::string_view word) {
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (kMonths[i] == word) return static_cast<unsigned>(i + 1);
  }
  return std::nullopt;
}

unsigned month_number(std::string_view prefix) {
  // Expects a prefix that begins "YYYY-MM": "2024-03" gives 3. A text shorter than five characters
  // would make substr throw. The copy gives strtoul the terminating zero it needs, and base 10
  // keeps "08" from being read as octal.
  return static_cast<unsigned>(std::strtoul(std::string(prefix.substr(5, 2)).c_str(), nullptr, 10));
}

}  // namespace

bool is_plain_word(std::string_view word) {
  // One listed form is enough, so "restaurants" is plain through "restaurant" and the lists need
  // not hold every plural.
  for (const std::string& form : word_forms(word)) {
    if (is_listed_word(form)) return true;
  }
  return false;
}

bool has_name_word(std::string_view name) {
  const std::vector<std::string> words = name_words(name);
  // A name that is empty or holds only punctuation has no words, and so gives false.
  return std::any_of(words.begin(), words.end(), [](const std::string& w) { return !is_plain_word(w); });
}

bool KnownMerchants::names(std::string_view name) const {
  // Plain words are dropped first, so "the uber" is looked up as "uber" alone. The key joins the
  // remaining words without blanks, to be compared with joined runs of the text.
  std::vector<std::string> wanted;
  std::string key;
  for (std::string& w : name_words(name)) {
    if (is_plain_word(w)) continue;
    // The word must be added to the key before it is moved into the list, since its content is not
    // to be relied on after the move.
    key += w;
    wanted.push_back(std::move(w));
  }
  // A name of plain words alone matches no merchant, and returning here also avoids splitting the
  // transaction texts for it.
  if (key.empty()) return false;
  // The word lists are filled by the first call that gets this far and reused afterwards, so later
  // calls do not read the transactions again.
  if (!texts_) {
    texts_.emplace();
    // Repeated texts are split only once. The set holds views into the transactions' own strings,
    // which must stay unchanged during the loop.
    std::unordered_set<std::string_view> seen;
    for (const CachedTransaction& tx : txs_) {
      for (const std::string_view text : {std::string_view(tx.description), std::string_view(tx.counterparty),
                                          std::string_view(tx.merchant_override)}) {
        if (!text.empty() && seen.insert(text).second) texts_->push_back(name_words(text));
      }
    }
  }
  return std::any_of(texts_->begin(), texts_->end(),
                     [&](const std::vector<std::string>& words) { return text_names(words, key, wanted); });
}

std::optional<unsigned> named_month(std::string_view question) {
  // The first month name in the question decides, and later ones are ignored. Only full names
  // count, so "feb" gives nothing.
  for (const std::string& word : name_words(question)) {
    if (const auto month = month_of_word(word)) return month;
  }
  return std::nullopt;
}

std::optional<std::string> period_hint(std::string_view question, const ReportClock& clock) {
  // The explicit phrases "last month" and "this month" take precedence over a month name elsewhere
  // in the question.
  if (std::optional<std::string> hint = query_period_hint(question)) return hint;
  const std::optional<unsigned> month = named_month(question);
  if (!month) return std::nullopt;
  // Only month numbers are compared, not years. With the clock in March, "march" gives
  // "this_month", "february" gives "last_month" and "january" gives nothing. In January,
  // "december" still gives "last_month".
  if (*month == month_number(clock.this_month_prefix())) return "this_month";
  if (*month == month_number(clock.last_month_prefix())) return "last_month";
  return std::nullopt;
}

bool names_trend_month(std::string_view question, const ReportClock& clock) {
  const std::optional<unsigned> month = named_month(question);
  // A month that period_hint can express is left to the period, so this is true only for a named
  // month beyond those two.
  if (!month || period_hint(question, clock)) return false;
  // The trend's months: those of the moments 30 and 60 days back.
  for (const int k : {1, 2}) {
    // On 15 May the two moments fall in April and March. "april" has already been turned away
    // above as last month, so "march" is the name that gives true.
    if (*month == month_number(month_prefix(clock.local_day(std::chrono::hours(24 * 30 * k))))) return true;
  }
  return false;
}

std::string mend_spelling(std::string_view question, const KnownMerchants& merchants) {
  std::string mended;
  mended.reserve(question.size());
  std::size_t i = 0;
  while (i < question.size()) {
    // Everything that is not an ASCII letter is copied unchanged, which preserves blanks, digits,
    // punctuation and the bytes of accented letters. These characters also end a word, so "don't"
    // is read as "don" and "t", both too short to be mended.
    if (!is_ascii_letter(question[i])) {
      mended += question[i++];
      continue;
    }
    std::size_t end = i;
    while (end < question.size() && is_ascii_letter(question[end])) ++end;
    const std::string_view word = question.substr(i, end - i);
    i = end;
    // The merchant test protects a name that merely resembles a vocabulary word from being
    // rewritten. It comes last because it may have to split all the transaction texts.
    if (word.size() < 4 || is_plain_word(word) || merchants.names(word)) {
      mended += word;
      continue;
    }
    // Four-letter words may differ by one edit, longer ones by two: "spnd" becomes "spend".
    const std::size_t limit = word.size() == 4 ? 1 : 2;
    std::string_view best;
    // Starting one above the limit lets the single comparison below enforce the limit as well as
    // find the nearest word. Because it is strict, the earlier entry wins a tie: "spenf" is one
    // edit from both "spend" and "spent" and becomes "spend".
    std::size_t best_distance = limit + 1;
    for (const std::string_view known : kVocabulary) {
      // A slip of the finger seldom changes the first letter, and a longer
      // or shorter word is another word ("fixed" is not "find").
      if (known.size() < 4 || known[0] != word[0] || length_gap(known.size(), word.size()) > 1) continue;
      const std::size_t d = edit_distance(word, known);
      if (d < best_distance) {
        best = known;
        best_distance = d;
      }
    }
    // A word with nothing close enough in the vocabulary is kept as typed.
    mended += best.empty() ? word : best;
  }
  return mended;
}

}  // namespace wexo::teller::chat
