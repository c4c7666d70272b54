/*
 * Totals spending and income in one pass over the transactions and breaks the spending down by
 * category. One template serves both JSON values and stored records, reading fields through
 * tx_text and amounts through the finance sign rules; the two public functions only choose the
 * element type and the bounds. Sums stay doubles until the result is built, where they become
 * money texts.
 */
#include "teller/detectors/spending.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "common/money.h"
#include "teller/finance/categories.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::analytics {
namespace {

using finance::tx_text;
using finance::tx_text_or_empty;

constexpr std::string_view EXCLUDED_SPENDING_CATEGORIES[] = {"Tax",         "Income",        "Investments",
                                                             "Loan & Debt", "Uncategorized", "Transfers & Fees"};

bool is_excluded_spending(std::string_view category) {
  return std::find(std::begin(EXCLUDED_SPENDING_CATEGORIES), std::end(EXCLUDED_SPENDING_CATEGORIES), category) !=
         std::end(EXCLUDED_SPENDING_CATEGORIES);
}

struct CategoryTotal {
  std::string category;
  double amount = 0;
  std::size_t count = 0;
};

template <class Tx>
json spending_of(std::span<const Tx> transactions, std::optional<std::string_view> start,
                 std::optional<std::string_view> end) {
  std::vector<CategoryTotal> totals;  // in first-seen order
  // Maps a category to its slot in `totals`. The keys are views, so the category texts of the
  // transactions must stay in place during the pass; `totals` owns its copies.
  std::unordered_map<std::string_view, std::size_t> index_of;
  double spending = 0;
  double income = 0;
  std::string_view earliest;
  std::string_view latest;
  static const finance::IncomeOverrides kNoOverrides;
  for (const Tx& tx : transactions) {
    if (tx_text(tx, "status") == std::optional<std::string_view>("pending")) continue;
    const std::string_view date = tx_text_or_empty(tx, "date");
    // Empty text sorts before a non-empty bound, so an undated transaction is dropped when a start
    // is given but kept when only an end is.
    if (start && date < *start) continue;
    if (end && date > *end) continue;
    if (!date.empty()) {
      if (earliest.empty() || date < earliest) earliest = date;
      if (latest.empty() || date > latest) latest = date;
    }
    const std::string_view category = tx_text(tx, "category").value_or(finance::kUncategorized);
    if (const auto spent = finance::spending_amount(tx); spent && !is_excluded_spending(category)) {
      // The offered index is the next free slot, so a new category must be appended at once to
      // keep map and vector in step.
      auto [at, added] = index_of.try_emplace(category, totals.size());
      if (added) totals.push_back({std::string(category)});
      totals[at->second].amount += *spent;
      totals[at->second].count += 1;
      spending += *spent;
    }
    if (const auto received = finance::income_amount_with_overrides(tx, kNoOverrides);
        received && category != "Transfers & Fees") {
      income += *received;
    }
  }

  json entries = json::array();
  for (const CategoryTotal& t : totals) {
    // Guards the division when nothing was spent. With $30 and $10 in two categories the shares
    // are 75.0% and 25.0%.
    const double share = spending > 0 ? t.amount / spending * 100 : 0;
    entries.push_back({{"amount", fmt_money(t.amount)},
                       {"category", t.category},
                       {"percentage", format_fixed(share, 1) + "%"},
                       {"transaction_count", t.count}});
  }
  // Compared as shown, so categories equal to the cent tie.
  std::stable_sort(entries.begin(), entries.end(), [](const json& a, const json& b) {
    return parse_money(a["amount"].get_ref<const std::string&>()) >
           parse_money(b["amount"].get_ref<const std::string&>());
  });
  return {{"date_range", {{"from", earliest}, {"to", latest}}},
          {"net", fmt_money(income - spending)},
          {"spending_by_category", std::move(entries)},
          {"total_income", fmt_money(income)},
          {"total_spending", fmt_money(spending)}};
}

}  // namespace

json analyze_spending(const std::vector<json>& transactions, std::optional<std::string_view> start,
                      std::optional<std::string_view> end) {
  return spending_of(std::span<const json>(transactions), start, end);
}

json analyze_spending_over_records(std::span<const finance::TxRecord> transactions) {
  return spending_of(transactions, std::nullopt, std::nullopt);
}

}  // namespace wexo::teller::analytics
