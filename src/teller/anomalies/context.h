// What the monthly anomaly detectors share: every spending transaction
// prepared once (SpendTx), the months seen, each merchant's charges and each
// month's totals by category; and the small helpers over them.
//
// Pure and thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "teller/finance/categories.h"
#include "teller/types.h"

namespace wexo::teller::anomalies {

// One spending transaction prepared for detection.
struct SpendTx {
  std::string date;          // as stored
  std::string month;         // the first 7 characters of `date`
  std::string merchant_key;  // `merchant` with A-Z lower-cased; empty when no merchant could be read
  std::string merchant;      // the counterparty when not empty, else the merchant key of the description
  std::string category;      // resolve_category of the classifications
  double amount = 0;         // absolute value of the amount, at least 0.01
};

struct MerchantCharge {
  std::string month;
  double amount = 0;
  std::string date;
};

struct MerchantHistory {
  std::vector<MerchantCharge> charges;  // by date, ascending (stable)
  std::size_t first_tx = 0;             // index in AnomalyContext::txs of the merchant's first record
};

struct AnomalyContext {
  std::vector<std::string> months;  // every distinct month seen, ascending
  std::vector<SpendTx> txs;         // in input order
  // By merchant key; records without a merchant are in no history, since
  // unreadable descriptions (checks, cash) are not one merchant.
  std::map<std::string, MerchantHistory> by_merchant;
  std::map<std::string, std::map<std::string, double>> by_month;  // month -> category -> total
};

// The categories that are not spending here: "Transfers & Fees",
// "Investments", "Loan & Debt", "Income", "Uncategorized".
bool is_excluded_category(std::string_view category);

// One pass over `transactions` (the store's order, newest first): skips
// excluded ones, amounts that do not read or are 0, dates shorter than 7
// bytes; counts the month of every other record; then skips the excluded
// categories and amounts below 0.01.
AnomalyContext build_context(const std::vector<CachedTransaction>& transactions,
                             const finance::IntelligenceMap& intelligence);

// The same over the common loader's list, whose `category` is already the
// classification's (resolve_category's answer), so no map is needed.
AnomalyContext build_context(const std::vector<CachedTransaction>& loaded);

// The number of whole months strictly between two "YYYY-MM" keys, or nothing
// when either does not read as signed year and month numbers.
std::optional<std::int64_t> months_between(std::string_view from, std::string_view to);

// The display names of the `n` merchants with the largest totals among the
// records of `month` and `category`, largest first (equal totals in the
// order the merchants first appear). Records without a merchant are skipped.
std::vector<std::string> top_merchants_for_category(const std::vector<SpendTx>& txs, std::string_view month,
                                                    std::string_view category, std::size_t n);

// The short label of a category for titles ("Food & Dining" gives "Dining");
// other categories unchanged.
std::string_view short_cat(std::string_view category);

}  // namespace wexo::teller::anomalies
