// The second routing stage, for misspelt questions: a word that names a
// merchant of the user's transactions (when the question asks about
// spending), else a word equal to, or within a small edit distance of, one
// of 31 intent keywords.
//
// Pure and thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "teller/chat/dispatch.h"

namespace wexo::teller::chat {

// The report call that the fuzzy match finds for `question` (trimmed and
// lower-cased) over `txs` at `clock`, or nothing. Words are read without
// their punctuation. The merchant step looks only at questions about
// spending ("spend", "how much", "charges", "paid", ...), and at words of
// three bytes or more that are not plain words and name a merchant of `txs`
// (KnownMerchants::names); the intent step at words of four bytes or more,
// accepting a distance of at most 1 when the shorter of word and keyword
// has five bytes or fewer, 2 up to nine and 3 beyond.
std::optional<ReportCall> match_fuzzy_intent(std::string_view question, const Transactions& txs,
                                             const ReportClock& clock);

// match_fuzzy_intent, answered with its report; nothing when it finds none.
std::optional<std::string> try_fuzzy_intent_match(std::string_view question, const Transactions& txs,
                                                  const ReportClock& clock);

}  // namespace wexo::teller::chat
