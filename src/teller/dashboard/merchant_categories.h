// The categories that the live dashboard shows: derived afresh from merchant
// intelligence and the sign rules for every transaction whose merchant has a
// profile, the user's manual choices winning over them.
#pragma once

#include <cstddef>
#include <string>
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

struct MerchantPass {
  finance::CategoryMap categories;     // transaction id to the sign-guarded category
  finance::CategoryMap display_names;  // transaction id to the profile's non-empty display name
  std::size_t unique_merchants = 0;    // merchant keys looked up, those without a profile included
};

// For each transaction whose description gives a merchant key with a
// profile: the profile's category made canonical, refined from description
// and counterparty, then corrected by the sign guard against the amount
// (0 when it does not read) on the account's type. Each merchant key is
// looked up once per call. Thread-safe (merchant_intel::lookup).
MerchantPass merchant_pass(const std::vector<TellerTransaction>& txs, const AccountTypes& account_types);

// `stored` maps a transaction id to its stored classification's category.

// The merchant categories, with the stored category of every transaction in
// `manual_overrides` that has a stored classification put in their place, and
// the stored category of every other classified transaction that no merchant
// profile placed.
finance::CategoryMap shown_categories(finance::CategoryMap merchant_categories, const finance::CategoryMap& stored,
                                      const std::unordered_set<std::string>& manual_overrides);

// The classifications to write back: one per transaction with a merchant
// category, unless the user chose its category or its stored classification
// already has that category. The kind (income, expense, transfer) comes from
// the category, the amount, the bank's type and the account's type, and is
// both `tx_type` and `tx_subtype`; the subcategory is inferred from the
// description and counterparty. In transaction order, each id once.
std::vector<TxIntelligence> classifications_to_write(const std::vector<TellerTransaction>& txs,
                                                     const finance::CategoryMap& merchant_categories,
                                                     const finance::CategoryMap& stored,
                                                     const std::unordered_set<std::string>& manual_overrides,
                                                     const AccountTypes& account_types);

}  // namespace wexo::teller::dashboard
