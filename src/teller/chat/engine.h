// The chat engine: one plain-language question in, one Markdown answer out.
//
// A question goes through three stages in order, and the first that answers
// decides: the keyword rules (rules.h), the fuzzy intent match (fuzzy.h),
// and the language-model classifier (classifier.h) whose choice runs through
// the handler dispatch (dispatch.h). The model is asked only when both local
// stages found nothing, and only chooses a report; it never writes one. The
// engine keeps no state between questions.
#pragma once

#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "teller/chat/markdown.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {

inline constexpr std::string_view kEmptyQuery = "Query cannot be empty";
inline constexpr std::string_view kNoTransactions = "No transaction data available. Sync your bank accounts first.";

// The answer when the classifier cannot name a handler (347 bytes).
inline constexpr std::string_view kHelpAnswer =
    "I couldn't understand that question. Try asking:\n"
    "\n"
    "- \"What did I spend today?\"\n"
    "- \"Show my subscriptions\"\n"
    "- \"Top spending categories\"\n"
    "- \"How much on dining this month?\"\n"
    "- \"Compare this month vs last month\"\n"
    "- \"Transactions from Starbucks\"\n"
    "- \"Show my income\"\n"
    "- \"Cash flow this month\"\n"
    "- \"Largest purchases\"\n"
    "- \"Any duplicate charges?\"\n"
    "- \"Spending trend\"";

// The answer text to `question` over `txs` (newest first, as the store's
// loader gives them), with dates as of `clock`: a report, the insights
// marker, the 126-byte answer for a handler id that does not exist, or the
// help answer when the classifier fails in any way (no model, a failed
// request, an unreadable reply). `question` must not be empty after
// trimming. Blocking only in the classifier's one model request.
std::string answer_question(std::string_view question, const Transactions& txs, const ReportClock& clock);

// The engine as every caller uses it (the page's command, the schedule
// runner, the relay): {"answer": text} for `question`, read against the
// stored transactions (the store's kept list, transaction_snapshot.h; a
// keyword-routed report that reads only recent rows reads those alone, with
// the same answer). Fails with kEmptyQuery when the question is only
// white space (the store is not read), with kNoTransactions when nothing is
// stored, or with the store's error when it cannot be read. Blocking;
// thread-safe; questions share nothing.
Result<json> teller_chat(std::string_view question, const ReportClock& clock = ReportClock());

}  // namespace wexo::teller::chat
