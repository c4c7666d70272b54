#include "teller/smart/analysis_run.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <ctime>
#include <functional>
#include <future>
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
#include "teller/analytics/merchant_key_memo.h"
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
#include "teller/finance/tx_record.h"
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

// How many flagged charges, and clusters, the answer carries: a screen
// shows the most suspicious ones and counts the rest.
constexpr std::size_t kShownSuspicious = 50;
// How many fees the answer lists, the newest; "summary" counts them all.
constexpr std::size_t kShownFees = 50;

// `fees` (detect_fees) with only the newest kShownFees listed and
// "more_count", how many were left out.
json shown_fees(json fees) {
  json& list = fees["fees"];
  const std::size_t all = list.is_array() ? list.size() : 0;
  if (all > kShownFees) list.erase(list.begin() + static_cast<std::ptrdiff_t>(kShownFees), list.end());
  fees["more_count"] = all - std::min(all, kShownFees);
  return fees;
}

using AccountMap = std::unordered_map<std::string, finance::TxAccount>;

std::string valid(std::string_view text) { return is_valid_utf8(text) ? std::string(text) : to_valid_utf8(text); }

// Whether every byte of `text` is ASCII: checked without stopping early,
// which compiles to a few wide steps per text.
bool is_ascii(std::string_view text) {
  unsigned char seen = 0;
  for (const char c : text) seen |= static_cast<unsigned char>(c);
  return seen < 0x80;
}

// A std::string or an InternedText made valid UTF-8 in place.
template <class Text>
void make_valid(Text& text) {
  if (!is_ascii(text) && !is_valid_utf8(text)) text = to_valid_utf8(text);
}

AccountMap build_account_map() {
  AccountMap accounts;
  // Enrollments that cannot be read count as none.
  if (auto enrollments = load_enrollments()) {
    for (const TellerEnrollment& e : *enrollments) {
      for (const TellerAccount& a : e.accounts) {
        accounts[a.id] = {valid(a.type), valid(a.name), valid(a.last_four), valid(e.institution_name)};
      }
    }
  }
  if (auto cached = load_accounts_with_imported()) {
    for (const json& a : *cached) {
      const auto id = find_text(a, "id");
      if (!id || id->empty()) continue;
      accounts[std::string(*id)] = {valid(text_member(a, "type")), valid(text_member(a, "name")),
                                    valid(text_member(a, "last_four")), valid(text_member(a, "institution"))};
    }
  }
  return accounts;
}

// The run's transactions with every text that it reads valid UTF-8, so
// that whatever is built from them serialises.
void prepare_texts(std::vector<CachedTransaction>& transactions) {
  for (CachedTransaction& tx : transactions) {
    for (std::string* text : {&tx.id, &tx.amount, &tx.description}) make_valid(*text);
    for (InternedText* text : {&tx.date, &tx.category, &tx.counterparty, &tx.tx_type, &tx.status, &tx.account_id}) {
      make_valid(*text);
    }
  }
}

