/*
 * Joins store and merchant fingerprints, read at the moment of the call, into key texts, so stale
 * results are not deleted here: a changed part gives a different key, which the stored one no
 * longer matches.
 */
#include "teller/smart/cache_keys.h"

#include "teller/cache/fingerprints.h"
#include "teller/cache/manual_income.h"
#include "teller/merchant_intel/store.h"
#include "teller/smart/snapshot.h"

namespace wexo::teller::smart {

std::string fingerprint_or_empty(const Result<std::string>& fingerprint) {
  return fingerprint ? *fingerprint : std::string();
}

AnalysisKeyParts analysis_key_parts() {
  // The order must follow the fields of AnalysisKeyParts: all four are strings, so a swap would
  // compile and silently mislabel them.
  return {fingerprint_or_empty(cache::transaction_fingerprint()), merchant_intel::revision_token(),
          fingerprint_or_empty(cache::intelligence_fingerprint()), cache::manual_income_fingerprint()};
}

std::string analysis_cache_key(const AnalysisKeyParts& parts) {
  return parts.transactions + '|' + parts.merchants + '|' + parts.classifications + '|' + parts.manual_income + '|' +
         std::string(kCategorizerVersion);
}

std::string analysis_cache_key() { return analysis_cache_key(analysis_key_parts()); }

// Manual income and kCategorizerVersion are not part of this key, so a change to either does not
// by itself alter it.
std::string insights_cache_key() {
  return fingerprint_or_empty(cache::transaction_fingerprint()) + '|' + merchant_intel::revision_token() + '|' +
         fingerprint_or_empty(cache::intelligence_fingerprint());
}

}  // namespace wexo::teller::smart
