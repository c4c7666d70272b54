// Money that came back or went out twice: the credits of the last 90 days
// that are not pay, and pairs of debits from one merchant for one amount
// within three days of each other.
//
// Handlers are pure functions of the list and the clock; they never fail.
#pragma once

#include <string>

#include "teller/chat/markdown.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {

// Credits dated on or after the local date 90 days before now, except pay
// (a category containing "income", a description containing "payroll",
// "salary" or "direct dep", both lower-cased); at most twenty rows.
std::string handle_refunds(const Transactions& txs, const ReportClock& clock);

// Pairs of debits with one merchant_key and one amount in cents whose dates
// lie at most three days apart, the earlier in the list first; at most
// fifteen rows.
std::string handle_duplicate_charges(const Transactions& txs);

}  // namespace wexo::teller::chat
