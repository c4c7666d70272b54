// The charges of each merchant within one detector call: (date text, spent
// amount) pairs grouped by merchant key, merchants in first-seen order.
//
// The date views point into the transactions the detector was given; the
// groups live no longer than the call. Not thread-safe (one per call).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/json.h"
#include "teller/analytics/merchant_key_memo.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_record.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::analytics {

struct Charge {
  std::string_view date;
  double amount = 0;
};

class MerchantCharges {
 public:
  // Appends `charge` to the list of `merchant`.
  void add(std::string merchant, Charge charge);

  // Every merchant with its charges in the order added, merchants in the
  // order first seen.
  std::vector<std::pair<std::string, std::vector<Charge>>>& groups() { return groups_; }

 private:
  std::vector<std::pair<std::string, std::vector<Charge>>> groups_;
  std::unordered_map<std::string, std::size_t> index_of_;
};

// The charges of `transactions` (in input order) that `keep` accepts: each
// posted transaction with a spending amount (spending_amount), a non-empty
// "date" text and a non-empty merchant key (normalize_merchant of its
// "description"); `keep` sees the transaction and its spent amount. Tx is
// an analytics transaction value (json) or a stored record (TxRecord).
template <class Tx, class Keep>
MerchantCharges collect_charges(std::span<const Tx> transactions, const Keep& keep) {
  MerchantCharges by_merchant;
  MerchantKeyMemo keys;
  for (const Tx& tx : transactions) {
    if (finance::tx_text(tx, "status") == std::optional<std::string_view>("pending")) continue;
    const auto amount = finance::spending_amount(tx);
    if (!amount || !keep(tx, *amount)) continue;
    const std::string_view date = finance::tx_text_or_empty(tx, "date");
    if (date.empty()) continue;
    const std::string& merchant = finance::merchant_key_of(tx, keys);
    if (merchant.empty()) continue;
    by_merchant.add(merchant, {date, *amount});
  }
  return by_merchant;
}

// `charges` sorted by date text, oldest first; stable.
void sort_by_date(std::vector<Charge>& charges);

}  // namespace wexo::teller::analytics
