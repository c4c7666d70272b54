// Findings about the newest month of spending: a category that overtook
// another, a category that spiked against its recent average, a merchant
// back after a long silence, a large first charge, several charges at one
// merchant on one day and, when fewer than three of those exist, a few plain
// highlights of the month.
//
// Pure and thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "teller/anomalies/context.h"
#include "teller/finance/categories.h"
#include "teller/types.h"

namespace wexo::teller::anomalies {

struct Anomaly {
  std::string title;
  std::string description;
  std::string_view kind;  // "category_flip", "mom_spike", "dormant_return", "first_time_large",
                          // "same_day_cluster", "top_visits", "biggest_charge" or "top_category"
  double amount = 0;      // the money the finding is about
  double score = 0;       // 0.45 to 0.9; orders the findings
};

// At most `limit` findings about the newest month that has data, best
// first (by score, then amount), no two with the same title. An empty list
// gives none. The category of a transaction comes from `intelligence`
// alone; its own `category` field is not read.
std::vector<Anomaly> detect_anomalies(const std::vector<CachedTransaction>& transactions,
                                      const finance::IntelligenceMap& intelligence, std::size_t limit);

// The same over a context already built (ContextBuilder), for records that
// were streamed rather than listed.
std::vector<Anomaly> detect_anomalies(const AnomalyContext& context, std::size_t limit);

}  // namespace wexo::teller::anomalies
