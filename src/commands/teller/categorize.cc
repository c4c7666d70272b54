/*
 * Runs the pending categorisation and reports its counts; there is no error branch because
 * categorize_pending returns plain counts, not a Result.
 */
#include "commands/teller/categorize.h"

#include "teller/categorize/pending.h"

namespace wexo::commands::teller {

Result<json> teller_categorize_pending(const host::Call&) {
  const wexo::teller::categorize::PendingCounts counts = wexo::teller::categorize::categorize_pending();
  return json{{"classified", counts.classified}, {"llm_count", counts.llm_count},
              {"seed_overrides", counts.seed_overrides}};
}

}  // namespace wexo::commands::teller
