// The monthly anomalies as the page reads them: the findings of
// detect_anomalies over the stored transactions, as insight objects.
#pragma once

#include <cstddef>

#include "common/json.h"
#include "teller/anomalies/detect.h"

namespace wexo::teller::anomalies {

// One finding as the page's insight object: "amount_involved", "category"
// (""), "confidence" ("high" from a score of 0.75, else "medium"),
// "description", "detail" (the description again), "potential_savings_annual"
// and "potential_savings_monthly" (0), "severity" (the score), "title",
// "type" (the kind). Values that are not finite become null.
json to_insight(const Anomaly& anomaly);

// {"insights": [...]}: at most `limit` findings over the common loader's
// transactions, each carrying its stored classification's category. Never
// fails: a store that cannot be read is logged and counts as empty. Takes
// the store's lock once, for the reading of the whole history.
json anomaly_insights(std::size_t limit);

}  // namespace wexo::teller::anomalies
