/*
 * Brings the stored categories up to date in one pass over the cached transactions, then one batch
 * for what is left. A transaction whose merchant has a profile is settled on the spot, even over a
 * stored category; one without a profile is queued only if it has no category yet. The queue goes
 * to categorize_transactions in a single call, and the results of both routes gather in one list
 * that is saved once at the end. Transactions with a category chosen by the user are passed over
 * before either route.
 */
#include "teller/categorize/pending.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/log.h"
#include "common/money.h"
#include "teller/analytics/merchant.h"
#include "teller/analytics/subcategory.h"
#include "teller/cache/accounts.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/categorize/categoriser.h"
#include "teller/finance/categories.h"
#include "teller/finance/sign_rules.h"
#include "teller/imported_accounts.h"
#include "teller/merchant_intel/cascade.h"
#include "teller/merchant_intel/categories.h"

namespace wexo::teller::categorize {
namespace {

using AccountTypes = std::unordered_map<std::string, std::string>;

AccountTypes load_account_types() {
  AccountTypes types;
  auto accounts = load_accounts_with_imported();
  if (!accounts) return types;  // the store has logged it; no account types
  for (const json& account : *accounts) {
    const std::string id = account.value("id", "");
    // Indexing a const object requires the key to exist, hence the contains test. The conditional
    // yields a temporary, which the reference keeps alive.
    const json& type = account.contains("type") ? account["type"] : json();
    types[id] = type.is_string() ? type.get<std::string>() : "";
  }
  return types;
}

std::string account_type_of(const AccountTypes& types, const std::string& account_id) {
  const auto it = types.find(account_id);
  return it == types.end() ? std::string() : it->second;
}

// The canonical category of the profile behind each merchant key, looked up
// once per key and run; none when no profile matches.
class ProfileCategories {
 public:
  // A merchant without a profile is remembered too, as an empty optional, so misses are not looked
  // up again. The returned reference stays valid while later merchants are added, because
  // unordered_map does not move its elements.
  const std::optional<std::string>& of(const std::string& merchant) {
    auto [it, inserted] = memo_.try_emplace(merchant);
    if (inserted) {
      if (auto profile = merchant_intel::lookup(merchant)) {
        it->second = merchant_intel::canonicalize_category_with_fg(profile->display_category, profile->merchant_type,
                                                                   profile->functional_group);
      }
    }
    return it->second;
  }

 private:
  std::unordered_map<std::string, std::optional<std::string>> memo_;
};

// Kind and subcategory are both derived from the category, so they must be computed before it is
// moved into the record.
TxIntelligence new_record(const CachedTransaction& tx, const std::string& account_type, std::string category) {
  const json typed = {{"amount", tx.amount}, {"tx_type", tx.tx_type}, {"account_type", account_type}};
  const std::string kind = finance::classify_tx_type(category, typed);
  std::string subcategory(analytics::infer_subcategory(category, tx.description, tx.counterparty));
  return {tx.id, kind, kind, std::move(category), std::move(subcategory)};
}

}  // namespace

PendingCounts categorize_pending() {
  auto loaded = cache::ensure_cached_transactions();
  if (!loaded || loaded->empty()) return {};
  const std::vector<CachedTransaction>& transactions = *loaded;
  auto stored_or = cache::load_all_tx_intelligence();
  // If the stored records cannot be loaded, every transaction counts as having none and is
  // categorised afresh.
  const std::unordered_map<std::string, TxIntelligence> stored =
      stored_or ? std::move(*stored_or) : std::unordered_map<std::string, TxIntelligence>{};
  const AccountTypes account_types = load_account_types();
  // A category the user chose is theirs: neither a profile nor the categoriser replaces it.
  const std::unordered_set<std::string> chosen_by_user = cache::manual_override_tx_ids();

  std::vector<TxIntelligence> records;
  // Runs parallel to `inputs`: inputs[n] describes transactions[pending[n]], which is how the
  // answers find their way back.
  std::vector<std::size_t> pending;
  std::vector<CategorizeInput> inputs;
  ProfileCategories profiles;
  for (std::size_t i = 0; i < transactions.size(); ++i) {
    const CachedTransaction& tx = transactions[i];
    if (chosen_by_user.contains(tx.id)) continue;
    const double amount = parse_amt(tx.amount);
    const std::string account_type = account_type_of(account_types, tx.account_id);
    const auto existing = stored.find(tx.id);
    const std::string merchant = analytics::normalize_merchant(tx.description);
    // Null when the description yields no merchant key; such a transaction takes the same route as
    // one without a profile.
    const std::optional<std::string>* profile = merchant.empty() ? nullptr : &profiles.of(merchant);
    if (profile && profile->has_value()) {
      const std::string refined =
          merchant_intel::refine_category_with_context(**profile, tx.description, tx.counterparty);
      std::string category = finance::sign_guard(refined, account_type, tx.description, tx.counterparty, amount);
      // The comparison uses the category after refinement and sign guard, the form that is stored,
      // so a repeated run with unchanged data adds no record here.
      if (existing == stored.end() || existing->second.category != category) {
        records.push_back(new_record(tx, account_type, std::move(category)));
      }
      // Leaves the loop even when nothing changed, so a transaction with a profile never reaches
      // the categoriser.
      continue;
    }
    if (existing == stored.end() || existing->second.category == finance::kUncategorized) {
      pending.push_back(i);
      inputs.push_back({tx.description, tx.counterparty, tx.category, tx.tx_type, account_type, amount});
    }
  }
  // Must be taken before the categoriser's results are appended; the later subtraction relies on
  // it.
  const std::size_t seed_overrides = records.size();

  if (!inputs.empty()) {
    const std::vector<std::string> categories = categorize_transactions(inputs);
    for (std::size_t n = 0; n < pending.size(); ++n) {
      // Nothing is saved for an unplaced transaction, so the test above queues it again on the
      // next run.
      if (categories[n] == finance::kUncategorized) continue;
      const CachedTransaction& tx = transactions[pending[n]];
      records.push_back(new_record(tx, account_type_of(account_types, tx.account_id), categories[n]));
    }
  }

  if (!records.empty()) cache::save_tx_intelligence(records);
  log::info("[Teller] categorize_pending: saved " + std::to_string(records.size()) + " (" +
            std::to_string(seed_overrides) + " seed overrides, " + std::to_string(records.size() - seed_overrides) +
            " LLM results)");
  // Records saved, inputs queued and profile changes: with 3 profile changes and 10 queued inputs
  // of which 6 were placed, this returns 9, 10 and 3.
  return {static_cast<std::int64_t>(records.size()), static_cast<std::int64_t>(inputs.size()),
          static_cast<std::int64_t>(seed_overrides)};
}

}  // namespace wexo::teller::categorize
