// Recurring charges: the subscriptions, bills and other charges that repeat
// at a regular interval, with their typical amount, frequency, last and next
// date, yearly cost, and whether each is still running, essential and
// cancellable.
//
// The result object:
//   "recurring_charges"  charge records, dearest per year first, each with
//     "merchant" (the merchant key), "amount" (mean charge, "$0.00" form),
//     "frequency", "last_charged", "next_expected" (empty when the last date
//     does not read), "annual_cost", "occurrences", "cancellable",
//     "is_essential", "is_active", "ach_des" (the ACH descriptor keyword, or
//     empty), "category" and "functional_group" (the merchant profile's, or
//     empty without an accepted profile);
//   "summary"  "count" and "total_active" (running charges), "total_all",
//     "total_annual_cost" and "total_monthly_cost" of the running charges.
//
// Pure functions of their arguments (and, for the first form, of the
// merchant store and today's date); they hold no state, never fail and may
// run on any thread at once.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "teller/detectors/frequency.h"
#include "teller/finance/tx_record.h"
#include "teller/merchant_intel/profile.h"

namespace wexo::teller::analytics {

// The merchant profile for a merchant key, or none.
using ProfileLookup = std::function<std::optional<merchant_intel::MerchantProfile>(std::string_view key)>;

// The recurring charges of `transactions` (analytics transaction values),
// with profiles from merchant_intel::lookup and activity counted up to
// today's local date.
json detect_recurring(const std::vector<json>& transactions);

// The same with the profiles of `lookup` (called at most once per merchant
// key) and `today` as the day that activity is counted up to.
json detect_recurring(const std::vector<json>& transactions, const ProfileLookup& lookup,
                      std::chrono::year_month_day today);

// The same over stored records (tx_record.h).
json detect_recurring(std::span<const finance::TxRecord> transactions, const ProfileLookup& lookup,
                      std::chrono::year_month_day today);

// True when a merchant profile named `display_name` may stand for the
// merchant key `key`: a non-empty name whose upper-cased form and the key
// share a leading part that is the whole of the shorter one or at least
// 70 % of the longer one's length in bytes.
bool profile_resembles_key(std::string_view display_name, std::string_view key);

}  // namespace wexo::teller::analytics
