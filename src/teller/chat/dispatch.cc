/*
 * Maps a handler id to a report and runs it with arguments taken from JSON. Each row of one
 * constant table pairs an id with two functions: read fills a ReportCall from the parameters, and
 * run passes its fields to the report function. report_call and run_report use one half each and
 * look the id up separately, so a ReportCall can be kept or compared between the two steps;
 * execute_handler does both at once. Absent or wrongly typed parameters fall back to a default or
 * stay empty.
 */
#include "teller/chat/dispatch.h"

#include <array>

#include "teller/chat/reports/accounts.h"
#include "teller/chat/reports/categories.h"
#include "teller/chat/reports/day_spending.h"
#include "teller/chat/reports/merchants.h"
#include "teller/chat/reports/month_comparison.h"
#include "teller/chat/reports/monthly.h"
#include "teller/chat/reports/recurring.h"
#include "teller/chat/reports/refunds.h"
#include "teller/chat/text_ops.h"

namespace wexo::teller::chat {
namespace {

// Returns a copy, so a ReportCall does not depend on the JSON it was read from.
std::optional<std::string> optional_text(const json& params, std::string_view key) {
  const auto text = find_text(params, key);
  if (!text) return std::nullopt;
  return std::string(*text);
}

using Read = void (*)(ReportCall&, const json&);
using Run = std::string (*)(const ReportCall&, const Transactions&, const ReportClock&);

// Leaves the ReportCall as built, so parameters the model adds for such a report are ignored.
void no_arguments(ReportCall&, const json&) {}

// One row of kHandlers. The lambdas there capture nothing, which lets them convert to plain
// function pointers in a constexpr table. The array's length must equal the number of rows: too
// many do not compile, but a missing one leaves a row with an empty id and null functions, which
// find_handler would return for an empty id.
struct Handler {
  std::string_view id;
  Read read;
  Run run;
};

// The handlers in the order of the classifier's list.
constexpr std::array<Handler, 25> kHandlers = {{
    {"today_spending", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_today_spending(t, c); }},
    {"yesterday_spending", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_yesterday_spending(t, c); }},
    {"period_spending",
     [](ReportCall& call, const json& p) { call.period = optional_text(p, "period").value_or("last_7_days"); },
     [](const ReportCall& call, const Transactions& t, const ReportClock& c) {
       // The default is repeated because run_report takes any ReportCall, also one that the read
       // function beside it did not fill. The two values must stay equal, or the same report would
       // differ by route.
       return handle_period_spending(t, c, call.period.value_or("last_7_days"));
     }},
    {"this_month_spending", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_this_month_spending(t, c); }},
    {"last_month_spending", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_last_month_spending(t, c); }},
    {"month_comparison", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_month_comparison(t, c); }},
    {"category_breakdown",
     [](ReportCall& call, const json& p) {
       const auto period = optional_text(p, "period");
       // Any period text with "last" in it selects last month, and no text leaves the flag false:
       // "last_month" gives true, "this_month" gives false.
       call.last_month = period && contains(*period, "last");
     },
     [](const ReportCall& call, const Transactions& t, const ReportClock& c) {
       return handle_category_breakdown(t, c, call.last_month);
     }},
    {"category_spending",
     [](ReportCall& call, const json& p) {
       call.category = optional_text(p, "category").value_or("Food & Dining");
       // Stays empty when absent, unlike the category, so the report function receives no period
       // rather than one chosen here.
       call.period = optional_text(p, "period");
     },
     [](const ReportCall& call, const Transactions& t, const ReportClock& c) {
       return handle_category_spending(t, c, call.category.value_or("Food & Dining"), call.period);
     }},
    {"category_comparison",
     [](ReportCall& call, const json& p) { call.category = optional_text(p, "category").value_or("Food & Dining"); },
     [](const ReportCall& call, const Transactions& t, const ReportClock& c) {
       return handle_category_comparison(t, c, call.category.value_or("Food & Dining"));
     }},
    {"merchant_search",
     [](ReportCall& call, const json& p) {
       // An absent merchant becomes empty text, so the report still runs and gets an empty name.
       call.merchant = optional_text(p, "merchant").value_or("");
       call.period = optional_text(p, "period");
     },
     [](const ReportCall& call, const Transactions& t, const ReportClock& c) {
       return handle_merchant_search(t, c, call.merchant.value_or(""), call.period);
     }},
    {"top_merchants", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_top_merchants(t, c); }},
    {"subscriptions", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_subscriptions(t, c); }},
    {"largest_purchases",
     [](ReportCall& call, const json& p) {
       const auto period = optional_text(p, "period");
       call.all_time = period && contains(*period, "all");
     },
     [](const ReportCall& call, const Transactions& t, const ReportClock& c) {
       return handle_largest_purchases(t, c, call.all_time);
     }},
    {"small_charges",
     [](ReportCall& call, const json& p) { call.threshold = find_number(p, "threshold").value_or(5.0); },
     [](const ReportCall& call, const Transactions& t, const ReportClock& c) {
       return handle_small_charges(t, c, call.threshold.value_or(5.0));
     }},
    {"income_summary", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_income_summary(t, c); }},
    {"cash_flow", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_cash_flow(t, c); }},
    {"account_overview", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock&) { return handle_account_overview(t); }},
    {"spending_by_account", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_spending_by_account(t, c); }},
    {"recurring_bills", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock&) { return handle_recurring_bills(t); }},
    {"spending_trend", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_spending_trend(t, c); }},
    {"daily_average", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_daily_average(t, c); }},
    {"weekday_vs_weekend", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_weekday_vs_weekend(t, c); }},
    {"search_transactions",
     [](ReportCall& call, const json& p) {
       // The prompt in classifier.cc offers the model "merchant" but no "keyword", so the merchant
       // is taken first and "keyword" only fills in. For {"threshold":200} the keyword stays empty
       // and the threshold becomes 200, so the report gets only an amount.
       call.keyword = optional_text(p, "merchant");
       if (!call.keyword) call.keyword = optional_text(p, "keyword");
       call.threshold = find_number(p, "threshold");
     },
     [](const ReportCall& call, const Transactions& t, const ReportClock&) {
       return handle_search_transactions(t, call.keyword, call.threshold);
     }},
    {"refunds", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock& c) { return handle_refunds(t, c); }},
    {"duplicate_charges", no_arguments,
     [](const ReportCall&, const Transactions& t, const ReportClock&) { return handle_duplicate_charges(t); }},
}};

