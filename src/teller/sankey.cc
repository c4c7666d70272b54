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
#include "teller/cache/intelligence.h"
#include "teller/cache/result_caches.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::sankey {
namespace {

using Flows = std::map<std::string, double>;  // label -> summed absolute amount

struct PeriodFlows {
  Flows sources;
  Flows categories;
  double inflow = 0;
  double outflow = 0;
};

std::string short_hash(std::string_view text) { return cache::sha256_hex(text).substr(0, 12); }

std::string account_types_hash(const AccountTypes& types) {
  std::vector<std::pair<std::string, std::string>> sorted(types.begin(), types.end());
  std::sort(sorted.begin(), sorted.end());
  std::string text;
  for (const auto& [id, type] : sorted) text += id + '=' + type + '\n';
  return short_hash(text);
}

std::string category_of(const CachedTransaction& tx, const TxIntelligence* record) {
  if (record && !record->category.empty()) return record->category;
  if (!tx.category.empty()) return tx.category;
  return std::string(finance::kUncategorized);
}

bool is_transfer(const CachedTransaction& tx, std::string_view category) {
  return category == "Transfers & Fees" || category == "Transfer" || tx.tx_type == "transfer";
}

// True for money in, false for money out.
bool is_inflow(double amount, const TxIntelligence* record, bool credit_account) {
  if (record && record->tx_type == "income") return true;
  if (record && record->tx_type == "expense") return false;
  return credit_account ? amount < 0 : amount > 0;
}

PeriodFlows sum_flows(std::string_view period_key, bool without_transfers,
                      const std::vector<CachedTransaction>& transactions, const finance::IntelligenceMap& intelligence,
                      const AccountTypes& account_types) {
  PeriodFlows flows;
  if (period_key.empty()) return flows;
  const std::string prefix = std::string(period_key) + '-';
  for (const CachedTransaction& tx : transactions) {
    if (tx.excluded || !tx.date.starts_with(prefix)) continue;
    const double amount = parse_decimal(tx.amount).value_or(0);
    if (amount == 0) continue;
    const auto it = intelligence.find(tx.id);
    const TxIntelligence* record = it == intelligence.end() ? nullptr : &it->second;
    std::string category = category_of(tx, record);
    if (without_transfers && is_transfer(tx, category)) continue;

    const double value = std::fabs(amount);
    if (is_inflow(amount, record, is_credit_account(account_types, tx.account_id))) {
      std::string source = category != "Income"      ? std::move(category)
                           : tx.counterparty.empty() ? std::string("Other Income")
                                                     : tx.counterparty;
      flows.sources[std::move(source)] += value;
      flows.inflow += value;
    } else {
      flows.categories[std::move(category)] += value;
      flows.outflow += value;
    }
  }
  return flows;
}

std::vector<std::pair<std::string, double>> largest_first(const Flows& flows) {
  std::vector<std::pair<std::string, double>> entries(flows.begin(), flows.end());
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

bool exclude_transfers(const json& options) {
  if (!options.is_object()) return true;
  const auto it = options.find("exclude_transfers");
  return it != options.end() && it->is_boolean() ? it->get<bool>() : true;
}

std::string options_hash(const json& options) {
  std::string text;
  try {
    text = options.dump();  // compact; generic objects keep their keys sorted
  } catch (const json::exception&) {
    text.clear();  // text that is not UTF-8 cannot be serialised: the empty text stands in
  }
  return short_hash(text);
}

std::string snapshot_key(std::string_view tx_fingerprint, std::string_view intelligence_fingerprint,
                         const json& options, const AccountTypes& account_types) {
  return std::string(tx_fingerprint) + '|' + std::string(intelligence_fingerprint) + '|' + options_hash(options) +
         '|' + account_types_hash(account_types);
}

std::string slug(std::string_view label) {
  std::string out = ascii_lower(label);
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

json compute_sankey(std::string_view period_key, const json& options, const std::vector<CachedTransaction>& transactions,
                    const finance::IntelligenceMap& intelligence, const AccountTypes& account_types) {
  return payload(period_key,
                 sum_flows(period_key, exclude_transfers(options), transactions, intelligence, account_types));
}

json build_sankey(std::string_view period_key, const json& options) {
  auto tx_fingerprint = cache::transaction_fingerprint();
  auto intelligence_fingerprint = cache::intelligence_fingerprint();
  auto account_types = load_account_types();
  std::optional<std::string> key;
  if (tx_fingerprint && intelligence_fingerprint && account_types) {
    key = snapshot_key(*tx_fingerprint, *intelligence_fingerprint, options, *account_types);
    if (auto cached = cache::load_sankey_cache(period_key, *key)) return std::move(*cached);
  }

  auto transactions = cache::ensure_cached_transactions();
  auto intelligence = cache::load_all_tx_intelligence();
  const bool complete = key && transactions && intelligence;
  if (!complete) {
    log::warn("[Teller] cashflow sankey computed without its cache: the store could not be read fully");
  }
  json result = compute_sankey(period_key, options, transactions ? *transactions : std::vector<CachedTransaction>{},
                               intelligence ? *intelligence : finance::IntelligenceMap{},
                               account_types ? *account_types : AccountTypes{});
  if (complete) {
    // A failed write only means the next call computes again.
    (void)cache::save_sankey_cache(period_key, *key, result);
  }
  return result;
}

}  // namespace wexo::teller::sankey