// One record per transaction, same order, each with its merchant key from
// `keys`, worked out once for every reader; an account that the map lacks
// is "unknown" with empty texts.
std::vector<finance::TxRecord> build_records(const std::vector<CachedTransaction>& transactions,
                                             const AccountMap& accounts, analytics::MerchantKeyMemo& keys) {
  static const finance::TxAccount kUnknown{"unknown", "", "", ""};
  std::vector<finance::TxRecord> records;
  records.reserve(transactions.size());
  for (const CachedTransaction& tx : transactions) {
    const auto it = accounts.find(tx.account_id);
    records.push_back({&tx, it != accounts.end() ? &it->second : &kUnknown, &keys.key_of(tx.description)});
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

std::string subtype_of(const std::string& merchant_key, std::string_view tx_type, const SubtypeSets& sets) {
  const std::string key = ascii_upper(merchant_key);
  if (sets.subscriptions.contains(key)) return "subscription";
  if (sets.recurring_income.contains(key)) return "recurring_income";
  if (sets.recurring_expense.contains(key)) return "recurring_expense";
  return tx_type == "income" ? "one_time_income" : "one_time_expense";
}

// A classification that the run holds until it stores it (one it made, or
// a stored one whose subtype it may decide): the texts are views into the
// run's interned texts (a few distinct ones), the id that of its record, so
// that a run over many such holds no string per transaction.
struct HeldClassification {
  std::size_t position = 0;  // of its record (the first of its id)
  std::string_view tx_type, tx_subtype, category, subcategory;
};

// `text` as one of `texts`, which outlive the view.
std::string_view interned(std::unordered_set<std::string>& texts, std::string text) {
  return *texts.insert(std::move(text)).first;
}

// Stores `rows`, each under its record's id, in one transaction.
void save_held(const std::vector<finance::TxRecord>& records, const std::vector<HeldClassification>& rows) {
  cache::save_tx_intelligence_each(rows.size(), [&](std::size_t n) {
    const HeldClassification& row = rows[n];
    return TxIntelligence{records[row.position].tx->id, std::string(row.tx_type), std::string(row.tx_subtype),
                          std::string(row.category), std::string(row.subcategory)};
  });
}

// The categoriser's category for every transaction with an id that has no
// stored classification, with its subcategory and sign-aware type, their
// texts interned in `texts`; the subtype is decided once the recurring
// charges are known.
std::vector<HeldClassification> categorise_new(const std::vector<finance::TxRecord>& records, const std::vector<bool>& classified,
                                     std::unordered_set<std::string>& texts) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i].tx->id.empty() && !classified[i]) positions.push_back(i);
  }
  if (positions.empty()) return {};
  // The inputs go before the rows are made: on a first run they copy the
  // texts of every transaction.
  std::vector<std::string> categories = [&] {
    std::vector<categorize::CategorizeInput> inputs;
    inputs.reserve(positions.size());
    for (const std::size_t i : positions) {
      const CachedTransaction& tx = *records[i].tx;
      // The categoriser reads neither the current category nor the bank's
      // type, so neither is copied.
      inputs.push_back({tx.description, tx.counterparty, "", "", records[i].account->type, parse_amt(tx.amount)});
    }
    return categorize::categorize_transactions(inputs);
  }();
  positions.resize(std::min(positions.size(), categories.size()));
  std::vector<HeldClassification> rows;
  rows.reserve(positions.size());
  for (std::size_t n = 0; n < positions.size(); ++n) {
    const finance::TxRecord& r = records[positions[n]];
    const std::string& c = categories[n];
    const std::string_view type = interned(texts, finance::classify_tx_type(c, r));
    const std::string_view subcategory =
        interned(texts, std::string(analytics::infer_subcategory(c, r.tx->description, r.tx->counterparty)));
    rows.push_back({positions[n], type, "", interned(texts, c), subcategory});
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

// Leaves in `provisional` (stored classifications, in the records' order)
// those whose subtype the sets now decide otherwise, each read against its
// record, with that subtype (interned in `texts`).
void enrich_subtypes(const std::vector<finance::TxRecord>& records, std::vector<HeldClassification>& provisional,
                     const SubtypeSets& sets, analytics::MerchantKeyMemo& keys, std::unordered_set<std::string>& texts) {
  std::size_t kept = 0;
  for (HeldClassification& row : provisional) {
    const finance::TxRecord& record = records[row.position];
    const std::string tx_type = finance::classify_tx_type(row.category, record);
    std::string subtype = subtype_of(finance::merchant_key_of(record, keys), tx_type, sets);
    if (subtype == row.tx_subtype) continue;
    row.tx_subtype = interned(texts, std::move(subtype));
    provisional[kept++] = row;
  }
  provisional.resize(kept);
}

// What a run reads and adds: the transactions as plain records (their
// categories including those the run gave), the classifications, and what
// the run wrote.
struct ClassifiedStage {
  std::vector<CachedTransaction> transactions;
  AccountMap accounts;
  analytics::MerchantKeyMemo merchant_keys;  // of the transactions' descriptions
  std::vector<finance::TxRecord> records;    // point into `transactions`, `accounts` and `merchant_keys`
  // Of the classifications, the stored ones and the run's own, only what
  // the run reads of each record: their categories are the records' own
  // (the reader joins them) and their subtypes are decided later and
  // written, not kept. Unchanged once categorised() returns.
  std::vector<bool> classified;                   // per record: whether it has a classification
  std::vector<std::string_view> subcategories;    // per record, into `texts`; empty for none
  std::unordered_set<std::string> texts;          // the distinct texts of the classifications read or made
  std::size_t stored_classifications = 0;
  std::vector<HeldClassification> provisional;    // in the records' order; after the subtypes, those they changed
  std::optional<std::vector<merchant_intel::KeyMatch>> matches;  // of the merchant pass, when it added no profile
  // For the transactions that had none, until they are stored; subtypes set
  // once known.
  std::vector<HeldClassification> fresh;
  std::size_t classified_now = 0;            // how many the run classified
  std::vector<json> manual_sources;
  std::string merchant_revision;  // the merchant store's, as the run saw it
  bool wrote_alone = true;        // no other writer changed the classifications during the run
};

// The records of each transaction id, without a node per record: an open
// table of the first record of each id (ids are unique in the store but
// for the empty one) and, per record, the next of its id. Holds views of
// the records, which outlive it.
class RecordsById {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  explicit RecordsById(const std::vector<finance::TxRecord>& records)
      : records_(records), slots_(std::bit_ceil(2 * records.size() + 16)), next_(records.size(), kNone) {
    for (std::size_t i = records.size(); i-- > 0;) {
      const std::string_view id = records[i].tx->id;
      const std::size_t hash = std::hash<std::string_view>{}(id);
      Slot& slot = slots_[slot_of(id, hash)];
      if (slot.record != kNone) next_[i] = slot.record;
      slot = {static_cast<std::uint32_t>(i), tag_of(hash)};
    }
  }

  // The first record whose id is `id`, or kNone.
  std::uint32_t first(std::string_view id) const {
    return slots_[slot_of(id, std::hash<std::string_view>{}(id))].record;
  }
  // The record after `record` with the same id, or kNone.
  std::uint32_t next(std::uint32_t record) const { return next_[record]; }

 private:
  // A record and the high bits of its id's hash, which spare reading the
  // record for most slots that hold another id.
  struct Slot {
    std::uint32_t record = kNone;
    std::uint32_t tag = 0;
  };

  static std::uint32_t tag_of(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  // The slot that holds the first record of `id` (whose hash is `hash`), or
  // the empty one where it would go.
  std::size_t slot_of(std::string_view id, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& held = slots_[at];
      if (held.record == kNone || (held.tag == tag_of(hash) && records_[held.record].tx->id == id)) return at;
    }
  }

  const std::vector<finance::TxRecord>& records_;
  std::vector<Slot> slots_;  // a power of two, at most half full
  std::vector<std::uint32_t> next_;
};

// Reads the stored classifications into `stage`, whose records are built:
// one pass over the rows, each placed beside the records of its
// transaction, so that no map of every classification by id is held.
// Classifications that cannot be read count as none.
void read_classifications(ClassifiedStage& stage) {
  const std::vector<finance::TxRecord>& records = stage.records;
  stage.classified.assign(records.size(), false);
  stage.subcategories.assign(records.size(), std::string_view());
  const RecordsById by_id(records);
  const Status read = cache::for_each_tx_intelligence([&](TxIntelligence&& row) {
    ++stage.stored_classifications;
    const std::uint32_t first = by_id.first(row.tx_id);
    if (first == RecordsById::kNone) return;
    const std::string_view subcategory = *stage.texts.insert(row.subcategory).first;
    for (std::uint32_t i = first; i != RecordsById::kNone; i = by_id.next(i)) {
      stage.classified[i] = true;
      stage.subcategories[i] = subcategory;
    }
    if (provisional_subtype(row)) {
      stage.provisional.push_back({first, interned(stage.texts, std::move(row.tx_type)),
                                   interned(stage.texts, std::move(row.tx_subtype)),
                                   interned(stage.texts, std::move(row.category)), subcategory});
    }
  });
  if (!read) log::warn("[Scanner] Failed to read the stored classifications: " + read.error());
  std::sort(stage.provisional.begin(), stage.provisional.end(),
            [](const HeldClassification& a, const HeldClassification& b) { return a.position < b.position; });
}

// Reads the transactions' accounts and classifications, identifies the
// merchants and categorises the transactions that have no classification.
// This comes before any detector, so that the detectors, the snapshot and
// the summaries all see the categories that the run stores: a run leaves
// nothing for the next one to do.
ClassifiedStage categorised(std::vector<CachedTransaction> transactions) {
  ClassifiedStage stage;
  stage.transactions = std::move(transactions);
  prepare_texts(stage.transactions);
  stage.accounts = build_account_map();
  stage.records = build_records(stage.transactions, stage.accounts, stage.merchant_keys);
  read_classifications(stage);
  log::info("[Scanner] Analyzing " + std::to_string(stage.records.size()) + " transactions across " +
            std::to_string(stage.accounts.size()) + " accounts");

  stage.matches = merchant_intel::ensure_classified(stage.records);
  stage.merchant_revision = merchant_intel::revision_token();

  stage.fresh = categorise_new(stage.records, stage.classified, stage.texts);
  for (const HeldClassification& row : stage.fresh) {
    const std::size_t place = row.position;
    stage.transactions[place].category = std::string(row.category);
    stage.classified[place] = true;
    stage.subcategories[place] = row.subcategory;
  }
  return stage;
}

// Finds the recurring charges and income streams, builds the planner rows
// into `parts`, decides the subtypes and stores the classifications.
// `classifications_before` is the store's classification fingerprint read
// before the run.
void classify_rest(ClassifiedStage& stage, const std::string& classifications_before,
                   std::chrono::system_clock::time_point now, AnalysisParts& parts) {
  const std::vector<finance::TxRecord>& records = stage.records;
  const std::chrono::year_month_day today = local_date(now);
  // The merchant pass's own matches serve when it added no profile; new
  // profiles can change any key's match, so then the map is made afresh.
  parts.merchant_map =
      stage.matches ? merchant_intel::merchant_map_of(*stage.matches) : merchant_intel::build_merchant_map_over_records(records);
  // The income streams and the recurring charges read only the records and
  // the merchant store: found side by side.
  auto tokens = cache::list_manual_income_tokens();
  const finance::IncomeOverrides income_tokens = tokens ? std::move(*tokens) : finance::IncomeOverrides{};
  std::future<std::vector<simulator::IncomeStream>> found_streams = std::async(std::launch::async, [&] {
    return simulator::detect_income_streams(records, income_tokens, merchant_intel::lookup);
  });
  parts.recurring = analytics::detect_recurring(records, merchant_intel::lookup, today);
  const std::vector<simulator::IncomeStream> streams = found_streams.get();
  parts.income_stream_count = streams.size();
  parts.income_rows = build_planner_income_sources(streams, parts.merchant_map);
  auto manual_result = cache::list_manual_income_sources();
  if (manual_result) stage.manual_sources = std::move(*manual_result);
  for (const json& source : stage.manual_sources) parts.income_rows.push_back(build_manual_income_row(source));
  sort_rows_by_amount(parts.income_rows, "monthly_amount");
  parts.recurring_rows = build_planner_recurring_charges(parts.recurring, parts.merchant_map);

  SubtypeSets sets;
  // The merchants of the snapshot's subscriptions group.
  for (const json& row : parts.recurring_rows) {
    if (!is_subscription_row(row, parts.merchant_map)) continue;
    if (const auto merchant = find_text(row, "merchant")) sets.subscriptions.insert(ascii_upper(*merchant));
  }
  sets.recurring_income = upper_merchants(json(parts.income_rows));
  sets.recurring_expense = upper_merchants(json(parts.recurring_rows));

  analytics::MerchantKeyMemo keys;
  for (HeldClassification& row : stage.fresh) {
    row.tx_subtype =
        interned(stage.texts, subtype_of(finance::merchant_key_of(records[row.position], keys), row.tx_type, sets));
  }
  enrich_subtypes(records, stage.provisional, sets, keys, stage.texts);

  // Whether anyone else changed the classifications while this run read
  // them: then what it stores is not all that the store holds.
  stage.wrote_alone = fingerprint_or_empty(cache::intelligence_fingerprint()) == classifications_before;
  if (!stage.fresh.empty()) {
    log::info("[Delta] Persisting intelligence for " + std::to_string(stage.fresh.size()) +
              " new transactions (reused " + std::to_string(stage.stored_classifications) +
              " from DB)");
    save_held(records, stage.fresh);
  }
  // Stored: nothing reads them again, and on a first run they are many.
  stage.classified_now = stage.fresh.size();
  std::vector<HeldClassification>().swap(stage.fresh);
  if (!stage.provisional.empty()) {
    log::info("[Delta] Enriching subtype for " + std::to_string(stage.provisional.size()) +
              " existing intelligence entries");
    save_held(records, stage.provisional);
  }
  std::vector<HeldClassification>().swap(stage.provisional);
}

// The snapshot's totals, and the classification fingerprint it was stored
// with.
struct StoredSnapshot {
  json totals;
  std::string classifications;
};

// Builds and stores the classified snapshot of the stage and the planner
// rows of `parts`; reads both, changes neither.
StoredSnapshot store_snapshot(const ClassifiedStage& stage, const AnalysisParts& parts,
                              std::chrono::system_clock::time_point now) {
  // Stored after the run's own classification writes, with the fingerprints
  // taken then, so that a plan asked for right after this run finds it fresh.
  std::string classifications = fingerprint_or_empty(cache::intelligence_fingerprint());
  json snapshot = build_classified_snapshot_payload(stage.records, stage.subcategories, parts.merchant_map,
                                                    parts.income_rows, parts.recurring_rows, classifications, now);
  StoredSnapshot stored{snapshot["totals"], std::move(classifications)};
  if (Status saved = cache::save_classified_snapshot(fingerprint_or_empty(cache::transaction_fingerprint()), snapshot);
      !saved) {
    log::warn("[Planner] Failed to persist classified snapshot: " + saved.error());
  }
  return stored;
}

// The detectors that need neither the merchant store nor the
// classifications, and the monthly summaries: pure functions of the
// records (and their subcategories), run beside the rest. The suspicious
// pass, the longest, runs on a thread of its own.
struct RecordDetectors {
  json spending, price_hikes, drip_spending, fees, monthly_summaries;
};

RecordDetectors run_record_detectors(const ClassifiedStage& stage) {
  const std::vector<finance::TxRecord>& records = stage.records;
  return {analytics::analyze_spending_over_records(records), analytics::detect_price_hikes_over_records(records),
          analytics::detect_drip_spending_over_records(records),
          shown_fees(analytics::detect_fees_over_records(records)),
          finance::compute_monthly_summaries_over_records(records, stage.subcategories)};
}

Result<json> run_in_full(std::vector<CachedTransaction> transactions, AnalysisKeyParts key,
                         std::chrono::system_clock::time_point now) {
  AnalysisParts parts;
  ClassifiedStage stage = categorised(std::move(transactions));
  // The records and the classifications stay unchanged from here on; the
  // detectors and the monthly summaries read them on threads of their own
  // while this one finishes the classification.
  std::future<json> suspicious = std::async(std::launch::async, [&stage] {
    return analytics::detect_suspicious_over_records(stage.records, kShownSuspicious);
  });
  std::future<RecordDetectors> detectors = std::async(std::launch::async, run_record_detectors, std::cref(stage));
  classify_rest(stage, key.classifications, now, parts);
  stage.matches.reset();
  StoredSnapshot stored = store_snapshot(stage, parts, now);
  parts.snapshot_totals = std::move(stored.totals);
  parts.duplicates = analytics::detect_duplicate_services_with({}, &parts.recurring);
  RecordDetectors found = detectors.get();
  parts.monthly_summaries = std::move(found.monthly_summaries);
  parts.suspicious = suspicious.get();
  parts.spending = std::move(found.spending);
  parts.price_hikes = std::move(found.price_hikes);
  parts.drip_spending = std::move(found.drip_spending);
  parts.fees = std::move(found.fees);
  parts.transaction_count = stage.records.size();
  parts.new_transactions_classified = stage.classified_now;
  const std::vector<json> manual_sources = std::move(stage.manual_sources);
  // The result is kept under the key of the state it was computed from,
  // this run's own writes included (profiles appended, classifications
  // stored), so that the next ask after one change finds it instead of
  // running again. When another writer changed the classifications
  // meanwhile, the key read before the run stays, which no later ask
  // matches: that change is then analysed by the next ask.
  key.merchants = std::move(stage.merchant_revision);
  if (stage.wrote_alone) key.classifications = std::move(stored.classifications);
  // The rows are no longer needed; what the result holds is all that stays.
  // A hundred thousand of them take a while to free, which happens beside
  // the result's assembly.
  std::future<void> freed = std::async(std::launch::async, [rows = std::move(stage)]() mutable { rows = ClassifiedStage{}; });

  json result = with_valid_utf8(assemble_analysis_result(std::move(parts), manual_sources));
  if (Status saved = cache::save_cached_analysis(analysis_cache_key(key), result); !saved) {
    log::warn("[Scanner] Failed to cache analysis result: " + saved.error());
  }
  freed.get();
  return result;
}

}  // namespace

