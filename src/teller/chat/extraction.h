// Facts read from the wording of a question: the month it speaks of, the
// merchant it names, the category it means, the amount it compares against
// and what it asks to search for.
//
// Inputs are questions trimmed and lower-cased by the engine (the category
// match lowers its input itself). Lengths are UTF-8 byte lengths. All
// functions are pure and thread-safe; none reads the transactions or the
// clock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wexo::teller::chat {

// "last_month" when the question contains "last month", else "this_month"
// when it contains "this month", else nothing.
std::optional<std::string> query_period_hint(std::string_view question);

// The merchant after the first strong phrase ("spent at ", "charges from ",
// ...) whose cleaned tail is 1 to 60 bytes, else after the first weak phrase
// (" from ", " at ", " in ") whose cleaned tail is 1 to 60 bytes and does not
// begin with a time or filler word ("this", "the", "march", ...). Cleaning
// cuts the tail at the first "?", "." or "!" and removes trailing time
// phrases (" this month", " today", ...).
std::optional<std::string> extract_merchant(std::string_view question);

// The tail after "find ", "search for ", "search ", "look for " or
// "show me " (tried in that order) that is 1 to 60 bytes and does not begin
// with "transaction", "spending" or "my ".
std::optional<std::string> extract_search_term(std::string_view question);

// The number of ASCII digits and "." right after "over $", "above $", "more
// than $", "greater than $" or "exceeding $" (the first phrase that yields a
// number); a comma ends it.
std::optional<double> extract_over_threshold(std::string_view question);

// The same after "under $", "below $", "less than $" or "cheaper than $".
std::optional<double> extract_under_threshold(std::string_view question);

// The first of the 17 spending categories (in table order, keywords in
// order) one of whose keywords the text holds as whole words, singular or
// plural ("restaurants"), the text split at every character that is not a
// letter or a number.
std::optional<std::string> match_category_keyword(std::string_view text);

}  // namespace wexo::teller::chat
