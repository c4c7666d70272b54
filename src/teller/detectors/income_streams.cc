/*
 * Filters transactions down to usable deposits, groups them by payer key and turns each group
 * whose mean gap fits a frequency band into an IncomeStream. The public overloads all end in
 * streams_of, which filters, blocks payers and drops repeats in one pass, then hands each group to
 * stream_of. A group's deposits stay in input order until stream_of sorts them by date, which the
 * gaps and the last date depend on. The containers that track keys and repeats live only for one
 * call.
 */
#include "teller/detectors/income_streams.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/calendar.h"
#include "common/float_to_int.h"
#include "teller/analytics/merchant.h"
#include "teller/analytics/merchant_key_memo.h"
#include "teller/finance/tx_value.h"
#include "teller/merchant_intel/cascade.h"

namespace wexo::teller::simulator {
namespace {

using merchant_intel::MerchantClassification;
using merchant_intel::MerchantProfile;

// Deposits below this are no income to plan with.
constexpr double kMinDeposit = 100;

struct Deposit {
  double amount = 0;
  std::chrono::year_month_day date;
};

struct PayerGroup {
  std::string key;
  std::vector<Deposit> deposits;  // input order
};

// One deposit: payer, date and amount in cents.
struct SeenKey {
  // Cents take the place of the floating amount so that two amounts that round to the same cent
  // compare equal.
  std::string key;
  std::string date;
  std::int64_t cents = 0;
  bool operator==(const SeenKey&) const = default;
};

// Combines the same three fields that operator== compares, so equal keys hash alike; a field added
// to SeenKey may be left out here, but one ignored by the comparison must not be hashed.
struct SeenKeyHash {
  std::size_t operator()(const SeenKey& k) const {
    const std::size_t h = std::hash<std::string>()(k.key) * 31 + std::hash<std::string>()(k.date);
    return h * 31 + std::hash<std::int64_t>()(k.cents);
  }
};

// A payer whose profile sells a fee or a transfer product pays no income.
bool profile_blocks_income(const std::optional<MerchantProfile>& profile) {
  // A payer without a profile is not blocked, so unknown payers can still form streams.
  if (!profile) return false;
  // One such product is enough to block the payer, whatever else the profile sells.
  return std::any_of(profile->products.begin(), profile->products.end(), [](const auto& product) {
    return product.second.classification == MerchantClassification::Fee ||
           product.second.classification == MerchantClassification::Transfer;
  });
}

// The day of the month on which most of `deposits` fell; of equal counts
// the earliest day.
std::uint32_t commonest_day(const std::vector<Deposit>& deposits) {
  // Indexed directly by day 1 to 31; slot 0 stays unused.
  std::array<std::size_t, 32> counts{};
  for (const Deposit& d : deposits) ++counts[static_cast<unsigned>(d.date.day())];
  std::uint32_t best = 1;
  for (std::uint32_t day = 1; day < counts.size(); ++day) {
    // The strict comparison keeps the earlier day on a tie: two deposits on the 15th and two on
    // the 30th give 15.
    if (counts[day] > counts[best]) best = day;
  }
  return best;
}

// The largest |a - mean| / mean over the deposits' amounts a.
double largest_deviation(const std::vector<Deposit>& deposits) {
  double sum = 0;
  for (const Deposit& d : deposits) sum += d.amount;
  // stream_of calls this with two or more deposits, so the division by the count is never by zero.
  const double mean = sum / static_cast<double>(deposits.size());
  double largest = 0;
  for (const Deposit& d : deposits) largest = std::max(largest, std::abs(d.amount - mean) / mean);
  return largest;
}

// The bounds are exclusive: deposits of 900, 1000 and 1100 have a mean of 1000 and a largest
// deviation of 0.1, which gives 0.8 and not 0.95.
float confidence_for(double deviation) {
  if (deviation < 0.1) return 0.95f;
  if (deviation < 0.2) return 0.8f;
  return 0.6f;
}

// The stream of `group`, or none when its deposits do not repeat at one of
// the frequencies.
std::optional<IncomeStream> stream_of(PayerGroup& group) {
  std::vector<Deposit>& deposits = group.deposits;
  if (deposits.size() < 2) return std::nullopt;
  std::stable_sort(deposits.begin(), deposits.end(), [](const Deposit& a, const Deposit& b) {
    return std::chrono::sys_days(a.date) < std::chrono::sys_days(b.date);
  });
  std::int64_t gap_sum = 0;
  std::int64_t gap_count = 0;
  for (std::size_t i = 1; i < deposits.size(); ++i) {
    const std::int64_t gap =
        (std::chrono::sys_days(deposits[i].date) - std::chrono::sys_days(deposits[i - 1].date)).count();
    // Same-day deposits are left out of both the sum and the count, or they would pull the mean
    // down. Deposits on 1, 1 and 15 January give a mean of 14 (biweekly); counting the zero gap
    // would make it 7 (weekly).
    if (gap == 0) continue;
    gap_sum += gap;
    ++gap_count;
  }
  // Reached when all deposits fell on one day; it also guards the division below.
  if (gap_count == 0) return std::nullopt;
  // Whole days of a date's range: the sum cannot overflow, and integer
  // division of non-negative numbers truncates.
  const std::optional<analytics::Frequency> frequency = analytics::frequency_for_gap(gap_sum / gap_count);
  if (!frequency) return std::nullopt;

  // A separate list is sorted by amount because `deposits` must keep its date order for
  // deposits.back() below.
  std::vector<double> amounts;
  amounts.reserve(deposits.size());
  for (const Deposit& d : deposits) amounts.push_back(d.amount);
  std::sort(amounts.begin(), amounts.end());

  IncomeStream stream;
  stream.merchant = group.key;
  stream.amount = amounts[amounts.size() / 2];
  stream.frequency = std::string(frequency->label);
  if (frequency->label == "monthly") stream.day_of_month = commonest_day(deposits);
  stream.last_date = format_date(deposits.back().date).value_or("");
  // Reads last_date and frequency from the stream, so both must be set before this line.
  stream.next_expected = analytics::next_occurrence(stream.last_date, stream.frequency);
  stream.confidence = confidence_for(largest_deviation(deposits));
  return stream;
}

// The streams of a list of transaction values or of stored records.
template <class Tx>
std::vector<IncomeStream> streams_of(std::span<const Tx> transactions,
                                     const finance::IncomeOverrides& manual_income_tokens,
                                     const analytics::ProfileLookup& lookup) {
  std::vector<PayerGroup> groups;  // in the order in which payers first appear
  std::unordered_map<std::string, std::size_t> group_of;
  std::unordered_map<std::string, bool> blocked;  // per key: the profile's answer, asked once
  std::unordered_set<SeenKey, SeenKeyHash> seen;
  analytics::MerchantKeyMemo keys;
  for (const Tx& tx : transactions) {
    const std::optional<double> amount = finance::income_amount_with_overrides(tx, manual_income_tokens);
    if (!amount || *amount < kMinDeposit) continue;
    const std::optional<std::string_view> date_text = finance::tx_text(tx, "date");
    const auto date = date_text ? parse_date(*date_text) : std::nullopt;
    if (!date) continue;
    std::string key = finance::merchant_key_of(tx, keys);
    if (key.empty()) continue;
    // The false is a placeholder that the next line replaces for a new key. Later deposits of the
    // same payer find the stored answer, so `lookup` is not asked again.
    auto [verdict, first_time] = blocked.try_emplace(key, false);
    if (first_time) verdict->second = profile_blocks_income(lookup(key));
    if (verdict->second) continue;
    // The key is copied here because it is still needed below. Rounding absorbs the floating error
    // of the product, so 1234.56 counts as 123456 cents.
    if (!seen.insert({key, std::string(*date_text), round_to_int64(*amount * 100)}).second) continue;
    // groups.size() is the place the new group is about to take, so it must be read before the
    // push_back. Positions are stored rather than pointers because the vector moves its elements
    // as it grows.
    auto [slot, fresh] = group_of.try_emplace(key, groups.size());
    // The map already holds its own copy of the key, so this one can be moved away; `slot` stays
    // valid.
    if (fresh) groups.push_back({std::move(key), {}});
    groups[slot->second].deposits.push_back({*amount, *date});
  }
  std::vector<IncomeStream> streams;
  for (PayerGroup& group : groups) {
    if (auto stream = stream_of(group)) streams.push_back(std::move(*stream));
  }
  // Stability is what keeps payers with equal amounts in first-seen order.
  std::stable_sort(streams.begin(), streams.end(),
                   [](const IncomeStream& a, const IncomeStream& b) { return a.amount > b.amount; });
  return streams;
}

}  // namespace

std::vector<IncomeStream> detect_income_streams(const std::vector<json>& transactions,
                                                const finance::IncomeOverrides& manual_income_tokens) {
  return detect_income_streams(transactions, manual_income_tokens,
                               [](std::string_view key) { return merchant_intel::lookup(key); });
}

std::vector<IncomeStream> detect_income_streams(const std::vector<json>& transactions,
                                                const finance::IncomeOverrides& manual_income_tokens,
                                                const analytics::ProfileLookup& lookup) {
  // The element type is spelled out because a template argument cannot be deduced through the
  // conversion from vector to span.
  return streams_of<json>(transactions, manual_income_tokens, lookup);
}

std::vector<IncomeStream> detect_income_streams(std::span<const finance::TxRecord> transactions,
                                                const finance::IncomeOverrides& manual_income_tokens,
                                                const analytics::ProfileLookup& lookup) {
  return streams_of(transactions, manual_income_tokens, lookup);
}

}  // namespace wexo::teller::simulator
