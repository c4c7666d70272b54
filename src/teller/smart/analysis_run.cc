#include "teller/smart/analysis_run.h"

#include <array>
#include <ctime>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/log.h"
#include "common/money.h"
#include "common/text.h"
#include "common/utf8.h"
#include "teller/analytics/merchant.h"
#include "teller/analytics/subcategory.h"
#include "teller/cache/accounts.h"
#include "teller/cache/fingerprints.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/manual_income.h"
#include "teller/cache/result_caches.h"
#include "teller/cache/transaction_presence.h"
#include "teller/cache/transactions.h"
#include "teller/categorize/categoriser.h"
#include "teller/credentials.h"
#include "teller/detectors/drip_spending.h"
#include "teller/detectors/duplicate_services.h"
#include "teller/detectors/fees.h"
#include "teller/detectors/income_streams.h"
#include "teller/detectors/price_hikes.h"
#include "teller/detectors/recurring.h"
#include "teller/detectors/spending.h"
#include "teller/detectors/suspicious.h"
#include "teller/finance/monthly_summaries.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_value.h"
#include "teller/imported_accounts.h"
#include "teller/merchant_intel/cascade.h"
#include "teller/merchant_intel/llm_classify.h"
#include "teller/merchant_intel/merchant_map.h"
#include "teller/smart/analysis_result.h"
#include "teller/smart/cache_keys.h"
#include "teller/smart/planner_rows.h"
#include "teller/smart/snapshot.h"

