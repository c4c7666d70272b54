/*
 * Sorts transactions into one-time income and one-time expenses in a single pass, adding up recent
 * variable spending by category on the way, and joins the result with the planner rows into one
 * JSON snapshot. The two public overloads differ in where categories come from: ValueClasses looks
 * them up by transaction id, RecordClasses reads them from the record and a parallel list. Both
 * feed the same template, snapshot_of, which asks for a category by transaction index. Merchants
 * that already have a planner row are kept out of the matching one-time list, so their money is
 * not counted twice. One-time rows stay light references into the transactions and the merchant
 * key memo until the newest are written out at the end.
 */
#include "teller/smart/snapshot.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "common/rfc3339.h"
#include "common/text.h"
#include "teller/analytics/merchant.h"
#include "teller/analytics/merchant_key_memo.h"
#include "teller/cache/fingerprints.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_record.h"
#include "teller/finance/tx_value.h"
#include "teller/merchant_intel/store.h"
#include "teller/smart/cache_keys.h"
#include "teller/smart/planner_rows.h"

namespace wexo::teller::smart {
namespace {

// Keys are upper-cased here and again for the transaction's merchant in snapshot_of, so the two
// match whatever their ASCII case. Rows without a merchant text add no key.
std::unordered_set<std::string> merchant_keys(const std::vector<json>& rows) {
  std::unordered_set<std::string> keys;
  for (const json& row : rows) {
    if (const auto merchant = find_text(row, "merchant")) keys.insert(ascii_upper(*merchant));
  }
  return keys;
}

// For planner rows "amount" is the monthly equivalent, so the sum is a monthly total. No rows give
// 0.
double sum_of(const std::vector<json>& rows) {
  double total = 0;
  for (const json& row : rows) total += row_number(row, "amount");
  return total;
}

// planner_display_name per merchant key, each key resolved once: a history
// repeats a few thousand merchants over tens of thousands of rows.
class DisplayNames {
 public:
  explicit DisplayNames(const json& merchant_map) : merchant_map_(merchant_map) {}

  // The returned reference stays valid while further names are added, because std::unordered_map
  // does not move its elements when it grows.
  const std::string& of(const std::string& merchant) {
    auto it = names_.find(merchant);
    if (it == names_.end()) it = names_.emplace(merchant, planner_display_name(merchant, merchant_map_)).first;
    return it->second;
  }

 private:
  // Held by reference, so the map must outlive this object.
  const json& merchant_map_;
  std::unordered_map<std::string, std::string> names_;  // merchant key -> display name
};

template <class Tx>
json transaction_row(const Tx& tx, const std::string& merchant, double amount, DisplayNames& names,
                     const std::pair<std::string, std::string>& category) {
  return json{
      {"id", std::string(finance::tx_text_or_empty(tx, "id"))},
      {"date", std::string(finance::tx_text_or_empty(tx, "date"))},
      {"name", names.of(merchant)},
      {"merchant", merchant},
      {"amount", amount},
      {"category", category.first},
      {"subcategory", category.second},
      {"tx_type", std::string(finance::tx_text_or_empty(tx, "tx_type"))},
      {"source", "backend_classified"},
  };
}

// A one-time row before it is written: the newest ones are written out.
struct OneTime {
  // A view into the transaction's text, so the transactions must outlive the row.
  std::string_view date;
  std::size_t index = 0;  // of the transaction
  // Points at the key returned by merchant_key_of, which must still exist when newest_rows reads
  // it.
  const std::string* merchant = nullptr;
  double amount = 0;
};

// Newest first; rows of the same date keep their order.
void sort_newest_first(std::vector<OneTime>& rows) {
  // Dates are compared as text, which gives time order because they start with year and month. An
  // empty date sorts last.
  std::stable_sort(rows.begin(), rows.end(), [](const OneTime& a, const OneTime& b) { return a.date > b.date; });
}

// Adds `row` to `rows`, which then hold at most twice kSnapshotOneTimeRows:
// at that size only the newest half stays. A row left out has as many rows
// before it in that order among those seen so far, so it is never among
// the newest of the whole list either; a long history costs no entry per row.
void add_one_time(std::vector<OneTime>& rows, const OneTime& row) {
  rows.push_back(row);
  // With a limit of 200, the 400th row triggers a sort and a cut back to 200, so the next sort
  // comes only after 200 more rows. Kept rows stand before later additions, so the stable sort
  // still preserves the original order within a date.
  if (rows.size() < 2 * kSnapshotOneTimeRows) return;
  sort_newest_first(rows);
  rows.resize(kSnapshotOneTimeRows);
}

// The newest kSnapshotOneTimeRows of `rows` as transaction rows, newest
// first; rows of the same date keep their order.
template <class Tx, class Classes>
json newest_rows(std::vector<OneTime>& rows, std::span<const Tx> transactions, DisplayNames& names,
                 const Classes& classes) {
  const std::size_t kept = std::min(rows.size(), kSnapshotOneTimeRows);
  // The list can hold nearly twice the limit and its tail is unsorted, so it must be sorted before
  // the first `kept` rows are taken. JSON rows and display names are built only for these.
  sort_newest_first(rows);
  json written = json::array();
  for (std::size_t i = 0; i < kept; ++i) {
    const OneTime& row = rows[i];
    // The index refers to the span that snapshot_of walked, so the same span must be passed here.
    const Tx& tx = transactions[row.index];
    written.push_back(transaction_row(tx, *row.merchant, row.amount, names, classes.category_pair(row.index)));
  }
  return written;
}

// The classifications of a list of transaction values: looked up by id.
struct ValueClasses {
  std::span<const json> transactions;
  const finance::IntelligenceMap& intelligence;

