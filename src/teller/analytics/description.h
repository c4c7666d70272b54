// The ACH fields of a bank description line: the originating company before
// "DES:", the short descriptor after it ("PAYROLL", "PAYMENT") and a one-line
// summary for display.
//
// All functions are pure and thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wexo::teller::analytics {

struct ParsedDescription {
  std::string company;     // as written before "DES:", a merchant key, or a fixed text
  std::string descriptor;  // the ACH descriptor field, trimmed; empty when there is none
  std::string summary;     // company " --- " descriptor, or the merchant key, or the description
};

// The parts of `description`. Never fails: a line without ACH fields gives
// its merchant key (normalize_merchant) as company and summary, or, when it
// has none, empty parts and the trimmed description as summary.
ParsedDescription parse_transaction_description(std::string_view description);

// The text between the first "DES:" of `text` and the first `end_marker`
// after it, untrimmed; nothing when either is missing or nothing lies
// between them. The view points into `text`.
std::optional<std::string_view> extract_between(std::string_view text, std::string_view end_marker);

// The ACH descriptor keyword of `description` (one entry of
// ACH_DES_KEYWORDS): the first keyword that the word after "DES:" begins
// with, else the first keyword written right after "DES"; nothing otherwise.
std::optional<std::string_view> extract_ach_des(std::string_view description);

}  // namespace wexo::teller::analytics