// The pointer leads into the constant table, so it stays valid for the whole run. Null means that
// no handler has this id.
const Handler* find_handler(std::string_view id) {
  for (const Handler& handler : kHandlers) {
    if (handler.id == id) return &handler;
  }
  return nullptr;
}

}  // namespace

std::optional<ReportCall> report_call(std::string_view id, const json& params) {
  const Handler* handler = find_handler(id);
  if (!handler) return std::nullopt;
  ReportCall call;
  call.handler = std::string(id);
  // Starts from empty fields and sets only those this handler reads, so equal requests give equal
  // calls even when params holds extra members.
  handler->read(call, params);
  return call;
}

std::string run_report(const ReportCall& call, const Transactions& txs, const ReportClock& clock) {
  const Handler* handler = find_handler(call.handler);
  // A ReportCall can be built by hand with any id, so the lookup may fail here too.
  if (!handler) return std::string(kUnknownHandlerAnswer);
  return handler->run(call, txs, clock);
}

std::string execute_handler(std::string_view id, const json& params, const Transactions& txs,
                            const ReportClock& clock) {
  const std::optional<ReportCall> call = report_call(id, params);
  return call ? run_report(*call, txs, clock) : std::string(kUnknownHandlerAnswer);
}

}  // namespace wexo::teller::chat
