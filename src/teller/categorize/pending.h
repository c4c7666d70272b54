// Bringing the stored classifications of all transactions up to date in one
// pass: transactions whose merchant has a profile get the profile's category
// wherever their stored one differs (a seed override), and transactions that
// no profile places and that have no
// classification, or only "Uncategorized", go through the categoriser
// (categoriser.h) in one call. New classifications are written in one batch
// with save_tx_intelligence, seed overrides first; "Uncategorized" answers
// are not written, so those transactions are asked about again next time.
// A transaction whose category the user chose (a "category_override" edit)
// is left as it is, as the live dashboard leaves it, and so is a classified
// imported row whose file gave its category (cache::own_category_tx_ids).
#pragma once

#include <cstdint>

namespace wexo::teller::categorize {

struct PendingCounts {
  std::int64_t classified = 0;      // records handed to save_tx_intelligence
  std::int64_t llm_count = 0;       // transactions handed to the categoriser
  std::int64_t seed_overrides = 0;  // records that came from merchant profiles

  bool operator==(const PendingCounts&) const = default;
};

// Runs the pass over the stored transactions and logs "[Teller]
// categorize_pending: saved N (S seed overrides, L LLM results)". Store
// reads that fail count as empty data (the store logs them); never fails.
// Blocking (store calls, at most one model request).
PendingCounts categorize_pending();

}  // namespace wexo::teller::categorize
