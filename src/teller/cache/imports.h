// CSV import jobs (`import_jobs`) and the file's records that wait between
// the import's steps (`import_rows_staging`, in blocks of many records).
//
// The store checks no order of steps: a job's status is whatever its
// caller last wrote. Job rows are never deleted here; staging rows go with
// cleanup_import_staging. Every operation takes the store's lock for its
// whole run, so a long staging insert holds off every other store
// operation until it ends. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/types.h"

namespace wexo::teller::cache {

// One record of a CSV file as it is staged: its text as the file wrote it.
struct StagingRow {
  std::int32_t row_no = 0;  // the record's number, as the caller counts it
  std::string record_text;
};

// Creates job `job_id` with the status "uploaded", `started_at` the
// database's current time, an empty `finished_at` and stats "{}". Fails with
// "Failed to create import job: " and the engine's message, also when the
// id exists.
Status create_import_job(std::string_view job_id, std::string_view source_type, std::string_view file_name);

// Stages `rows` for the job as one block, all or none of them: a failure
// stages none and fails with "Failed to insert staging row: " and the
// engine's message. The block is keyed by its lowest row number, so a
// block whose lowest number starts another block of the job fails on the
// key; the caller gives each row number of a job once (the preview stages
// blocks of rising, disjoint numbers). A statement that cannot be prepared
// fails with "Failed to prepare staging insert: ". An empty list writes
// nothing and succeeds.
Status insert_import_staging_rows(std::string_view job_id, const std::vector<StagingRow>& rows);

// The job's staged rows in ascending row number, as {"row_no" (integer),
// "record" (text)}; an empty list for a job without rows. Fails as
// for_each_import_staging_row does.
Result<std::vector<json>> get_import_staging_rows(std::string_view job_id);

// The number of the job's staged rows. Fails with the engine's message.
Result<std::int64_t> count_import_staging_rows(std::string_view job_id);

// The facts of a job that its later steps read: the whole-file facts that
// the preview keeps (its header fields, how its columns write numbers and
// dates) and the column mapping of its last mapping (empty before the
// first), each the caller's text, kept once for the job.
struct ImportJobFacts {
  std::string layout;
  std::string mapping;
};

// Setting the layout on an id without a job changes nothing and succeeds.
// Fails with "Failed to update import job: " and the engine's message.
Status set_import_job_layout(std::string_view job_id, std::string_view layout);

// Keeps `mapping` as the job's mapping and sets its status "mapped" (no
// finishing time) in one statement; an id without a job changes nothing and
// succeeds. Fails like set_import_job_layout.
Status set_import_job_mapping(std::string_view job_id, std::string_view mapping);

// The job's facts, nothing for an id without a job. Fails with the engine's
// message.
Result<std::optional<ImportJobFacts>> get_import_job_facts(std::string_view job_id);

// Told, while a step works through a job's rows, how many of how many are
// done; called on the step's thread, under the store's lock, so it must not
// call the store.
using ImportProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// The later steps read the staged rows a block at a time, so their memory
// does not grow with the job: the blocks in the order of their lowest row
// numbers, each block's rows in ascending number (for blocks of disjoint
// numbers, as the preview stages them, that is row order). The callbacks
// run under the store's lock and must not call the store.

// Hands each staged row of the job to `take`, in that order; answers the
// number of rows. `progress` hears of the rows done after each block. Fails
// with the engine's message, or with "the staged records from row N are
// damaged" for a block whose bytes are not what staging wrote.
using TakeStaged = std::function<void(const StagingRow&)>;
Result<std::int64_t> for_each_import_staging_row(std::string_view job_id, const TakeStaged& take,
                                                 const ImportProgress& progress = {});

// for_each_import_staging_row a block at a time: each block's rows, in
// that order, handed over whole.
using TakeBlock = std::function<void(std::vector<StagingRow> block)>;
Result<std::int64_t> for_each_import_staging_block(std::string_view job_id, const TakeBlock& take,
                                                   const ImportProgress& progress = {});

// A staged row on its way into the store: the transaction, its note (none
// when empty), its tag names and its classification (none when absent).
struct ImportedTransaction {
  CachedTransaction tx;
  std::string note;
  std::vector<std::string> tags;
  std::optional<TxIntelligence> classification;
};

struct ImportCommitCounts {
  std::int64_t staged = 0;     // rows the job held
  std::int64_t committed = 0;  // transactions stored
  std::int64_t skipped = 0;    // rows `choose` left out
  std::int64_t failed = 0;     // transactions the store refused; they stay staged
};

// Commits the job in one database transaction: each staged row, in the
// order above, is handed to `choose` (on threads of the commit's own, one
// call at a time, a block ahead of the writing); a transaction it gives is stored with
// TransactionWriter, its note, each tag (found by name without regard to
// ASCII case, or made) and its classification with it. A row whose transaction the store refuses
// (a constraint) stays staged and counts as failed, all others leave
// staging, and the job gets the status "committed" and the stats
// {"committed_count", "skipped_count", "failed_count"}. Notes, tag links and
// classifications that fail are left out and the commit goes on. As one transaction under
// the store's lock, two commits of one job run one after the other, and the
// second finds only what the first left staged; a job without staged rows
// is not touched and answers `staged` 0. After a crash or a failure nothing
// of the commit is stored. The commit leaves its pages in the write-ahead
// log (see checkpoint_after_import). Fails with "Failed to commit import: " and the
// engine's message.
using ChooseImported = std::function<std::optional<ImportedTransaction>(const StagingRow&)>;
Result<ImportCommitCounts> commit_import_job(std::string_view job_id, const ChooseImported& choose,
                                             const ImportProgress& progress);

// Copies what the last commits wrote to the write-ahead log into the store
// file, as far as no reader holds it back; a failure is logged. The import's
// commit leaves this to be run after its answer (its writes are safe in the
// log meanwhile, and the next commit of any write would do it as well).
void checkpoint_after_import();

// Sets the job's status, and its stats to the compact JSON text of `stats`
// when given (the stored stats stay otherwise). `finished_at` becomes the
// database's current time for the status "committed" or "failed" and the
// empty text for any other. Text in `stats` that is not valid UTF-8 is
// stored with U+FFFD in its place. An id without a job changes nothing and
// succeeds. Fails with "Failed to update import job: " and the engine's
// message.
Status update_import_job_status(std::string_view job_id, std::string_view status,
                                const std::optional<json>& stats = std::nullopt);

// Deletes the job's staged rows; the job stays. Fails with "Failed to
// cleanup staging: " and the engine's message.
Status cleanup_import_staging(std::string_view job_id);

}  // namespace wexo::teller::cache
