// Semantic versions of the program, as an update manifest names them:
// MAJOR.MINOR.PATCH, optionally followed by "-" and dot-separated
// pre-release identifiers and by "+" and build metadata.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace wexo::host::updater {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // empty for a release
  // Build metadata is accepted and dropped: it plays no part in precedence.
};

// Parses `text` ("1.4.0", "2.0.0-beta.2+linux"). Numbers have no leading
// zeros; identifiers are non-empty runs of ASCII letters, digits and "-".
// Fails with "\"TEXT\" is not a semantic version".
Result<SemanticVersion> parse_version(std::string_view text);

// Negative, zero or positive as `a` precedes, equals or follows `b`: the
// numbers in order, then a pre-release before its release, then the
// pre-release identifiers one by one (numeric ones by value and before
// alphanumeric ones, which compare as ASCII text; a shorter list that is a
// prefix of the other comes first).
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace wexo::host::updater
