// The second routing stage, for misspelt questions: a word that names a
// merchant of the user's transactions (when the question asks about
// spending), else a word within a small edit distance of one of 31 intent
// keywords.
//
// Pure and thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "teller/chat/dispatch.h"

namespace wexo::teller::chat {

// The report call that the fuzzy match finds for `question` (trimmed and
// lower-cased) over `txs`, or nothing. The merchant step looks only at
// questions with "spend", "spent", "how much", "transactions", "charges" or
// "paid", and at words of three bytes or more outside its stop list; the
// intent step at words of four bytes or more, accepting a distance d with
// 1 <= d <= max(ceil(0.3 x min(word bytes, keyword bytes)), 1).
std::optional<ReportCall> match_fuzzy_intent(std::string_view question, const Transactions& txs);

// match_fuzzy_intent, answered with its report; nothing when it finds none.
std::optional<std::string> try_fuzzy_intent_match(std::string_view question, const Transactions& txs,
                                                  const ReportClock& clock);

}  // namespace wexo::teller::chat
