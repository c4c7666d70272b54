/*
 * Parses semantic versions and orders them by precedence. parse_version cuts the text from the
 * right, first the build metadata and then the pre-release, until three numbers are left.
 * compare_versions relies on the parser having refused leading zeros, which lets
 * compare_identifiers order numeric identifiers of any length without converting them.
 */
#include "host/updater/version.h"

#include <algorithm>
#include <charconv>

#include "common/text.h"

namespace wexo::host::updater {
namespace {

bool is_numeric(std::string_view identifier) {
  return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), is_ascii_digit);
}

bool is_identifier(std::string_view identifier) {
  return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '-';
  });
}

// A version number: digits without a leading zero, within 64 bits.
bool read_number(std::string_view digits, std::uint64_t& out) {
  if (!is_numeric(digits) || (digits.size() > 1 && digits.front() == '0')) return false;
  // A number above 18446744073709551615 makes from_chars report an error, so it is refused rather
  // than wrapped.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  return error == std::errc() && end == digits.data() + digits.size();
}

int compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_numeric = is_numeric(a);
  const bool b_numeric = is_numeric(b);
  if (a_numeric && b_numeric) {
    // Without leading zeros, the longer number is the larger.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Digit runs of equal length sort as text just as they do by value.
    return a.compare(b);
  }
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;
  return a.compare(b);
}

}  // namespace

Result<SemanticVersion> parse_version(std::string_view text) {
  const auto refuse = [text] { return fail("\"" + std::string(text) + "\" is not a semantic version"); };
  std::string_view rest = text;
  // The "+" is cut first because metadata may contain "-": 1.0.0+a-b has no pre-release.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    for (std::string_view part : split_at(rest.substr(plus + 1), ".")) {
      if (!is_identifier(part)) return refuse();
    }
    rest = rest.substr(0, plus);
  }
  SemanticVersion version;
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    for (std::string_view part : split_at(rest.substr(dash + 1), ".")) {
      // Leading zeros are refused here but not in metadata: 1.0.0-01 fails, 1.0.0+01 passes.
      if (!is_identifier(part) || (is_numeric(part) && part.size() > 1 && part.front() == '0')) return refuse();
      version.pre_release.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  const std::vector<std::string_view> numbers = split_at(rest, ".");
  if (numbers.size() != 3 || !read_number(numbers[0], version.major) || !read_number(numbers[1], version.minor) ||
      !read_number(numbers[2], version.patch)) {
    return refuse();
  }
  return version;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  for (const auto& [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // For 1.0.0 against 1.0.0-beta this is 1 - 0, so the release comes later; two releases give 0.
    return static_cast<int>(a.pre_release.empty()) - static_cast<int>(b.pre_release.empty());
  }
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const int order = compare_identifiers(a.pre_release[i], b.pre_release[i]); order != 0) return order < 0 ? -1 : 1;
  }
  if (a.pre_release.size() == b.pre_release.size()) return 0;
  // All shared identifiers are equal, so 1.0.0-beta precedes 1.0.0-beta.2.
  return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

}  // namespace wexo::host::updater
