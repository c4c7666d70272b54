#include "teller/cache/imports.h"

#include <future>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "common/log.h"
#include "common/text.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/notes.h"
#include "teller/cache/statements.h"
#include "teller/cache/tags.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kCreateJob =
    "INSERT INTO import_jobs (job_id, source_type, status, file_name, started_at) "
    "VALUES (?1, ?2, 'uploaded', ?3, datetime('now'))";

constexpr const char* kInsertRow = "INSERT INTO import_rows_staging (job_id, row_no, record_text) VALUES (?1, ?2, ?3)";

constexpr const char* kSelectRows =
    "SELECT row_no, record_text FROM import_rows_staging WHERE job_id = ?1 ORDER BY row_no";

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

// The steps read a batch of rows at a time, after the last row number of
// the batch before.
constexpr const char* kSelectRowsBatch =
    "SELECT row_no, record_text FROM import_rows_staging WHERE job_id = ?1 AND row_no > ?2 ORDER BY row_no LIMIT ?3";
constexpr const char* kCountRows = "SELECT COUNT(*) FROM import_rows_staging WHERE job_id = ?1";
constexpr std::int64_t kBatchRows = 2048;
constexpr std::int64_t kNoRowBefore = std::numeric_limits<std::int64_t>::min();

constexpr const char* kSetLayout = "UPDATE import_jobs SET layout_json = ?2 WHERE job_id = ?1";
constexpr const char* kSetMapping =
    "UPDATE import_jobs SET mapping_json = ?2, status = 'mapped', finished_at = '' WHERE job_id = ?1";
constexpr const char* kSelectFacts = "SELECT layout_json, mapping_json FROM import_jobs WHERE job_id = ?1";

Result<StagingRow> map_staged_row(RowReader& row) {
  StagingRow staged;
  staged.row_no = row.int32(0);
  staged.record_text = row.text(1);
  return row.finish(std::move(staged));
}

Result<json> map_staging_row(RowReader& row) {
  json staged = json::object();
  staged["row_no"] = row.int32(0);
  staged["record"] = row.text(1);
  return row.finish(std::move(staged));
}

Result<ImportJobFacts> map_facts(RowReader& row) {
  ImportJobFacts facts;
  facts.layout = row.text(0);
  facts.mapping = row.text(1);
  return row.finish(std::move(facts));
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
      if (Status inserted = stmt.run_with({row.row_no, row.record_text}, 2); !inserted) {
        return fail(kRowError + inserted.error());
      }
    }
    return {};
  });
}

Result<std::vector<json>> get_import_staging_rows(std::string_view job_id) {
  return db_read_all(kSelectRows, {job_id}, map_staging_row);
}

Result<std::int64_t> count_import_staging_rows(std::string_view job_id) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = prepare_bound(**conn, kCountRows, {job_id});
  if (!stmt) return std::move(stmt).take_error();
  if (stmt->step() != SQLITE_ROW) return fail(stmt->error());
  return sqlite3_column_int64(stmt->get(), 0);
}

Status set_import_job_layout(std::string_view job_id, std::string_view layout) {
  return db_execute("Failed to update import job: ", kSetLayout, {job_id, layout});
}

Status set_import_job_mapping(std::string_view job_id, std::string_view mapping) {
  return db_execute("Failed to update import job: ", kSetMapping, {job_id, mapping});
}

Result<std::optional<ImportJobFacts>> get_import_job_facts(std::string_view job_id) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = prepare_bound(**conn, kSelectFacts, {job_id});
  if (!stmt) return std::move(stmt).take_error();
  const int rc = stmt->step();
  if (rc == SQLITE_DONE) return std::optional<ImportJobFacts>();
  if (rc != SQLITE_ROW) return fail(stmt->error());
  RowReader row(stmt->get());
  auto facts = map_facts(row);
  if (!facts) return std::move(facts).take_error();
  return std::optional<ImportJobFacts>(std::move(*facts));
}

namespace {

// Reads the job's rows after `after` in row order, at most kBatchRows of
// them, mapped by `map`, into `rows` (a row that cannot be mapped is logged
// and left out, as read_rows does), and moves `after` to the last row read;
// the statement is reset after. False when a row could not be stepped (the
// failure is in `stmt`'s error).
template <class Map, class Row>
bool read_batch(Statement& stmt, std::int64_t& after, Map&& map, std::vector<Row>& rows) {
  rows.clear();
  stmt.reset();
  if (!stmt.bind_int(2, after) || !stmt.bind_int(3, kBatchRows)) return false;
  bool stepped = true;
  for (;;) {
    const int rc = stmt.step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      stepped = false;
      break;
    }
    after = sqlite3_column_int64(stmt.get(), 0);
    RowReader reader(stmt.get());
    if (auto row = map(reader)) {
      rows.push_back(std::move(*row));
    } else {
      log_skipped_row(row.error());
    }
  }
  stmt.reset();
  return stepped;
}

}  // namespace

Result<std::int64_t> for_each_import_staging_row(std::string_view job_id, const TakeStaged& take,
                                                 const ImportProgress& progress) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  const std::int64_t total = integer_or_zero(**conn, kCountRows, {job_id});
  auto select = prepare_bound(**conn, kSelectRowsBatch, {job_id, kNoRowBefore, kBatchRows});
  if (!select) return std::move(select).take_error();
  std::int64_t done = 0;
  std::int64_t after = kNoRowBefore;
  std::vector<StagingRow> batch;
  for (;;) {
    const std::int64_t before = after;
    if (!read_batch(*select, after, map_staged_row, batch)) return fail(select->error());
    if (after == before) break;
    for (const StagingRow& row : batch) take(row);
    done += static_cast<std::int64_t>(batch.size());
    if (progress) progress(done, total);
  }
  return done;
}

