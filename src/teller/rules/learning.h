// Rule learning: when the user overrides a transaction's category, the rule
// for the transaction's merchant is rewritten, or created once the store
// holds three transactions of that merchant with that category.
//
// Learned rules are ordinary category rules with the source "auto_learned".
// Learning keeps no state: it reads the rule table and the stored
// transactions and classifications each time. Thread-safe; two overrides of
// one merchant learning at once may both create a rule.
#pragma once

#include <string>
#include <string_view>

namespace wexo::teller::rules {

// Where a merchant key came from, and so the field its rule tests.
enum class KeyField { Counterparty, Description };

struct MerchantKey {
  std::string text;  // empty when the transaction names no merchant
  KeyField field = KeyField::Counterparty;
};

// The merchant key of a transaction: its counterparty exactly as stored when
// that is not empty; else the first three words of two letters or more of
// its description, lower-cased in ASCII, after every character other than
// an ASCII letter became a blank ("POS DEBIT 4411 SQ *GREEN LEAF" gives
// "pos debit sq"), joined with single blanks.
MerchantKey merchant_key(std::string_view description, std::string_view counterparty);

// Learns from one category override, called after the override has stored
// the transaction's new classification. Nothing is learned when the
// category or the merchant key is empty. The first learned rule (in list
// order, enabled or not) whose "contains" condition on the key's field
// covers the key (equal, or either contains the other, ASCII case ignored)
// gets the new category and subcategory as its actions and is enabled.
// Without one, and when at least three stored transactions whose
// counterparty or description contains the key have the category, a
// learned rule is created in the "default" stage with one condition: the
// key's field "contains" the key. Reports nothing; store failures end the
// learning quietly and the override stands.
void auto_learn_from_override(std::string_view description, std::string_view counterparty,
                              std::string_view category, std::string_view subcategory);

}  // namespace wexo::teller::rules
