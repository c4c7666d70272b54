// What the monthly anomaly detectors share: every spending transaction
// prepared once (SpendTx), the months seen, each merchant's charges and each
// month's totals by category; and the small helpers over them.
//
// Pure and thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/text_hash.h"
#include "teller/finance/categories.h"
#include "teller/types.h"

namespace wexo::teller::anomalies {

using ::wexo::TextHash;

// Distinct texts, each held once; a node-based set, so a view of one stays
// valid while the set lives.
using TextPool = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// One spending transaction prepared for detection. Its texts view the
// context's pool (AnomalyContext::texts), or texts that whoever made the
// record keeps alive: a history repeats a few thousand texts a hundred
// thousand times.
struct SpendTx {
  std::string_view date;          // as stored
  std::string_view month;         // the first 7 characters of `date`
  std::string_view merchant_key;  // `merchant` with A-Z lower-cased; empty when no merchant could be read
  std::string_view merchant;      // the counterparty when not empty, else the merchant key of the description
  std::string_view category;      // resolve_category of the classifications
  double amount = 0;              // absolute value of the amount, at least 0.01
};

struct MerchantCharge {
  std::string_view month;
  double amount = 0;
  std::string_view date;
};

struct MerchantHistory {
  std::vector<MerchantCharge> charges;  // by date, ascending (stable)
  std::size_t first_tx = 0;             // index in AnomalyContext::txs of the merchant's first record
};

using CategoryTotals = std::map<std::string, double, std::less<>>;  // category -> total

// Movable, not copyable: its records view its own pool.
struct AnomalyContext {
  std::vector<std::string> months;  // every distinct month seen, ascending
  // In input order. A deque, so that growing it to a whole history never
  // holds the records twice, as a vector's doubling would.
  std::deque<SpendTx> txs;
  // By merchant key; records without a merchant are in no history, since
  // unreadable descriptions (checks, cash) are not one merchant.
  std::map<std::string, MerchantHistory, std::less<>> by_merchant;
  std::map<std::string, CategoryTotals, std::less<>> by_month;  // by month
  std::unique_ptr<TextPool> texts = std::make_unique<TextPool>();  // what the records view
};

// The categories that are not spending here: "Transfers & Fees",
// "Investments", "Loan & Debt", "Income", "Uncategorized".
bool is_excluded_category(std::string_view category);

// What the context reads of one record.
struct ContextRecord {
  bool excluded = false;
  std::string_view amount;  // the stored decimal text
  std::string_view date;
  std::string_view counterparty;
  std::string_view description;
  std::string_view category;  // the classification's (resolve_category's answer)
};

// The context built one record at a time, for records that are streamed
// rather than held in a list: add() them in the store's order (newest
// first), then finish(). add() skips excluded records, amounts that do not
// read or are 0, dates shorter than 7 bytes; counts the month of every other
// record; then skips the excluded categories and amounts below 0.01. It
// copies what it keeps, so a record need live only for its call. One
// builder per context; not thread-safe.
class ContextBuilder {
 public:
  void add(const ContextRecord& record);
  AnomalyContext finish() &&;

 private:
  struct Merchant {
    std::string_view name;
    std::string_view key;
  };

  std::string_view intern(std::string_view text);
  Merchant merchant_of(const ContextRecord& record);

  AnomalyContext context_;
  std::set<std::string_view> months_;  // views of the pool
  // The merchant of each description, worked out once: a ledger repeats its
  // descriptions many times over, and normalize_merchant is the pass's
  // largest cost.
  std::unordered_map<std::string, Merchant, TextHash, std::equal_to<>> merchant_of_description_;
};

// A ContextBuilder over `transactions` (the store's order, newest first),
// each with its category from `intelligence`.
AnomalyContext build_context(const std::vector<CachedTransaction>& transactions,
                             const finance::IntelligenceMap& intelligence);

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
