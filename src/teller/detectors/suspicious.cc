#include "teller/detectors/suspicious.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/calendar.h"
#include "common/money.h"
#include "common/text.h"
#include "common/word_lists.h"
#include "teller/analytics/description.h"
#include "teller/analytics/merchant.h"
#include "teller/analytics/merchant_key_memo.h"
#include "teller/finance/sign_rules.h"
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

constexpr std::string_view BASELINE_EXCLUDED_TYPES[] = {"deposit", "interest", "loan_payment", "service_charge"};
constexpr std::string_view NEVER_FLAGGED_TYPES[] = {"atm",      "wire",         "check",         "deposit",
                                                    "interest", "loan_payment", "service_charge"};
constexpr std::string_view PURCHASE_TYPES[] = {"card_payment", "digital_payment", "pos"};

constexpr std::string_view HOME_IMPROVEMENT_WORDS[] = {
    "home depot", "lowes", "lowe's", "floor", "carpet", "marble", "tile", "lumber", "hardware", "plumbing",
    "paint", "menards", "sherwin", "blinds", "cabinets", "countertop", "granite", "faucet", "decor"};
constexpr std::string_view MOVING_WORDS[] = {"u-haul", "uhaul", "penske", "pods", "public storage", "extra space",
                                             "moving", "usps change of address"};
constexpr std::string_view EVERYDAY_LABELS[] = {"Travel",    "Moving",         "Housing",          "Shopping",
                                                "Education", "Transportation", "Health & Medical", "Home Improvement"};

constexpr std::string_view kLargePrefix = "Unusually large";
constexpr std::string_view kNewMerchantPrefix = "Large charge";
constexpr std::string_view kDuplicatePrefix = "Possible duplicate";

constexpr double kLargeFactor = 5;
constexpr double kLargeFloor = 100;
constexpr double kNewMerchantFloor = 500;
constexpr double kHugeAmount = 10000;
constexpr std::int64_t kRunBreakDays = 46;
constexpr std::int64_t kLongSpanSeconds = 2'678'399;  // more than this is 31 days or more

const std::string& text_of(const json& record, const char* key) { return record[key].get_ref<const std::string&>(); }

std::string same_day_key(std::string_view merchant, std::string_view date, double amount) {
  std::string key(merchant);
  key += '|';
  key += date;
  key += '|';
  key += format_fixed(amount, 2);
  return key;
}

