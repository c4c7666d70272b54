// The duplicate key of a transaction: what makes an imported row "already
// in the store".
//
// All functions are thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/result.h"

namespace wexo::teller::imports {

// `description` with ASCII letters lower-cased, only letters, digits and
// numbers of any script and white space kept (punctuation, symbols and
// ill-formed bytes dropped), and its words joined with single blanks:
// "CAFE #12,  Main St." gives "cafe 12 main st".
std::string normalize_description(std::string_view description);

// The SHA-256, as 64 lower-case hexadecimal digits, of "DATE|AMOUNT|WORDS":
// the date text unchanged, the absolute amount with two decimals and the
// normalized description. The sign of the amount does not count, so a
// charge and its refund on one day share a key.
std::string fingerprint(std::string_view date, std::string_view description, double amount);

// The same key of an amount already written as the key writes it: without
// sign, with two decimals ("4.50").
std::string fingerprint_of_cents(std::string_view date, std::string_view description, std::string_view absolute_amount);

// The keys of every stored transaction (excluded ones included), each from
// its date, description and amount text (0 when the text is no number), as
// the store is now: kept, and shared, until the store's version moves.
// Fails with the store's message when the transactions cannot be read.
using StoredKeys = std::shared_ptr<const std::unordered_set<std::string>>;
Result<StoredKeys> stored_fingerprints();

}  // namespace wexo::teller::imports
