#include "teller/imports/commit.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "common/log.h"
#include "common/text.h"
#include "common/uuid.h"
#include "teller/bills/auto_events.h"
#include "teller/cache/imports.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/notes.h"
#include "teller/cache/tags.h"
#include "teller/cache/transactions.h"
#include "teller/imported_accounts.h"
#include "teller/imports/filing.h"
#include "teller/imports/fingerprint.h"
#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {
namespace {

struct CommitOptions {
  std::optional<std::string> account_id;  // every row's account; else each row's own
  bool skip_duplicates = true;
};

CommitOptions read_options(const json& options) {
  CommitOptions read;
  if (options.is_object()) {
    const auto account = options.find("account_id");
    if (account != options.end() && account->is_string()) read.account_id = account->get<std::string>();
    const auto skip = options.find("skip_duplicates");
    if (skip != options.end() && skip->is_boolean()) read.skip_duplicates = skip->get<bool>();
  }
  return read;
}

// One row on its way into the store.
struct Committed {
  std::int32_t row_no = 0;
  CachedTransaction tx;
  std::string note;
  std::string tags;
};

Committed committed_from(cache::StagedMapped& row, const std::optional<std::string>& account_id) {
  RowFiling filed = file_row(account_id, row.account, row.amount);
  Committed out;
  out.row_no = row.row_no;
  out.tx.id = "imp_" + new_uuid_v4();
  out.tx.account_id = std::move(filed.account_id);
  out.tx.amount = std::move(filed.amount);
  out.tx.date = std::move(row.date);
  out.tx.description = std::move(row.description);
  out.tx.category = std::move(row.category);
  out.tx.counterparty = std::move(row.counterparty);
  out.tx.tx_type = std::move(row.tx_type);
  out.tx.status = "posted";
  out.tx.source_type = "import";
  out.note = std::move(row.notes);
  out.tags = std::move(row.tags);
  return out;
}

// Tag ids by name with ASCII letters folded, as find_or_create_tag matches
// them: each name of a commit is looked up (or created) once.
using TagIds = std::unordered_map<std::string, std::string>;

// The note and tags of a stored transaction; their failures are ignored on
// purpose, as the transaction itself is stored.
void attach_note_and_tags(const Committed& row, TagIds& tag_ids) {
  if (!row.note.empty()) (void)cache::set_transaction_note(row.tx.id, row.note);
  for (const std::string& name : split_tag_names(row.tags)) {
    auto [it, is_new] = tag_ids.try_emplace(ascii_lower(name));
    if (is_new) it->second = cache::find_or_create_tag(name);
    (void)cache::link_tag_to_transaction(row.tx.id, it->second);
  }
}

// The classifications that the file's categories give the stored rows, in
// one batch. A row filed under a bank account takes that account's type.
void classify_from_file(const std::vector<Committed>& rows, const std::unordered_set<std::string>& failed) {
  const Result<std::vector<json>> accounts = load_accounts_with_imported();
  std::unordered_map<std::string, std::string> types;
  if (accounts) {
    for (const json& account : *accounts) types[text_member(account, "id")] = text_member(account, "type");
  }
  std::vector<TxIntelligence> classified;
  for (const Committed& row : rows) {
    if (failed.contains(row.tx.id)) continue;
    const auto type = types.find(row.tx.account_id);
    auto own = file_classification(row.tx, type == types.end() ? "" : type->second, row.tx.category);
    if (own) classified.push_back(std::move(*own));
  }
  if (!classified.empty()) cache::save_tx_intelligence(classified);
}

}  // namespace

std::vector<std::string> split_tag_names(std::string_view tags) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= tags.size()) {
    const std::size_t end = std::min(tags.find_first_of(",;", start), tags.size());
    const std::string_view name = trim(tags.substr(start, end - start));
    if (!name.empty()) names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

Result<json> commit(std::string_view job_id, const json& options) {
  auto rows = require_staged_rows(cache::get_import_staging_mapped(job_id), job_id);
  if (!rows) return std::move(rows).take_error();
  const CommitOptions read = read_options(options);
  auto stored = stored_fingerprints();
  if (!stored) return std::move(stored).take_error();

  std::int64_t skipped = 0;
  std::vector<Committed> committed;
  committed.reserve(rows->size());
  for (cache::StagedMapped& row : *rows) {
    const bool duplicate = stored->contains(row.normalized_hash);
    if (!is_complete(row) || (read.skip_duplicates && duplicate)) {
      ++skipped;
      continue;
    }
    committed.push_back(committed_from(row, read.account_id));
  }

  std::vector<CachedTransaction> txs;
  txs.reserve(committed.size());
  for (const Committed& row : committed) txs.push_back(row.tx);
  const std::vector<std::string> failed_ids = cache::upsert_transactions(txs);
  const std::unordered_set<std::string> failed(failed_ids.begin(), failed_ids.end());

  std::vector<std::int32_t> kept;  // the rows that failed stay staged for another try
  TagIds tag_ids;
  for (const Committed& row : committed) {
    if (failed.contains(row.tx.id)) {
      kept.push_back(row.row_no);
    } else {
      attach_note_and_tags(row, tag_ids);
    }
  }
  classify_from_file(committed, failed);
  if (Status cleaned = cache::cleanup_import_staging(job_id, kept); !cleaned) return std::move(cleaned).take_error();

  const auto failed_count = static_cast<std::int64_t>(kept.size());
  const std::int64_t committed_count = static_cast<std::int64_t>(committed.size()) - failed_count;
  const json stats = {{"committed_count", committed_count}, {"skipped_count", skipped}, {"failed_count", failed_count}};
  if (Status closed = cache::update_import_job_status(job_id, "committed", stats); !closed) {
    return std::move(closed).take_error();
  }
  // The bills calendar follows the recurring charges just stored, as it
  // follows a bank's after a refresh; a failure never fails the import.
  if (committed_count > 0) {
    if (auto refreshed = bills_calendar::refresh_auto_bill_events_from_seed(); !refreshed) {
      log::warn("[BillsCalendar] auto refresh after import failed: " + refreshed.error());
    }
  }
  json summary = stats;
  summary["ok"] = true;
  summary["job_id"] = job_id;
  return summary;
}

}  // namespace wexo::teller::imports
