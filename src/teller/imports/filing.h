// How an imported row is filed: under which account, with which sign, and
// with which classification. The file speaks for the person: the account it
// names holds the row, and the category it gives stands as the person's own
// choice, which the categoriser never replaces and an edit still can.
//
// Pure and thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "teller/types.h"

namespace wexo::teller::imports {

// The account and amount of one row. `chosen_account` is the account the
// commit was told to use for every row; without one the row goes to the
// imported account of its `account_name` (imported_account_id). `amount` is
// the mapped amount, money out negative; on an imported credit account it
// is stored with the card's sign (a charge positive), as a bank sends it.
struct RowFiling {
  std::string account_id;
  std::string amount;
};
RowFiling file_row(const std::optional<std::string>& chosen_account, std::string_view account_name,
                   std::string_view amount);

// The classification that the file's `category` (trimmed) gives the stored
// row `tx` of an account of type `account_type`: that category with the
// sign-aware type of finance::classify_tx_type and no subtype; nothing when
// the file gives no category.
std::optional<TxIntelligence> file_classification(const CachedTransaction& tx, std::string_view account_type,
                                                  std::string_view category);

// file_classification for the rows of one commit, whose amounts are
// written with two decimals ("-4.50", never "-0.00"): the type that depends
// on the category, the row's type, the account type and the amount's sign
// is found once for each of them. Used by one thread at a time.
class FileClassifier {
 public:
  std::optional<TxIntelligence> classify(const CachedTransaction& tx, std::string_view account_type,
                                         std::string_view category);

 private:
  std::unordered_map<std::string, std::string> types_;  // by category, row type, account type and sign
};

}  // namespace wexo::teller::imports