namespace {

// A batch of staged rows and what `choose` made of each.
struct ChosenBatch {
  std::vector<StagingRow> rows;
  std::vector<std::optional<ImportedTransaction>> chosen;
};

ChosenBatch choose_batch(std::vector<StagingRow> rows, const ChooseImported& choose) {
  ChosenBatch batch;
  batch.chosen.reserve(rows.size());
  for (const StagingRow& row : rows) batch.chosen.push_back(choose(row));
  batch.rows = std::move(rows);
  return batch;
}

// The commit's writers on the held connection, and the tags it has found.
struct CommitWriters {
  Connection* conn;
  TransactionWriter transactions;
  ImportNoteWriter notes;
  ImportTagLinker tags;
  IntelligenceWriter classifications;
  std::unordered_map<std::string, std::string> tag_ids;  // by ASCII-folded name

  // Stores the note, links and classification of a stored transaction. One that
  // fails is left out on purpose, as the transaction itself is stored;
  // fails only when the engine has ended the whole transaction.
  Status attach(const ImportedTransaction& imported) {
    const auto kept = [this](const Status& written) -> Status {
      if (written || conn->in_transaction()) return {};
      return written;
    };
    if (!imported.note.empty()) {
      if (Status written = kept(notes.write(imported.tx.id, imported.note)); !written) return written;
    }
    for (const std::string& name : imported.tags) {
      auto [it, is_new] = tag_ids.try_emplace(ascii_lower(name));
      if (is_new) it->second = tags.find_or_create(name);
      if (!conn->in_transaction()) return fail("the transaction ended while a tag was made");
      if (Status linked = kept(tags.link(imported.tx.id, it->second)); !linked) return linked;
    }
    if (imported.classification) {
      if (Status written = kept(classifications.write(*imported.classification)); !written) return written;
    }
    return {};
  }
};

Result<CommitWriters> prepare_commit_writers(Connection& conn) {
  auto transactions = TransactionWriter::prepare(conn);
  if (!transactions) return std::move(transactions).take_error();
  auto notes = ImportNoteWriter::prepare(conn);
  if (!notes) return std::move(notes).take_error();
  auto tags = ImportTagLinker::prepare(conn);
  if (!tags) return std::move(tags).take_error();
  auto classifications = IntelligenceWriter::prepare(conn);
  if (!classifications) return std::move(classifications).take_error();
  return CommitWriters{&conn, std::move(*transactions), std::move(*notes), std::move(*tags), std::move(*classifications), {}};
}

}  // namespace

Result<ImportCommitCounts> commit_import_job(std::string_view job_id, const ChooseImported& choose,
                                             const ImportProgress& progress) {
  constexpr const char* kError = "Failed to commit import: ";
  auto conn = db();
  if (!conn) return fail(kError + conn.error());
  auto tx = Transaction::begin(**conn);
  if (!tx) return fail(kError + tx.error());
  ImportCommitCounts counts;
  counts.staged = integer_or_zero(**conn, kCountRows, {job_id});
  if (counts.staged == 0) return counts;

  auto writers = prepare_commit_writers(**conn);
  if (!writers) return fail(kError + writers.error());
  auto select = prepare_bound(**conn, kSelectRowsBatch, {job_id, kNoRowBefore, kBatchRows});
  if (!select) return fail(kError + select.error());

  std::vector<std::int32_t> kept;  // refused rows stay staged for another try
  std::int64_t after = kNoRowBefore;
  // Each batch is chosen on a thread of its own while the one before it is
  // written here: `choose` (the rows' parsing and mapping) and the engine's
  // writing then take about as long as the longer of the two. The batches are
  // chosen one after another, so `choose` is never called twice at once.
  std::future<ChosenBatch> next;
  const auto read_next = [&]() -> Status {
    std::vector<StagingRow> rows;
    const std::int64_t before = after;
    if (!read_batch(*select, after, map_staged_row, rows)) return fail(kError + select->error());
    if (after != before) next = std::async(std::launch::async, choose_batch, std::move(rows), std::cref(choose));
    return {};
  };
  if (Status read = read_next(); !read) return std::move(read).take_error();
  while (next.valid()) {
    ChosenBatch batch = next.get();
    if (Status read = read_next(); !read) return std::move(read).take_error();
    for (std::size_t i = 0; i < batch.rows.size(); ++i) {
      const std::int32_t row_no = batch.rows[i].row_no;
      std::optional<ImportedTransaction>& imported = batch.chosen[i];
      if (!imported) {
        ++counts.skipped;
        continue;
      }
      if (Status stored = writers->transactions.write(imported->tx); !stored) {
        log::warn("[TellerCache] import commit failed for tx " + imported->tx.id + ": " + stored.error());
        if (!(*conn)->in_transaction()) return fail(kError + stored.error());
        kept.push_back(row_no);
        ++counts.failed;
        continue;
      }
      if (Status attached = writers->attach(*imported); !attached) return fail(kError + attached.error());
      ++counts.committed;
    }
    if (progress) progress(counts.committed + counts.skipped + counts.failed, counts.staged);
  }

  Status cleaned = kept.empty() ? execute(**conn, kError, kCleanup, {job_id})
                                : execute(**conn, kError, kCleanupExcept, {job_id, json(kept).dump()});
  if (!cleaned) return std::move(cleaned).take_error();
  const std::string stats = json{{"committed_count", counts.committed},
                                 {"skipped_count", counts.skipped},
                                 {"failed_count", counts.failed}}
                                .dump();
  if (Status closed = execute(**conn, kError, kUpdateStatusAndStats, {job_id, "committed", stats}); !closed) {
    return std::move(closed).take_error();
  }
  if (Status committed = tx->commit(); !committed) return fail(kError + committed.error());
  return counts;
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
