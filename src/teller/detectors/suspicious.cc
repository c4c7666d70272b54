/*
 * Flags charges that look out of the ordinary and groups them into clusters with a suspicion level
 * and a short narrative. facts_of reads what the passes share, build_baselines turns it into
 * counts and account sums, flag_transactions tests the posted charges against them, build_clusters
 * groups the flags, and numbered_by_suspicion ranks the groups before suspicious_of writes the
 * JSON. Facts and same-day counts run parallel to the transactions by index. Flags hold views into
 * the transactions and clusters point into the flag vector, so both must stay in place until the
 * result is written.
 */
#include "teller/detectors/suspicious.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <span>
#include <vector>

#include "common/calendar.h"
#include "common/money.h"
#include "common/text.h"
#include "common/word_lists.h"
#include "teller/analytics/description.h"
#include "teller/analytics/merchant.h"
#include "teller/analytics/merchant_key_memo.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_record.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::analytics {
namespace {

using finance::tx_text;
using finance::tx_text_or_empty;

// Payments that are no purchase: never flagged, never in a typical amount.
// Plain substrings of the lower-cased description; "irs " and "tax " end in
// a blank so that "taxi" stays a purchase.
constexpr std::string_view EXCLUSION_KEYWORDS[] = {
    "online banking transfer", "transfer to", "transfer from", "mortgage", "loan", "escrow", "credit card",
    "card payment", "e-payment", "epayment", "autopay", "payroll", "direct deposit", "salary", "wages",
    "insurance", "geico", "state farm", "allstate", "progressive", "capital one", "american express", "amex",
    "discover", "citi card", "chase", "wells fargo", "bank of america", "irs ", "tax "};

// Left out of the merchant counts and the account averages. Each of these is also in
// NEVER_FLAGGED_TYPES, so a charge that can be flagged has been counted in its own account's
// average.
constexpr std::string_view BASELINE_EXCLUDED_TYPES[] = {"deposit", "interest", "loan_payment", "service_charge"};
// "atm", "wire" and "check" appear only here: such charges are not flagged themselves but still
// weigh in the account averages.
constexpr std::string_view NEVER_FLAGGED_TYPES[] = {"atm",      "wire",         "check",         "deposit",
                                                    "interest", "loan_payment", "service_charge"};
constexpr std::string_view PURCHASE_TYPES[] = {"card_payment", "digital_payment", "pos"};

// Entries must be lower case, because most_describe looks for them in lower-cased descriptions.
constexpr std::string_view HOME_IMPROVEMENT_WORDS[] = {
    "home depot", "lowes", "lowe's", "floor", "carpet", "marble", "tile", "lumber", "hardware", "plumbing",
    "paint", "menards", "sherwin", "blinds", "cabinets", "countertop", "granite", "faucet", "decor"};
constexpr std::string_view MOVING_WORDS[] = {"u-haul", "uhaul", "penske", "pods", "public storage", "extra space",
                                             "moving", "usps change of address"};
// Compared whole and case-sensitively with a cluster's label and category; "Moving" and "Home
// Improvement" must match the labels that run_label gives.
constexpr std::string_view EVERYDAY_LABELS[] = {"Travel",    "Moving",         "Housing",          "Shopping",
                                                "Education", "Transportation", "Health & Medical", "Home Improvement"};

// Must stay the opening words of the matching text in reasons_for: only_large_reasons recognises
// the reason by this prefix, and the score depends on it.
constexpr std::string_view kLargePrefix = "Unusually large";
constexpr std::string_view kNewMerchantPrefix = "Large charge";
// Tied to the wording in reasons_for in the same way; only_duplicate_reasons uses it to route a
// flag into a duplicates group.
constexpr std::string_view kDuplicatePrefix = "Possible duplicate";

constexpr double kLargeFactor = 5;
constexpr double kLargeFloor = 100;
constexpr double kNewMerchantFloor = 500;
constexpr double kHugeAmount = 10000;
constexpr std::int64_t kRunBreakDays = 46;
constexpr std::int64_t kLongSpanSeconds = 2'678'399;  // more than this is 31 days or more

// Filled completely before the first charge is tested, so a charge is measured against later
// transactions in the list as well as earlier ones.
struct Baselines {
  // Per transaction with a spending amount, how many such transactions
  // share its merchant key, date text and amount to the cent (as
  // "{}|{}|{:.2}" would tell them apart), itself included; 0 for the others.
  std::vector<int> same_day;
  std::unordered_map<std::string_view, int> merchant_count;  // views into the merchant keys
  std::unordered_map<std::string_view, std::pair<double, std::size_t>> account_sum;  // sum, count
};

// What both passes read of one transaction, worked out once per transaction.
struct TxFacts {
  std::optional<double> amount;  // the spending amount
  const std::string* merchant;   // the merchant key; empty without a spending amount
  bool excluded = false;         // the description names a payment that is no purchase
};

// The facts of every transaction; the merchant keys live in `keys`.
template <class Tx>
std::vector<TxFacts> facts_of(std::span<const Tx> transactions, MerchantKeyMemo& keys) {
  static const std::string kNoMerchant;
  std::vector<TxFacts> facts;
  facts.reserve(transactions.size());
  // The memo keeps one key per description, so its address stands for the
  // description: each distinct one is searched for the keywords once.
  std::unordered_map<const std::string*, bool> excluded;
  for (const Tx& tx : transactions) {
    // Without an amount the merchant points at a shared empty string, so the pointer can be
    // dereferenced without a null test.
    TxFacts f{finance::spending_amount(tx), &kNoMerchant, false};
    if (f.amount) {
      const std::string_view description = tx_text_or_empty(tx, "description");
      f.merchant = &finance::merchant_key_of(tx, keys);
      const auto [known, added] = excluded.try_emplace(f.merchant);
      if (added) known->second = contains_any(ascii_lower(description), EXCLUSION_KEYWORDS);
      f.excluded = known->second;
    }
    facts.push_back(f);
  }
  return facts;
}

// A transaction without a status compares unequal and so counts as posted.
bool is_pending(std::optional<std::string_view> status) { return status == std::optional<std::string_view>("pending"); }

// Baselines::same_day of `transactions`. The charges are sorted by merchant
// key (its number), date and amount, so that those that read the same lie
// side by side:
// rounding to the cent never orders two amounts the other way, and of two
// equal amounts the negative zero, which reads "-0.00", comes first. Each
// amount is formatted once, and no entry is held per charge.
template <class Tx>
std::vector<int> same_day_counts(std::span<const Tx> transactions, const std::vector<TxFacts>& facts) {
  // Each distinct merchant key numbered once, so that the sort compares
  // numbers: a key object is shared by many charges, and its text by a few
  // objects.
  std::vector<std::uint32_t> merchant_number(transactions.size(), 0);
  // Indexes of the charges that have a spending amount; only these are sorted and counted, and the
  // others keep a count of 0.
  std::vector<std::uint32_t> order;
  {
    std::unordered_map<const std::string*, std::uint32_t> by_object;
    std::unordered_map<std::string_view, std::uint32_t> by_text;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
      if (!facts[i].amount) continue;
      const auto [known, added] = by_object.try_emplace(facts[i].merchant, 0);
      if (added) {
        // The size is read before the insertion, so distinct texts are numbered 0, 1, 2 and so on.
        // A second key object with the same text gets the number already given.
        known->second = by_text.try_emplace(*facts[i].merchant, static_cast<std::uint32_t>(by_text.size())).first->second;
      }
      merchant_number[i] = known->second;
      order.push_back(static_cast<std::uint32_t>(i));
    }
  }
  const auto date_of = [&](std::uint32_t i) { return tx_text_or_empty(transactions[i], "date"); };
  // NaN after every number, equal to any other NaN.
  const auto amount_before = [](double a, double b) {
    // A plain < would make NaN equivalent to every number, which breaks the strict weak ordering
    // that std::sort requires.
    if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
    if (a != b) return a < b;
    return std::signbit(a) && !std::signbit(b);
  };
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (merchant_number[a] != merchant_number[b]) return merchant_number[a] < merchant_number[b];
    if (const int c = date_of(a).compare(date_of(b)); c != 0) return c < 0;
    return amount_before(*facts[a].amount, *facts[b].amount);
  });
  std::vector<int> counts(transactions.size(), 0);
  std::size_t start = 0;
  std::string text;  // of the run that starts at `start`
  // The extra round at k == order.size() closes the last run. For sorted charges A 5.00, A 5.00, B
  // 9.00 on one date, the round at k = 2 writes 2 for both A charges and the round at k = 3 writes
  // 1 for B.
  for (std::size_t k = 0; k <= order.size(); ++k) {
    std::string next;
    if (k < order.size()) next = format_fixed(*facts[order[k]].amount, 2);
    // The two index tests come first so that order[k] is not read past the end in the closing
    // round.
    const bool same = k > start && k < order.size() && next == text &&
                      merchant_number[order[k]] == merchant_number[order[start]] &&
                      date_of(order[k]) == date_of(order[start]);
    if (same) continue;
    for (std::size_t m = start; m < k; ++m) counts[order[m]] = static_cast<int>(k - start);
    start = k;
    text = std::move(next);
  }
  return counts;
}

