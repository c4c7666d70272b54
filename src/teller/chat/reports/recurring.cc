#include "teller/chat/reports/recurring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "common/money.h"
#include "teller/analytics/merchant.h"
#include "teller/chat/text_ops.h"
#include "teller/detectors/recurring.h"

namespace wexo::teller::chat {
namespace {

// Cadences of a subscription: a service is paid for by the month or longer;
// what recurs weekly or fortnightly is shopping (groceries, coffee, fuel).
constexpr std::array<std::string_view, 4> kSubscriptionCadences = {"monthly", "quarterly", "semiannual", "annual"};

// Categories whose regular charges are services paid for by the period.
constexpr std::array<std::string_view, 3> kSubscriptionCategories = {"Software & Subscriptions", "Entertainment",
                                                                     "Health & Wellness"};

// Categories of bills: regular, but not subscriptions.
constexpr std::array<std::string_view, 7> kBillCategories = {
    "Utilities", "Utilities & Phone", "Housing", "Rent", "Insurance", "Loan & Debt", "Accommodation"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// The debits of one merchant (by the recurring detector's merchant key):
// the latest, and the range of the amounts.
struct Charges {
  const CachedTransaction* latest = nullptr;
  double largest = 0;
  double smallest = 0;

  // One price each time, give or take a cent or two of tax.
  bool steady() const { return largest > 0 && (largest - smallest) / largest <= 0.02; }
};

std::map<std::string, Charges> charges_by_merchant(const Transactions& txs) {
  std::map<std::string, Charges> charges;
  for (const CachedTransaction& tx : txs) {
    const auto value = amount_value(tx);
    if (!value || *value >= 0) continue;
    const double amount = std::fabs(*value);
    Charges& group = charges[analytics::normalize_merchant(tx.description)];
    if (!group.latest) group.largest = group.smallest = amount;
    if (!group.latest || tx.date > group.latest->date) group.latest = &tx;
    group.largest = std::max(group.largest, amount);
    group.smallest = std::min(group.smallest, amount);
  }
  return charges;
}

}  // namespace

std::string handle_subscriptions(const Transactions& txs, const ReportClock& clock) {
  // The chat reads every amount with its own sign (money out below zero),
  // so the detector sees each transaction on an account of that rule.
  static const finance::TxAccount kSignedAccount;
  std::vector<finance::TxRecord> records;
  records.reserve(txs.size());
  for (const CachedTransaction& tx : txs) records.push_back({&tx, &kSignedAccount});
  const analytics::ProfileLookup no_profiles = [](std::string_view) {
    return std::optional<merchant_intel::MerchantProfile>();
  };
  const json found = analytics::detect_recurring(records, no_profiles, std::chrono::year_month_day(clock.local_day()));
  const std::map<std::string, Charges> charges = charges_by_merchant(txs);

  struct Entry {
    const CachedTransaction* latest;
    double monthly;
  };
  std::vector<Entry> entries;
  for (const json& charge : found["recurring_charges"]) {
    if (!charge.value("is_active", false) || charge.value("is_essential", false)) continue;
    if (!listed(kSubscriptionCadences, charge.value("frequency", ""))) continue;
    const auto group = charges.find(charge.value("merchant", ""));
    if (group == charges.end()) continue;
    const std::string& category = group->second.latest->category;
    if (listed(kBillCategories, category) || listed(kBillCategories, charge.value("category", ""))) continue;
    if (!listed(kSubscriptionCategories, category) && !group->second.steady()) continue;
    entries.push_back({group->second.latest, parse_money(charge.value("annual_cost", "")) / 12});
  }
  if (entries.empty()) return Report().last("No recurring subscriptions detected in your transaction history.");

  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.monthly > b.monthly; });
  Report report;
  report.line("**Recurring Subscriptions**").blank();
  report.line("| Service | Monthly Cost | Annual Cost | Category |").line("|---------|-------------|-------------|----------|");
  double monthly = 0;
  for (const Entry& entry : entries) {
    monthly += entry.monthly;
    report.line("| ", cell(entry.latest->description), " | ", money(entry.monthly), " | ", money(entry.monthly * 12),
                " | ", category_cell(entry.latest->category), " |");
  }
  return std::move(report.blank())
      .last("**Total:** ", money(monthly), "/mo \u00b7 ", money(monthly * 12), "/yr (", std::to_string(entries.size()),
            " subscriptions)");
}

std::string handle_recurring_bills(const Transactions& txs) {
  struct Group {
    const CachedTransaction* latest = nullptr;  // the first with the latest date
    double total = 0;
    long count = 0;
  };
  std::map<std::string, Group> groups;
  for (const CachedTransaction& tx : txs) {
    const double value = amount_or_zero(tx);
    if (value >= 0) continue;
    Group& group = groups[merchant_key(tx.description)];
    group.total += std::fabs(value);
    ++group.count;
    if (!group.latest || tx.date > group.latest->date) group.latest = &tx;
  }

  struct Entry {
    const CachedTransaction* latest;
    double estimate;
  };
  std::vector<Entry> entries;
  for (const auto& [key, group] : groups) {
    if (group.count > 1) entries.push_back({group.latest, group.total / static_cast<double>(group.count)});
  }
  if (entries.empty()) return Report().last("No recurring bills detected in your transaction history.");

  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.estimate > b.estimate; });
  if (entries.size() > 20) entries.resize(20);
  Report report;
  report.line("**Recurring Bills & Charges**").blank();
  report.line("| Bill | Est. Amount | Last Charged |").line("|------|------------|-------------|");
  double total = 0;
  for (const Entry& entry : entries) {
    total += entry.estimate;
    report.line("| ", cell(entry.latest->description), " | ", money(entry.estimate), " | ",
                date_cell(entry.latest->date), " |");
  }
  return std::move(report.blank()).last("**Estimated monthly total:** ", money(total));
}

}  // namespace wexo::teller::chat
