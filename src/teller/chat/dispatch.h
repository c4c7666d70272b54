// The 25 report handlers by name: a report call (a handler id with its
// arguments), how one is read from a JSON parameter object, and running it.
//
// All functions are pure apart from the clock they are given, and
// thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "teller/chat/markdown.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {

// The answer for a handler id that names no report (126 bytes).
inline constexpr std::string_view kUnknownHandlerAnswer =
    "I couldn't understand that question. Try asking about your spending, subscriptions, categories, income, or "
    "specific merchants.";

// One report to run, with the arguments that its handler reads (the others
// stay empty): `period` for period_spending, category_spending and
// merchant_search; `category` for category_spending and
// category_comparison; `merchant` for merchant_search; `keyword` and
// `threshold` for search_transactions, `threshold` for small_charges;
// `last_month` for category_breakdown; `all_time` for largest_purchases.
struct ReportCall {
  std::string handler;
  std::optional<std::string> period;
  std::optional<std::string> category;
  std::optional<std::string> merchant;
  std::optional<std::string> keyword;
  std::optional<double> threshold;
  bool last_month = false;
  bool all_time = false;

  bool operator==(const ReportCall&) const = default;
};

// The call of handler `id` with its arguments from `params` and its
// defaults; nothing when `id` (compared exactly) names no handler. A member
// counts only with its JSON type (text, or number for "threshold"); a
// `params` that is not an object counts as empty.
std::optional<ReportCall> report_call(std::string_view id, const json& params);

// The report of `call`, whose handler is one of the 25 ids.
std::string run_report(const ReportCall& call, const Transactions& txs, const ReportClock& clock);

// run_report of report_call(id, params), or kUnknownHandlerAnswer.
std::string execute_handler(std::string_view id, const json& params, const Transactions& txs,
                            const ReportClock& clock);

}  // namespace wexo::teller::chat