// The counts and sums of the first pass.
template <class Tx>
Baselines build_baselines(std::span<const Tx> transactions, const std::vector<TxFacts>& facts) {
  Baselines b;
  b.same_day = same_day_counts(transactions, facts);
  for (std::size_t i = 0; i < transactions.size(); ++i) {
    const Tx& tx = transactions[i];
    const auto& amount = facts[i].amount;
    if (!amount) continue;
    const std::string& merchant = *facts[i].merchant;
    if (is_one_of(tx_text_or_empty(tx, "tx_type"), BASELINE_EXCLUDED_TYPES)) continue;
    // Counted ahead of the pending and exclusion tests, so such charges still make their merchant
    // a known one. With one pending and one posted charge from a shop the count is 2, and the
    // posted one does not pass as a new merchant.
    if (!merchant.empty()) ++b.merchant_count[merchant];
    if (is_pending(tx_text(tx, "status"))) continue;
    if (facts[i].excluded) continue;
    // The entry is created zeroed and its count raised straight away, so no stored count is 0 and
    // typical_amount can divide without a test.
    auto& [sum, count] = b.account_sum[tx_text_or_empty(tx, "account_id")];
    sum += *amount;
    ++count;
  }
  return b;
}

// The mean of the account's baseline charges, with the charge under test among them; none when the
// account has no baseline charge.
std::optional<double> typical_amount(const Baselines& b, std::string_view account_id) {
  const auto it = b.account_sum.find(account_id);
  if (it == b.account_sum.end()) return std::nullopt;
  return it->second.first / static_cast<double>(it->second.second);
}

