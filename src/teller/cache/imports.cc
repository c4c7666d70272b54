#include "teller/cache/imports.h"

#include <utility>

#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kCreateJob =
    "INSERT INTO import_jobs (job_id, source_type, status, file_name, started_at) "
    "VALUES (?1, ?2, 'uploaded', ?3, datetime('now'))";

constexpr const char* kInsertRow =
    "INSERT INTO import_rows_staging (job_id, row_no, raw_json, normalized_hash, mapped_tx_json) "
    "VALUES (?1, ?2, ?3, ?4, ?5)";

constexpr const char* kSelectRows =
    "SELECT row_no, raw_json, normalized_hash, mapped_tx_json FROM import_rows_staging WHERE job_id = ?1 "
    "ORDER BY row_no";

// Only the two end states carry a finishing time; any other status clears
// it, so a job taken back to an earlier step reads as unfinished again.
#define WEXO_FINISHED_AT "finished_at = CASE WHEN ?2 IN ('committed', 'failed') THEN datetime('now') ELSE '' END "
constexpr const char* kUpdateStatus = "UPDATE import_jobs SET status = ?2, " WEXO_FINISHED_AT "WHERE job_id = ?1";
constexpr const char* kUpdateStatusAndStats =
    "UPDATE import_jobs SET status = ?2, stats_json = ?3, " WEXO_FINISHED_AT "WHERE job_id = ?1";
#undef WEXO_FINISHED_AT

constexpr const char* kCleanup = "DELETE FROM import_rows_staging WHERE job_id = ?1";
constexpr const char* kCleanupExcept =
    "DELETE FROM import_rows_staging WHERE job_id = ?1 AND row_no NOT IN (SELECT value FROM json_each(?2))";

Result<json> map_staging_row(RowReader& row) {
  json staged = json::object();
  staged["row_no"] = row.int32(0);
  staged["raw"] = parse_or_null(row.text(1));
  staged["normalized_hash"] = row.text(2);
  staged["mapped"] = parse_or_null(row.text(3));
  return row.finish(std::move(staged));
}

}  // namespace

Status create_import_job(std::string_view job_id, std::string_view source_type, std::string_view file_name) {
  return db_execute("Failed to create import job: ", kCreateJob, {job_id, source_type, file_name});
}

Status insert_import_staging_rows(std::string_view job_id, const std::vector<StagingRow>& rows) {
  if (rows.empty()) return {};
  constexpr const char* kPrepareError = "Failed to prepare staging insert: ";
  constexpr const char* kRowError = "Failed to insert staging row: ";
  // One commit for the batch instead of one per row; the rows before a
  // failing one are committed all the same.
  return db_with_statement_committed(kPrepareError, kRowError, kInsertRow, [&](Statement& stmt) -> Status {
    // The job id stays bound as ?1 through every run.
    if (Status bound = stmt.bind_text(1, job_id); !bound) return fail(kRowError + bound.error());
    for (const StagingRow& row : rows) {
      if (Status inserted = stmt.run_with({row.row_no, row.raw_json, row.normalized_hash, row.mapped_tx_json}, 2);
          !inserted) {
        return fail(kRowError + inserted.error());
      }
    }
    return {};
  });
}

Result<std::vector<json>> get_import_staging_rows(std::string_view job_id) {
  return db_read_all(kSelectRows, {job_id}, map_staging_row);
}

Status update_import_job_status(std::string_view job_id, std::string_view status, const std::optional<json>& stats) {
  constexpr const char* kError = "Failed to update import job: ";
  if (!stats) return db_execute(kError, kUpdateStatus, {job_id, status});
  // Not compact_text: replacing invalid UTF-8 keeps the statistics as valid
  // JSON text instead of dropping them with the serialiser's error.
  const std::string stats_text = stats->dump(-1, ' ', false, json::error_handler_t::replace);
  return db_execute(kError, kUpdateStatusAndStats, {job_id, status, stats_text});
}

Status cleanup_import_staging(std::string_view job_id, const std::vector<std::int32_t>& keep) {
  constexpr const char* kError = "Failed to cleanup staging: ";
  if (keep.empty()) return db_execute(kError, kCleanup, {job_id});
  return db_execute(kError, kCleanupExcept, {job_id, json(keep).dump()});
}

}  // namespace wexo::teller::cache