struct Baselines {
  std::unordered_map<std::string, int> same_day;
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
std::vector<TxFacts> facts_of(const std::vector<json>& transactions, MerchantKeyMemo& keys) {
  static const std::string kNoMerchant;
  std::vector<TxFacts> facts;
  facts.reserve(transactions.size());
  for (const json& tx : transactions) {
    TxFacts f{finance::spending_amount(tx), &kNoMerchant, false};
    if (f.amount) {
      const std::string_view description = tx_text_or_empty(tx, "description");
      f.merchant = &keys.key_of(description);
      f.excluded = contains_any(ascii_lower(description), EXCLUSION_KEYWORDS);
    }
    facts.push_back(f);
  }
  return facts;
}

// The counts and sums of the first pass.
Baselines build_baselines(const std::vector<json>& transactions, const std::vector<TxFacts>& facts) {
  Baselines b;
  for (std::size_t i = 0; i < transactions.size(); ++i) {
    const json& tx = transactions[i];
    const auto& amount = facts[i].amount;
    if (!amount) continue;
    const std::string& merchant = *facts[i].merchant;
    ++b.same_day[same_day_key(merchant, tx_text_or_empty(tx, "date"), *amount)];
    if (is_one_of(tx_text_or_empty(tx, "tx_type"), BASELINE_EXCLUDED_TYPES)) continue;
    if (!merchant.empty()) ++b.merchant_count[merchant];
    if (tx_text(tx, "status") == "pending") continue;
    if (facts[i].excluded) continue;
    auto& [sum, count] = b.account_sum[tx_text_or_empty(tx, "account_id")];
    sum += *amount;
    ++count;
  }
  return b;
}

std::optional<double> typical_amount(const Baselines& b, std::string_view account_id) {
  const auto it = b.account_sum.find(account_id);
  if (it == b.account_sum.end()) return std::nullopt;
  return it->second.first / static_cast<double>(it->second.second);
}

json reasons_for(const json& tx, const std::string& merchant, double amount, const Baselines& b) {
  json reasons = json::array();
  const auto typical = typical_amount(b, tx_text_or_empty(tx, "account_id"));
  if (typical && amount > kLargeFactor * *typical && amount > kLargeFloor) {
    reasons.push_back("Unusually large -- " + fmt_money(amount) + " vs your typical " + fmt_money(*typical));
  }
  if (is_one_of(tx_text_or_empty(tx, "tx_type"), PURCHASE_TYPES) && !merchant.empty() && amount > kNewMerchantFloor) {
    const auto seen = b.merchant_count.find(merchant);
    if (seen != b.merchant_count.end() && seen->second == 1) {
      reasons.push_back("Large charge (" + fmt_money(amount) + ") from a merchant not seen before");
    }
  }
  const auto same_day = b.same_day.find(same_day_key(merchant, tx_text_or_empty(tx, "date"), amount));
  if (same_day != b.same_day.end() && same_day->second >= 2) {
    reasons.push_back("Possible duplicate -- same amount (" + fmt_money(amount) + ") same day");
  }
  return reasons;
}

json flagged_record(const json& tx, const std::string& merchant, double amount, json reasons) {
  const std::string_view description = tx_text_or_empty(tx, "description");
  ParsedDescription parsed = parse_transaction_description(description);
  std::string account(tx_text_or_empty(tx, "account_name"));
  account += " ...";
  account += tx_text_or_empty(tx, "account_last_four");
  return {{"id", tx_text_or_empty(tx, "id")},
          {"date", tx_text_or_empty(tx, "date")},
          {"description", description},
          {"parsed_merchant", parsed.company.empty() ? merchant : std::move(parsed.company)},
          {"clean_description", std::move(parsed.summary)},
          {"amount", fmt_money(amount)},
          {"account", std::move(account)},
          {"institution", tx_text_or_empty(tx, "institution")},
          {"reasons", std::move(reasons)},
          {"tx_type", tx_text_or_empty(tx, "tx_type")},
          {"category", tx_text_or_empty(tx, "category")},
          {"counterparty_name", tx_text_or_empty(tx, "counterparty_name")},
          {"account_id", tx_text_or_empty(tx, "account_id")}};
}

std::vector<json> flag_transactions(const std::vector<json>& transactions) {
  MerchantKeyMemo keys;
  const std::vector<TxFacts> facts = facts_of(transactions, keys);
  const Baselines baselines = build_baselines(transactions, facts);

  std::vector<json> flagged;
  std::unordered_set<std::string_view> reported;  // views into the transactions
  for (std::size_t i = 0; i < transactions.size(); ++i) {
    const json& tx = transactions[i];
    if (tx_text(tx, "status") == "pending") continue;
    const auto& amount = facts[i].amount;
    if (!amount) continue;
    const std::string_view id = tx_text_or_empty(tx, "id");
    if (reported.contains(id)) continue;
    if (is_one_of(tx_text_or_empty(tx, "tx_type"), NEVER_FLAGGED_TYPES)) continue;
    if (facts[i].excluded) continue;
    const std::string& merchant = *facts[i].merchant;
    json reasons = reasons_for(tx, merchant, *amount, baselines);
    if (reasons.empty()) continue;
    reported.insert(id);
    flagged.push_back(flagged_record(tx, merchant, *amount, std::move(reasons)));
  }
  std::stable_sort(flagged.begin(), flagged.end(),
                   [](const json& a, const json& b) { return text_of(a, "date") > text_of(b, "date"); });
  return flagged;
}

bool only_duplicate_reasons(const json& record) {
  const json& reasons = record["reasons"];
  return std::all_of(reasons.begin(), reasons.end(),
                     [](const json& r) { return r.get_ref<const std::string&>().starts_with(kDuplicatePrefix); });
}

// Lists keyed by text in first-seen order.
class Groups {
 public:
  std::vector<json>& operator[](const std::string& key) {
    const auto [at, added] = index_of_.try_emplace(key, lists_.size());
    if (added) lists_.emplace_back();
    return lists_[at->second];
  }
  std::vector<std::vector<json>>& lists() { return lists_; }

