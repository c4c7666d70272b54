// The first routing stage: thirty ordered phrase rules over the lower-cased
// question. The first rule that holds decides: it names one report call, or
// the insights marker for a question that asks for saving advice.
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
// lower-cased), or nothing when none does.
std::optional<RuleDecision> match_keyword_rule(std::string_view question);

// match_keyword_rule, answered: the marker, or the report of its call over
// `txs`; nothing when no rule holds.
std::optional<std::string> try_keyword_match(std::string_view question, const Transactions& txs,
                                             const ReportClock& clock);

}  // namespace wexo::teller::chat