namespace wexo::teller::smart {
namespace {

// Serialises whole runs; see the header.
std::mutex& run_mutex() {
  static std::mutex mutex;
  return mutex;
}

struct AccountInfo {
  std::string name, last_four, type, institution;
};
using AccountMap = std::unordered_map<std::string, AccountInfo>;

AccountMap build_account_map() {
  AccountMap accounts;
  // Enrollments that cannot be read count as none.
  if (auto enrollments = load_enrollments()) {
    for (const TellerEnrollment& e : *enrollments) {
      for (const TellerAccount& a : e.accounts) accounts[a.id] = {a.name, a.last_four, a.type, e.institution_name};
    }
  }
  if (auto cached = load_accounts_with_imported()) {
    for (const json& a : *cached) {
      const auto id = find_text(a, "id");
      if (!id || id->empty()) continue;
      accounts[std::string(*id)] = {text_member(a, "name"), text_member(a, "last_four"), text_member(a, "type"),
                                    text_member(a, "institution")};
    }
  }
  return accounts;
}

std::string valid(std::string_view text) { return is_valid_utf8(text) ? std::string(text) : to_valid_utf8(text); }

std::vector<json> build_records(const std::vector<CachedTransaction>& transactions, const AccountMap& accounts,
                                const finance::IntelligenceMap& intelligence) {
  static const AccountInfo kUnknown{"", "", "unknown", ""};
  std::vector<json> records;
  records.reserve(transactions.size());
  for (const CachedTransaction& tx : transactions) {
    const auto it = accounts.find(tx.account_id);
    const AccountInfo& account = it != accounts.end() ? it->second : kUnknown;
    records.push_back(json{
        {"id", valid(tx.id)},
        {"amount", valid(tx.amount)},
        {"date", valid(tx.date)},
        {"description", valid(tx.description)},
        {"category", valid(finance::resolve_category(intelligence, tx.id))},
        {"counterparty_name", valid(tx.counterparty)},
        {"tx_type", valid(tx.tx_type)},
        {"status", valid(tx.status)},
        {"account_id", valid(tx.account_id)},
        {"account_type", valid(account.type)},
        {"account_name", valid(account.name)},
        {"account_last_four", valid(account.last_four)},
        {"institution", valid(account.institution)},
    });
  }
  return records;
}

std::unordered_set<std::string> upper_merchants(const json& rows) {
  std::unordered_set<std::string> keys;
  if (!rows.is_array()) return keys;
  for (const json& row : rows) {
    if (const auto merchant = find_text(row, "merchant")) keys.insert(ascii_upper(*merchant));
  }
  return keys;
}

std::string text_of(const json& record, std::string_view key) {
  return std::string(finance::tx_text_or_empty(record, key));
}

// Steps of the classification: the categoriser for the transactions without
// a stored classification, then the sign-aware type and the subtype.
std::vector<TxIntelligence> classify_new(const std::vector<json>& records, const finance::IntelligenceMap& loaded,
                                         const SubtypeSets& sets) {
  std::vector<const json*> unclassified;
  for (const json& record : records) {
    const auto id = finance::tx_text(record, "id");
    if (id && !id->empty() && !loaded.contains(std::string(*id))) unclassified.push_back(&record);
  }
  if (unclassified.empty()) return {};
  std::vector<categorize::CategorizeInput> inputs;
  inputs.reserve(unclassified.size());
  for (const json* r : unclassified) {
    inputs.push_back({text_of(*r, "description"), text_of(*r, "counterparty_name"), text_of(*r, "category"),
                      text_of(*r, "tx_type"), text_of(*r, "account_type"), parse_amt(text_of(*r, "amount"))});
  }
  const std::vector<std::string> categories = categorize::categorize_transactions(inputs);
  std::vector<TxIntelligence> rows;
  rows.reserve(unclassified.size());
  for (std::size_t i = 0; i < unclassified.size() && i < categories.size(); ++i) {
    const json& r = *unclassified[i];
    const std::string& c = categories[i];
    const std::string tx_type = finance::classify_tx_type(c, r);
    rows.push_back({text_of(r, "id"), tx_type, resolve_tx_subtype(text_of(r, "description"), tx_type, sets), c,
                    std::string(analytics::infer_subcategory(c, text_of(r, "description"),
                                                             text_of(r, "counterparty_name")))});
  }
  return rows;
}

std::chrono::year_month_day local_date(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                     std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                     std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

bool provisional_subtype(const TxIntelligence& row) {
  return row.tx_subtype.empty() || row.tx_subtype == row.tx_type || row.tx_subtype == "expense" ||
         row.tx_subtype == "income";
}

// Stored classifications whose provisional subtype the sets now decide.
std::vector<TxIntelligence> enrich_subtypes(const std::vector<json>& records, const finance::IntelligenceMap& loaded,
                                            const SubtypeSets& sets) {
  // The first record of each id, so that each candidate costs one hash lookup.
  std::unordered_map<std::string_view, const json*> first_record;
  first_record.reserve(records.size());
  for (const json& record : records) {
    if (const auto id = finance::tx_text(record, "id")) first_record.emplace(*id, &record);
  }
  std::vector<TxIntelligence> enriched;
  for (const auto& [id, row] : loaded) {
    if (!provisional_subtype(row)) continue;
    const auto it = first_record.find(id);
    if (it == first_record.end()) continue;
    const std::string tx_type = finance::classify_tx_type(row.category, *it->second);
    std::string subtype = resolve_tx_subtype(text_of(*it->second, "description"), tx_type, sets);
    if (subtype == row.tx_subtype) continue;
    TxIntelligence copy = row;
    copy.tx_subtype = std::move(subtype);
    enriched.push_back(std::move(copy));
  }
  return enriched;
}

// What the classified snapshot is made of, with the classifications the
// run added: the part of a run that the planner needs.
struct ClassifiedStage {
  finance::IntelligenceMap loaded;  // the classifications stored before the run
  std::vector<json> records;
  std::vector<json> manual_sources;
  std::vector<TxIntelligence> fresh, enriched;
};

// Identifies the merchants, finds the recurring charges and income streams,
// builds the planner rows into `parts`, classifies the new transactions,
// corrects provisional subtypes and stores the snapshot.
ClassifiedStage classify_and_store_snapshot(const std::vector<CachedTransaction>& transactions,
                                            std::chrono::system_clock::time_point now, AnalysisParts& parts) {
  ClassifiedStage stage;
  const AccountMap accounts = build_account_map();
  auto loaded_result = cache::load_all_tx_intelligence();
  if (loaded_result) stage.loaded = std::move(*loaded_result);
  stage.records = build_records(transactions, accounts, stage.loaded);
  const std::vector<json>& records = stage.records;
  log::info("[Scanner] Analyzing " + std::to_string(records.size()) + " transactions across " +
            std::to_string(accounts.size()) + " accounts");

  const auto matches = merchant_intel::ensure_classified(records);

  const std::chrono::year_month_day today = local_date(now);
  // The merchant pass's own matches serve when it added no profile; new
  // profiles can change any key's match, so then the map is made afresh.
  parts.merchant_map = matches ? merchant_intel::merchant_map_of(*matches) : merchant_intel::build_merchant_map(records);
  parts.recurring = analytics::detect_recurring(records, merchant_intel::lookup, today);

  auto tokens = cache::list_manual_income_tokens();
  const std::vector<simulator::IncomeStream> streams =
      simulator::detect_income_streams(records, tokens ? *tokens : finance::IncomeOverrides{});
  parts.income_stream_count = streams.size();
  parts.income_rows = build_planner_income_sources(streams, parts.merchant_map);
  auto manual_result = cache::list_manual_income_sources();
  if (manual_result) stage.manual_sources = std::move(*manual_result);
  for (const json& source : stage.manual_sources) parts.income_rows.push_back(build_manual_income_row(source));
  sort_rows_by_amount(parts.income_rows, "monthly_amount");
  parts.recurring_rows = build_planner_recurring_charges(parts.recurring, parts.merchant_map);

  json snapshot = build_classified_snapshot_payload(records, parts.merchant_map, parts.income_rows,
                                                    parts.recurring_rows, stage.loaded, now);
  parts.snapshot_totals = snapshot["totals"];

  SubtypeSets sets;
  sets.subscriptions = upper_merchants(snapshot["groups"]["subscriptions"]);
  sets.recurring_income = upper_merchants(json(parts.income_rows));
  sets.recurring_expense = upper_merchants(json(parts.recurring_rows));

  stage.fresh = classify_new(records, stage.loaded, sets);
  if (!stage.fresh.empty()) {
    log::info("[Delta] Persisting intelligence for " + std::to_string(stage.fresh.size()) +
              " new transactions (reused " + std::to_string(stage.loaded.size()) + " from DB)");
    cache::save_tx_intelligence(stage.fresh);
  }
  stage.enriched = enrich_subtypes(records, stage.loaded, sets);
  if (!stage.enriched.empty()) {
    log::info("[Delta] Enriching subtype for " + std::to_string(stage.enriched.size()) +
              " existing intelligence entries");
    cache::save_tx_intelligence(stage.enriched);
  }

  // Stored after the run's own classification writes, with the fingerprints
  // taken then, so that a plan asked for right after this run finds it fresh.
  snapshot["metadata"]["intelligence_revision"] = fingerprint_or_empty(cache::intelligence_fingerprint());
  if (Status saved = cache::save_classified_snapshot(fingerprint_or_empty(cache::transaction_fingerprint()), snapshot);
      !saved) {
    log::warn("[Planner] Failed to persist classified snapshot: " + saved.error());
  }
  return stage;
}

Result<json> run_in_full(const std::vector<CachedTransaction>& transactions, const std::string& key,
                         std::chrono::system_clock::time_point now) {
  AnalysisParts parts;
  ClassifiedStage stage = classify_and_store_snapshot(transactions, now, parts);
  const std::vector<json>& records = stage.records;
  parts.suspicious = analytics::detect_suspicious(records);
  parts.spending = analytics::analyze_spending(records);
  parts.price_hikes = analytics::detect_price_hikes(records);
  parts.drip_spending = analytics::detect_drip_spending(records);
  parts.fees = analytics::detect_fees(records);
  parts.duplicates = analytics::detect_duplicate_services_with(records, &parts.recurring);

  finance::IntelligenceMap& updated = stage.loaded;
  for (const TxIntelligence& row : stage.fresh) updated.insert_or_assign(row.tx_id, row);
  for (const TxIntelligence& row : stage.enriched) updated.insert_or_assign(row.tx_id, row);
  parts.monthly_summaries = finance::compute_monthly_summaries(records, updated);
  parts.transaction_count = records.size();
  parts.new_transactions_classified = stage.fresh.size();

  json result = with_valid_utf8(assemble_analysis_result(std::move(parts), stage.manual_sources));
  if (Status saved = cache::save_cached_analysis(key, result); !saved) {
    log::warn("[Scanner] Failed to cache analysis result: " + saved.error());
  }
  return result;
}

}  // namespace

std::string resolve_tx_subtype(std::string_view description, std::string_view tx_type, const SubtypeSets& sets) {
  const std::string key = ascii_upper(analytics::normalize_merchant(description));
  if (sets.subscriptions.contains(key)) return "subscription";
  if (sets.recurring_income.contains(key)) return "recurring_income";
  if (sets.recurring_expense.contains(key)) return "recurring_expense";
  return tx_type == "income" ? "one_time_income" : "one_time_expense";
}

json with_valid_utf8(json value) {
  switch (value.type()) {
    case json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      if (!is_valid_utf8(text)) value = to_valid_utf8(text);
      return value;
    }
    case json::value_t::array:
      for (json& element : value) element = with_valid_utf8(std::move(element));
      return value;
    case json::value_t::object: {
      json out = json::object();
      for (auto& [name, member] : value.items()) out[valid(name)] = with_valid_utf8(std::move(member));
      return out;
    }
    default:
      return value;
  }
}

Result<json> smart_analyze(std::chrono::system_clock::time_point now) {
  const std::lock_guard run_lock(run_mutex());
  // An empty store fails before anything else is read. A cached answer needs
  // none of the records, so they are loaded only for a full run.
  if (!cache::has_transactions()) return fail(std::string(kNoTransactions));

  const std::string key = analysis_cache_key();
  if (std::optional<json> cached = cache::load_cached_analysis(key)) {
    log::info("[Scanner] Returning cached analysis (tx fingerprint + merchant revision unchanged)");
    return std::move(*cached);
  }
  log::info("[Scanner] Cache miss — running full analysis");
  auto transactions = cache::ensure_cached_transactions();
  if (!transactions || transactions->empty()) return fail(std::string(kNoTransactions));
  return run_in_full(*transactions, key, now);
}

Status refresh_classified_snapshot(std::chrono::system_clock::time_point now) {
  const std::lock_guard run_lock(run_mutex());
  if (!cache::has_transactions()) return fail(std::string(kNoTransactions));
  auto transactions = cache::ensure_cached_transactions();
  if (!transactions || transactions->empty()) return fail(std::string(kNoTransactions));
  AnalysisParts parts;
  classify_and_store_snapshot(*transactions, now, parts);
  return {};
}

}  // namespace wexo::teller::smart