 private:
  std::vector<std::vector<json>> lists_;
  std::unordered_map<std::string, std::size_t> index_of_;
};

std::optional<std::int64_t> days_between(std::string_view earlier, std::string_view later) {
  const auto a = parse_date(earlier);
  const auto b = parse_date(later);
  if (!a || !b) return std::nullopt;
  return (std::chrono::sys_days(*b) - std::chrono::sys_days(*a)).count();
}

// Runs of records sorted oldest first, cut where neighbours lie 46 or more
// days apart; a date that does not parse never cuts.
std::vector<std::vector<json>> runs_of(std::vector<json> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const json& a, const json& b) { return text_of(a, "date") < text_of(b, "date"); });
  std::vector<std::vector<json>> runs;
  for (json& record : records) {
    if (!runs.empty()) {
      const auto gap = days_between(text_of(runs.back().back(), "date"), text_of(record, "date"));
      if (!gap || std::abs(*gap) < kRunBreakDays) {
        runs.back().push_back(std::move(record));
        continue;
      }
    }
    runs.push_back({std::move(record)});
  }
  return runs;
}

template <std::size_t N>
bool most_describe(const std::vector<json>& run, const std::string_view (&words)[N]) {
  std::size_t hits = 0;
  for (const json& record : run) hits += contains_any(ascii_lower(text_of(record, "description")), words);
  return hits * 2 > run.size();
}

std::string run_label(const std::string& category, const std::vector<json>& run) {
  if (run.size() > 1 && (category == "Uncategorized" || category == "Shopping")) {
    if (most_describe(run, HOME_IMPROVEMENT_WORDS)) return "Home Improvement";
    if (most_describe(run, MOVING_WORDS)) return "Moving";
  }
  return category;
}

std::vector<json> build_clusters(const std::vector<json>& flagged) {
  Groups by_account;
  for (const json& record : flagged) by_account[text_of(record, "account_id")].push_back(record);

  std::vector<json> clusters;
  int number = 0;
  auto next_id = [&] { return "cluster_" + std::to_string(number++); };
  for (std::vector<json>& records : by_account.lists()) {
    Groups duplicates;
    Groups by_category;
    for (json& record : records) {
      if (only_duplicate_reasons(record)) {
        const std::string key =
            text_of(record, "parsed_merchant") + "|" + text_of(record, "amount") + "|" + text_of(record, "date");
        duplicates[key].push_back(std::move(record));
      } else {
        by_category[text_of(record, "category")].push_back(std::move(record));
      }
    }
    for (const std::vector<json>& group : duplicates.lists()) {
      const std::string label = "Duplicate " + text_of(group.front(), "parsed_merchant");
      clusters.push_back(assemble_cluster(next_id(), label, "Transfers & Fees", group));
    }
    for (std::vector<json>& group : by_category.lists()) {
      const std::string category = text_of(group.front(), "category");
      for (const std::vector<json>& run : runs_of(std::move(group))) {
        clusters.push_back(assemble_cluster(next_id(), run_label(category, run), category, run));
      }
    }
  }
  return clusters;
}

int level_rank(const json& cluster) {
  const std::string& level = text_of(cluster, "suspicion");
  return level == "HIGH" ? 0 : level == "MEDIUM" ? 1 : 2;
}

double member_amount(const json& member) { return parse_money(find_text(member, "amount")); }

