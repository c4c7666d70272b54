// The first routing stage: ordered phrase rules over the lower-cased
// question, its misspelt words first mended (question_words.h). The first
// rule that holds decides: it names one report call, or the insights marker
// for a question that asks for saving advice. A word is taken for a
// merchant only when it names one of the person's own transactions (or
// follows "at", "from", "by" or "to"); a named month counts as this month
// or last month when it is one of them.
//
// Pure and thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "teller/chat/dispatch.h"

namespace wexo::teller::chat {

// The marker answer that tells the page to show the money-saving insights.
inline constexpr std::string_view kInsightsMarker = "__insights__";

// What a rule decided: the insights marker, or a report to run.
struct InsightsMarker {
  bool operator==(const InsightsMarker&) const = default;
};
using RuleDecision = std::variant<InsightsMarker, ReportCall>;

// The decision of the first rule that holds for `question` (trimmed and
// lower-cased) over `txs` at `clock`, or nothing when none does.
std::optional<RuleDecision> match_keyword_rule(std::string_view question, const Transactions& txs,
                                               const ReportClock& clock);

// match_keyword_rule, answered: the marker, or the report of its call over
// `txs`; nothing when no rule holds.
std::optional<std::string> try_keyword_match(std::string_view question, const Transactions& txs,
                                             const ReportClock& clock);

}  // namespace wexo::teller::chat
