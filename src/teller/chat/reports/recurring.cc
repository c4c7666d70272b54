#include "teller/chat/reports/recurring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "common/money.h"
#include "teller/analytics/merchant_key_memo.h"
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

// A charge that the recurring detector finds at a service's cadence,
// running and not essential, with what the chat's own pass adds: its
// debits within 2% of the detector's mean amount, and the latest of them.
struct Candidate {
  const json* charge;
  double mean = 0;
  std::size_t occurrences = 0;
  std::size_t near_mean = 0;
  const CachedTransaction* latest = nullptr;

  bool holds(double amount) const { return amount >= mean * 0.98 && amount <= mean / 0.98; }
  // One price each time, give or take a cent or two of tax: every charge
  // the detector counted lies near the mean.
  bool steady() const { return near_mean >= occurrences; }
};

// Counts the debits of each candidate that lie near its mean. Only those
// debits are keyed: keying every description of a long history again would
// cost as much as the detector's whole pass.
void count_near_mean(const Transactions& txs, std::map<std::string, Candidate, std::less<>>& candidates) {
  analytics::MerchantKeyMemo keys;
  for (const CachedTransaction& tx : txs) {
    const auto value = amount_value(tx);
    if (!value || *value >= 0) continue;
    const double amount = std::fabs(*value);
    const bool near_some = std::any_of(candidates.begin(), candidates.end(),
                                       [&](const auto& entry) { return entry.second.holds(amount); });
    if (!near_some) continue;
    const auto found = candidates.find(keys.key_of(tx.description));
    if (found == candidates.end() || !found->second.holds(amount)) continue;
    Candidate& c = found->second;
    ++c.near_mean;
    if (!c.latest || tx.date > c.latest->date) c.latest = &tx;
  }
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

  std::map<std::string, Candidate, std::less<>> candidates;
  for (const json& charge : found["recurring_charges"]) {
    if (!charge.value("is_active", false) || charge.value("is_essential", false)) continue;
    if (!listed(kSubscriptionCadences, charge.value("frequency", ""))) continue;
    if (listed(kBillCategories, charge.value("category", ""))) continue;
    candidates.emplace(charge.value("merchant", ""),
                       Candidate{&charge, parse_money(charge.value("amount", "")), charge.value("occurrences", 0u)});
  }
  if (!candidates.empty()) count_near_mean(txs, candidates);

  struct Entry {
    std::string name;      // the latest charge's description, else the merchant key
    std::string category;  // the latest charge's category, else the detector's
    double monthly;
  };
  std::vector<Entry> entries;
  for (const auto& [key, c] : candidates) {
    const std::string category = c.latest ? c.latest->category.str() : c.charge->value("category", "");
    if (listed(kBillCategories, category)) continue;
    if (!listed(kSubscriptionCategories, category) && !c.steady()) continue;
    entries.push_back({c.latest ? c.latest->description : key, category,
                       parse_money(c.charge->value("annual_cost", "")) / 12});
  }
  if (entries.empty()) return Report().last("No recurring subscriptions detected in your transaction history.");

  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.monthly > b.monthly; });
  Report report;
  report.line("**Recurring Subscriptions**").blank();
  report.line("| Service | Monthly Cost | Annual Cost | Category |").line("|---------|-------------|-------------|----------|");
  double monthly = 0;
  for (const Entry& entry : entries) {
    monthly += entry.monthly;
    report.line("| ", cell(entry.name), " | ", money(entry.monthly), " | ", money(entry.monthly * 12), " | ",
                category_cell(entry.category), " |");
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
