/*
 * Folds transactions into per-month running sums and then writes each month as JSON. Both public
 * functions settle a category and subcategory for each transaction and pass them to
 * add_transaction, which applies the sign rules and updates the month's totals. Once the whole
 * list is read, summaries_json formats the months in key order. The sums stay unrounded until that
 * last step, so adding up the printed category amounts may not give the printed expenses to the
 * cent.
 */
#include "teller/finance/monthly_summaries.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/money.h"
#include "common/text.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_record.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::finance {
namespace {

// Amounts by name, found by any text without building a key.
using Amounts = std::map<std::string, double, std::less<>>;

// Finds or creates the running sum for a name, starting at zero. The reference stays valid when
// later names are added, since map nodes do not move.
double& amount_of(Amounts& amounts, std::string_view name) {
  const auto it = amounts.find(name);
  return it != amounts.end() ? it->second : amounts.emplace(std::string(name), 0.0).first->second;
}

struct MonthTotals {
  Amounts category_spending;
  Amounts subcategory_spending;  // "category > subcategory"
  double income = 0;
  double expenses = 0;
  std::array<double, 7> weekday_spending{};  // Monday first
};

double cents(double value) { return round_to(value, 2); }

// A number of exactly `text.size()` ASCII digits.
std::optional<int> digits(std::string_view text) {
  // Callers pass at most four characters, so the value cannot overflow an int.
  int value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The day of the week (0 Monday to 6 Sunday) of a "YYYY-MM-DD" text that
// names a real calendar day.
std::optional<unsigned> weekday_of(std::string_view date) {
  // The length and dashes are checked first, which keeps the fixed substr positions in range.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  const auto y = digits(date.substr(0, 4));
  const auto m = digits(date.substr(5, 2));
  const auto d = digits(date.substr(8, 2));
  if (!y || !m || !d) return std::nullopt;
  const std::chrono::year_month_day day{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                                        std::chrono::day(static_cast<unsigned>(*d))};
  // Rejects days that do not exist, such as 2023-02-29, before the conversion to a weekday.
  if (!day.ok()) return std::nullopt;
  // The ISO encoding runs from 1 for Monday to 7 for Sunday; less one, it indexes
  // weekday_spending.
  return std::chrono::weekday(std::chrono::sys_days(day)).iso_encoding() - 1;
}

// Adds `tx`, of `category` and `subcategory`, to its month.
template <class Tx>
void add_transaction(std::map<std::string, MonthTotals>& months, const Tx& tx, std::string_view category,
                     std::string_view subcategory) {
  const auto date = tx_text(tx, "date");
  // The month key is the first 7 characters of an ASCII date; a date whose
  // first bytes are not ASCII names no month.
  if (!date || date->size() < 7 ||
      std::any_of(date->begin(), date->begin() + 7, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return;
  }
  // The month is created before the sign rules run, so one that holds only transfers still
  // appears, with zero totals.
  MonthTotals& month = months[std::string(date->substr(0, 7))];
  const bool counted = !is_non_spending(category);

  // With no overrides passed, a deposit typed "transfer", "refund" or "fee" adds no income here.
  // Income needs a positive amount on a non-credit account and spending there a negative one, so
  // no transaction adds to both.
  if (const auto income = income_amount_with_overrides(tx, {}); income && counted) month.income += *income;
  const auto spent = spending_amount(tx);
  if (!spent || !counted) return;
  month.expenses += *spent;
  amount_of(month.category_spending, category) += *spent;
  if (!subcategory.empty()) {
    std::string key(category);
    key += " > ";
    key += subcategory;
    amount_of(month.subcategory_spending, key) += *spent;
  }
  // The first ten bytes are enough, so a date followed by a time still counts. Spending whose date
  // names no real day stays in expenses but enters no weekday, so the seven amounts can sum to
  // less than expenses.
  if (date->size() >= 10) {
    if (const auto weekday = weekday_of(date->substr(0, 10))) month.weekday_spending[*weekday] += *spent;
  }
}

// The entries of `amounts` as (key, amount), largest amount first; equal
// amounts keep the map's key order.
std::vector<std::pair<std::string, double>> largest_first(const Amounts& amounts) {
  std::vector<std::pair<std::string, double>> entries(amounts.begin(), amounts.end());
  // The sort must be stable to keep equal amounts in name order, which makes the output
  // repeatable.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return entries;
}

json summary_json(const MonthTotals& month) {
  json by_category = json::array();
  for (const auto& [category, amount] : largest_first(month.category_spending)) {
    by_category.push_back({{"category", category}, {"amount", cents(amount)}});
  }
  json by_subcategory = json::array();
  for (const auto& [key, amount] : largest_first(month.subcategory_spending)) {
    const auto pieces = split_at(key, " > ");
    by_subcategory.push_back({{"category", pieces[0]},
                              {"subcategory", pieces.size() > 1 ? pieces[1] : std::string_view()},
                              {"amount", cents(amount)}});
  }
  json weekdays = json::array();
  for (double amount : month.weekday_spending) weekdays.push_back(cents(amount));

  json savings_rate = nullptr;
  // The guard avoids dividing by zero. Income 3000 with expenses 2000 gives 33; expenses of 4500
  // give -50, so the rate can be negative.
  if (month.income > 0) {
    savings_rate = static_cast<std::int64_t>(std::round((month.income - month.expenses) / month.income * 100));
  }
  return {
      {"expenses", cents(month.expenses)},
      {"income", cents(month.income)},
      {"net", cents(month.income - month.expenses)},
      {"savings_rate", std::move(savings_rate)},
      {"spending_by_category", std::move(by_category)},
      {"spending_by_subcategory", std::move(by_subcategory)},
      {"weekday_spending", std::move(weekdays)},
  };
}

json summaries_json(const std::map<std::string, MonthTotals>& months) {
  json out = json::object();
  for (const auto& [key, month] : months) out[key] = summary_json(month);
  return out;
}

}  // namespace

json compute_monthly_summaries(const std::vector<json>& transactions, const IntelligenceMap& intelligence) {
  std::map<std::string, MonthTotals> months;
  for (const json& tx : transactions) {
    // The category comes from the classification map, not from the transaction's own fields. An id
    // without an entry becomes "Uncategorized", which still counts as spending or income.
    const auto [category, subcategory] = resolve_category_pair(intelligence, tx_text_or_empty(tx, "id"));
    add_transaction(months, tx, category, subcategory);
  }
  return summaries_json(months);
}

json compute_monthly_summaries_over_records(std::span<const TxRecord> transactions,
                                            std::span<const std::string_view> subcategories) {
  std::map<std::string, MonthTotals> months;
  for (std::size_t i = 0; i < transactions.size(); ++i) {
    // One index walks both spans, so subcategories must be at least as long as transactions. The
    // category is the record's own text, with no fallback to "Uncategorized" at this point.
    add_transaction(months, transactions[i], tx_text_or_empty(transactions[i], "category"), subcategories[i]);
  }
  return summaries_json(months);
}

}  // namespace wexo::teller::finance
