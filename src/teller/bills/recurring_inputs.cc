/*
 * Finds the merchants whose past charges behave like a running bill and turns each into one input
 * record. Transactions arrive one by one through a callback, are filtered by status, date and
 * likeness to a bill, and are filed under their normalized merchant key. When the source is done,
 * each group is sorted, given a billing period, folded to one entry per month if that period is
 * long enough, and tested for count, rhythm, steady amounts and a recent last charge. Two memos
 * live for one run and spare repeated work on descriptions and profiles.
 */
#include "teller/bills/recurring_inputs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/calendar.h"
#include "common/text.h"
#include "teller/analytics/merchant.h"
#include "teller/cache/accounts.h"
#include "teller/cache/transactions.h"
#include "teller/finance/sign_rules.h"
#include "teller/imported_accounts.h"
#include "teller/merchant_intel/cascade.h"

namespace wexo::teller::bills_calendar {
namespace {

namespace store = ::wexo::teller::cache;
using merchant_intel::BillingFrequency;
using merchant_intel::MerchantProfile;
using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Two charges 365 days apart fit in with 35 days to spare, so a yearly bill can reach the two
// charges that fewest_charges asks of it.
constexpr int kWindowDays = 400;

// Compared whole against a lower-cased category, so entries must be written in lower case.
constexpr std::array<std::string_view, 6> kBillCategories = {
    "housing", "insurance", "software & subscriptions", "utilities & phone", "loan & debt", "investments"};
// Searched for anywhere in the upper-cased description, so entries must be upper case. A stem such
// as "SUBSCRI" matches both SUBSCRIBE and SUBSCRIPTION.
constexpr std::array<std::string_view, 11> kBillKeywords = {
    "SUBSCRI", "MORTGAGE", "DES:INSURANCE", "AUTOPAY",  "AUTO PAY", "RECURRING",
    "MEMBERSHIP", "MONTHLY", "ANNUAL",     "LOAN PMT", "CRCARDPMT"};
// In these categories a recurring product in the merchant's profile is not enough by itself;
// looks_like_bill also asks for a high profile confidence.
constexpr std::array<std::string_view, 8> kDiscretionaryCategories = {
    "food & dining", "personal care", "charity & gifts", "transportation", "travel", "shopping", "business",
    "groceries"};

// The largest spread of amounts, as standard deviation divided by mean, that still counts as
// steady for a lower-case category.
struct Ceiling {
  std::string_view category;
  double value;
};
constexpr std::array<Ceiling, 6> kVariabilityCeilings = {{{"housing", 0.55},
                                                          {"insurance", 0.55},
                                                          {"loan & debt", 0.55},
                                                          {"utilities & phone", 0.55},
                                                          {"investments", 0.7},
                                                          {"software & subscriptions", 0.7}}};
// Applies to every category without an entry in the table above.
constexpr double kDefaultCeiling = 0.4;

struct PeriodOf {
  BillingFrequency frequency;
  std::int64_t days;
};
// A frequency without an entry here gives no period, and the rhythm is then measured from the
// charges themselves.
constexpr std::array<PeriodOf, 6> kProfilePeriods = {{{BillingFrequency::Daily, 1},
                                                      {BillingFrequency::Weekly, 7},
                                                      {BillingFrequency::BiWeekly, 14},
                                                      {BillingFrequency::Monthly, 30},
                                                      {BillingFrequency::Quarterly, 91},
                                                      {BillingFrequency::Annual, 365}}};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::optional<std::int64_t> profile_period(const MerchantProfile& profile) {
  if (!profile.billing_frequency) return std::nullopt;
  for (const PeriodOf& p : kProfilePeriods) {
    if (p.frequency == *profile.billing_frequency) return p.days;
  }
  return std::nullopt;  // irregular
}

bool has_recurring_product(const MerchantProfile& profile) {
  return std::any_of(profile.products.begin(), profile.products.end(),
                     [](const auto& product) { return product.second.is_recurring; });
}

double clamped_confidence(const MerchantProfile& profile) {
  return std::clamp(static_cast<double>(profile.confidence), 0.0, 1.0);
}

struct Charge {
  year_month_day date;
  double amount;
};

// The accepted charges of one merchant key. Title and category come from the first charge the
// source hands over, which need not be the earliest by date.
struct MerchantGroup {
  std::string title;
  std::string category;
  std::optional<std::int64_t> profile_period;
  std::vector<Charge> occurrences;
  double confidence = 0;
};

// What the bills read of a merchant's profile.
struct BillProfile {
  bool recurring_product = false;
  double confidence = 0;  // clamped to [0, 1]
  std::optional<std::int64_t> period;
  std::string display_name;
};

std::optional<BillProfile> bill_profile_of(const std::optional<MerchantProfile>& profile) {
  if (!profile) return std::nullopt;
  return BillProfile{has_recurring_product(*profile), clamped_confidence(*profile), profile_period(*profile),
                     profile->display_name};
}

// The merchant's profile, looked up once per call; only what the bills
// read of it is kept, not a whole profile per merchant.
class ProfileMemo {
 public:
  // Only a reference is kept, so the lookup must outlive the memo.
  explicit ProfileMemo(const analytics::ProfileLookup& lookup) : lookup_(lookup) {}
  // A merchant without a profile is remembered too, as an empty optional, so its lookup is not
  // repeated. The returned reference survives later insertions, because an unordered_map does not
  // move its elements when it rehashes.
  const std::optional<BillProfile>& get(const std::string& key) {
    auto it = memo_.find(key);
    if (it == memo_.end()) it = memo_.emplace(key, bill_profile_of(lookup_(key))).first;
    return it->second;
  }

