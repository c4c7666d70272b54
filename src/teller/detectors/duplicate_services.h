// Duplicate services: two or more running, cancellable recurring charges
// that serve one purpose (the same functional group of their merchant
// profiles, such as "Video Streaming"), and what a year would be saved by
// keeping only the dearest of them.
//
// The result object: "duplicate_groups", largest saving first, each with
// "category" (of the group's first charge, or "Uncategorized"),
// "functional_group", "services" (per charge its "merchant", "amount",
// "frequency" and "annual_cost", null where the charge lacks one) and
// "potential_savings" ("$0.00" form); and "count", the number of groups.
//
// Pure; holds no state, never fails, may run on any thread at once.
#pragma once

#include <vector>

#include "common/json.h"

namespace wexo::teller::analytics {

// The duplicate services among the charges of `recurring` (a result of
// detect_recurring; only its "recurring_charges" are read, and
// `transactions` are not looked at), or, when `recurring` is null, among
// those that detect_recurring finds in `transactions`.
json detect_duplicate_services_with(const std::vector<json>& transactions, const json* recurring);

}  // namespace wexo::teller::analytics