  std::string category(std::size_t index) const {
    return finance::resolve_category(intelligence, finance::tx_text_or_empty(transactions[index], "id"));
  }
  std::pair<std::string, std::string> category_pair(std::size_t index) const {
    return finance::resolve_category_pair(intelligence, finance::tx_text_or_empty(transactions[index], "id"));
  }
};

// The classifications of stored records: each record carries its category
// (the reader joins the same classification), its subcategory comes beside.
struct RecordClasses {
  std::span<const finance::TxRecord> transactions;
  // Must hold one entry per transaction, in the same order, because category_pair uses one index
  // for both spans.
  std::span<const std::string_view> subcategories;

  std::string_view category(std::size_t index) const {
    return finance::tx_text_or_empty(transactions[index], "category");
  }
  std::pair<std::string, std::string> category_pair(std::size_t index) const {
    return {std::string(category(index)), std::string(subcategories[index])};
  }
};

// Ignores surrounding blanks and ASCII case, so " tax" is excluded too. This affects only the
// monthly spending figures; such a row can still be listed as a one-time expense.
bool counts_toward_months(std::string_view category) {
  const std::string_view c = trim(category);
  return !equals_ignoring_ascii_case(c, "Tax") && !equals_ignoring_ascii_case(c, "Loan & Debt");
}

}  // namespace

MonthKeys month_keys(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // localtime_r fills the caller's own struct, where localtime would share one buffer between
  // threads.
  localtime_r(&t, &local);
  const int year = local.tm_year + 1900;
  const int month = local.tm_mon + 1;
  char current[32];
  char previous[32];
  std::snprintf(current, sizeof current, "%04d-%02d", year, month);
  // January steps back into the year before: "2025-01" is paired with "2024-12".
  std::snprintf(previous, sizeof previous, "%04d-%02d", month == 1 ? year - 1 : year, month == 1 ? 12 : month - 1);
  return {current, previous};
}

namespace {

template <class Tx, class Classes>
json snapshot_of(std::span<const Tx> transactions, const Classes& classes, const json& merchant_map,
                 const std::vector<json>& income_rows, const std::vector<json>& recurring_rows,
                 std::string_view intelligence_revision, std::chrono::system_clock::time_point now) {
  // Read before the profile lookups below. If the store changes during them, the snapshot carries
  // the older token rather than a newer one that would vouch for names read earlier.
  const std::string merchant_revision = merchant_intel::revision_token();
  json subscriptions = json::array();
  for (const json& row : recurring_rows) {
    // Subscriptions are copies of recurring rows, which also stay among the recurring charges.
    // Their total is therefore a part of the recurring total.
    if (is_subscription_row(row, merchant_map)) subscriptions.push_back(row);
  }
  const std::unordered_set<std::string> income_keys = merchant_keys(income_rows);
  const std::unordered_set<std::string> recurring_keys = merchant_keys(recurring_rows);
  const MonthKeys months = month_keys(now);
  const finance::IncomeOverrides no_overrides;

  std::vector<OneTime> one_time_income;
  std::vector<OneTime> one_time_expense;
  std::unordered_set<std::string> counted_months;
  std::unordered_map<std::string, double> category_totals;
  double variable_total = 0;
  // Must live until the one-time rows are written, since those rows and `planned` hold pointers to
  // its keys. Should one key ever appear at two addresses, `planned` would only repeat the set
  // lookups, with the same answer.
  analytics::MerchantKeyMemo keys;
  // Per merchant key (as the memo holds it): whether it is an income
  // merchant, and whether a recurring one.
  std::unordered_map<const std::string*, std::pair<bool, bool>> planned;
  DisplayNames names(merchant_map);
  for (std::size_t index = 0; index < transactions.size(); ++index) {
    const Tx& tx = transactions[index];
    // A transaction without a status text is kept; only the exact text "pending" is skipped.
    if (finance::tx_text(tx, "status") == std::optional<std::string_view>("pending")) continue;
    const std::string& merchant = finance::merchant_key_of(tx, keys);
    if (merchant.empty()) continue;
    auto [known, added] = planned.try_emplace(&merchant);
    if (added) {
      // Upper-casing and both set lookups are done once per merchant key instead of once per
      // transaction.
      const std::string key = ascii_upper(merchant);
      known->second = {income_keys.contains(key), recurring_keys.contains(key)};
    }
    const auto [income_merchant, recurring_merchant] = known->second;
    const std::string_view date = finance::tx_text_or_empty(tx, "date");
    const auto category = classes.category(index);

    // Income is tested first, and both paths in this branch continue, so a transaction with an
    // income amount never reaches the spending code.
    if (const auto income = finance::income_amount_with_overrides(tx, no_overrides)) {
      if (finance::is_non_spending(category) || income_merchant) continue;
      add_one_time(one_time_income, {date, index, &merchant, *income});
      continue;
    }
    const auto spent = finance::spending_amount(tx);
    if (!spent) continue;
    // Recurring merchants are left out of the month totals as well as the list. Their cost is
    // already in the recurring total, and estimated free cash subtracts both.
    if (recurring_merchant || finance::is_non_spending(category) || equals_ignoring_ascii_case(category, "income")) {
      continue;
    }
    // A date too short to hold "YYYY-MM" cannot be placed in a month, but its row is still listed
    // as a one-time expense below.
    if (date.size() >= 7 && counts_toward_months(category)) {
      const std::string_view month = date.substr(0, 7);
      if (month == months.current || month == months.previous) {
        // A month enters the set only once it has a counted expense, so a month without any does
        // not lower the average.
        counted_months.insert(std::string(month));
        category_totals[std::string(category)] += *spent;
        variable_total += *spent;
      }
    }
    add_one_time(one_time_expense, {date, index, &merchant, *spent});
  }

  // The divisor is 1 or 2. Spending of 300 last month and 100 this month averages 200, while 300
  // in one month alone stays 300. With no counted month, 1 avoids a division by zero.
  const double divisor = counted_months.empty() ? 1.0 : static_cast<double>(counted_months.size());
  std::vector<json> spending;
  spending.reserve(category_totals.size());
  for (const auto& [category, total] : category_totals) {
    spending.push_back(json{{"category", category}, {"monthly_amount", total / divisor}});
  }
  // Hash map iteration has no defined order, so the list needs this sort; categories with equal
  // amounts may still come in either order.
  sort_rows_by_amount(spending, "monthly_amount");

  const double income_total = sum_of(income_rows);
  const double recurring_total = sum_of(recurring_rows);
  const double subscription_total = sum_of(subscriptions.get_ref<const json::array_t&>());
  const double variable_spend = counted_months.empty() ? 0.0 : variable_total / divisor;

  // Free cash subtracts recurring and variable spending but not subscriptions, which the recurring
  // total already contains: 5000 income, 1200 recurring and 800 variable leave 3000. One-time
  // income does not enter it.
  return json{
      {"schema_version", 1},
      {"generated_at", rfc3339_utc(now)},
      {"metadata",
       {{"merchant_revision", merchant_revision},
        {"intelligence_revision", intelligence_revision},
        {"categorizer_version", kCategorizerVersion}}},
      {"groups",
       {{"income_streams", income_rows},
        {"recurring_charges", recurring_rows},
        {"subscriptions", std::move(subscriptions)},
        {"one_time_income", newest_rows(one_time_income, transactions, names, classes)},
        {"one_time_expense", newest_rows(one_time_expense, transactions, names, classes)}}},
      {"spending_categories", std::move(spending)},
      {"totals",
       {{"monthly_income_total", income_total},
        {"monthly_recurring_total", recurring_total},
        {"monthly_subscription_total", subscription_total},
        {"variable_spend_total", variable_spend},
        {"estimated_free_cash", income_total - recurring_total - variable_spend}}},
  };
}

}  // namespace

json build_classified_snapshot_payload(const std::vector<json>& transactions, const json& merchant_map,
                                       const std::vector<json>& income_rows, const std::vector<json>& recurring_rows,
                                       const finance::IntelligenceMap& intelligence,
                                       std::chrono::system_clock::time_point now) {
  // The span is made explicitly because the template cannot deduce its transaction type from a
  // vector.
  const std::span<const json> values(transactions);
  return snapshot_of(values, ValueClasses{values, intelligence}, merchant_map, income_rows, recurring_rows,
                     fingerprint_or_empty(cache::intelligence_fingerprint()), now);
}

json build_classified_snapshot_payload(std::span<const finance::TxRecord> transactions,
                                       std::span<const std::string_view> subcategories, const json& merchant_map,
                                       const std::vector<json>& income_rows, const std::vector<json>& recurring_rows,
                                       std::string_view intelligence_revision,
                                       std::chrono::system_clock::time_point now) {
  // The same span goes to both arguments, so an index means the same record in the loop and in the
  // category lookup.
  return snapshot_of(transactions, RecordClasses{transactions, subcategories}, merchant_map, income_rows,
                     recurring_rows, intelligence_revision, now);
}

}  // namespace wexo::teller::smart
