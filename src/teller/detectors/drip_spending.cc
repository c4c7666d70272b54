/*
 * Groups small charges by merchant, turns each group that passes the drip thresholds into a JSON
 * item, then sorts the items and totals them. `collect_charges` applies the per-charge limits and
 * `drip` the per-merchant ones. Sorting and summing read the money back from the finished items,
 * so both work on the amounts as shown.
 */
#include "teller/detectors/drip_spending.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/calendar.h"
#include "common/money.h"
#include "teller/detectors/merchant_charges.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::analytics {
namespace {

constexpr double kMaxCharge = 50;
constexpr double kMaxMean = 30;
constexpr std::size_t kMinCharges = 5;
constexpr double kMinPerMonth = 3;

bool is_drip_type(std::string_view tx_type) {
  return tx_type.empty() || tx_type == "pos" || tx_type == "card_payment" || tx_type == "digital_payment";
}

// Reorders `charges` in place. The count and mean are tested first, so most work on dates is
// spared for groups that fail them. Six charges of 10 over 45 days give 1.5 months, 4 charges a
// month, 40 monthly and 480 yearly.
std::optional<json> drip(const std::string& merchant, std::vector<Charge>& charges) {
  const std::size_t count = charges.size();
  if (count < kMinCharges) return std::nullopt;
  double sum = 0;
  for (const Charge& c : charges) sum += c.amount;
  const double mean = sum / static_cast<double>(count);
  if (mean > kMaxMean) return std::nullopt;
  sort_by_date(charges);
  const auto first = parse_date(charges.front().date);
  const auto last = parse_date(charges.back().date);
  // Only the two end dates are parsed; if either does not read, there is no span to divide by and
  // the merchant is left out.
  if (!first || !last) return std::nullopt;
  const auto span = (std::chrono::sys_days(*last) - std::chrono::sys_days(*first)).count();
  const double months = static_cast<double>(std::max<decltype(span)>(span, 1)) / 30;
  // A burst within 29 days is rejected here, since 29 / 30 is below 1 and would be scaled up to a
  // monthly rate that was not observed.
  if (months < 1) return std::nullopt;
  const double per_month = static_cast<double>(count) / months;
  if (per_month < kMinPerMonth) return std::nullopt;
  const double monthly = mean * per_month;
  return json{{"annual_total", fmt_money(monthly * 12)},
              {"avg_amount", fmt_money(mean)},
              {"frequency_per_month", format_fixed(per_month, 1)},
              {"merchant", merchant},
              {"monthly_total", fmt_money(monthly)},
              {"occurrences", count}};
}

// Needs a string member at `key`, as `drip` writes it; `get_ref` throws on another type.
double shown_money(const json& item, const char* key) { return parse_money(item[key].get_ref<const std::string&>()); }

template <class Tx>
json drip_spending_of(std::span<const Tx> transactions) {
  MerchantCharges by_merchant = collect_charges(transactions, [](const Tx& tx, double amount) {
    return is_drip_type(finance::tx_text_or_empty(tx, "tx_type")) && amount <= kMaxCharge;
  });

  json items = json::array();
  for (auto& [merchant, charges] : by_merchant.groups()) {
    if (auto item = drip(merchant, charges)) items.push_back(std::move(*item));
  }
  std::stable_sort(items.begin(), items.end(), [](const json& a, const json& b) {
    return shown_money(a, "annual_total") > shown_money(b, "annual_total");
  });
  // Adding shown amounts keeps the summary equal to the sum of the listed rows: three totals of
  // 100.004 add up as 100.00 each to 300.00, not 300.01.
  double total_annual = 0;
  double total_monthly = 0;
  for (const json& item : items) {
    total_annual += shown_money(item, "annual_total");
    total_monthly += shown_money(item, "monthly_total");
  }
  return {{"drip_charges", std::move(items)},
          {"summary", {{"total_annual", fmt_money(total_annual)}, {"total_monthly", fmt_money(total_monthly)}}}};
}

}  // namespace

json detect_drip_spending(const std::vector<json>& transactions) {
  return drip_spending_of(std::span<const json>(transactions));
}

json detect_drip_spending_over_records(std::span<const finance::TxRecord> transactions) { return drip_spending_of(transactions); }

}  // namespace wexo::teller::analytics
