/*
 * Finds and ranks transactions by merchant, amount or keyword and renders them as Markdown tables.
 * Each handler first collects pointers to matching rows, or sums per merchant, then sorts where
 * the report has an order of its own, and finally prints up to a fixed number of rows. Counts and
 * totals come from the full match, not from the printed part. The listings share one five-column
 * header and two row builders, while the merchant ranking has its own table. The pointers refer to
 * the caller's list, which must stay unchanged during a call.
 */
#include "teller/chat/reports/merchants.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "common/text.h"
#include "teller/chat/text_ops.h"

namespace wexo::teller::chat {
namespace {

// The row of a listing with a sign: "| n | date | description | ±$x | category |".
std::string signed_row(std::size_t number, const CachedTransaction& tx, double value) {
  // Escaping and formatting are left to the cell helpers, and the columns have to agree in number
  // and order with kListingHeader. The number is the printed position, so callers pass their index
  // plus one.
  return "| " + std::to_string(number) + " | " + date_cell(tx.date) + " | " + cell(tx.description) + " | " +
         signed_money(value) + " | " + category_cell(tx.category) + " |";
}

// The row of a listing of debits: "| n | date | description | $x | category |".
std::string debit_row(std::size_t number, const CachedTransaction& tx, double absolute) {
  return "| " + std::to_string(number) + " | " + date_cell(tx.date) + " | " + cell(tx.description) + " | " +
         money(absolute) + " | " + category_cell(tx.category) + " |";
}

// Both row builders and the "more" rows assume these five columns; a change here has to be made
// there too.
constexpr std::string_view kListingHeader = "| # | Date | Description | Amount | Category |";
constexpr std::string_view kListingRule = "|---|------|-------------|--------|----------|";

// Prefix and label are set together or both left out, so callers test the prefix to filter and the
// label to choose the wording.
struct MonthChoice {
  std::optional<std::string> prefix;  // no restriction without one
  const char* label = nullptr;
};

MonthChoice month_of_period(const ReportClock& clock, const std::optional<std::string>& period) {
  if (!period) return {};
  const std::string chosen = unicode_lower(trim(*period));
  if (chosen == "this_month" || chosen == "this month") return {clock.this_month_prefix(), "This Month"};
  if (chosen == "last_month" || chosen == "last month") return {clock.last_month_prefix(), "Last Month"};
  // Text that names neither month lifts the restriction, so " Last Month " selects last month but
  // "june" searches the whole list.
  return {};
}

}  // namespace

std::string handle_merchant_search(const Transactions& txs, const ReportClock& clock, std::string_view merchant,
                                   const std::optional<std::string>& period) {
  // Lowered once here; each transaction field is lowered as it is compared, so the search ignores
  // case.
  const std::string needle = unicode_lower(merchant);
  const MonthChoice month = month_of_period(clock, period);
  const auto in_month = [&](const CachedTransaction& tx) { return !month.prefix || tx.date.starts_with(*month.prefix); };

  std::vector<const CachedTransaction*> matches;
  for (const CachedTransaction& tx : txs) {
    if (!in_month(tx)) continue;
    // One matching field is enough, and the row is added once however many fields match.
    if (contains(unicode_lower(tx.description), needle) || contains(unicode_lower(tx.counterparty), needle) ||
        (!tx.merchant_override.empty() && contains(unicode_lower(tx.merchant_override), needle))) {
      matches.push_back(&tx);
    }
  }
  // Near spellings are tried when no row contains the name as written, so exact and approximate
  // hits are never mixed in one answer. The month restriction applies to this pass too. One
  // matcher serves the whole pass, and empty counterparty and override texts are not offered to
  // it.
  if (matches.empty()) {
    FuzzyMerchantMatcher match(needle);
    for (const CachedTransaction& tx : txs) {
      if (!in_month(tx)) continue;
      if (match.matches(tx.description) || (!tx.counterparty.empty() && match.matches(tx.counterparty)) ||
          (!tx.merchant_override.empty() && match.matches(tx.merchant_override))) {
        matches.push_back(&tx);
      }
    }
  }
  // Newest first, by date text; rows of the same date keep their order in the list.
  std::stable_sort(matches.begin(), matches.end(),
                   [](const CachedTransaction* a, const CachedTransaction* b) { return a->date > b->date; });

  const std::string name = cell(merchant);
  if (matches.empty()) {
    if (month.label) return Report().last("No transactions found for \"", name, "\" in ", lower_label(month.label), ".");
    return Report().last("No transactions found for \"", name, "\".");
  }

  double total = 0;
  for (const CachedTransaction* tx : matches) {
    const auto value = amount_value(*tx);
    // The total adds debits alone, while the count covers every match. Debits of 20 and 5 with a
    // refund of 8 give a total of 25 across 3 transactions.
    if (value && *value < 0) total += std::fabs(*value);
  }
  const std::string count = std::to_string(matches.size());
  Report report;
  if (month.label) {
    report.line("**Transactions: ", name, "** (", month.label, ", ", count, " found)");
  } else {
    report.line("**Transactions: ", name, "** (", count, " found)");
  }
  report.blank().line(kListingHeader).line(kListingRule);
  for (std::size_t i = 0; i < matches.size() && i < 30; ++i) {
    report.line(signed_row(i + 1, *matches[i], amount_or_zero(*matches[i])));
  }
  if (matches.size() > 30) report.line("| | | ... +", std::to_string(matches.size() - 30), " more | | |");
  return std::move(report.blank()).last("**Total:** ", money(total), " across ", count, " transactions");
}

std::string handle_top_merchants(const Transactions& txs, const ReportClock& clock) {
  // The running figures of one merchant. The map key is used for grouping and the name for
  // display, so the entry keeps its own copy of the text.
  struct Entry {
    std::string name;
    double total = 0;
    long count = 0;
  };
  const std::string prefix = clock.this_month_prefix();
  std::map<std::string, Entry> by_key;
  for (const CachedTransaction& tx : txs) {
    if (!tx.date.starts_with(prefix)) continue;
    const double value = amount_or_zero(tx);
    if (value >= 0) continue;
    // Descriptions with the same merchant_key fall into one entry. try_emplace inserts when the
    // key is new and reports it, so the first description met gives the row its name and later
    // variants just add to the figures.
    auto [it, fresh] = by_key.try_emplace(merchant_key(tx.description));
    if (fresh) it->second.name = tx.description;
    it->second.total += std::fabs(value);
    ++it->second.count;
  }
  if (by_key.empty()) return Report().last("No spending data found for this month.");

  std::vector<Entry> entries;
  for (auto& [key, entry] : by_key) entries.push_back(std::move(entry));
  // Entries leave the map in key order, which the stable sort keeps for merchants with equal
  // totals.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.total > b.total; });
  Report report;
  report.line("**Top Merchants** (This Month)").blank();
  report.line("| # | Merchant | Total | Transactions |").line("|---|----------|-------|--------------|");
  for (std::size_t i = 0; i < entries.size() && i < 15; ++i) {
    report.line("| ", std::to_string(i + 1), " | ", cell(entries[i].name), " | ", money(entries[i].total), " | ",
                std::to_string(entries[i].count), " |");
  }
  return std::move(report).done();
}

std::string handle_largest_purchases(const Transactions& txs, const ReportClock& clock, bool all_time) {
  const char* label = all_time ? "All Time" : "This Month";
  const std::string prefix = clock.this_month_prefix();
  std::vector<std::pair<const CachedTransaction*, double>> purchases;
  for (const CachedTransaction& tx : txs) {
    // With all_time the date is not looked at, so the prefix computed above goes unused.
    if (!all_time && !tx.date.starts_with(prefix)) continue;
    const auto value = amount_value(tx);
    // Rows without a readable amount and credits are left out, and the magnitude is stored so that
    // the sort below puts the largest debit first.
    if (value && *value < 0) purchases.emplace_back(&tx, std::fabs(*value));
  }
  if (purchases.empty()) return Report().last("No purchases found (", lower_label(label), ").");

  std::stable_sort(purchases.begin(), purchases.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  Report report;
  report.line("**Largest Purchases** (", label, ")").blank();
  report.line(kListingHeader).line(kListingRule);
  for (std::size_t i = 0; i < purchases.size() && i < 10; ++i) {
    report.line(debit_row(i + 1, *purchases[i].first, purchases[i].second));
  }
  return std::move(report).done();
}

std::string handle_small_charges(const Transactions& txs, const ReportClock& clock, double threshold) {
  const std::string prefix = clock.this_month_prefix();
  std::vector<std::pair<const CachedTransaction*, double>> charges;
  double total = 0;
  for (const CachedTransaction& tx : txs) {
    if (!tx.date.starts_with(prefix)) continue;
    const double value = amount_or_zero(tx);
    // The limit itself is excluded: with a threshold of 5, a debit of 4.99 is listed and one of
    // 5.00 is not.
    if (value < 0 && std::fabs(value) < threshold) {
      charges.emplace_back(&tx, std::fabs(value));
      total += std::fabs(value);
    }
  }
  if (charges.empty()) return Report().last("No charges under ", money(threshold), " found this month.");

  // Ascending order, unlike the other rankings. When more than thirty charges match, the rows left
  // out of the table are therefore the largest ones, though the total still includes them.
  std::stable_sort(charges.begin(), charges.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  Report report;
  report.line("**Small Charges Under ", money(threshold), "** (This Month)").blank();
  report.line(kListingHeader).line(kListingRule);
  for (std::size_t i = 0; i < charges.size() && i < 30; ++i) {
    report.line(debit_row(i + 1, *charges[i].first, charges[i].second));
  }
  if (charges.size() > 30) report.line("| | | ... +", std::to_string(charges.size() - 30), " more | | |");
  return std::move(report.blank())
      .last("**Total:** ", money(total), " across ", std::to_string(charges.size()), " small charges");
}

std::string handle_search_transactions(const Transactions& txs, const std::optional<std::string>& keyword,
                                       std::optional<double> minimum) {
  // An absent and an empty keyword both leave the needle empty, and neither filters anything.
  const std::string needle = keyword ? unicode_lower(*keyword) : std::string();
  std::vector<std::pair<const CachedTransaction*, double>> matches;
  double total = 0;
  for (const CachedTransaction& tx : txs) {
    const double value = amount_or_zero(tx);
    // The minimum is compared with the magnitude, so a credit of 200 passes a minimum of 100 just
    // as a debit of 200 does.
    const double x = std::fabs(value);
    // The keyword may appear in the description, the counterparty or the category. Unlike the
    // merchant search, this one has no pass for near spellings and does not read the merchant
    // override.
    if (keyword && !needle.empty() && !contains(unicode_lower(tx.description), needle) &&
        !contains(unicode_lower(tx.counterparty), needle) && !contains(unicode_lower(tx.category), needle)) {
      continue;
    }
    // An amount equal to the minimum is kept. The negated form also drops the row when either side
    // is NaN, since such a comparison is false.
    if (minimum && !(x >= *minimum)) continue;
    matches.emplace_back(&tx, value);
    // Magnitudes are added whatever the sign, so a debit of 40 and a credit of 100 give 140.
    total += x;
  }

  // The wording follows the filters given, so with neither the sentence reads "No transactions
  // found." The keyword goes through cell before it is put in the answer, as table texts do.
  std::string what;
  if (keyword) what += " matching \"" + cell(*keyword) + "\"";
  if (minimum) what += " over " + money(*minimum);
  if (matches.empty()) return Report().last("No transactions found", what, ".");

  std::string title = "**Search Results**";
  if (keyword) title += " for \"" + cell(*keyword) + "\"";
  if (minimum) title += " (over " + money(*minimum) + ")";
  title += " \u2014 " + std::to_string(matches.size()) + " found";
  Report report;
  report.line(title).blank().line(kListingHeader).line(kListingRule);
  // Matches are printed in the order of the list, without sorting, so which thirty appear depends
  // on how the caller ordered it.
  for (std::size_t i = 0; i < matches.size() && i < 30; ++i) {
    report.line(signed_row(i + 1, *matches[i].first, matches[i].second));
  }
  if (matches.size() > 30) report.line("| | | ... +", std::to_string(matches.size() - 30), " more | | |");
  return std::move(report.blank()).last("**Total:** ", money(total));
}

}  // namespace wexo::teller::chat
