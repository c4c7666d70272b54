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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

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
