#include "teller/cache/imports.h"

#include <initializer_list>
#include <limits>
#include <utility>

#include "teller/cache/connection.h"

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

// The value of a stored JSON text, or null when it does not parse.
json parsed_or_null(const std::string& text) {
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  return value.is_discarded() ? json(nullptr) : value;
}

Result<json> map_staging_row(RowReader& row) {
  const std::int64_t row_no = row.integer(0);
  json staged = json::object();
  staged["raw"] = parsed_or_null(row.text(1));
  staged["normalized_hash"] = row.text(2);
  staged["mapped"] = parsed_or_null(row.text(3));
  if (row_no < std::numeric_limits<std::int32_t>::min() || row_no > std::numeric_limits<std::int32_t>::max()) {
    return fail("row_no " + std::to_string(row_no) + " is outside the 32-bit range");
  }
  staged["row_no"] = static_cast<std::int32_t>(row_no);
  return row.finish(std::move(staged));
}

Status bind_staging_row(Statement& stmt, const StagingRow& row) {
  stmt.reset();
  Status done = stmt.bind_int(2, row.row_no);
  if (done) done = stmt.bind_text(3, row.raw_json);
  if (done) done = stmt.bind_text(4, row.normalized_hash);
  if (done) done = stmt.bind_text(5, row.mapped_tx_json);
  return done;
}

// Runs `sql` with `texts` bound as ?1, ?2, ...; fails with `error` and the
// engine's message.
Status run_texts(const char* sql, const char* error, std::initializer_list<std::string_view> texts) {
  auto conn = db();
  if (!conn) return fail(error + conn.error());
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) return fail(error + stmt.error());
  Status done;
  int index = 1;
  for (std::string_view text : texts) {
    if (done) done = stmt->bind_text(index++, text);
  }
  if (done) done = stmt->run();
  if (!done) return fail(error + done.error());
  return {};
}

}  // namespace

Status create_import_job(std::string_view job_id, std::string_view source_type, std::string_view file_name) {
  return run_texts(kCreateJob, "Failed to create import job: ", {job_id, source_type, file_name});
}

Status insert_import_staging_rows(std::string_view job_id, const std::vector<StagingRow>& rows) {
  if (rows.empty()) return {};
  constexpr const char* kPrepareError = "Failed to prepare staging insert: ";
  constexpr const char* kRowError = "Failed to insert staging row: ";
  auto conn = db();
  if (!conn) return fail(kPrepareError + conn.error());
  auto stmt = (*conn)->prepare(kInsertRow);
  if (!stmt) return fail(kPrepareError + stmt.error());
  if (Status bound = stmt->bind_text(1, job_id); !bound) return fail(kRowError + bound.error());
  for (const StagingRow& row : rows) {
    Status inserted = bind_staging_row(*stmt, row);
    if (inserted) inserted = stmt->run();
    if (!inserted) return fail(kRowError + inserted.error());
  }
  return {};
}

Result<std::vector<json>> get_import_staging_rows(std::string_view job_id) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(kSelectRows);
  if (!stmt) return std::move(stmt).take_error();
  if (Status bound = stmt->bind_text(1, job_id); !bound) return std::move(bound).take_error();
  std::vector<json> staged;
  read_rows(*stmt, map_staging_row, [&staged](json row) { staged.push_back(std::move(row)); });
  return staged;
}

Status update_import_job_status(std::string_view job_id, std::string_view status, const std::optional<json>& stats) {
  constexpr const char* kError = "Failed to update import job: ";
  if (!stats) return run_texts(kUpdateStatus, kError, {job_id, status});
  // Replacing invalid UTF-8 keeps the statistics as valid JSON text instead
  // of dropping them with the serialiser's error.
  const std::string stats_text = stats->dump(-1, ' ', false, json::error_handler_t::replace);
  return run_texts(kUpdateStatusAndStats, kError, {job_id, status, stats_text});
}

Status cleanup_import_staging(std::string_view job_id) {
  return run_texts(kCleanup, "Failed to cleanup staging: ", {job_id});
}

}  // namespace wexo::teller::cache
