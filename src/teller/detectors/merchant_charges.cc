#include "teller/detectors/merchant_charges.h"

#include <algorithm>

#include "teller/analytics/merchant.h"
#include "teller/analytics/merchant_key_memo.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::analytics {

void MerchantCharges::add(std::string merchant, Charge charge) {
  const auto [at, added] = index_of_.try_emplace(merchant, groups_.size());
  if (added) groups_.emplace_back(std::move(merchant), std::vector<Charge>{});
  groups_[at->second].second.push_back(charge);
}

namespace {

// Over transaction values or stored records alike.
template <class Transactions, class Keep>
MerchantCharges charges_of(const Transactions& transactions, const Keep& keep) {
  MerchantCharges by_merchant;
  MerchantKeyMemo keys;
  for (const auto& tx : transactions) {
    if (finance::tx_text(tx, "status") == "pending") continue;
    const auto amount = finance::spending_amount(tx);
    if (!amount || !keep(tx, *amount)) continue;
    const std::string_view date = finance::tx_text_or_empty(tx, "date");
    if (date.empty()) continue;
    const std::string& merchant = keys.key_of(finance::tx_text_or_empty(tx, "description"));
    if (merchant.empty()) continue;
    by_merchant.add(merchant, {date, *amount});
  }
  return by_merchant;
}

}  // namespace

MerchantCharges collect_charges(const std::vector<json>& transactions,
                                const std::function<bool(const json& tx, double amount)>& keep) {
  return charges_of(transactions, keep);
}

MerchantCharges collect_charges(std::span<const finance::TxRecord> transactions,
                                const std::function<bool(const finance::TxRecord& tx, double amount)>& keep) {
  return charges_of(transactions, keep);
}

void sort_by_date(std::vector<Charge>& charges) {
  std::stable_sort(charges.begin(), charges.end(), [](const Charge& a, const Charge& b) { return a.date < b.date; });
}

}  // namespace wexo::teller::analytics
