#include "teller/chat/reports/refunds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <optional>
#include <utility>
#include <vector>

#include "common/calendar.h"
#include "common/float_to_int.h"
#include "common/text.h"
#include "teller/chat/text_ops.h"

namespace wexo::teller::chat {
namespace {

constexpr std::size_t kShownPairs = 15;

bool is_pay(const CachedTransaction& tx) {
  if (contains(unicode_lower(tx.category), "income")) return true;
  return has_any(unicode_lower(tx.description), {"payroll", "salary", "direct dep"});
}

}  // namespace

std::string handle_refunds(const Transactions& txs, const ReportClock& clock) {
  const std::string cutoff = clock.local_date(std::chrono::hours(24 * 90));
  std::vector<std::pair<const CachedTransaction*, double>> credits;
  double total = 0;
  for (const CachedTransaction& tx : txs) {
    const auto value = amount_value(tx);
    if (!value || *value <= 0 || tx.date < cutoff || is_pay(tx)) continue;
    credits.emplace_back(&tx, *value);
    total += *value;
  }
  if (credits.empty()) return Report().last("No refunds or credits found in the last 90 days.");

  Report report;
  report.line("**Refunds & Credits** (Last 90 Days)").blank();
  report.line("| # | Date | Description | Amount | Category |").line("|---|------|-------------|--------|----------|");
  for (std::size_t i = 0; i < credits.size() && i < 20; ++i) {
    const CachedTransaction& tx = *credits[i].first;
    report.line("| ", std::to_string(i + 1), " | ", date_cell(tx.date), " | ", cell(tx.description), " | ",
                signed_money(credits[i].second), " | ", category_cell(tx.category), " |");
  }
  if (credits.size() > 20) report.line("| | | ... +", std::to_string(credits.size() - 20), " more | | |");
  return std::move(report.blank())
      .last("**Total refunded:** ", money(total), " (", std::to_string(credits.size()), " credits)");
}

std::string handle_duplicate_charges(const Transactions& txs) {
  // A debit with its group: the merchant key (an index into `keys`) and the
  // amount in cents.
  struct Member {
    const CachedTransaction* tx;
    double amount;                            // absolute
    std::chrono::sys_days day;
    std::uint32_t key;
    std::int64_t cents;
  };
  // A history repeats a few thousand descriptions many times over: each
  // distinct one is keyed once.
  std::vector<std::string> keys;
  std::unordered_map<std::string_view, std::uint32_t> key_of_description;
  std::vector<Member> debits;
  for (const CachedTransaction& tx : txs) {
    const auto value = amount_value(tx);
    if (!value || *value >= 0) continue;
    const auto date = parse_date(tx.date);
    if (!date) continue;  // a charge without a readable date pairs with nothing
    const auto [known, fresh] = key_of_description.try_emplace(tx.description, keys.size());
    if (fresh) keys.push_back(merchant_key(tx.description));
    debits.push_back({&tx, std::fabs(*value), std::chrono::sys_days(*date), known->second, round_to_int64(*value * 100)});
  }

  // The groups in the order of their (merchant key, cents), each group's
  // members in list order: equal keys get one rank, and a stable sort by
  // rank and cents lays each group out as one run.
  std::vector<std::uint32_t> by_text(keys.size());
  for (std::uint32_t i = 0; i < by_text.size(); ++i) by_text[i] = i;
  std::sort(by_text.begin(), by_text.end(), [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  std::vector<std::uint32_t> rank(keys.size());
  for (std::uint32_t i = 0, r = 0; i < by_text.size(); ++i) {
    if (i > 0 && keys[by_text[i]] != keys[by_text[i - 1]]) ++r;
    rank[by_text[i]] = r;
  }
  std::stable_sort(debits.begin(), debits.end(), [&rank](const Member& a, const Member& b) {
    return rank[a.key] != rank[b.key] ? rank[a.key] < rank[b.key] : a.cents < b.cents;
  });
  std::vector<std::span<const Member>> groups;
  for (std::size_t begin = 0, end = 0; begin < debits.size(); begin = end) {
    end = begin + 1;
    while (end < debits.size() && rank[debits[end].key] == rank[debits[begin].key] &&
           debits[end].cents == debits[begin].cents) {
      ++end;
    }
    groups.emplace_back(debits.data() + begin, end - begin);
  }

  // Every pair is counted; only the first rows are kept for the table.
  std::vector<std::pair<const Member*, const Member*>> shown;
  std::size_t pair_count = 0;
  for (const std::span<const Member> members : groups) {
    // A group read from a latest-first list runs from late to early dates:
    // then the pairs of a member end at the first member more than three
    // days older, which keeps a merchant with thousands of equal charges
    // from costing a square of them.
    const bool latest_first = std::is_sorted(members.begin(), members.end(),
                                             [](const Member& a, const Member& b) { return a.day > b.day; });
    for (std::size_t i = 0; i < members.size(); ++i) {
      for (std::size_t j = i + 1; j < members.size(); ++j) {
        const auto apart = (members[i].day - members[j].day).count();
        if (apart > 3 && latest_first) break;
        if (apart > 3 || apart < -3) continue;
        if (++pair_count <= kShownPairs) shown.emplace_back(&members[i], &members[j]);
      }
    }
  }
  if (pair_count == 0) return Report().last("No potential duplicate charges detected.");

  Report report;
  report.line("**Potential Duplicate Charges** (", std::to_string(pair_count), " found)").blank();
  report.line("| # | Date 1 | Date 2 | Description | Amount |").line("|---|--------|--------|-------------|--------|");
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Member& first = *shown[i].first;
    report.line("| ", std::to_string(i + 1), " | ", date_cell(first.tx->date), " | ", date_cell(shown[i].second->tx->date),
                " | ", cell(first.tx->description), " | ", money(first.amount), " |");
  }
  if (pair_count > kShownPairs) report.line("| | | | ... +", std::to_string(pair_count - kShownPairs), " more | |");
  return std::move(report.blank())
      .last("*Review these charges \u2014 same merchant and amount within 3 days may indicate duplicates.*");
}

}  // namespace wexo::teller::chat
