/*
 * Splits a bank description into company, descriptor and display summary, falling back to the
 * merchant key when the ACH fields are incomplete. The "DES:" searches for company and descriptor
 * are case-sensitive, while extract_ach_des works on an upper-case copy.
 */
#include "teller/analytics/description.h"

#include "common/text.h"
#include "teller/analytics/merchant.h"

namespace wexo::teller::analytics {
namespace {

// The descriptor ends at the first of these that is found after "DES:".
constexpr std::string_view DESCRIPTOR_END_MARKERS[] = {"INDN:", "ID:", " CO"};

// The text before "DES:" (or "DES :") when it does not start the line.
std::string_view company_part(std::string_view d) {
  for (std::string_view marker : {std::string_view("DES:"), std::string_view("DES :")}) {
    const std::size_t at = d.find(marker);
    if (at != std::string_view::npos && at > 0) return trim(d.substr(0, at));
  }
  return {};
}

// "ACME CO DES:PAYROLL ID:123" has no "INDN:", so "ID:" ends the field and the result is
// "PAYROLL".
std::string_view descriptor_part(std::string_view d) {
  for (std::string_view marker : DESCRIPTOR_END_MARKERS) {
    if (const auto between = extract_between(d, marker)) return trim(*between);
  }
  return {};
}

}  // namespace

std::optional<std::string_view> extract_between(std::string_view text, std::string_view end_marker) {
  const std::size_t des = text.find("DES:");
  if (des == std::string_view::npos) return std::nullopt;
  // Skips the four characters of "DES:", so an end marker before it is not considered.
  const std::size_t start = des + 4;
  const std::size_t end = text.find(end_marker, start);
  if (end == std::string_view::npos || end == start) return std::nullopt;
  return text.substr(start, end - start);
}

ParsedDescription parse_transaction_description(std::string_view description) {
  const std::string_view d = trim(description);
  const std::string_view company = company_part(d);
  const std::string_view descriptor = descriptor_part(d);
  if (!company.empty() && !descriptor.empty()) {
    // Leading colons are dropped from the summary only: "DES::PAYROLL ID:1" keeps ":PAYROLL" as
    // descriptor and shows "PAYROLL".
    std::string_view shown = descriptor;
    while (!shown.empty() && shown.front() == ':') shown.remove_prefix(1);
    return {std::string(company), std::string(descriptor), std::string(company) + " --- " + std::string(trim(shown))};
  }
  // Must precede normalize_merchant, which would drop "ONLINE" and "BANKING" as noise words.
  if (ascii_lower(d).starts_with("online banking transfer")) {
    return {"Online Banking", "Transfer between accounts", "Transfer between your accounts"};
  }
  std::string key = normalize_merchant(d);
  // "POS 1234" leaves no key, because both words are dropped, so the line itself is shown.
  if (key.empty()) return {"", "", std::string(d)};
  return {key, "", key};
}

std::optional<std::string_view> extract_ach_des(std::string_view description) {
  const std::string upper = ascii_upper(description);
  if (const std::size_t des = upper.find("DES:"); des != std::string::npos) {
    const std::string_view rest = std::string_view(upper).substr(des + 4);
    // A blank right after "DES:" makes this word empty, and the search goes on to the second form.
    const std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
    if (!word.empty()) {
      for (std::string_view keyword : ACH_DES_KEYWORDS) {
        // Returns the list's entry, since a view into `upper` would dangle after the return.
        if (word.starts_with(keyword)) return keyword;
      }
    }
  }
  std::string pattern;
  for (std::string_view keyword : ACH_DES_KEYWORDS) {
    pattern.assign("DES").append(keyword);
    if (upper.find(pattern) != std::string::npos) return keyword;
  }
  return std::nullopt;
}

}  // namespace wexo::teller::analytics
