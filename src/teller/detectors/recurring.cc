#include "teller/detectors/recurring.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/calendar.h"
#include "common/float_to_int.h"
#include "common/money.h"
#include "common/text.h"
#include "common/word_lists.h"
#include "teller/analytics/description.h"
#include "teller/analytics/merchant.h"
#include "teller/analytics/merchant_key_memo.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_value.h"
#include "teller/merchant_intel/cascade.h"

namespace wexo::teller::analytics {
namespace {

using merchant_intel::MerchantProfile;

// ---------------------------------------------------------------------------
// The word lists, in checking order. Phrases are substrings of the
// lower-cased description; categories and types are exact.

constexpr std::string_view EXCLUDED_CATEGORIES[] = {"Tax", "Income", "Business", "Government", "Transfers & Fees"};

constexpr std::string_view EXCLUDED_TX_TYPES[] = {"check", "service_charge", "fee",      "atm",
                                                  "wire",  "deposit",        "interest", "transfer"};

constexpr std::string_view NON_SPENDING_PHRASES[] = {"payroll", "direct deposit",  "tax payment",
                                                     "irs ",    "interest earned", "dividend"};

constexpr std::string_view PAYMENT_PHRASES[] = {"bill payment", "credit card",       "e-payment",
                                                "epayment",     "payment thank you", "autopay payment",
                                                "- thank you",  "thank you",         "payment confirmation"};

constexpr std::string_view ESSENTIAL_BILL_KEYWORDS[] = {
    "mortgage",     "loan payment", "car loan",  "student loan", "auto loan",  "escrow",
    "property tax", "hoa ",         "insurance", "geico",        "state farm", "allstate",
    "progressive",  "usaa",         "electric",  "water bill",   "gas bill",   "utility",
    "pg&e",         "duke energy",  "dominion",  "at&t",         "verizon",    "t-mobile",
    "tmobile",      "xfinity",      "comcast",   "spectrum",     "rent ",      "rental payment",
};

constexpr std::string_view ESSENTIAL_CATEGORIES[] = {"Loan & Debt", "Insurance", "Utilities & Phone", "Accommodation",
                                                     "Housing"};

constexpr std::string_view CARD_PAYMENT_PHRASES[] = {"credit card pmt", "card payment",       "autopay payment",
                                                     "e-payment",       "discover e-payment", "amex epayment",
                                                     "chase epay"};

// A kept charge of a merchant group: its date, a view into the
// transaction, which outlives the pass, and its place among the
// transactions, where the texts that only a recurring group reads are
// found, so that a charge copies nothing.
struct TxInfo {
  std::string_view date;
  std::size_t index = 0;
  double amount = 0;  // the spending amount
};

struct MerchantGroup {
  std::string key;
  std::vector<TxInfo> charges;  // input order
};

// The groups in the order in which their keys first appear, which makes
// ties of the final sort repeatable from run to run.
struct MerchantGroups {
  std::vector<MerchantGroup> groups;
  std::unordered_map<std::string, std::size_t> index;

