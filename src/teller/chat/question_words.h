// The words of a question that the chat's routing reads as language rather
// than as names: question and filler words, category words, months and
// weekdays; the merchants a word can name among the user's own
// transactions; the months a question names; and the mending of misspelt
// words toward the words the routing rules know.
//
// Words are compared in lower case with everything but letters and numbers
// removed (alphanumeric_lower). All functions are pure and thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "teller/chat/markdown.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {

// True for a word that never names a merchant: a question, filler or other
// common English word, a word of a spending category (singular or plural),
// a month or a weekday.
bool is_plain_word(std::string_view word);

// The merchants of one list of transactions, for the questions of one
// answer: the words of each distinct description, counterparty and
// merchant override, read on the first call of names() (a history repeats
// a few thousand texts a hundred thousand times). The list must outlive
// it. Not thread-safe: one per question.
class KnownMerchants {
 public:
  explicit KnownMerchants(const Transactions& txs) : txs_(txs) {}

  // True when `name` (one or more words) names one of the merchants: after
  // dropping plain words it is not empty, and it equals, or is a close
  // spelling of, one word or a run of up to three consecutive words of a
  // merchant text (or each of its words is one of that text's words). A
  // close spelling is one edit for names of four or five letters, two for
  // longer ones; names of three letters or fewer must be exact.
  bool names(std::string_view name) const;

 private:
  const Transactions& txs_;
  mutable std::optional<std::vector<std::vector<std::string>>> texts_;  // the words of each distinct text
};

// True when `name` holds a word that is not a plain word.
bool has_name_word(std::string_view name);

// The month (1 to 12) of the first month name in `question`, or nothing.
std::optional<unsigned> named_month(std::string_view question);

// The period hint of `question`: "last month" and "this month" as
// query_period_hint reads them, else a named month that is this month
// ("this_month") or the one before it ("last_month"); nothing otherwise.
std::optional<std::string> period_hint(std::string_view question, const ReportClock& clock);

// True when `question` names, by its name, a month before last month that
// the spending trend lists (the months of 30 and 60 days back).
bool names_trend_month(std::string_view question, const ReportClock& clock);

// `question` (lower-cased) with each misspelt word of four letters or more
// replaced by the nearest word of the routing rules' vocabulary that has
// the same first letter and a length at most one apart (one edit for words
// of four letters, two for longer ones; the earlier vocabulary word on a
// tie). A plain word, or one that names one of `merchants`, is kept as
// written.
std::string mend_spelling(std::string_view question, const KnownMerchants& merchants);

}  // namespace wexo::teller::chat