int suspicion_score(std::string_view label, std::string_view category, const std::vector<json>& members,
                    std::string_view earliest, std::string_view latest) {
  int score = members.size() > 2 ? -2 : 0;
  if (const auto days = days_between(earliest, latest); days && std::abs(*days) * 86400 > kLongSpanSeconds) score -= 1;
  if (is_one_of(label, EVERYDAY_LABELS) || is_one_of(category, EVERYDAY_LABELS)) score -= 2;
  const bool only_large = std::all_of(members.begin(), members.end(), [](const json& m) {
    const json* reasons = m.is_object() && m.contains("reasons") ? &m["reasons"] : nullptr;
    if (!reasons || !reasons->is_array()) return true;
    return std::all_of(reasons->begin(), reasons->end(),
                       [](const json& r) { return r.is_string() && r.get_ref<const std::string&>().starts_with(kLargePrefix); });
  });
  if (!members.empty() && only_large) score -= 1;
  if (std::any_of(members.begin(), members.end(), [](const json& m) { return member_amount(m) > kHugeAmount; })) {
    score += 3;
  }
  if (category == "Uncategorized") score += 1;
  if (members.size() == 1) score += 1;
  return score;
}

std::string merchants_text(std::string_view label, const std::vector<json>& members) {
  std::vector<std::string> names;
  for (const json& m : members) names.push_back(text_member(m, "parsed_merchant"));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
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
  if (label == "Moving") return "This appears to be related to a move.";
  if (label == "Travel") return "This appears to be travel-related spending.";
  if (label == "Home Improvement") return "This appears to be a home improvement project.";
  return "This looks like a normal spending pattern.";
}

}  // namespace

json assemble_cluster(std::string_view id, std::string_view label, std::string_view category,
                      const std::vector<json>& members) {
  double total = 0;
  std::optional<std::string_view> earliest;
  std::optional<std::string_view> latest;
  for (const json& m : members) {
    total += member_amount(m);
    if (const auto date = find_text(m, "date")) {
      if (!earliest || *date < *earliest) earliest = date;
      if (!latest || *date > *latest) latest = date;
    }
  }
  const std::string_view from = earliest.value_or("");
  const std::string_view to = latest.value_or("");
  const int score = suspicion_score(label, category, members, from, to);
  const std::string_view suspicion = score >= 4 ? "HIGH" : score >= 1 ? "MEDIUM" : "LOW";

  const std::size_t count = members.size();
  std::string narrative = std::to_string(count) + (count == 1 ? " transaction at " : " transactions at ");
  narrative += merchants_text(label, members);
  narrative += from != to ? " between " + std::string(from) + " and " + std::string(to) : " on " + std::string(from);
  narrative += ", totaling " + fmt_money(total) + ". ";
  narrative += closing_sentence(suspicion, label);

  return {{"id", id},
          {"label", label},
          {"suspicion", suspicion},
          {"narrative", std::move(narrative)},
          {"date_range", {{"from", from}, {"to", to}}},
          {"total_amount", fmt_money(total)},
          {"transaction_count", count},
          {"account", members.empty() ? std::string() : text_member(members.front(), "account")},
          {"transactions", members}};
}

json detect_suspicious(const std::vector<json>& transactions) {
  std::vector<json> flagged = flag_transactions(transactions);
  std::vector<json> clusters = build_clusters(flagged);
  std::stable_sort(clusters.begin(), clusters.end(), [](const json& a, const json& b) {
    const int ra = level_rank(a);
    const int rb = level_rank(b);
    if (ra != rb) return ra < rb;
    return parse_money(text_of(a, "total_amount")) > parse_money(text_of(b, "total_amount"));
  });
  const std::size_t count = flagged.size();
  const std::size_t cluster_count = clusters.size();
  return {{"suspicious_transactions", std::move(flagged)},
          {"count", count},
          {"clusters", std::move(clusters)},
          {"cluster_count", cluster_count}};
}

}  // namespace wexo::teller::analytics
