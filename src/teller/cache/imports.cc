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

// The raw JSON's "fields" elements, one result row per element (a row
// without fields gives one row of NULLs): its index, and its text for a
// text element.
constexpr const char* kSelectFields =
    "SELECT s.row_no, j.key, CASE WHEN j.type = 'text' THEN j.value END FROM import_rows_staging s "
    "LEFT JOIN json_each(CASE WHEN json_valid(s.raw_json) AND json_type(s.raw_json, '$.fields') = 'array' "
    "THEN s.raw_json ELSE '{\"fields\":[]}' END, '$.fields') j "
    "WHERE s.job_id = ?1 ORDER BY s.row_no";

// A staged row's mapped JSON as `m`, the empty object when it is not valid
// JSON (the engine's JSON functions would fail the whole statement on it).
#define WEXO_FROM_MAPPED                                                                             \
  " FROM (SELECT row_no, normalized_hash, CASE WHEN json_valid(mapped_tx_json) THEN mapped_tx_json " \
  "ELSE '{}' END AS m FROM import_rows_staging WHERE job_id = ?1) ORDER BY row_no"
// The member KEY of `m` when it is a JSON text, else NULL.
#define WEXO_TEXT_MEMBER(KEY) "CASE WHEN json_type(m, '$." KEY "') = 'text' THEN json_extract(m, '$." KEY "') END"
#define WEXO_FILLED(KEY) "COALESCE(" WEXO_TEXT_MEMBER(KEY) ", '') <> ''"

constexpr const char* kSelectMapped =
    "SELECT row_no, normalized_hash, " WEXO_TEXT_MEMBER("date") ", " WEXO_TEXT_MEMBER("amount") ", " WEXO_TEXT_MEMBER(
        "description") ", " WEXO_TEXT_MEMBER("category") ", " WEXO_TEXT_MEMBER("counterparty") ", " WEXO_TEXT_MEMBER("notes") ", " WEXO_TEXT_MEMBER("tags") ", " WEXO_TEXT_MEMBER("tx_type") WEXO_FROM_MAPPED;
constexpr const char* kSelectChecks = "SELECT row_no, normalized_hash, " WEXO_FILLED("date") " AND " WEXO_FILLED(
    "amount") " AND " WEXO_FILLED("description") WEXO_FROM_MAPPED;
#undef WEXO_FILLED
#undef WEXO_TEXT_MEMBER
#undef WEXO_FROM_MAPPED

constexpr const char* kUpdateRow =
    "UPDATE import_rows_staging SET raw_json = ?3, normalized_hash = ?4, mapped_tx_json = ?5 "
    "WHERE job_id = ?1 AND row_no = ?2";

// One result row of the fields reader: the staged row it belongs to and
// one of its fields (index and text), either possibly NULL.
struct FieldRow {
  std::int32_t row_no = 0;
  std::optional<std::int64_t> index;
  std::optional<std::string> text;
};

// Reads the fields reader's rows and hands each staged row's run of them to
// `take_row`; the join gives a row's fields next to each other.
template <class TakeRow>
Status read_field_runs(std::string_view job_id, TakeRow&& take_row) {
  std::vector<FieldRow> run;
  auto flush = [&] {
    if (!run.empty()) take_row(run);
    run.clear();
  };
  Status read = db_read_each(
      kSelectFields, {job_id},
      [](RowReader& row) {
        FieldRow field{row.int32(0), row.integer_or_none(1), row.text_or_null(2)};
        return row.finish(std::move(field));
      },
      [&](FieldRow element) {
        if (!run.empty() && run.front().row_no != element.row_no) flush();
        run.push_back(std::move(element));
      });
  flush();
  return read;
}

Result<StagedMapped> map_mapped_row(RowReader& row) {
  StagedMapped mapped;
  mapped.row_no = row.int32(0);
  mapped.normalized_hash = row.text(1);
  int column = 2;
  for (std::string* member : {&mapped.date, &mapped.amount, &mapped.description, &mapped.category, &mapped.counterparty,
                              &mapped.notes, &mapped.tags, &mapped.tx_type}) {
    *member = row.text_or_null(column++).value_or("");
  }
  return row.finish(std::move(mapped));
}

Result<StagedCheck> map_check_row(RowReader& row) {
  StagedCheck check;
  check.row_no = row.int32(0);
  check.normalized_hash = row.text(1);
  check.complete = row.integer(2) != 0;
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
  std::vector<StagedFields> rows;
  Status read = read_field_runs(job_id, [&rows](std::vector<FieldRow>& run) {
    StagedFields staged;
    staged.row_no = run.front().row_no;
    for (FieldRow& element : run) {
      if (!element.index || *element.index < 0) continue;
      // Place each element at its own index.
      const auto index = static_cast<std::size_t>(*element.index);
      if (staged.fields.size() <= index) staged.fields.resize(index + 1);
      if (element.text) staged.fields[index] = std::move(*element.text);
    }
    rows.push_back(std::move(staged));
  });
  if (!read) return std::move(read).take_error();
  return rows;
}

Result<std::vector<StagedMapped>> get_import_staging_mapped(std::string_view job_id) {
  return db_read_all(kSelectMapped, {job_id}, map_mapped_row);
}

Result<std::vector<StagedCheck>> get_import_staging_checks(std::string_view job_id) {
  return db_read_all(kSelectChecks, {job_id}, map_check_row);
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
