// The "monthly_summary" layout.
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "common/money.h"
#include "teller/cache/transactions.h"
#include "teller/exports/escape_csv.h"
#include "teller/exports/layouts.h"

namespace wexo::teller::exports {
namespace {

constexpr std::size_t kMonthKeyLength = 7;  // "YYYY-MM"

// Both sums stay unrounded and non-negative; rounding happens as the row is written.
struct MonthTotals {
  double income = 0;
  double spending = 0;
};

// The month bound of a scope date: its first seven bytes, or nothing when the
// key is missing, not text or empty.
std::optional<std::string> month_bound(const json& scope, std::string_view key) {
  const auto text = find_text(scope, key);
  if (!text || text->empty()) return std::nullopt;
  return std::string(text->substr(0, kMonthKeyLength));
}

}  // namespace

Result<std::string> monthly_summary_csv(const json& scope) {
  auto transactions = cache::get_all_cached_transactions();
  if (!transactions) return std::move(transactions).take_error();

  std::map<std::string, MonthTotals> months;  // std::string orders by bytes
  for (const CachedTransaction& tx : *transactions) {
    // A shorter date would give a partial key that sorts and filters as if it were a month.
    if (tx.date.size() < kMonthKeyLength) continue;
    const double amount = parse_decimal(tx.amount).value_or(0);
    // The entry is created whatever the amount, so a month whose amounts are all unreadable still
    // gets a row of zeros.
    MonthTotals& totals = months[tx.date.substr(0, kMonthKeyLength)];
    if (amount > 0) {
      totals.income += amount;
    } else {
      totals.spending += std::abs(amount);
    }
  }

  const auto lower = month_bound(scope, "date_from");
  const auto upper = month_bound(scope, "date_to");
  std::string csv = kMonthlySummaryHeader;
  csv += '\n';
  for (const auto& [month, totals] : months) {
    // Bounds compare as text, month against month: "2024-03-15" becomes "2024-03" and keeps the
    // whole of March on either side. A bare "2024" as lower bound keeps "2024-01", but as upper
    // bound drops it, because the longer text sorts higher.
    if ((lower && month < *lower) || (upper && month > *upper)) continue;
    append_row(csv, {escape_csv(month), two_decimals(totals.income), two_decimals(totals.spending),
                     two_decimals(totals.income - totals.spending)});
  }
  return csv;
}

}  // namespace wexo::teller::exports