// The reasons to flag `tx`, the `index`th transaction, with a spending
// amount.
template <class Tx>
std::vector<std::string> reasons_for(const Tx& tx, std::size_t index, const std::string& merchant, double amount,
                                     const Baselines& b) {
  std::vector<std::string> reasons;
  const auto typical = typical_amount(b, tx_text_or_empty(tx, "account_id"));
  // Both bounds are strict. Nine charges of $20 and one of $400 average $58, and 400 is above 5 x
  // 58 = 290, so the $400 is flagged. Alone on its account it would be its own average and would
  // not be.
  if (typical && amount > kLargeFactor * *typical && amount > kLargeFloor) {
    reasons.push_back("Unusually large -- " + fmt_money(amount) + " vs your typical " + fmt_money(*typical));
  }
  if (is_one_of(tx_text_or_empty(tx, "tx_type"), PURCHASE_TYPES) && !merchant.empty() && amount > kNewMerchantFloor) {
    const auto seen = b.merchant_count.find(merchant);
    // A count of 1 is this charge itself, since no purchase type is among the baseline exclusions.
    // The count covers the whole list, so a later charge from the same merchant also prevents this
    // reason.
    if (seen != b.merchant_count.end() && seen->second == 1) {
      reasons.push_back("Large charge (" + fmt_money(amount) + ") from a merchant not seen before");
    }
  }
  // The count includes the charge itself, so 2 means one other charge alike. Accounts are not
  // compared, so the two may lie on different ones.
  if (b.same_day[index] >= 2) {
    reasons.push_back("Possible duplicate -- same amount (" + fmt_money(amount) + ") same day");
  }
  return reasons;
}