std::string resolve_tx_subtype(std::string_view description, std::string_view tx_type, const SubtypeSets& sets) {
  return subtype_of(analytics::normalize_merchant(description), tx_type, sets);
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
      const auto& members = value.get_ref<const json::object_t&>();
      if (std::all_of(members.begin(), members.end(), [](const auto& m) { return is_valid_utf8(m.first); })) {
        for (auto& [name, member] : value.items()) member = with_valid_utf8(std::move(member));
        return value;
      }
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

  AnalysisKeyParts key = analysis_key_parts();
  if (std::optional<json> cached = cache::load_cached_analysis(analysis_cache_key(key))) {
    log::info("[Scanner] Returning cached analysis (tx fingerprint + merchant revision unchanged)");
    return std::move(*cached);
  }
  log::info("[Scanner] Cache miss — running full analysis");
  auto transactions = cache::ensure_cached_transactions();
  if (!transactions || transactions->empty()) return fail(std::string(kNoTransactions));
  return run_in_full(std::move(*transactions), std::move(key), now);
}

Status refresh_classified_snapshot(std::chrono::system_clock::time_point now) {
  const std::lock_guard run_lock(run_mutex());
  if (!cache::has_transactions()) return fail(std::string(kNoTransactions));
  const std::string classifications_before = fingerprint_or_empty(cache::intelligence_fingerprint());
  auto transactions = cache::ensure_cached_transactions();
  if (!transactions || transactions->empty()) return fail(std::string(kNoTransactions));
  AnalysisParts parts;
  ClassifiedStage stage = categorised(std::move(*transactions));
  classify_rest(stage, classifications_before, now, parts);
  store_snapshot(stage, parts, now);
  return {};
}

}  // namespace wexo::teller::smart
