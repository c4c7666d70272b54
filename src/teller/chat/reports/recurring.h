// Charges that repeat, over the whole history: subscriptions (repeated
// charges of nearly one amount, or in a subscription-like category) and
// recurring bills (every merchant charged more than once).
//
// Both group debits by merchant_key of the description and name a group
// after its latest charge. Pure functions of the list; they never fail.
#pragma once

#include <string>

#include "teller/chat/markdown.h"

namespace wexo::teller::chat {

// Groups of two or more debits whose amounts spread by less than 35% of the
// largest, or whose latest charge has a subscription category; each with
// its average charge as the monthly cost and twelve times it per year.
std::string handle_subscriptions(const Transactions& txs);

// Every merchant with more than one debit: its average charge and its latest
// charge date; at most twenty by average, and their sum.
std::string handle_recurring_bills(const Transactions& txs);

}  // namespace wexo::teller::chat
