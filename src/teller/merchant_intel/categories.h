// From a merchant profile to one category of the category list:
// canonicalisation maps the profile's display category onto the list (older
// and coarser names, and "Financial" by merchant type and functional group),
// refinement corrects the result from the transaction's bank description and
// counterparty (debt collections, payroll, card and bill payments, transfers
// between own accounts). All return new text and change no profile; the two
// steps are pure, and every function is thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wexo::teller::merchant_intel {

// The category of the list for a profile's display category, merchant type
// and functional group. Names outside the mapping, inside the list or not,
// pass unchanged.
std::string canonicalize_category_with_fg(std::string_view display_category, std::string_view merchant_type,
                                          std::string_view functional_group);

// `category` corrected from the bank description and the counterparty name
// (the counterparty counts only for debt collections). The amount plays no
// part.
std::string refine_category_with_context(std::string_view category, std::string_view description,
                                         std::string_view counterparty);

// The refined canonical category of the profile that lookup finds for
// `merchant` (a merchant key; a fuzzy match that needs confirmation counts),
// or none when no profile matches. Loads the store first.
std::optional<std::string> lookup_category_with_context(std::string_view merchant, std::string_view description,
                                                        std::string_view counterparty);

}  // namespace wexo::teller::merchant_intel
