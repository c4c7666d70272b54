// CSV import jobs (`import_jobs`) and the parsed rows that wait between the
// import's steps (`import_rows_staging`).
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

// One parsed CSV line as it is staged.
struct StagingRow {
  std::int32_t row_no = 0;            // the line's number, as the caller counts it
  std::string raw_json;               // the line as read, JSON text
  std::string normalized_hash;        // the caller's duplicate-detection hash
  std::string mapped_tx_json = "{}";  // the line mapped to a transaction, JSON text
};

// Creates job `job_id` with the status "uploaded", `started_at` the
// database's current time, an empty `finished_at` and stats "{}". Fails with
// "Failed to create import job: " and the engine's message, also when the
// id exists.
Status create_import_job(std::string_view job_id, std::string_view source_type, std::string_view file_name);

// Stages `rows` for the job in list order through one prepared statement,
// in one database transaction that is committed also when a row fails: the
// first row that fails stops the call with "Failed to insert staging row: "
// and the engine's message, and the rows before it stay (a failing commit
// fails with the same text). A row number the job holds already fails on the key, so a
// caller that replaces a job's rows clears them first. A statement that
// cannot be prepared fails with "Failed to prepare staging insert: ". An
// empty list writes nothing and succeeds.
Status insert_import_staging_rows(std::string_view job_id, const std::vector<StagingRow>& rows);

// The job's staged rows in ascending row number, as {"row_no" (integer),
// "raw" (the parsed raw JSON, null when it is not valid JSON),
// "normalized_hash", "mapped" (likewise)}; an empty list for a job without
// rows. Fails with the engine's message when the statement cannot be
// prepared; unreadable rows (a row number outside the signed 32-bit range
// among them) are logged and left out.
Result<std::vector<json>> get_import_staging_rows(std::string_view job_id);

// The whole-file facts of a job (its header fields and how its columns
// write numbers and dates), kept once for the job as the caller's text.
// Setting them on an id without a job changes nothing and succeeds. Fail
// with "Failed to update import job: " and the engine's message; the reader
// fails with the engine's message and gives nothing for an id without a job.
Status set_import_job_layout(std::string_view job_id, std::string_view layout);
Result<std::optional<std::string>> get_import_job_layout(std::string_view job_id);

// Told, while a step works through a job's rows, how many of how many are
// done; called on the step's thread, under the store's lock, so it must not
// call the store.
using ImportProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// What the later steps read of a staged row, scanned out of its stored
// JSON texts without building JSON values. Rows come in ascending
// row number; a row whose number is outside the signed 32-bit range is
// logged and left out, as get_import_staging_rows does. A key repeated in
// one JSON object (the import never writes one) counts with its first
// value. The callbacks run under the store's lock and must not call the
// store. Each step reads the rows in batches of a few thousand, so its
// memory does not grow with the job.

// A row's "fields": the raw JSON's "fields" member, its text elements as
// they are and any other element as the empty text; no fields when the raw
// JSON is not valid or its "fields" is not an array.
struct StagedFields {
  std::int32_t row_no = 0;
  std::vector<std::string> fields;
};

// Gives every staged row of the job, in row order, the hash and mapped JSON
// that `rewrite` makes of its fields (its row number and raw JSON are kept),
// all in one database transaction: after a failure or a crash the rows are
// as they were. Answers the number of rows. Fails with "Failed to update
// staging row: " and the engine's message.
using RewriteStaged = std::function<StagingRow(const StagedFields&)>;
Result<std::int64_t> rewrite_import_staging(std::string_view job_id, const RewriteStaged& rewrite,
                                            const ImportProgress& progress);

// A row's duplicate key, whether its mapped record holds "date", "amount"
// and "description" as non-empty texts, and the mapped record's "error"
// text (empty when it has none).
struct StagedCheck {
  std::int32_t row_no = 0;
  std::string normalized_hash;
  bool complete = false;
  std::string error;
};
// Hands each staged row of the job to `take`, in row order; answers the
// number of rows. Fails with the engine's message.
Result<std::int64_t> for_each_import_staging_check(std::string_view job_id,
                                                   const std::function<void(const StagedCheck&)>& take);

// A row's duplicate key and the text members of its mapped record (a
// member that is missing or not a text reads as the empty text, as do all
// of them when the mapped JSON is not a valid object).
struct StagedMapped {
  std::int32_t row_no = 0;
  std::string normalized_hash;
  std::string date, amount, description, category, counterparty, notes, tags, tx_type, account;
};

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

// Commits the job in one database transaction: each staged row, in row
// order, is handed to `choose`; a transaction it gives is stored with
// TransactionWriter, its note, each tag (found by name without regard to
// ASCII case, or made) and its classification with it. A row whose transaction the store refuses
// (a constraint) stays staged and counts as failed, all others leave
// staging, and the job gets the status "committed" and the stats
// {"committed_count", "skipped_count", "failed_count"}. Notes, tag links and
// classifications that fail are left out and the commit goes on. As one transaction under
// the store's lock, two commits of one job run one after the other, and the
// second finds only what the first left staged; a job without staged rows
// is not touched and answers `staged` 0. After a crash or a failure nothing
// of the commit is stored. Fails with "Failed to commit import: " and the
// engine's message.
using ChooseImported = std::function<std::optional<ImportedTransaction>(StagedMapped&)>;
Result<ImportCommitCounts> commit_import_job(std::string_view job_id, const ChooseImported& choose,
                                             const ImportProgress& progress);

// Sets the job's status, and its stats to the compact JSON text of `stats`
// when given (the stored stats stay otherwise). `finished_at` becomes the
// database's current time for the status "committed" or "failed" and the
// empty text for any other. Text in `stats` that is not valid UTF-8 is
// stored with U+FFFD in its place. An id without a job changes nothing and
// succeeds. Fails with "Failed to update import job: " and the engine's
// message.
Status update_import_job_status(std::string_view job_id, std::string_view status,
                                const std::optional<json>& stats = std::nullopt);

// Deletes the job's staged rows but those numbered in `keep` (in one
// statement); the job stays. Fails with "Failed to cleanup staging: " and
// the engine's message.
Status cleanup_import_staging(std::string_view job_id, const std::vector<std::int32_t>& keep = {});

}  // namespace wexo::teller::cache
