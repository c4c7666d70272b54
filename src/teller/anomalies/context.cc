#include "teller/anomalies/context.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <set>
#include <unordered_map>

#include "common/money.h"
#include "common/text.h"
#include "teller/analytics/merchant.h"

namespace wexo::teller::anomalies {
namespace {

constexpr std::string_view EXCLUDED_CATEGORIES[] = {"Transfers & Fees", "Investments", "Loan & Debt", "Income",
                                                    "Uncategorized"};

struct ShortLabel {
  std::string_view category;
  std::string_view label;
};

constexpr ShortLabel SHORT_LABELS[] = {
    {"Food & Dining", "Dining"},
    {"Charity & Gifts", "Charity"},
    {"Health & Medical", "Health"},
    {"Transfers & Fees", "Transfers"},
    {"Utilities & Phone", "Utilities"},
    {"Software & Subscriptions", "Subscriptions"},
};

std::optional<std::int64_t> signed_integer(std::string_view text) {
  // from_chars takes a "-" but no "+"; one sign at most.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Year and month of a key: its first two parts between "-" signs.
std::optional<std::pair<std::int64_t, std::int64_t>> year_and_month(std::string_view key) {
  const std::size_t dash = key.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view month = key.substr(dash + 1);
  month = month.substr(0, month.find('-'));
  const auto y = signed_integer(key.substr(0, dash));
  const auto m = signed_integer(month);
  if (!y || !m) return std::nullopt;
  return std::pair(*y, *m);
}

}  // namespace

bool is_excluded_category(std::string_view category) {
  return std::find(std::begin(EXCLUDED_CATEGORIES), std::end(EXCLUDED_CATEGORIES), category) !=
         std::end(EXCLUDED_CATEGORIES);
}

namespace {

// The one pass of build_context over any list of transactions;
// `category_of` gives the classification's category of one of them.
template <class Tx, class CategoryOf>
AnomalyContext context_of(const std::vector<Tx>& transactions, CategoryOf category_of) {
  AnomalyContext context;
  std::set<std::string, std::less<>> months;
  // The merchant of each description, worked out once: a ledger repeats its
  // descriptions many times over, and normalize_merchant is the pass's
  // largest cost.
  std::unordered_map<std::string_view, std::string> merchant_of;
  for (const Tx& tx : transactions) {
    if (tx.excluded) continue;
    const double signed_amount = parse_decimal(tx.amount).value_or(0);
    if (signed_amount == 0 || tx.date.size() < 7) continue;
    const std::string_view month(tx.date.data(), 7);
    auto seen = months.find(month);
    if (seen == months.end()) seen = months.emplace(month).first;

    auto&& category = category_of(tx);
    if (is_excluded_category(category)) continue;
    const double amount = std::fabs(signed_amount);
    if (amount < 0.01) continue;

    SpendTx spend;
    spend.date = tx.date;
    spend.month = *seen;
    if (tx.counterparty.empty()) {
      auto [it, added] = merchant_of.try_emplace(tx.description);
      if (added) it->second = analytics::normalize_merchant(tx.description);
      spend.merchant = it->second;
    } else {
      spend.merchant = tx.counterparty;
    }
    spend.merchant_key = ascii_lower(spend.merchant);
    spend.category = std::move(category);  // a copy when category_of gives a reference
    spend.amount = amount;

    context.by_month[spend.month][spend.category] += amount;
    if (!spend.merchant_key.empty()) {
      auto [it, added] = context.by_merchant.try_emplace(spend.merchant_key);
      if (added) it->second.first_tx = context.txs.size();
      it->second.charges.push_back({spend.month, amount, spend.date});
    }
    context.txs.push_back(std::move(spend));
  }
  context.months.assign(months.begin(), months.end());
  for (auto& [key, history] : context.by_merchant) {
    std::stable_sort(history.charges.begin(), history.charges.end(),
                     [](const MerchantCharge& a, const MerchantCharge& b) { return a.date < b.date; });
  }
  return context;
}

}  // namespace

AnomalyContext build_context(const std::vector<CachedTransaction>& transactions,
                             const finance::IntelligenceMap& intelligence) {
  return context_of(transactions,
                    [&intelligence](const CachedTransaction& tx) { return finance::resolve_category(intelligence, tx.id); });
}

AnomalyContext build_context(const std::vector<CachedTransaction>& loaded) {
  return context_of(loaded, [](const CachedTransaction& tx) -> const std::string& { return tx.category; });
}

std::optional<std::int64_t> months_between(std::string_view from, std::string_view to) {
  const auto a = year_and_month(from);
  const auto b = year_and_month(to);
  if (!a || !b) return std::nullopt;
  return (b->first - a->first) * 12 + (b->second - a->second) - 1;
}

std::vector<std::string> top_merchants_for_category(const std::vector<SpendTx>& txs, std::string_view month,
                                                    std::string_view category, std::size_t n) {
  struct Total {
    std::string name;
    double amount = 0;
  };
  std::vector<Total> totals;  // in the order the merchants first appear
  std::unordered_map<std::string_view, std::size_t> index;
  for (const SpendTx& tx : txs) {
    if (tx.month != month || tx.category != category || tx.merchant_key.empty()) continue;
    auto [it, added] = index.try_emplace(tx.merchant_key, totals.size());
    if (added) totals.push_back({tx.merchant, 0});
    totals[it->second].amount += tx.amount;
  }
  std::stable_sort(totals.begin(), totals.end(), [](const Total& a, const Total& b) { return a.amount > b.amount; });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < totals.size() && i < n; ++i) names.push_back(std::move(totals[i].name));
  return names;
}

std::string_view short_cat(std::string_view category) {
  for (const ShortLabel& entry : SHORT_LABELS) {
    if (entry.category == category) return entry.label;
  }
  return category;
}

}  // namespace wexo::teller::anomalies
