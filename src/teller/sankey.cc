/*
 * Builds the cash flow diagram of one period: sources flow into a central income node, and from
 * there to spending categories and the cash left over. build_sankey first looks for a stored
 * result under a key made of the data fingerprints, the options and the account types, and
 * computes only when there is none. Both compute_sankey overloads reduce their rows to FlowFacts,
 * so sum_flows and payload treat them alike. A result is saved only when everything it depends on
 * could be read.
 */
#include "teller/sankey.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "common/log.h"
#include "common/money.h"
#include "common/text.h"
#include "teller/cache/fingerprints.h"
#include "teller/cache/result_caches.h"

namespace wexo::teller::sankey {
namespace {

using Flows = std::map<std::string, double, std::less<>>;  // label -> summed absolute amount

// The sums of one period. `inflow` is the total of `sources` and `outflow` the total of
// `categories`, so a change to one must go with the other.
struct PeriodFlows {
  Flows sources;
  Flows categories;
  double inflow = 0;
  double outflow = 0;
};

// What the sums read of one transaction of the period, its category resolved.
struct FlowFacts {
  // These views borrow from the row and its classification; add_flow uses them at once and copies
  // just the labels it needs.
  std::string_view amount;
  std::string_view category;
  std::string_view bank_type;
  std::string_view counterparty;
  std::string_view account_id;
  std::string_view classified_type;  // the classification's type; empty without a classification
};

std::string short_hash(std::string_view text) { return cache::sha256_hex(text).substr(0, 12); }

// Sorting by id makes the hash independent of the order in which the container yields its entries.
std::string account_types_hash(const AccountTypes& types) {
  std::vector<std::pair<std::string, std::string>> sorted(types.begin(), types.end());
  std::sort(sorted.begin(), sorted.end());
  std::string text;
  for (const auto& [id, type] : sorted) text += id + '=' + type + '\n';
  return short_hash(text);
}

// The classification's category comes first, then the bank's, then the fallback. A classification
// with an empty category counts as none here, though its type is still used for the direction.
std::string_view category_of(const CachedTransaction& tx, const TxIntelligence* record) {
  if (record && !record->category.empty()) return record->category;
  if (!tx.category.empty()) return tx.category;
  return finance::kUncategorized;
}

// The bank's type counts by itself, so a row of type "transfer" is a transfer even under a
// category such as "Groceries".
bool is_transfer(const FlowFacts& tx) {
  return tx.category == "Transfers & Fees" || tx.category == "Transfer" || tx.bank_type == "transfer";
}

// True for money in, false for money out.
bool is_inflow(double amount, std::string_view classified_type, bool credit_account) {
  if (classified_type == "income") return true;
  if (classified_type == "expense") return false;
  // Without a classified type the sign decides, and credit accounts read it the other way round:
  // 40 is money in on a checking account but a charge on a card, where -40 is money in.
  return credit_account ? amount < 0 : amount > 0;
}

// The map's transparent comparison lets the label be looked up as a view; a string is built only
// for a label seen for the first time.
void add_to(Flows& flows, std::string_view label, double value) {
  auto it = flows.find(label);
  if (it == flows.end()) it = flows.emplace(std::string(label), 0.0).first;
  it->second += value;
}

void add_flow(PeriodFlows& flows, const FlowFacts& tx, bool without_transfers, const AccountTypes& account_types) {
  const double amount = parse_decimal(tx.amount).value_or(0);
  // Text that is no number has become 0 and leaves here too, so no empty flow creates a node.
  if (amount == 0) return;
  if (without_transfers && is_transfer(tx)) return;

  const double value = std::fabs(amount);
  if (is_inflow(amount, tx.classified_type, is_credit_account(account_types, tx.account_id))) {
    // Income is split by who paid it, while other money in keeps its category: a refund under
    // "Shopping" becomes a source named "Shopping".
    const std::string_view source = tx.category != "Income"      ? tx.category
                                    : tx.counterparty.empty() ? std::string_view("Other Income")
                                                              : tx.counterparty;
    add_to(flows.sources, source, value);
    flows.inflow += value;
  } else {
    add_to(flows.categories, tx.category, value);
    flows.outflow += value;
  }
}

// The flows of the transactions of `transactions` that fall in the period,
// in their order; `facts` gives what the sums read of one of them.
template <class Tx, class Facts>
PeriodFlows sum_flows(std::string_view period_key, const json& options, const std::vector<Tx>& transactions,
                      const AccountTypes& account_types, Facts facts) {
  PeriodFlows flows;
  // An empty period would give the prefix "-", so it ends here with empty flows.
  if (period_key.empty()) return flows;
  const bool without_transfers = exclude_transfers(options);
  // The dash closes the last part of the period: "2024-1" does not take in "2024-10-05", while
  // "2024" still covers all its months.
  const std::string prefix = std::string(period_key) + '-';
  for (const Tx& tx : transactions) {
    if (tx.excluded || !tx.date.starts_with(prefix)) continue;
    add_flow(flows, facts(tx), without_transfers, account_types);
  }
  return flows;
}

std::vector<std::pair<std::string, double>> largest_first(const Flows& flows) {
  std::vector<std::pair<std::string, double>> entries(flows.begin(), flows.end());
  // The map yields labels in order and the sort is stable, so equal amounts stay ordered by label
  // and the same flows give the same payload.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return entries;
}

json node(std::string id, std::string_view label, std::string_view group) {
  return {{"id", std::move(id)}, {"label", label}, {"group", group}};
}

json link(std::string_view source, std::string_view target, double value) {
  return {{"source", source}, {"target", target}, {"value", value}};
}

json payload(std::string_view period_key, const PeriodFlows& flows) {
  json nodes = json::array({node("total_income", "Total Income", "center")});
  json links = json::array();
  for (const auto& [label, value] : largest_first(flows.sources)) {
    // The prefixes keep a label that occurs on both sides apart: "Shopping" gives in_shopping and
    // out_shopping. Node and link must use the same id.
    const std::string id = "in_" + slug(label);
    nodes.push_back(node(id, label, "inflow"));
    links.push_back(link(id, "total_income", value));
  }
  for (const auto& [label, value] : largest_first(flows.categories)) {
    const std::string id = "out_" + slug(label);
    nodes.push_back(node(id, label, "outflow"));
    links.push_back(link("total_income", id, value));
  }
  const double free_cash = flows.inflow - flows.outflow;
  // A shortfall is not drawn but still reported: 3000 in and 3200 out give no free cash node and a
  // total of -200.
  if (free_cash > 0) {
    nodes.push_back(node("free_cash", "Free Cash", "outflow"));
    links.push_back(link("total_income", "free_cash", free_cash));
  }
  return {
      {"period", period_key},
      {"nodes", std::move(nodes)},
      {"links", std::move(links)},
      {"totals", {{"inflow", flows.inflow}, {"outflow", flows.outflow}, {"free_cash", free_cash}}},
  };
}

}  // namespace

// Transfers are left out unless the options hold a real boolean false; a missing key, the text
// "false" or options that are no object all give true.
bool exclude_transfers(const json& options) {
  if (!options.is_object()) return true;
  const auto it = options.find("exclude_transfers");
  return it != options.end() && it->is_boolean() ? it->get<bool>() : true;
}

// All options are hashed, so even a key that the sums do not read leads to a different snapshot.
std::string options_hash(const json& options) {
  std::string text;
  try {
    text = options.dump();  // compact; generic objects keep their keys sorted
  } catch (const json::exception&) {
    text.clear();  // text that is not UTF-8 cannot be serialised: the empty text stands in
  }
  return short_hash(text);
}

// Joins everything but the period that the result depends on, so a change in one part misses the
// old snapshot. The period is passed to the cache separately.
std::string snapshot_key(std::string_view tx_fingerprint, std::string_view intelligence_fingerprint,
                         const json& options, const AccountTypes& account_types) {
  return std::string(tx_fingerprint) + '|' + std::string(intelligence_fingerprint) + '|' + options_hash(options) +
         '|' + account_types_hash(account_types);
}

std::string slug(std::string_view label) {
  std::string out = ascii_lower(label);
  // Only blanks are replaced, other signs stay: "Transfers & Fees" becomes "transfers_&_fees".
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

json compute_sankey(std::string_view period_key, const json& options, const std::vector<CachedTransaction>& transactions,
                    const finance::IntelligenceMap& intelligence, const AccountTypes& account_types) {
  const auto facts = [&intelligence](const CachedTransaction& tx) {
    const auto it = intelligence.find(tx.id);
    const TxIntelligence* record = it == intelligence.end() ? nullptr : &it->second;
    // The third value is the bank's type, the last one the classification's; swapping them would
    // change both the transfer test and the direction.
    return FlowFacts{tx.amount,     category_of(tx, record), tx.tx_type,
                     tx.counterparty, tx.account_id,          record ? std::string_view(record->tx_type) : ""};
  };
  return payload(period_key, sum_flows(period_key, options, transactions, account_types, facts));
}

// These rows already carry their resolved category and classified type, so no lookup by id is
// needed.
json compute_sankey(std::string_view period_key, const json& options,
                    const std::vector<cache::ClassifiedTransaction>& transactions, const AccountTypes& account_types) {
  const auto facts = [](const cache::ClassifiedTransaction& tx) {
    return FlowFacts{tx.amount, tx.category, tx.tx_type, tx.counterparty, tx.account_id, tx.classified_type};
  };
  return payload(period_key, sum_flows(period_key, options, transactions, account_types, facts));
}

json build_sankey(std::string_view period_key, const json& options) {
  // The fingerprints are read before the rows. If the data changes in between, the result is saved
  // under the older key, which a call that sees the new fingerprints does not ask for.
  auto tx_fingerprint = cache::transaction_fingerprint();
  auto intelligence_fingerprint = cache::intelligence_fingerprint();
  auto account_types = load_account_types();
  std::optional<std::string> key;
  if (tx_fingerprint && intelligence_fingerprint && account_types) {
    key = snapshot_key(*tx_fingerprint, *intelligence_fingerprint, options, *account_types);
    if (auto cached = cache::load_sankey_cache(period_key, *key)) return std::move(*cached);
  }

  // Only the period's rows are read: a month or a year of a long history,
  // not every stored transaction and a map of every classification.
  using Rows = std::vector<cache::ClassifiedTransaction>;
  // An empty period skips the store and counts as read, so its empty diagram can be cached as
  // well.
  auto transactions = period_key.empty() ? Result<Rows>(Rows{})
                                         : cache::load_classified_transactions(std::string(period_key) + '-');
  // Without this test a diagram built from missing rows could be saved under a valid key and
  // served again after the store recovers.
  const bool complete = key && transactions;
  if (!complete) {
    log::warn("[Teller] cashflow sankey computed without its cache: the store could not be read fully");
  }
  static const Rows kNone;
  // Whatever could not be read is replaced by an empty container, so the caller still gets a
  // well-formed payload; without rows it holds just the centre node and zero totals.
  json result = compute_sankey(period_key, options, transactions ? *transactions : kNone,
                               account_types ? *account_types : AccountTypes{});
  if (complete) {
    // A failed write only means the next call computes again.
    (void)cache::save_sankey_cache(period_key, *key, result);
  }
  return result;
}

}  // namespace wexo::teller::sankey
