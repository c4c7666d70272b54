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

// What the later steps read of a staged row, scanned out of its stored
// JSON texts without building JSON values. Rows come in ascending
// row number; a row whose number is outside the signed 32-bit range is
// logged and left out, as get_import_staging_rows does. A key repeated in
// one JSON object (the import never writes one) counts with its first
// value. Each reader fails with the engine's message when its statement
// cannot be prepared.

// A row's "fields": the raw JSON's "fields" member, its text elements as
// they are and any other element as the empty text; no fields when the raw
// JSON is not valid or its "fields" is not an array.
struct StagedFields {
  std::int32_t row_no = 0;
  std::vector<std::string> fields;
};
Result<std::vector<StagedFields>> get_import_staging_fields(std::string_view job_id);

// A row's duplicate key and the text members of its mapped record (a
// member that is missing or not a text reads as the empty text, as do all
// of them when the mapped JSON is not a valid object).
struct StagedMapped {
  std::int32_t row_no = 0;
  std::string normalized_hash;
  std::string date, amount, description, category, counterparty, notes, tags, tx_type, account;
};
Result<std::vector<StagedMapped>> get_import_staging_mapped(std::string_view job_id);

// A row's duplicate key, and whether its mapped record holds "date",
// "amount" and "description" as non-empty texts.
struct StagedCheck {
  std::int32_t row_no = 0;
  std::string normalized_hash;
  bool complete = false;
};
Result<std::vector<StagedCheck>> get_import_staging_checks(std::string_view job_id);

// Makes `rows` the job's whole staging in one database transaction: the
// job's rows whose numbers are not in `rows` are deleted, and each listed
// row that the job holds gets the given raw JSON, hash and mapped JSON (a
// listed number the job does not hold writes nothing). Nothing changes
// when a statement fails: "Failed to cleanup staging: " and the engine's
// message for the delete, "Failed to update staging row: " for an update
// or the commit.
Status rewrite_import_staging_rows(std::string_view job_id, const std::vector<StagingRow>& rows);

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
