/*
 * Collects each merchant's eligible charges, tests every group for a steady rhythm and a raised
 * price, and returns the hits as a JSON object. Both public functions run price_hikes_of, which
 * filters by transaction type through collect_charges and calls price_hike once per merchant. The
 * final order comes from the percentage text already written into each item, not from the exact
 * figure.
 */
#include "teller/detectors/price_hikes.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/calendar.h"
#include "common/money.h"
#include "teller/detectors/frequency.h"
#include "teller/detectors/merchant_charges.h"
#include "teller/detectors/shown_number.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::analytics {
namespace {

constexpr std::string_view NO_HIKE_TYPES[] = {"fee", "atm", "deposit", "interest", "transfer", "service_charge"};

// The mean gap in whole days (truncated) between neighbouring charges that
// lie at least one day apart; nothing when no pair does.
std::optional<std::int64_t> mean_gap_days(const std::vector<Charge>& sorted) {
  std::int64_t sum = 0;
  std::int64_t gaps = 0;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const auto earlier = parse_date(sorted[i - 1].date);
    const auto later = parse_date(sorted[i].date);
    // An unreadable date drops the gap on either side of it; the charges around it are not joined
    // into one longer gap.
    if (!earlier || !later) continue;
    const std::int64_t days = (std::chrono::sys_days(*later) - std::chrono::sys_days(*earlier)).count();
    if (days < 1) continue;
    sum += days;
    ++gaps;
  }
  if (gaps == 0) return std::nullopt;
  return sum / gaps;
}

std::optional<json> price_hike(const std::string& merchant, std::vector<Charge>& charges) {
  if (charges.size() < 3) return std::nullopt;
  sort_by_date(charges);
  const auto gap = mean_gap_days(charges);
  if (!gap) return std::nullopt;
  const auto frequency = frequency_for_gap(*gap);
  if (!frequency) return std::nullopt;
  // The size check above makes these three exist, and the sort makes them the oldest. With exactly
  // three charges the newest is also part of this mean: 10, 10 and 13 give 11, a rise of 2 shown
  // as 18%.
  const double old_amount = (charges[0].amount + charges[1].amount + charges[2].amount) / 3;
  const double new_amount = charges.back().amount;
  // Written as negated comparisons so that a NaN is rejected too; a positive old amount also keeps
  // the division below valid.
  if (!(new_amount > old_amount) || !(old_amount > 0)) return std::nullopt;
  const double diff = new_amount - old_amount;
  const double pct = diff / old_amount * 100;
  // Both limits must be met: 10 to 10.90 is 9% but less than 1, and 100 to 104 is 4 but less than
  // 5%.
  if (diff < 1 || pct < 5) return std::nullopt;
  return json{{"frequency", frequency->label},
              {"increase_pct", format_fixed(pct, 0) + "%"},
              {"merchant", merchant},
              {"new_amount", fmt_money(new_amount)},
              {"old_amount", fmt_money(old_amount)}};
}

// The whole percent an item shows: its text without trailing '%' signs.
double shown_percent(const json& item) {
  std::string_view text = item["increase_pct"].get_ref<const std::string&>();
  while (!text.empty() && text.back() == '%') text.remove_suffix(1);
  return shown_number(text);
}

template <class Tx>
json price_hikes_of(std::span<const Tx> transactions) {
  MerchantCharges by_merchant = collect_charges(transactions, [](const Tx& tx, double) {
    const auto tx_type = finance::tx_text(tx, "tx_type");
    // The match is exact, case included, and a transaction without a type is kept.
    return !tx_type || std::find(std::begin(NO_HIKE_TYPES), std::end(NO_HIKE_TYPES), *tx_type) == std::end(NO_HIKE_TYPES);
  });

  json items = json::array();
  for (auto& [merchant, charges] : by_merchant.groups()) {
    if (auto item = price_hike(merchant, charges)) items.push_back(std::move(*item));
  }
  // Rises of 12.4% and 11.6% both show as 12% and so tie, keeping their merchants' first-seen
  // order.
  std::stable_sort(items.begin(), items.end(),
                   [](const json& a, const json& b) { return shown_percent(a) > shown_percent(b); });
  // Taken before `items` is moved into the result.
  const std::size_t count = items.size();
  return {{"count", count}, {"price_hikes", std::move(items)}};
}

}  // namespace

json detect_price_hikes(const std::vector<json>& transactions) {
  return price_hikes_of(std::span<const json>(transactions));
}

json detect_price_hikes_over_records(std::span<const finance::TxRecord> transactions) { return price_hikes_of(transactions); }

}  // namespace wexo::teller::analytics
