// The keys under which smart analysis and the insights keep their results
// in the store's single-row caches: the fingerprints of what each result is
// computed from, joined with "|" as plain text (not hashed).
//
// Each reads the store and the merchant store; a fingerprint that cannot be
// read (the store did not open) enters as the empty text, so a key always
// comes back. Thread-safe.
#pragma once

#include <string>

#include "common/result.h"

namespace wexo::teller::smart {

// The fingerprint text, or the empty text when it could not be computed.
std::string fingerprint_or_empty(const Result<std::string>& fingerprint);

// The four changing parts of the analysis cache key, as read now.
struct AnalysisKeyParts {
  std::string transactions, merchants, classifications, manual_income;
};
AnalysisKeyParts analysis_key_parts();

// transaction fingerprint | merchant revision | classification fingerprint
// | manual income fingerprint | "v2-sign-aware", of `parts`, or as read now.
std::string analysis_cache_key(const AnalysisKeyParts& parts);
std::string analysis_cache_key();

// transaction fingerprint | merchant revision | classification fingerprint.
std::string insights_cache_key();

}  // namespace wexo::teller::smart