// One flagged charge, before it is written out: the texts that clustering
// reads are views into the transactions the detector was given.
struct Flag {
  std::string_view id, date, description, account_id, category;
  std::size_t index = 0;  // of the transaction
  std::string parsed_merchant, clean_description, amount;
  std::vector<std::string> reasons;
};

template <class Tx>
Flag flag_of(const Tx& tx, std::size_t index, const std::string& merchant, double amount,
             std::vector<std::string> reasons) {
  const std::string_view description = tx_text_or_empty(tx, "description");
  // The parsed company name is preferred, with the merchant key standing in when the parser finds
  // none. Duplicate groups and narratives use this name, not the key.
  ParsedDescription parsed = parse_transaction_description(description);
  return {tx_text_or_empty(tx, "id"),
          tx_text_or_empty(tx, "date"),
          description,
          tx_text_or_empty(tx, "account_id"),
          tx_text_or_empty(tx, "category"),
          index,
          parsed.company.empty() ? merchant : std::move(parsed.company),
          std::move(parsed.summary),
          fmt_money(amount),
          std::move(reasons)};
}

template <class Tx>
std::string account_text(const Tx& tx) {
  // An account named "Checking" with last four 1234 reads "Checking ...1234".
  std::string account(tx_text_or_empty(tx, "account_name"));
  account += " ...";
  account += tx_text_or_empty(tx, "account_last_four");
  return account;
}

// The flagged record of `flag`, read from its transaction.
template <class Tx>
json record_of(const Flag& flag, const Tx& tx) {
  return {{"id", flag.id},
          {"date", flag.date},
          {"description", flag.description},
          {"parsed_merchant", flag.parsed_merchant},
          {"clean_description", flag.clean_description},
          {"amount", flag.amount},
          {"account", account_text(tx)},
          {"institution", tx_text_or_empty(tx, "institution")},
          {"reasons", flag.reasons},
          {"tx_type", tx_text_or_empty(tx, "tx_type")},
          {"category", flag.category},
          {"counterparty_name", tx_text_or_empty(tx, "counterparty_name")},
          {"account_id", flag.account_id}};
}

// The flagged charges, newest first.
template <class Tx>
std::vector<Flag> flag_transactions(std::span<const Tx> transactions) {
  // Must outlive the facts and the baselines, which point into its key strings. The flags copy the
  // merchant text they need, so it may end with this function.
  MerchantKeyMemo keys;
  const std::vector<TxFacts> facts = facts_of(transactions, keys);
  const Baselines baselines = build_baselines(transactions, facts);

  std::vector<Flag> flagged;
  std::unordered_set<std::string_view> reported;  // views into the transactions
  for (std::size_t i = 0; i < transactions.size(); ++i) {
    const Tx& tx = transactions[i];
    // Pending charges are skipped only now: they have already been counted per merchant and per
    // day, so a posted charge can be a possible duplicate of a pending one.
    if (is_pending(tx_text(tx, "status"))) continue;
    const auto& amount = facts[i].amount;
    if (!amount) continue;
    const std::string_view id = tx_text_or_empty(tx, "id");
    if (reported.contains(id)) continue;
    if (is_one_of(tx_text_or_empty(tx, "tx_type"), NEVER_FLAGGED_TYPES)) continue;
    if (facts[i].excluded) continue;
    const std::string& merchant = *facts[i].merchant;
    std::vector<std::string> reasons = reasons_for(tx, i, merchant, *amount, baselines);
    if (reasons.empty()) continue;
    // An id is recorded only once a charge is flagged, so an earlier entry with the same id that
    // gave no reason does not hide a later one.
    reported.insert(id);
    flagged.push_back(flag_of(tx, i, merchant, *amount, std::move(reasons)));
  }
  // Dates compare as text, and flags of the same date keep their input order.
  std::stable_sort(flagged.begin(), flagged.end(), [](const Flag& a, const Flag& b) { return a.date > b.date; });
  return flagged;
}

