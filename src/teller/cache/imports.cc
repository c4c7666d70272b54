#include "teller/cache/imports.h"

#include <optional>
#include <span>
#include <utility>

#include "common/json_scan.h"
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

// The step readers take the JSON texts as they are stored and read the
// few members they need in C++: the engine's JSON functions would parse
// each text once per member.
constexpr const char* kSelectRawJson =
    "SELECT row_no, raw_json FROM import_rows_staging WHERE job_id = ?1 ORDER BY row_no";
constexpr const char* kSelectMappedJson =
    "SELECT row_no, normalized_hash, mapped_tx_json FROM import_rows_staging WHERE job_id = ?1 ORDER BY row_no";

// The members of a mapped record that the commit reads, in StagedMapped's
// order; the check reads the first three.
constexpr std::string_view kMappedKeys[] = {"date",         "amount", "description", "category", "counterparty",
                                            "notes",        "tags",   "tx_type",     "account"};
constexpr std::size_t kRequiredKeys = 3;

constexpr const char* kUpdateRow =
    "UPDATE import_rows_staging SET raw_json = ?3, normalized_hash = ?4, mapped_tx_json = ?5 "
    "WHERE job_id = ?1 AND row_no = ?2";

Result<StagedFields> map_fields_row(RowReader& row) {
  StagedFields staged;
  staged.row_no = row.int32(0);
  staged.fields = scan_text_array_member(row.text(1), "fields").value_or(std::vector<std::string>());
  return row.finish(std::move(staged));
}

Result<StagedMapped> map_mapped_row(RowReader& row) {
  StagedMapped mapped;
  mapped.row_no = row.int32(0);
  mapped.normalized_hash = row.text(1);
  std::vector<std::optional<std::string>> members = scan_text_members(row.text(2), kMappedKeys);
  std::string* targets[] = {&mapped.date,  &mapped.amount, &mapped.description, &mapped.category, &mapped.counterparty,
                            &mapped.notes, &mapped.tags,   &mapped.tx_type,     &mapped.account};
  for (std::size_t i = 0; i < members.size(); ++i) *targets[i] = std::move(members[i]).value_or(std::string());
  return row.finish(std::move(mapped));
}

Result<StagedCheck> map_check_row(RowReader& row) {
  StagedCheck check;
  check.row_no = row.int32(0);
  check.normalized_hash = row.text(1);
  const std::vector<std::optional<std::string>> members =
      scan_text_members(row.text(2), std::span(kMappedKeys).first(kRequiredKeys));
  check.complete = true;
  for (const auto& member : members) check.complete = check.complete && member && !member->empty();
  return row.finish(std::move(check));
}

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

Result<std::vector<StagedFields>> get_import_staging_fields(std::string_view job_id) {
  return db_read_all(kSelectRawJson, {job_id}, map_fields_row);
}

Result<std::vector<StagedMapped>> get_import_staging_mapped(std::string_view job_id) {
  return db_read_all(kSelectMappedJson, {job_id}, map_mapped_row);
}

Result<std::vector<StagedCheck>> get_import_staging_checks(std::string_view job_id) {
  return db_read_all(kSelectMappedJson, {job_id}, map_check_row);
}

Status rewrite_import_staging_rows(std::string_view job_id, const std::vector<StagingRow>& rows) {
  constexpr const char* kDeleteError = "Failed to cleanup staging: ";
  constexpr const char* kRowError = "Failed to update staging row: ";
  auto conn = db();
  if (!conn) return fail(kDeleteError + conn.error());
  auto tx = Transaction::begin(**conn);
  if (!tx) return fail(kDeleteError + tx.error());

  std::vector<std::int32_t> kept;
  kept.reserve(rows.size());
  for (const StagingRow& row : rows) kept.push_back(row.row_no);
  const Status deleted = kept.empty() ? execute(**conn, kDeleteError, kCleanup, {job_id})
                                      : execute(**conn, kDeleteError, kCleanupExcept, {job_id, json(kept).dump()});
  if (!deleted) return deleted;

  auto stmt = (*conn)->prepare(kUpdateRow);
  if (!stmt) return fail(kRowError + stmt.error());
  if (Status bound = stmt->bind_text(1, job_id); !bound) return fail(kRowError + bound.error());
  for (const StagingRow& row : rows) {
    if (Status updated = stmt->run_with({row.row_no, row.raw_json, row.normalized_hash, row.mapped_tx_json}, 2);
        !updated) {
      return fail(kRowError + updated.error());
    }
  }
  stmt->reset();
  if (Status committed = tx->commit(); !committed) return fail(kRowError + committed.error());
  return {};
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
