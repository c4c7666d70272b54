/*
 * Turns transaction records into the indexes that anomaly detection reads. Each record passes the
 * filters in add(), has its texts interned in one pool and its merchant worked out, and is then
 * entered in the month totals, the merchant's history and the list of records. finish() orders
 * what was gathered and hands the context over together with the pool that its views point into.
 * The remaining functions count months, rank merchants and shorten category names.
 */
#include "teller/anomalies/context.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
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
  // The 32-bit type sets the accepted range: a larger number is an error and gives nothing. The
  // differences and the product in months_between are then taken in 64 bits and cannot overflow.
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Requiring the whole text to be consumed rejects "5a", where from_chars alone would stop after
  // the 5. Empty text fails as well.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Year and month of a key: its first two parts between "-" signs.
std::optional<std::pair<std::int64_t, std::int64_t>> year_and_month(std::string_view key) {
  const std::size_t dash = key.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view month = key.substr(dash + 1);
  // Cuts off a day part, so "2024-05-17" reads like "2024-05"; without a second dash the whole
  // rest is kept.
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

// Looks up by view first, so a repeated text costs no new string. The returned view points into
// the pool, not at the argument.
std::string_view ContextBuilder::intern(std::string_view text) {
  auto it = context_.texts->find(text);
  if (it == context_.texts->end()) it = context_.texts->emplace(text).first;
  return *it;
}

// A counterparty is used as it stands and bypasses the memo; only descriptions are normalised and
// remembered. An empty result is remembered too, and gives an empty key.
ContextBuilder::Merchant ContextBuilder::merchant_of(const ContextRecord& record) {
  const auto named = [this](std::string_view name) { return Merchant{intern(name), intern(ascii_lower(name))}; };
  if (!record.counterparty.empty()) return named(record.counterparty);
  auto it = merchant_of_description_.find(record.description);
  if (it == merchant_of_description_.end()) {
    it = merchant_of_description_.emplace(record.description, named(analytics::normalize_merchant(record.description)))
             .first;
  }
  return it->second;
}

void ContextBuilder::add(const ContextRecord& record) {
  if (record.excluded) return;
  // An amount that does not read becomes 0 and is dropped by the next test.
  const double signed_amount = parse_decimal(record.amount).value_or(0);
  if (signed_amount == 0 || record.date.size() < 7) return;
  // Counted before the category filter: an "Income" record dated "2024-05-10" adds "2024-05" to
  // the months though it enters no total.
  const std::string_view month = *months_.insert(intern(record.date.substr(0, 7))).first;

  if (is_excluded_category(record.category)) return;
  // The sign is dropped, so amounts of -20 and 5 in one category and month total 25.
  const double amount = std::fabs(signed_amount);
  if (amount < 0.01) return;

  const Merchant merchant = merchant_of(record);
  const SpendTx spend{intern(record.date), month, merchant.key, merchant.name, intern(record.category), amount};

  auto by_month = context_.by_month.find(month);
  if (by_month == context_.by_month.end()) by_month = context_.by_month.emplace(month, CategoryTotals()).first;
  auto total = by_month->second.find(spend.category);
  if (total == by_month->second.end()) total = by_month->second.emplace(spend.category, 0).first;
  total->second += amount;
  if (!spend.merchant_key.empty()) {
    auto history = context_.by_merchant.find(spend.merchant_key);
    if (history == context_.by_merchant.end()) {
      // Taken before the record is appended below, so the size is the index it will get: with two
      // records already kept, `first_tx` is 2.
      history = context_.by_merchant.emplace(spend.merchant_key, MerchantHistory{{}, context_.txs.size()}).first;
    }
    history->second.charges.push_back({spend.month, amount, spend.date});
  }
  context_.txs.push_back(spend);
}

// Callable only on an rvalue, because it empties the builder: the pool leaves with the context, so
// add() must not be called afterwards.
AnomalyContext ContextBuilder::finish() && {
  context_.months.assign(months_.begin(), months_.end());
  for (auto& [key, history] : context_.by_merchant) {
    // Dates compare as text, which is chronological for year-month-day forms. Charges of equal
    // date keep the order in which they were added.
    std::stable_sort(history.charges.begin(), history.charges.end(),
                     [](const MerchantCharge& a, const MerchantCharge& b) { return a.date < b.date; });
  }
  // The pool is held by pointer, so moving the context leaves its strings where they are and the
  // records' views stay valid.
  return std::move(context_);
}

AnomalyContext build_context(const std::vector<CachedTransaction>& transactions,
                             const finance::IntelligenceMap& intelligence) {
  ContextBuilder builder;
  for (const CachedTransaction& tx : transactions) {
    const std::string category = finance::resolve_category(intelligence, tx.id);
    // The record views the local `category`, which is enough because add() interns it before
    // returning.
    builder.add({tx.excluded, tx.amount, tx.date, tx.counterparty, tx.description, category});
  }
  return std::move(builder).finish();
}

std::optional<std::int64_t> months_between(std::string_view from, std::string_view to) {
  const auto a = year_and_month(from);
  const auto b = year_and_month(to);
  if (!a || !b) return std::nullopt;
  // From "2023-11" to "2024-02" this is 12 - 9 - 1 = 2, December and January. Adjacent months give
  // 0, the same month -1, and a reversed pair a negative number.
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
    // The current size is the slot a new merchant is about to take; for a known key try_emplace
    // changes nothing and returns the old slot. The name comes from the merchant's first matching
    // record, so later spellings with the same key do not alter it.
    auto [it, added] = index.try_emplace(tx.merchant_key, totals.size());
    if (added) totals.push_back({std::string(tx.merchant), 0});
    totals[it->second].amount += tx.amount;
  }
  std::stable_sort(totals.begin(), totals.end(), [](const Total& a, const Total& b) { return a.amount > b.amount; });
  std::vector<std::string> names;
  // Stops at whichever is smaller, so an `n` of 0 gives an empty list.
  for (std::size_t i = 0; i < totals.size() && i < n; ++i) names.push_back(std::move(totals[i].name));
  return names;
}

// An unlisted category comes back as the caller's own view, valid only as long as that text lives.
std::string_view short_cat(std::string_view category) {
  for (const ShortLabel& entry : SHORT_LABELS) {
    if (entry.category == category) return entry.label;
  }
  return category;
}

}  // namespace wexo::teller::anomalies
