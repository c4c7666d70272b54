#include "teller/dashboard/merchant_categories.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/money.h"
#include "teller/analytics/merchant.h"
#include "teller/analytics/subcategory.h"
#include "teller/finance/sign_rules.h"
#include "teller/merchant_intel/cascade.h"
#include "teller/merchant_intel/categories.h"

namespace wexo::teller::dashboard {
namespace {

std::string_view type_of(const AccountTypes& account_types, const std::string& account_id) {
  const auto it = account_types.find(account_id);
  return it == account_types.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace

AccountTypes account_types_of(const std::vector<json>& account_rows) {
  AccountTypes types;
  for (const json& row : account_rows) {
    const auto id = find_text(row, "id");
    if (id) types[std::string(*id)] = text_member(row, "type");
  }
  return types;
}

MerchantPass merchant_pass(const std::vector<TellerTransaction>& txs, const AccountTypes& account_types) {
  MerchantPass pass;
  pass.categories.at.assign(txs.size(), nullptr);
  pass.display_names.assign(txs.size(), nullptr);
  MerchantFields& memo = pass.merchants;
  // Descriptions repeat (one merchant's charges): each is turned into its
  // merchant key once. Views of the records' own texts, which outlive the call.
  std::unordered_map<std::string_view, const std::optional<ProfileFields>*> by_description;
  for (std::size_t at = 0; at < txs.size(); ++at) {
    const TellerTransaction& tx = txs[at];
    auto [seen, added] = by_description.try_emplace(tx.description, nullptr);
    if (added) {
      std::string merchant = analytics::normalize_merchant(tx.description);
      if (merchant.empty()) continue;
      auto known = memo.find(merchant);
      if (known == memo.end()) {
        std::optional<ProfileFields> fields;
        if (auto profile = merchant_intel::lookup(merchant)) {
          fields = ProfileFields{merchant_intel::canonicalize_category_with_fg(
                                     profile->display_category, profile->merchant_type, profile->functional_group),
                                 std::move(profile->display_name)};
        }
        known = memo.emplace(std::move(merchant), std::move(fields)).first;
      }
      seen->second = &known->second;
    }
    if (!seen->second || !*seen->second) continue;
    const ProfileFields& profile = **seen->second;
    const std::string category =
        merchant_intel::refine_category_with_context(profile.canonical_category, tx.description, tx.counterparty);
    pass.categories.at[at] =
        category_text(pass.categories, finance::sign_guard(category, type_of(account_types, tx.account_id),
                                                           tx.description, tx.counterparty, parse_amt(tx.amount)));
    if (!profile.display_name.empty()) pass.display_names[at] = &profile.display_name;
  }
  return pass;
}

const std::string* category_text(ShownCategories& categories, std::string category) {
  return &*categories.texts.insert(std::move(category)).first;
}

ShownCategories shown_categories(const std::vector<TellerTransaction>& txs, ShownCategories merchant_categories,
                                 const finance::CategoryMap& stored,
                                 const std::unordered_set<std::string>& manual_overrides) {
  ShownCategories shown = std::move(merchant_categories);
  shown.at.resize(txs.size(), nullptr);
  for (std::size_t at = 0; at < txs.size(); ++at) {
    const auto kept = stored.find(txs[at].id);
    if (kept == stored.end()) continue;
    // A transaction no merchant profile places shows what the store holds
    // for it (the file's category of an imported row, the categoriser's).
    if (manual_overrides.contains(txs[at].id) || !shown.at[at]) shown.at[at] = category_text(shown, kept->second);
  }
  return shown;
}

const std::string* shown_category(const ShownCategories& shown, std::size_t position) {
  return position < shown.at.size() ? shown.at[position] : nullptr;
}

std::vector<TxIntelligence> classifications_to_write(const std::vector<TellerTransaction>& txs,
                                                     const ShownCategories& merchant_categories,
                                                     const finance::CategoryMap& stored,
                                                     const std::unordered_set<std::string>& manual_overrides,
                                                     const AccountTypes& account_types) {
  std::vector<TxIntelligence> records;
  std::unordered_set<std::string_view> done;
  for (std::size_t at = 0; at < txs.size(); ++at) {
    const TellerTransaction& tx = txs[at];
    const std::string* derived = shown_category(merchant_categories, at);
    if (!derived) continue;
    const std::string& category = *derived;
    if (manual_overrides.contains(tx.id)) continue;
    if (const auto existing = stored.find(tx.id); existing != stored.end() && existing->second == category) {
      continue;
    }
    // Whether an id is written depends on the id alone, so a repeat of a
    // skipped id is skipped as well; only the written ones are remembered
    // (after a refresh that wrote them, none).
    if (!done.insert(tx.id).second) continue;
    // The account's type lets the sign rules tell a deposit (income) and a
    // card charge (spending) apart; without it every amount reads as a
    // transfer.
    const json value{{"amount", tx.amount}, {"tx_type", tx.tx_type},
                     {"account_type", type_of(account_types, tx.account_id)}};
    std::string kind = finance::classify_tx_type(category, value);
    records.push_back(TxIntelligence{tx.id, kind, kind, category,
                                     std::string(analytics::infer_subcategory(category, tx.description,
                                                                              tx.counterparty))});
  }
  return records;
}

}  // namespace wexo::teller::dashboard
