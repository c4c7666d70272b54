#include "teller/chat/reports/recurring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "teller/chat/text_ops.h"

namespace wexo::teller::chat {
namespace {

constexpr std::array<std::string_view, 5> kSubscriptionCategories = {
    "Software & Subscriptions", "Entertainment", "Utilities", "Insurance", "Health & Wellness"};

bool is_subscription_category(std::string_view category) {
  return std::find(kSubscriptionCategories.begin(), kSubscriptionCategories.end(), category) !=
         kSubscriptionCategories.end();
}

}  // namespace

std::string handle_subscriptions(const Transactions& txs) {
  struct Group {
    const CachedTransaction* latest = nullptr;
    double largest = 0;
    double smallest = 0;
    double sum = 0;
    long count = 0;
  };
  std::map<std::string, Group> groups;
  for (const CachedTransaction& tx : txs) {
    const auto value = amount_value(tx);
    if (!value || *value >= 0) continue;
    const double amount = std::fabs(*value);
    Group& group = groups[merchant_key(tx.description)];
    if (!group.latest) {
      group.latest = &tx;
      group.largest = group.smallest = amount;
    }
    group.largest = std::max(group.largest, amount);
    group.smallest = std::min(group.smallest, amount);
    group.sum += amount;
    ++group.count;
  }

  struct Entry {
    const CachedTransaction* latest;
    double monthly;
  };
  std::vector<Entry> entries;
  for (const auto& [key, group] : groups) {
    if (group.count < 2) continue;
    const bool steady = group.largest > 0 && (group.largest - group.smallest) / group.largest < 0.35;
    if (steady || is_subscription_category(group.latest->category)) {
      entries.push_back({group.latest, group.sum / static_cast<double>(group.count)});
    }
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
