#include "teller/imports/commit.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "common/log.h"
#include "common/text.h"
#include "common/uuid.h"
#include "teller/bills/auto_events.h"
#include "teller/cache/imports.h"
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
using Committed = cache::ImportedTransaction;

// The ids of one commit's rows: fresh random version-4 UUIDs handed out in
// ascending order, so that the rows go into each index keyed by the id (the
// transactions, their classifications, notes and tag links) in one sweep
// instead of on a random page each. They are drawn a slice of the id space
// at a time, kIdsPerSlice of them: all of a million rows' ids at once took
// 80 MB. Past the number made, fresh ones.
class CommitIds {
 public:
  static constexpr std::int64_t kIdsPerSlice = 4096;

  explicit CommitIds(std::int64_t count)
      : count_(std::max<std::int64_t>(count, 0)),
        slices_(std::max<std::int64_t>(1, (count_ + kIdsPerSlice - 1) / kIdsPerSlice)) {}

  std::string next() {
    if (next_ == ids_.size()) draw();
    return "imp_" + (next_ < ids_.size() ? std::move(ids_[next_++]) : new_uuid_v4());
  }

 private:
  void draw() {
    ids_.clear();
    next_ = 0;
    if (slice_ == slices_) return;
    const std::uint64_t width =
        std::max<std::uint64_t>(1, (std::uint64_t{1} << 32) / static_cast<std::uint64_t>(slices_));
    const std::uint64_t lowest = std::min<std::uint64_t>(static_cast<std::uint64_t>(slice_) * width, UINT32_MAX);
    const std::uint64_t highest =
        slice_ + 1 == slices_ ? UINT32_MAX : std::min<std::uint64_t>(lowest + width - 1, UINT32_MAX);
    const std::int64_t count = std::min(kIdsPerSlice, count_ - slice_ * kIdsPerSlice);
    ids_ = new_sorted_uuids_v4(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)),
                               static_cast<std::uint32_t>(lowest), static_cast<std::uint32_t>(highest));
    ++slice_;
  }

  std::int64_t count_;
  std::int64_t slices_;
  std::int64_t slice_ = 0;
  std::vector<std::string> ids_;
  std::size_t next_ = 0;
};

// The type of each account that the store lists already, by id; the commit
// adds those of the accounts it files rows under.
using AccountTypes = std::unordered_map<std::string, std::string>;

AccountTypes account_types() {
  AccountTypes types;
  const Result<std::vector<json>> accounts = load_accounts_with_imported();
  if (accounts) {
    for (const json& account : *accounts) types[text_member(account, "id")] = text_member(account, "type");
  }
  return types;
}

// The transaction, note, tags and classification that a complete row
// commits as; the one place that says which account and category an
// imported row gets. A row filed under a bank account takes that account's
// type for its classification.
Committed committed_from(MappedTransaction& row, const std::optional<std::string>& account_id, AccountTypes& types,
                         CommitIds& ids, FileClassifier& classifier) {
  RowFiling filed = file_row(account_id, row.account, row.amount);
  Committed out;
  out.tx.id = ids.next();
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
  out.tags = split_tag_names(row.tags);
  // An account without a stored account row (as every imported account is
  // before its first rows) is typed by its id, as the account lists type it,
  // once per commit.
  auto [type, is_new] = types.try_emplace(out.tx.account_id);
  if (is_new) type->second = describe_imported_account(out.tx.account_id).type;
  out.classification = classifier.classify(out.tx, type->second, out.tx.category);
  return out;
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

Result<json> commit(std::string_view job_id, const json& options, const cache::ImportProgress& progress) {
  const CommitOptions read = read_options(options);
  auto stored = stored_fingerprints();
  if (!stored) return std::move(stored).take_error();
  auto reading = job_reading(job_id);
  if (!reading) return std::move(reading).take_error();
  const StagedReading unmapped;  // a job without a job row has no rows either
  AccountTypes types = account_types();
  auto staged = cache::count_import_staging_rows(job_id);
  if (!staged) return std::move(staged).take_error();
  FileClassifier classifier;
  CommitIds ids(*staged);  // a commit of the same job beside this one leaves fewer rows: extra ids go unused

  std::vector<std::string> fields;  // the commit chooses one row at a time
  auto counts = cache::commit_import_job(
      job_id,
      [&](const cache::StagingRow& row) -> std::optional<Committed> {
        MappedRow mapped = map_record(*reading ? **reading : unmapped, row.record_text, fields);
        const bool skipped =
            !mapped.error.empty() || (read.skip_duplicates && (*stored)->contains(duplicate_key(mapped.tx)));
        if (skipped) return std::nullopt;
        return committed_from(mapped.tx, read.account_id, types, ids, classifier);
      },
      progress);
  if (!counts) return std::move(counts).take_error();
  if (counts->staged == 0) return fail("No staging rows for job " + std::string(job_id));
  return json{{"ok", true},
              {"job_id", job_id},
              {"committed_count", counts->committed},
              {"skipped_count", counts->skipped},
              {"failed_count", counts->failed}};
}

void follow_up_import() {
  cache::checkpoint_after_import();
  if (auto refreshed = bills_calendar::refresh_auto_bill_events_from_seed(); !refreshed) {
    log::warn("[BillsCalendar] auto refresh after import failed: " + refreshed.error());
  }
}

}  // namespace wexo::teller::imports