 private:
  const analytics::ProfileLookup& lookup_;
  std::unordered_map<std::string, std::optional<BillProfile>> memo_;
};

// What a bank description gives, whatever the row: its merchant key and
// whether it holds a bill keyword.
struct DescriptionFacts {
  std::string key;
  bool has_bill_keyword = false;
};

DescriptionFacts facts_of(std::string_view description) {
  DescriptionFacts facts{analytics::normalize_merchant(description), false};
  const std::string upper = ascii_upper(description);
  for (std::string_view keyword : kBillKeywords) {
    if (upper.find(keyword) != std::string::npos) facts.has_bill_keyword = true;
  }
  return facts;
}

// The facts of each description, worked out once: one merchant's charges
// repeat a few descriptions over and over, and keying a description is the
// costly part of reading a row. Views of the rows' texts, which outlive it.
class DescriptionMemo {
 public:
  const DescriptionFacts& get(std::string_view description) {
    auto it = memo_.find(description);
    if (it == memo_.end()) it = memo_.emplace(description, facts_of(description)).first;
    return it->second;
  }

 private:
  std::unordered_map<std::string_view, DescriptionFacts> memo_;
};

// The category and keyword tests come first, so a profile is fetched here only when neither
// settles the matter. A recurring product with confidence 0.8 passes in a category on neither list
// but fails under "travel", which needs 0.85.
bool looks_like_bill(const DescriptionFacts& facts, const std::string& category_lower, ProfileMemo& memo) {
  if (is_one_of(kBillCategories, category_lower)) return true;
  if (facts.has_bill_keyword) return true;
  const auto& profile = memo.get(facts.key);
  if (!profile || !profile->recurring_product) return false;
  return !is_one_of(kDiscretionaryCategories, category_lower) || profile->confidence >= 0.85;
}

std::unordered_map<std::string, std::string> account_types() {
  std::unordered_map<std::string, std::string> types;
  auto accounts = load_accounts_with_imported();
  if (!accounts) return types;  // without account types every account counts as a cash account
  for (const json& account : *accounts) {
    const auto id = find_text(account, "id");
    if (id) types[std::string(*id)] = text_member(account, "type");
  }
  return types;
}

std::vector<year_month_day> dates_of(const std::vector<Charge>& charges) {
  std::vector<year_month_day> dates;
  dates.reserve(charges.size());
  for (const Charge& c : charges) dates.push_back(c.date);
  return dates;
}

// One entry per calendar month: the month's largest amount and latest date.
std::vector<Charge> monthly_entries(const std::vector<Charge>& occurrences) {
  std::map<std::pair<int, unsigned>, Charge> months;
  for (const Charge& c : occurrences) {
    const auto key = std::make_pair(static_cast<int>(c.date.year()), static_cast<unsigned>(c.date.month()));
    auto [it, inserted] = months.emplace(key, c);
    if (inserted) continue;
    // Amount and date may come from different charges: 40 on the 1st and 10 on the 3rd become one
    // entry of 40 on the 3rd.
    it->second.amount = std::max(it->second.amount, c.amount);
    it->second.date = std::max(it->second.date, c.date);
  }
  std::vector<Charge> entries;
  for (const auto& entry : months) entries.push_back(entry.second);
  return entries;  // months in order, so dates in order
}

std::vector<std::int64_t> gaps_of(const std::vector<Charge>& series) {
  std::vector<std::int64_t> gaps;
  for (std::size_t i = 1; i < series.size(); ++i) {
    const std::int64_t gap = (sys_days(series[i].date) - sys_days(series[i - 1].date)).count();
    // Charges on the same day give a gap of 0, which is dropped so that it does not count against
    // the rhythm.
    if (gap >= 1) gaps.push_back(gap);
  }
  return gaps;
}

// The shorter the period, the more charges are needed as evidence: four for a weekly or 14-day
// bill, three for a 30-day one, two for a quarterly or yearly one.
std::size_t fewest_charges(std::int64_t period) {
  if (period < 15) return 4;
  if (period <= 45) return 3;
  return 2;
}

bool rhythm_is_regular(const std::vector<Charge>& series, std::int64_t period) {
  const std::vector<std::int64_t> gaps = gaps_of(series);
  if (gaps.empty()) return false;
  // The tolerance is 30% of the period, held between 2 and 20 days. A period of 7 accepts gaps of
  // 5 to 9 days, 30 accepts 21 to 39, and 365 accepts 345 to 385.
  const auto tolerance = std::clamp<std::int64_t>(std::llround(0.3 * static_cast<double>(period)), 2, 20);
  const auto regular = std::count_if(gaps.begin(), gaps.end(),
                                     [&](std::int64_t gap) { return std::llabs(gap - period) <= tolerance; });
  // At least 60% of the gaps must fit, so three of five pass and one of two does not.
  return static_cast<double>(regular) / static_cast<double>(gaps.size()) >= 0.6;
}

double variability_ceiling(const std::string& category_lower, std::size_t amounts_used) {
  double ceiling = kDefaultCeiling;
  for (const Ceiling& c : kVariabilityCeilings) {
    if (c.category == category_lower) ceiling = c.value;
  }
  // Two or three amounts say little about the spread, so they get more room: "insurance" rises
  // from 0.55 to 0.65, and "software & subscriptions" from 0.7 to the cap of 0.8.
  if (amounts_used < 4) ceiling += 0.1;
  return std::min(ceiling, 0.8);
}

// False when the amounts of the latest (up to four) entries vary more than
// the category allows.
bool amounts_are_steady(const std::vector<Charge>& series, const std::string& category_lower) {
  std::vector<double> amounts;
  const std::size_t take = std::min<std::size_t>(series.size(), 4);
  for (std::size_t i = 0; i < take; ++i) {
    const double amount = series[series.size() - 1 - i].amount;
    // Zero amounts are left out, as they would pull the mean down and inflate the spread. If fewer
    // than two others remain, the series does not count as steady.
    if (amount != 0) amounts.push_back(amount);
  }
  if (amounts.size() < 2) return false;
  double sum = 0;
  for (double a : amounts) sum += a;
  const double mean = sum / static_cast<double>(amounts.size());
  // Written as a negation so that a NaN mean is turned away too; it also keeps the division below
  // from meeting zero.
  if (!(mean > 0)) return false;
  double squares = 0;
  for (double a : amounts) squares += (a - mean) * (a - mean);
  // For 10, 10, 10 and 20 the mean is 12.5 and the deviation about 4.33, giving roughly 0.35,
  // which the default ceiling of 0.4 accepts.
  const double cv = std::sqrt(squares / static_cast<double>(amounts.size())) / mean;
  return cv <= variability_ceiling(category_lower, amounts.size());
}

// The group's input, or nothing when its charges do not form a running bill.
std::optional<json> input_of(const std::string& key, MerchantGroup& group, sys_days today) {
  // The gaps and the "latest" entries below rely on ascending dates, while the source may use
  // another order. A stable sort keeps same-day charges in source order, which can decide which of
  // them fall among the last three.
  std::stable_sort(group.occurrences.begin(), group.occurrences.end(),
                   [](const Charge& a, const Charge& b) { return a.date < b.date; });
  // The profile's period wins over the measured median gap; 30 stands in when there is neither, as
  // with a single charge.
  std::int64_t period = group.profile_period.value_or(derive_frequency_days(dates_of(group.occurrences)).value_or(30));
  std::vector<Charge> series = group.occurrences;
  // From 20 days up, extra charges within a month are folded into one entry, and without a profile
  // period the gap is measured again on the folded dates. A weekly bill must skip this: folding
  // would leave it one entry a month and gaps of about 30 days.
  if (period >= 20) {
    series = monthly_entries(group.occurrences);
    if (group.profile_period) {
      period = *group.profile_period;
    } else if (auto monthly = derive_frequency_days(dates_of(series))) {
      period = *monthly;
    }
  }
  const std::size_t n = series.size();
  // This counts entries after folding, so three charges within one month weigh as one for a
  // monthly bill.
  if (n < fewest_charges(period)) return std::nullopt;
  if (!rhythm_is_regular(series, period)) return std::nullopt;
  const std::string category_lower = ascii_lower(group.category);
  // Two entries are too few to judge the spread, so a bill with a period above 45 days can pass on
  // rhythm alone.
  if (n >= 3 && !amounts_are_steady(series, category_lower)) return std::nullopt;
  const std::int64_t since_last = (today - sys_days(series.back().date)).count();
  // A bill counts as stopped after two periods without a charge, but not before 60 days and at the
  // latest after 500. That makes 60 days for a period of 7 or 30, 182 for 91 and 500 for 365.
  if (since_last > std::min<std::int64_t>(std::max<std::int64_t>(2 * period, 60), 500)) return std::nullopt;

  const std::size_t recent = std::min<std::size_t>(n, 3);
  double sum = 0;
  // The mean is taken over the single charges, not the monthly maxima in `series`. Folding never
  // adds entries, so `recent` cannot exceed the number of occurrences and the start index cannot
  // wrap below zero.
  for (std::size_t i = group.occurrences.size() - recent; i < group.occurrences.size(); ++i) {
    sum += group.occurrences[i].amount;
  }
  const double expected = sum / static_cast<double>(recent);
  if (!(expected > 0)) return std::nullopt;
  // The date comes from the last series entry, which holds the latest charge's date even after
  // folding. A profile confidence of 0 is written as 0.7, so the record's confidence stays above
  // zero.
  return json{{"merchant_key", key},
              {"title", group.title},
              {"expected_amount", expected},
              {"last_date", format_date(series.back().date).value_or("")},
              {"frequency_days", period},
              {"confidence", group.confidence > 0 ? group.confidence : 0.7}};
}

}  // namespace

std::optional<std::int64_t> derive_frequency_days(const std::vector<year_month_day>& dates) {
  std::vector<std::int64_t> gaps;
  for (std::size_t i = 1; i < dates.size(); ++i) {
    const std::int64_t gap = (sys_days(dates[i]) - sys_days(dates[i - 1])).count();
    if (gap >= 1) gaps.push_back(gap);
  }
  if (gaps.empty()) return std::nullopt;
  std::sort(gaps.begin(), gaps.end());
  // Gaps of 28, 31, 30 and 35 sort to 28, 30, 31, 35, and index 2 gives 31. A median keeps one
  // missed month from stretching the period: 30, 30 and 61 still give 30.
  return gaps[gaps.size() / 2];
}

void each_stored_bill_source(const std::function<void(const BillSource&)>& take) {
  auto transactions = store::ensure_cached_transactions();
  if (!transactions) return;
  for (const CachedTransaction& tx : *transactions) {
    take(BillSource{tx.account_id, tx.amount, tx.date, tx.description, tx.tx_type, tx.status, tx.category, tx.excluded,
                    tx.source_type == "import"});
  }
}

std::vector<json> recurring_expense_inputs(const EachBillSource& each, year_month_day today,
                                           const analytics::ProfileLookup& lookup) {
  const sys_days cutoff = sys_days(today) - days(kWindowDays);
  const auto types = account_types();

  ProfileMemo memo(lookup);
  DescriptionMemo descriptions;
  std::unordered_map<std::string, MerchantGroup> groups;
  each([&](const BillSource& tx) {
    if (tx.status == "pending" || tx.excluded) return;
    const auto date = parse_date(tx.date);
    // A row with an unreadable date is dropped; one exactly 400 days old is still kept.
    if (!date || sys_days(*date) < cutoff) return;
    const DescriptionFacts& facts = descriptions.get(tx.description);
    const std::string& key = facts.key;
    // Without a key the charge belongs to no merchant and would be grouped with unrelated ones.
    if (key.empty()) return;
    // A stored row is read with its classification's category, or
    // "Uncategorized": every classification need not be read again here.
    const std::string category(tx.category);
    if (!looks_like_bill(facts, ascii_lower(category), memo)) return;
    const auto type = types.find(std::string(tx.account_id));
    // The sign rules decide whether the row is spending, given its account's type; an account not
    // in the map is passed with an empty type. A row they give no amount for is left out.
    const auto amount = finance::spending_amount(
        json{{"amount", tx.amount}, {"tx_type", tx.tx_type}, {"account_type", type == types.end() ? "" : type->second}});
    if (!amount) return;

    const auto& profile = memo.get(key);
    const std::optional<std::int64_t> period = profile ? profile->period : std::nullopt;
    // An imported row carries the name its file gives the merchant, the
    // person's own; a bank's row, the bank's line, which the profile names better.
    const std::string title = tx.imported && !trim(tx.description).empty()      ? std::string(trim(tx.description))
                              : profile && !trim(profile->display_name).empty() ? profile->display_name
                                                                                : title_case_words(key);
    // A merchant without a profile starts at 0.75, unlike one whose profile states 0, which
    // input_of later raises to 0.7.
    const double confidence = profile ? profile->confidence : 0.75;
    auto [it, created] = groups.try_emplace(key);
    MerchantGroup& group = it->second;
    if (created) {
      group.title = title;
      group.category = category;
      group.profile_period = period;
      group.confidence = confidence;
    } else {
      if (!group.profile_period) group.profile_period = period;
      group.confidence = std::max(group.confidence, confidence);
    }
    group.occurrences.push_back({*date, *amount});
  });

  std::vector<json> inputs;
  // The groups are not const here because input_of sorts their charges in place.
  for (auto& [key, group] : groups) {
    if (auto input = input_of(key, group, sys_days(today))) inputs.push_back(std::move(*input));
  }
  return inputs;
}

std::vector<json> build_seed_recurring_expense_inputs(year_month_day today, const analytics::ProfileLookup& lookup) {
  return recurring_expense_inputs(each_stored_bill_source, today, lookup);
}

// The lambda becomes a temporary lookup that lives until this call has returned, which covers the
// whole time the memo refers to it.
std::vector<json> build_seed_recurring_expense_inputs(year_month_day today) {
  return build_seed_recurring_expense_inputs(
      today, [](std::string_view key) { return merchant_intel::lookup(key); });
}

}  // namespace wexo::teller::bills_calendar