// What the cluster summary reads of a member, for flags and for flagged
// records alike.
std::string_view date_of(const Flag& f) { return f.date; }
// Optional, unlike the form for flags: summary_of leaves a record without a date text out of the
// date range.
std::optional<std::string_view> date_of(const json& m) { return find_text(m, "date"); }
// Reads the shown text back, so cluster totals add amounts already rounded to the cent, for flags
// as for records.
double amount_of(const Flag& f) { return parse_money(f.amount); }
double amount_of(const json& m) { return parse_money(find_text(m, "amount")); }
std::string merchant_of(const Flag& f) { return f.parsed_merchant; }
std::string merchant_of(const json& m) { return text_member(m, "parsed_merchant"); }
std::string account_of(const json& m) { return text_member(m, "account"); }

bool only_large_reasons(const Flag& f) {
  return std::all_of(f.reasons.begin(), f.reasons.end(),
                     [](const std::string& r) { return r.starts_with(kLargePrefix); });
}
// These records come from a caller, so their shape is checked. Missing reasons, a value that is no
// array and an empty array all count as only large; an element that is not text makes the answer
// false.
bool only_large_reasons(const json& m) {
  const json* reasons = m.is_object() && m.contains("reasons") ? &m["reasons"] : nullptr;
  if (!reasons || !reasons->is_array()) return true;
  return std::all_of(reasons->begin(), reasons->end(), [](const json& r) {
    return r.is_string() && r.get_ref<const std::string&>().starts_with(kLargePrefix);
  });
}

// Decides the grouping in build_clusters: a flag that is also unusually large or from a new
// merchant stays with its category instead of joining a duplicates group.
bool only_duplicate_reasons(const Flag& f) {
  return std::all_of(f.reasons.begin(), f.reasons.end(),
                     [](const std::string& r) { return r.starts_with(kDuplicatePrefix); });
}

// Lists keyed by text in first-seen order.
template <class T>
class Groups {
 public:
  // The reference holds only until the next new key, because growing `lists_` may move the lists.
  std::vector<T>& operator[](std::string_view key) {
    const auto [at, added] = index_of_.try_emplace(std::string(key), lists_.size());
    if (added) lists_.emplace_back();
    return lists_[at->second];
  }
  std::vector<std::vector<T>>& lists() { return lists_; }

 private:
  std::vector<std::vector<T>> lists_;
  std::unordered_map<std::string, std::size_t> index_of_;
};

// Positive when `later` follows `earlier`, and none when either text does not parse; callers must
// handle that case.
std::optional<std::int64_t> days_between(std::string_view earlier, std::string_view later) {
  const auto a = parse_date(earlier);
  const auto b = parse_date(later);
  if (!a || !b) return std::nullopt;
  return (std::chrono::sys_days(*b) - std::chrono::sys_days(*a)).count();
}

// Runs of flags sorted oldest first, cut where neighbours lie 46 or more
// days apart; a date that does not parse never cuts.
std::vector<std::vector<const Flag*>> runs_of(std::vector<const Flag*> flags) {
  std::stable_sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->date < b->date; });
  std::vector<std::vector<const Flag*>> runs;
  for (const Flag* flag : flags) {
    if (!runs.empty()) {
      const auto gap = days_between(runs.back().back()->date, flag->date);
      // The gap is measured from the last flag of the run, not the first, so a run may span more
      // than 46 days. Flags on days 1, 40 and 90 have gaps of 39 and 50 and give the runs {1, 40}
      // and {90}.
      if (!gap || std::abs(*gap) < kRunBreakDays) {
        runs.back().push_back(flag);
        continue;
      }
    }
    runs.push_back({flag});
  }
  return runs;
}

template <std::size_t N>
bool most_describe(const std::vector<const Flag*>& run, const std::string_view (&words)[N]) {
  std::size_t hits = 0;
  for (const Flag* flag : run) hits += contains_any(ascii_lower(flag->description), words);
  // A strict majority: 2 hits among 3 flags pass (4 > 3), 2 among 4 do not. An empty run gives
  // false.
  return hits * 2 > run.size();
}

