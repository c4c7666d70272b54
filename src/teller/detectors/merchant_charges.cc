/*
 * Groups charges by merchant, using a map from key to position in the group list, and sorts a list
 * of charges by date text.
 */
#include "teller/detectors/merchant_charges.h"

#include <algorithm>


namespace wexo::teller::analytics {

void MerchantCharges::add(std::string merchant, Charge charge) {
  // The map copies the key, leaving `merchant` whole for the move below.
  const auto [at, added] = index_of_.try_emplace(merchant, groups_.size());
  if (added) groups_.emplace_back(std::move(merchant), std::vector<Charge>{});
  groups_[at->second].second.push_back(charge);
}

void sort_by_date(std::vector<Charge>& charges) {
  std::stable_sort(charges.begin(), charges.end(), [](const Charge& a, const Charge& b) { return a.date < b.date; });
}

}  // namespace wexo::teller::analytics