  // The key is copied only for a group's first charge.
  void add(const std::string& key, TxInfo info) {
    auto [it, fresh] = index.try_emplace(key, groups.size());
    if (fresh) groups.push_back({key, {}});
    groups[it->second].charges.push_back(std::move(info));
  }
};

// Whether a description names no spending or a payment that pays no bill,
// worked out once per description: the memo keeps one key per description,
// so the key's address stands for it.
using DescriptionRules = std::unordered_map<const std::string*, bool>;

bool leaves_out(std::string_view description, const std::string& key, DescriptionRules& rules) {
  const auto [known, added] = rules.try_emplace(&key);
  if (added) {
    const std::string lower = ascii_lower(description);
    // A payment line is a card payment or a transfer unless it pays a bill.
    known->second = contains_any(lower, NON_SPENDING_PHRASES) ||
                    (contains_any(lower, PAYMENT_PHRASES) && !contains_any(lower, ESSENTIAL_BILL_KEYWORDS));
  }
  return known->second;
}

// The charge that `tx` adds to its merchant's group, with the key (kept by
// `keys`), or none when one of the selection rules leaves it out.
template <class Tx>
std::optional<std::pair<const std::string*, TxInfo>> select_charge(const Tx& tx, std::size_t index,
                                                                   MerchantKeyMemo& keys, DescriptionRules& rules) {
  if (finance::tx_text(tx, "status") == std::optional<std::string_view>("pending")) return std::nullopt;
  const std::optional<double> amount = finance::spending_amount(tx);
  if (!amount) return std::nullopt;
  const std::string_view date = finance::tx_text_or_empty(tx, "date");
  if (date.empty()) return std::nullopt;
  const std::string_view category = finance::tx_text_or_empty(tx, "category");
  if (is_one_of(category, EXCLUDED_CATEGORIES)) return std::nullopt;
  const std::string_view tx_type = finance::tx_text_or_empty(tx, "tx_type");
  if (is_one_of(ascii_lower(tx_type), EXCLUDED_TX_TYPES)) return std::nullopt;
  const std::string_view description = finance::tx_text_or_empty(tx, "description");
  const std::string& key = finance::merchant_key_of(tx, keys);
  if (leaves_out(description, key, rules) || key.empty()) return std::nullopt;
  return std::pair{&key, TxInfo{date, index, *amount}};
}

// The byte length of the UTF-8 character that starts at `text[i]`; an
// ill-formed byte counts as a character of its own.
std::size_t char_length(std::string_view text, std::size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  const std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  if (i + n > text.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

// The number of characters that `a` and `b` share at their start.
std::size_t common_leading_chars(std::string_view a, std::string_view b) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < a.size() && i < b.size()) {
    const std::size_t n = char_length(a, i);
    if (n != char_length(b, i) || a.substr(i, n) != b.substr(i, n)) break;
    i += n;
    ++count;
  }
  return count;
}

bool has_recurring_product(const MerchantProfile& profile) {
  return std::any_of(profile.products.begin(), profile.products.end(),
                     [](const auto& product) { return product.second.is_recurring; });
}

// The days from `from` to `to`, negative when `to` comes first.
std::int64_t days_between(std::chrono::year_month_day from, std::chrono::year_month_day to) {
  return (std::chrono::sys_days(to) - std::chrono::sys_days(from)).count();
}

// The gaps in days between neighbouring charges (sorted by date) whose
// dates both read, without the gaps of 0 days.
std::vector<std::int64_t> gaps_of(const std::vector<TxInfo>& charges) {
  std::vector<std::int64_t> gaps;
  for (std::size_t i = 1; i < charges.size(); ++i) {
    const auto earlier = parse_date(charges[i - 1].date);
    const auto later = parse_date(charges[i].date);
    if (!earlier || !later) continue;
    if (const std::int64_t gap = days_between(*earlier, *later); gap != 0) gaps.push_back(gap);
  }
  return gaps;
}

// True when the gaps' sample standard deviation (0 for a single gap) stays
// within 5 × (mean / 30 + 1) days of their mean `mean`.
bool gaps_are_regular(const std::vector<std::int64_t>& gaps, double mean) {
  if (gaps.size() < 2) return true;
  double squares = 0;
  for (const std::int64_t gap : gaps) squares += (static_cast<double>(gap) - mean) * (static_cast<double>(gap) - mean);
  const double deviation = std::sqrt(squares / static_cast<double>(gaps.size() - 1));
  return deviation <= 5 * (mean / 30 + 1);
}

double mean_amount(const std::vector<TxInfo>& charges) {
  double sum = 0;
  for (const TxInfo& c : charges) sum += c.amount;
  return sum / static_cast<double>(charges.size());
}

// True unless the amounts' population deviation exceeds half their mean
// (a mean of 0 or less passes).
bool amounts_are_steady(const std::vector<TxInfo>& charges, double mean) {
  if (!(mean > 0)) return true;
  double squares = 0;
  for (const TxInfo& c : charges) squares += (c.amount - mean) * (c.amount - mean);
  return std::sqrt(squares / static_cast<double>(charges.size())) / mean <= 0.5;
}

template <class Tx>
std::string ach_descriptor(const std::vector<TxInfo>& charges, std::span<const Tx> transactions) {
  for (const TxInfo& c : charges) {
    const std::string lower = ascii_lower(finance::tx_text_or_empty(transactions[c.index], "description"));
    if (auto des = extract_ach_des(lower)) return std::string(*des);
  }
  return "";
}

struct Classification {
  bool is_essential = false;
  bool cancellable = false;
  std::string category;
};

// Essential, cancellable and category from the earliest charge and the
// accepted profile, if any.
template <class Tx>
Classification classify(const Tx& first, const MerchantProfile* profile) {
  const std::string_view category = finance::tx_text_or_empty(first, "category");
  if (is_one_of(category, ESSENTIAL_CATEGORIES)) {
    const bool profile_category = profile && is_one_of(profile->display_category, ESSENTIAL_CATEGORIES);
    return {true, false, profile_category ? profile->display_category : std::string(category)};
  }
  if (profile) {
    const bool cancellable =
        profile->products.empty() ? !profile->is_essential : profile->products.begin()->second.cancellable;
    return {profile->is_essential, cancellable, profile->display_category};
  }
  const std::string description = ascii_lower(finance::tx_text_or_empty(first, "description"));
  const bool essential = ascii_lower(finance::tx_text_or_empty(first, "tx_type")) == "loan_payment" ||
                         contains_any(description, ESSENTIAL_BILL_KEYWORDS) || contains_any(description, CARD_PAYMENT_PHRASES);
  return {essential, !essential, category.empty() ? std::string("Uncategorized") : std::string(category)};
}

// The charge record of `group`, or none when the group does not recur.
template <class Tx>
std::optional<json> charge_record(MerchantGroup& group, std::span<const Tx> transactions,
                                  const std::optional<MerchantProfile>& found, std::chrono::year_month_day today) {
  const MerchantProfile* profile = found && profile_resembles_key(found->display_name, group.key) ? &*found : nullptr;
  const bool recurring_product = profile && has_recurring_product(*profile);
  std::vector<TxInfo>& charges = group.charges;
  if (charges.size() < (recurring_product ? 2u : 3u)) return std::nullopt;
  std::stable_sort(charges.begin(), charges.end(), [](const TxInfo& a, const TxInfo& b) { return a.date < b.date; });

  const std::vector<std::int64_t> gaps = gaps_of(charges);
  if (gaps.empty()) return std::nullopt;
  double gap_sum = 0;
  for (const std::int64_t gap : gaps) gap_sum += static_cast<double>(gap);
  const double mean_gap = gap_sum / static_cast<double>(gaps.size());
  if (!gaps_are_regular(gaps, mean_gap)) return std::nullopt;
  const std::optional<Frequency> frequency = frequency_for_gap(truncate_to_int64(mean_gap));
  if (!frequency) return std::nullopt;
  if (frequency->label == "weekly" && !(charges.size() > 5 || recurring_product)) return std::nullopt;

  const double amount = mean_amount(charges);
  if (!amounts_are_steady(charges, amount)) return std::nullopt;

  const Classification classification = classify(transactions[charges.front().index], profile);
  const std::string_view last = charges.back().date;
  const auto last_date = parse_date(last);
  const bool active = last_date && days_between(*last_date, today) <= frequency->active_window;
  return json{
      {"merchant", group.key},
      {"amount", fmt_money(amount)},
      {"frequency", frequency->label},
      {"last_charged", last},
      {"next_expected", next_occurrence(last, frequency->label)},
      {"annual_cost", fmt_money(annual_cost(frequency->label, amount))},
      {"occurrences", charges.size()},
      {"cancellable", classification.cancellable},
      {"is_essential", classification.is_essential},
      {"is_active", active},
      {"ach_des", ach_descriptor(charges, transactions)},
      {"category", classification.category},
      {"functional_group", profile ? profile->functional_group : std::string()},
  };
}

// A record's yearly cost read back from its "annual_cost" text.
double cost_of(const json& record) { return parse_money(finance::tx_text(record, "annual_cost")); }

json summary_of(const std::vector<json>& records) {
  std::size_t active = 0;
  double yearly = 0;
  for (const json& record : records) {
    if (record.value("is_active", false)) {
      ++active;
      yearly += cost_of(record);
    }
  }
  return {{"count", active},
          {"total_active", active},
          {"total_all", records.size()},
          {"total_annual_cost", fmt_money(yearly)},
          {"total_monthly_cost", fmt_money(yearly / 12)}};
}

// The result of a list of transaction values or of stored records.
template <class Tx>
json recurring_of(std::span<const Tx> transactions, const ProfileLookup& lookup, std::chrono::year_month_day today) {
  MerchantGroups groups;
  MerchantKeyMemo keys;
  DescriptionRules rules;
  for (std::size_t i = 0; i < transactions.size(); ++i) {
    if (auto charge = select_charge(transactions[i], i, keys, rules)) groups.add(*charge->first, charge->second);
  }
  // Each record beside its yearly cost as read back from its text, the key
  // of the sort.
  std::vector<std::pair<double, json>> costed;
  for (MerchantGroup& group : groups.groups) {
    if (group.charges.size() < 2) continue;  // too small whatever the profile says
    if (auto record = charge_record(group, transactions, lookup(group.key), today)) {
      const double cost = cost_of(*record);
      costed.emplace_back(cost, std::move(*record));
    }
  }
  std::stable_sort(costed.begin(), costed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<json> records;
  records.reserve(costed.size());
  for (auto& entry : costed) records.push_back(std::move(entry.second));
  json result = summary_of(records);
  return {{"recurring_charges", std::move(records)}, {"summary", std::move(result)}};
}

}  // namespace

bool profile_resembles_key(std::string_view display_name, std::string_view key) {
  if (display_name.empty()) return false;
  const std::string name = ascii_upper(display_name);
  const std::string upper_key = ascii_upper(key);
  const std::size_t common = common_leading_chars(name, upper_key);
  const std::size_t shorter = std::min(name.size(), upper_key.size());
  const std::size_t longer = std::max(name.size(), upper_key.size());
  return common >= shorter || static_cast<double>(common) / static_cast<double>(longer) >= 0.7;
}

json detect_recurring(const std::vector<json>& transactions) {
  const auto today = parse_date(local_date_today());
  const std::chrono::year_month_day fallback{std::chrono::sys_days{}};
  return detect_recurring(
      transactions, [](std::string_view key) { return merchant_intel::lookup(key); }, today.value_or(fallback));
}

json detect_recurring(const std::vector<json>& transactions, const ProfileLookup& lookup,
                      std::chrono::year_month_day today) {
  return recurring_of<json>(transactions, lookup, today);
}

json detect_recurring(std::span<const finance::TxRecord> transactions, const ProfileLookup& lookup,
                      std::chrono::year_month_day today) {
  return recurring_of(transactions, lookup, today);
}

}  // namespace wexo::teller::analytics