std::string run_label(std::string_view category, const std::vector<const Flag*>& run) {
  // Only these two categories are refined, and a single flag keeps its category. Home improvement
  // is tested first, so it wins when both word lists describe most of the run.
  if (run.size() > 1 && (category == "Uncategorized" || category == "Shopping")) {
    if (most_describe(run, HOME_IMPROVEMENT_WORDS)) return "Home Improvement";
    if (most_describe(run, MOVING_WORDS)) return "Moving";
  }
  return std::string(category);
}

// Lets the templates below take members held as pointers to flags or directly as JSON records.
const Flag& deref(const Flag* f) { return *f; }
const json& deref(const json& m) { return m; }

// The figures and texts of a cluster of `members` (flags or flagged records).
struct ClusterSummary {
  double total = 0;
  std::string from, to, suspicion, narrative;
};

// Adds up points for and against; summary_of reads 4 or more as HIGH, 1 to 3 as MEDIUM and less as
// LOW. Without a member above $10,000 the score cannot pass 2, so HIGH needs one. A single
// uncategorized $12,000 charge flagged only as large gets -1 + 3 + 1 + 1 = 4, which is HIGH.
template <class Member>
int suspicion_score(std::string_view label, std::string_view category, const std::vector<Member>& members,
                    std::string_view earliest, std::string_view latest) {
  int score = members.size() > 2 ? -2 : 0;
  // Dates that do not parse leave the score alone. A span of 30 days is 2,592,000 seconds and does
  // not count; 31 days is 2,678,400 and does.
  if (const auto days = days_between(earliest, latest); days && std::abs(*days) * 86400 > kLongSpanSeconds) score -= 1;
  // Deducted once even when both match. An uncategorized run relabelled "Moving" gets this -2 and
  // still the +1 for its category.
  if (is_one_of(label, EVERYDAY_LABELS) || is_one_of(category, EVERYDAY_LABELS)) score -= 2;
  const bool only_large =
      std::all_of(members.begin(), members.end(), [](const Member& m) { return only_large_reasons(deref(m)); });
  // all_of holds for an empty list, so the emptiness test keeps a cluster without members from
  // losing a point.
  if (!members.empty() && only_large) score -= 1;
  if (std::any_of(members.begin(), members.end(), [](const Member& m) { return amount_of(deref(m)) > kHugeAmount; })) {
    score += 3;
  }
  if (category == "Uncategorized") score += 1;
  if (members.size() == 1) score += 1;
  return score;
}

