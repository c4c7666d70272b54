// The categories that the live dashboard shows: derived afresh from merchant
// intelligence and the sign rules for every transaction whose merchant has a
// profile, the user's manual choices winning over them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/json.h"
#include "teller/account_types.h"
#include "teller/finance/categories.h"
#include "teller/types.h"

namespace wexo::teller::dashboard {

// Account id to type of the account rows: each row whose "id" is a text, with
// its "type" text or the empty text.
AccountTypes account_types_of(const std::vector<json>& account_rows);

// What the pass reads of a merchant's profile: its category made canonical
// (from the display category, merchant type and functional group alone),
// and its display name.
struct ProfileFields {
  std::string canonical_category;
  std::string display_name;
};

// Merchant key to its profile's fields, or none: each distinct merchant once.
using MerchantFields = std::unordered_map<std::string, std::optional<ProfileFields>>;

// Each transaction's merchant display name by its position in the list the
// pass read, viewing MerchantFields; null where it has none. A pointer per
// transaction, where a table keyed by id took seven times as much.
using DisplayNames = std::vector<const std::string*>;

// Each transaction's category by its position in the list, viewing `texts`,
// where each distinct category is held once; null where it has none.
struct ShownCategories {
  std::unordered_set<std::string> texts;
  std::vector<const std::string*> at;
};

// The text equal to `category` among `categories.texts`, added when missing.
const std::string* category_text(ShownCategories& categories, std::string category);

struct MerchantPass {
  ShownCategories categories;  // transaction id to the sign-guarded category
  // Transaction id to the profile's non-empty display name; valid while
  // `merchants` and the transactions the pass read live, unmoved.
  DisplayNames display_names;
  MerchantFields merchants;  // every merchant key looked up, those without a profile included
};

// For each transaction whose description gives a merchant key with a
// profile: the profile's category made canonical, refined from description
// and counterparty, then corrected by the sign guard against the amount
// (0 when it does not read) on the account's type. Each merchant key is
// looked up once per call. Thread-safe (merchant_intel::lookup).
// Both tables have one entry per transaction of `txs`.
MerchantPass merchant_pass(const std::vector<TellerTransaction>& txs, const AccountTypes& account_types);

// `stored` maps a transaction id to its stored classification's category.


// The merchant categories made the shown ones, in place, for each of `txs`:
// the stored category when the transaction is in `manual_overrides` and has
// a stored classification, else its merchant category, else its stored
// category. `merchant_categories` has one entry per transaction of `txs`.
ShownCategories shown_categories(const std::vector<TellerTransaction>& txs, ShownCategories merchant_categories,
                                 const finance::CategoryMap& stored,
                                 const std::unordered_set<std::string>& manual_overrides);

// The category of the transaction at `position`, or none (also past the end).
const std::string* shown_category(const ShownCategories& shown, std::size_t position);

// The classifications to write back: one per transaction with a merchant
// category, unless the user chose its category or its stored classification
// already has that category. The kind (income, expense, transfer) comes from
// the category, the amount, the bank's type and the account's type, and is
// both `tx_type` and `tx_subtype`; the subcategory is inferred from the
// description and counterparty. In transaction order, each id once.
std::vector<TxIntelligence> classifications_to_write(const std::vector<TellerTransaction>& txs,
                                                     const ShownCategories& merchant_categories,
                                                     const finance::CategoryMap& stored,
                                                     const std::unordered_set<std::string>& manual_overrides,
                                                     const AccountTypes& account_types);

}  // namespace wexo::teller::dashboard
