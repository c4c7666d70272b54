// Charges that repeat, over the whole history: subscriptions (the services
// paid for at a regular cadence) and recurring bills (every merchant
// charged more than once).
//
// Both name a merchant after its latest charge. Pure functions of the list
// (and the clock); they never fail.
#pragma once

#include <string>

#include "teller/chat/markdown.h"
#include "teller/chat/report_clock.h"

namespace wexo::teller::chat {

// The charges that the recurring detector finds at a monthly or longer
// cadence, still running at `clock`, that are not bills (no essential
// charge, no utility, housing, insurance or loan category) and are either
// in a subscription category (software, entertainment, fitness) or of one
// price each time; each with its yearly cost and a twelfth of it per month.
// The detector reads no merchant profile here.
std::string handle_subscriptions(const Transactions& txs, const ReportClock& clock);

// Every merchant with more than one debit: its average charge and its latest
// charge date; at most twenty by average, and their sum.
std::string handle_recurring_bills(const Transactions& txs);

}  // namespace wexo::teller::chat