template <class Member>
std::string merchants_text(std::string_view label, const std::vector<Member>& members) {
  std::vector<std::string> names;
  for (const Member& m : members) names.push_back(merchant_of(deref(m)));
  // std::unique only drops equal neighbours, so the names must be sorted first; this also makes
  // the text independent of member order.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // From four distinct names on, only their number is given, such as "5 shopping merchants"; up to
  // three are listed.
  if (names.size() >= 4) return std::to_string(names.size()) + " " + unicode_lower(label) + " merchants";
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

std::string_view closing_sentence(std::string_view suspicion, std::string_view label) {
  if (suspicion == "HIGH") return "This is genuinely unusual for your spending patterns.";
  if (suspicion == "MEDIUM") return "Worth reviewing for accuracy.";
  // Reached only at level LOW, so a label's sentence does not appear for a more suspicious
  // cluster.
  if (label == "Moving") return "This appears to be related to a move.";
  if (label == "Travel") return "This appears to be travel-related spending.";
  if (label == "Home Improvement") return "This appears to be a home improvement project.";
  return "This looks like a normal spending pattern.";
}

template <class Member>
ClusterSummary summary_of(std::string_view label, std::string_view category, const std::vector<Member>& members) {
  ClusterSummary c;
  // Optional so that "no date yet" differs from an empty date text, which would otherwise sort
  // before the real dates.
  std::optional<std::string_view> earliest;
  std::optional<std::string_view> latest;
  for (const Member& m : members) {
    c.total += amount_of(deref(m));
    if (const std::optional<std::string_view> date = date_of(deref(m))) {
      if (!earliest || *date < *earliest) earliest = date;
      if (!latest || *date > *latest) latest = date;
    }
  }
  c.from = earliest.value_or("");
  c.to = latest.value_or("");
  // The score needs the finished date range, so it comes after the loop over the members.
  const int score = suspicion_score(label, category, members, c.from, c.to);
  c.suspicion = score >= 4 ? "HIGH" : score >= 1 ? "MEDIUM" : "LOW";

  const std::size_t count = members.size();
  c.narrative = std::to_string(count) + (count == 1 ? " transaction at " : " transactions at ");
  c.narrative += merchants_text(label, members);
  c.narrative += c.from != c.to ? " between " + c.from + " and " + c.to : " on " + c.from;
  c.narrative += ", totaling " + fmt_money(c.total) + ". ";
  c.narrative += closing_sentence(c.suspicion, label);
  return c;
}

// The count is passed apart from `members` because a limited result may list fewer transactions
// than the cluster holds.
json cluster_json(std::string_view id, std::string_view label, const ClusterSummary& c, std::size_t count,
                  std::string account, json members) {
  return {{"id", id},
          {"label", label},
          {"suspicion", c.suspicion},
          {"narrative", c.narrative},
          {"date_range", {{"from", c.from}, {"to", c.to}}},
          {"total_amount", fmt_money(c.total)},
          {"transaction_count", count},
          {"account", std::move(account)},
          {"transactions", std::move(members)}};
}

// A cluster of flags, before it is numbered and written out.
struct Cluster {
  std::string label;
  std::vector<const Flag*> members;
  ClusterSummary summary;
};

std::vector<Cluster> build_clusters(const std::vector<Flag>& flagged) {
  Groups<const Flag*> by_account;
  // Split by account first, so a cluster does not mix accounts and suspicious_of can name the
  // account from its first member.
  for (const Flag& flag : flagged) by_account[flag.account_id].push_back(&flag);

  std::vector<Cluster> clusters;
  for (std::vector<const Flag*>& flags : by_account.lists()) {
    Groups<const Flag*> duplicates;
    Groups<const Flag*> by_category;
    for (const Flag* flag : flags) {
      if (only_duplicate_reasons(*flag)) {
        // Merchant, shown amount and date must all agree, so each set of repeated charges on an
        // account becomes its own cluster.
        duplicates[flag->parsed_merchant + "|" + flag->amount + "|" + std::string(flag->date)].push_back(flag);
      } else {
        by_category[flag->category].push_back(flag);
      }
    }
    for (std::vector<const Flag*>& group : duplicates.lists()) {
      std::string label = "Duplicate " + group.front()->parsed_merchant;
      // Scored under this fixed category whatever the charges carry: it is neither an everyday
      // label nor "Uncategorized", so it moves the score neither way. The summary must come before
      // the label and group are moved away.
      ClusterSummary summary = summary_of(label, "Transfers & Fees", group);
      clusters.push_back({std::move(label), std::move(group), std::move(summary)});
    }
    for (std::vector<const Flag*>& group : by_category.lists()) {
      // Taken before runs_of receives the group; the view refers to the transaction's text, so it
      // outlasts the move.
      const std::string_view category = group.front()->category;
      for (std::vector<const Flag*>& run : runs_of(std::move(group))) {
        std::string label = run_label(category, run);
        ClusterSummary summary = summary_of(label, category, run);
        clusters.push_back({std::move(label), std::move(run), std::move(summary)});
      }
    }
  }
  return clusters;
}

int level_rank(std::string_view level) { return level == "HIGH" ? 0 : level == "MEDIUM" ? 1 : 2; }

// The ids are numbered in the order the clusters were built; the list is
// then sorted most suspicious first: by level, then by total.
std::vector<std::pair<std::string, Cluster>> numbered_by_suspicion(std::vector<Cluster> built) {
  std::vector<std::pair<std::string, Cluster>> clusters;
  clusters.reserve(built.size());
  for (std::size_t i = 0; i < built.size(); ++i) clusters.emplace_back("cluster_" + std::to_string(i), std::move(built[i]));
  std::stable_sort(clusters.begin(), clusters.end(), [](const auto& a, const auto& b) {
    const int ra = level_rank(a.second.summary.suspicion);
    const int rb = level_rank(b.second.summary.suspicion);
    if (ra != rb) return ra < rb;
    // Totals are compared as shown, so those equal to the cent tie and keep the order in which
    // they were built.
    return parse_money(fmt_money(a.second.summary.total)) > parse_money(fmt_money(b.second.summary.total));
  });
  return clusters;
}

template <class Tx>
json suspicious_of(std::span<const Tx> transactions, std::optional<std::size_t> limit) {
  const std::vector<Flag> flagged = flag_transactions(transactions);
  const auto clusters = numbered_by_suspicion(build_clusters(flagged));
  // Without a limit this bound is out of reach, so the same loops write the full lists. A limit of
  // 0 leaves the lists empty while the counts stay complete.
  const std::size_t shown = limit.value_or(SIZE_MAX);
  auto record = [&](const Flag& flag) { return record_of(flag, transactions[flag.index]); };

  json cluster_list = json::array();
  for (const auto& [id, cluster] : clusters) {
    if (cluster_list.size() == shown) break;
    json members = json::array();
    for (const Flag* flag : cluster.members) {
      if (members.size() == shown) break;
      members.push_back(record(*flag));
    }
    const std::size_t count = cluster.members.size();
    json written = cluster_json(id, cluster.label, cluster.summary, count,
                                account_text(transactions[cluster.members.front()->index]), std::move(members));
    // Sized from the written array, since `members` has been moved from. A cluster of 8 under a
    // limit of 5 reports 3 more.
    if (limit) written["more_transaction_count"] = count - written["transactions"].size();
    cluster_list.push_back(std::move(written));
  }

  json records = json::array();
  if (limit) {
    // The most suspicious first: members of the most suspicious clusters,
    // the dearest of each cluster first.
    for (const auto& entry : clusters) {
      // A copy, so that sorting by amount leaves the cluster's own member order as it is.
      std::vector<const Flag*> members = entry.second.members;
      std::stable_sort(members.begin(), members.end(),
                       [](const Flag* a, const Flag* b) { return amount_of(*a) > amount_of(*b); });
      for (const Flag* flag : members) {
        if (records.size() == shown) break;
        records.push_back(record(*flag));
      }
      // The break above leaves only the inner loop; this one stops the walk over the clusters.
      if (records.size() == shown) break;
    }
  } else {
    for (const Flag& flag : flagged) records.push_back(record(flag));
  }

  // "count" and "cluster_count" give the full numbers, not the lengths of the lists, which a limit
  // may shorten.
  json result = {{"suspicious_transactions", std::move(records)},
                 {"count", flagged.size()},
                 {"clusters", std::move(cluster_list)},
                 {"cluster_count", clusters.size()}};
  if (limit) {
    // With 12 flags and a limit of 5 this is 7. Each flag belongs to exactly one cluster, so the
    // walk above can reach them all.
    result["more_count"] = flagged.size() - result["suspicious_transactions"].size();
    result["more_cluster_count"] = clusters.size() - result["clusters"].size();
  }
  return result;
}

}  // namespace

// Summarises given records with the same scoring and narrative code as the detector. Label and
// category are taken as passed, without run_label, and the members are written in the order given.
// An empty list gives an empty account and a zero total.
json assemble_cluster(std::string_view id, std::string_view label, std::string_view category,
                      const std::vector<json>& members) {
  const ClusterSummary summary = summary_of(label, category, members);
  return cluster_json(id, label, summary, members.size(), members.empty() ? std::string() : account_of(members.front()),
                      members);
}

json detect_suspicious(const std::vector<json>& transactions) {
  return suspicious_of(std::span<const json>(transactions), std::nullopt);
}

// The one limit applies separately to the clusters, to the transactions within each cluster and to
// the flat list of records.
json detect_suspicious_over_records(std::span<const finance::TxRecord> transactions, std::size_t limit) {
  return suspicious_of(transactions, std::optional<std::size_t>(limit));
}

}  // namespace wexo::teller::analytics
