// The subcategory label of a transaction inside its category ("Flights",
// "Streaming Video", "Rideshare", "Pharmacy", "Wholesale Club"), from fixed
// keyword groups searched in the lower-cased description and counterparty.
//
// Pure and thread-safe.
#pragma once

#include <span>
#include <string_view>

namespace wexo::teller::analytics {

// One keyword of a group. Most are plain substrings, matched as written,
// trailing blank included ("delta "); a few short ones ("nsf", "atm") must
// stand as a whole word, because as substrings they hit ordinary words
// ("transfer", "treatment") and mislabel them.
struct Keyword {
  std::string_view text;
  bool whole_word = false;

  constexpr Keyword(const char* substring) : text(substring) {}
  constexpr Keyword(std::string_view text, bool whole_word) : text(text), whole_word(whole_word) {}
};

// A keyword that must stand as a whole word (no ASCII letter on either side).
constexpr Keyword word(std::string_view text) { return Keyword(text, true); }

// True at the first keyword found in `text`, or in `second` when `second` is
// not empty; exact and case-sensitive.
bool has_kw(std::string_view text, std::string_view second, std::span<const Keyword> keywords);

// The label of the first keyword group of `category` (exact name) that
// matches the description or the counterparty (both lower-cased, A-Z only),
// or the category's own last label when none does. A category without rules
// gives the empty text. The result is a constant.
std::string_view infer_subcategory(std::string_view category, std::string_view description,
                                   std::string_view counterparty);

}  // namespace wexo::teller::analytics
