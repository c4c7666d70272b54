#include "teller/cache/imports.h"

#include <algorithm>
#include <array>
#include <deque>
#include <future>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "common/log.h"
#include "common/text.h"
#include "teller/cache/notes.h"
#include "teller/cache/statements.h"
#include "teller/cache/tags.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kCreateJob =
    "INSERT INTO import_jobs (job_id, source_type, status, file_name, started_at) "
    "VALUES (?1, ?2, 'uploaded', ?3, datetime('now'))";

// A job's records wait in blocks of many, each block one row keyed by the
// number of its first record: one insert and one read per block instead of
// one per record.
constexpr const char* kInsertBlock =
    "INSERT INTO import_rows_staging (job_id, first_row_no, row_count, records) VALUES (?1, ?2, ?3, ?4)";

// Only the two end states carry a finishing time; any other status clears
// it, so a job taken back to an earlier step reads as unfinished again.
#define WEXO_FINISHED_AT "finished_at = CASE WHEN ?2 IN ('committed', 'failed') THEN datetime('now') ELSE '' END "
constexpr const char* kUpdateStatus = "UPDATE import_jobs SET status = ?2, " WEXO_FINISHED_AT "WHERE job_id = ?1";
constexpr const char* kUpdateStatusAndStats =
    "UPDATE import_jobs SET status = ?2, stats_json = ?3, " WEXO_FINISHED_AT "WHERE job_id = ?1";
#undef WEXO_FINISHED_AT

constexpr const char* kCleanup = "DELETE FROM import_rows_staging WHERE job_id = ?1";

// The steps read one block at a time, the one after the block before.
constexpr const char* kSelectNextBlock =
    "SELECT first_row_no, records FROM import_rows_staging WHERE job_id = ?1 AND first_row_no > ?2 "
    "ORDER BY first_row_no LIMIT 1";
constexpr const char* kCountRows = "SELECT COALESCE(SUM(row_count), 0) FROM import_rows_staging WHERE job_id = ?1";
constexpr std::int64_t kNoBlockBefore = std::numeric_limits<std::int64_t>::min();
// The rows that the commit chooses at a time, beside the writing.
constexpr std::size_t kChosenTogether = 512;
// The engine's own default, which the store keeps.
constexpr int kAutoCheckpointPages = 1000;

constexpr const char* kSetLayout = "UPDATE import_jobs SET layout_json = ?2 WHERE job_id = ?1";
constexpr const char* kSetMapping =
    "UPDATE import_jobs SET mapping_json = ?2, status = 'mapped', finished_at = '' WHERE job_id = ?1";
constexpr const char* kSelectFacts = "SELECT layout_json, mapping_json FROM import_jobs WHERE job_id = ?1";

// A block's bytes: each record in turn as its row number and its text's
// length (4 bytes each, least significant first), then its text.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t get_u32(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

std::string encode_block(const std::vector<const StagingRow*>& rows) {
  std::size_t size = 0;
  for (const StagingRow* row : rows) size += 8 + row->record_text.size();
  std::string block;
  block.reserve(size);
  for (const StagingRow* row : rows) {
    put_u32(block, static_cast<std::uint32_t>(row->row_no));
    put_u32(block, static_cast<std::uint32_t>(row->record_text.size()));
    block += row->record_text;
  }
  return block;
}

// The records of a block's bytes into `rows` (replacing what it held);
// false for bytes that encode_block did not write.
bool decode_block(const unsigned char* bytes, std::size_t size, std::vector<StagingRow>& rows) {
  rows.clear();
  std::size_t at = 0;
  while (at < size) {
    if (size - at < 8) return false;
    const auto row_no = static_cast<std::int32_t>(get_u32(bytes + at));
    const std::size_t length = get_u32(bytes + at + 4);
    at += 8;
    if (size - at < length) return false;
    rows.push_back({row_no, std::string(reinterpret_cast<const char*>(bytes + at), length)});
    at += length;
  }
  return true;
}

// Writes `rows` (not empty) as one block, in ascending row number, through
// `insert`: kInsertBlock with the job bound as ?1.
Status insert_block(Statement& insert, const std::vector<StagingRow>& rows) {
  std::vector<const StagingRow*> ordered;
  ordered.reserve(rows.size());
  for (const StagingRow& row : rows) ordered.push_back(&row);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const StagingRow* a, const StagingRow* b) { return a->row_no < b->row_no; });
  const std::string block = encode_block(ordered);
  return insert.run_with(
      {std::int64_t{ordered.front()->row_no}, static_cast<std::int64_t>(ordered.size()), Parameter::blob(block)}, 2);
}

// The job's next block, the one after the block whose first row number is
// `after`, into `rows`, and `after` moved to its first row number; `rows`
// comes back empty after the last block. Fails with the engine's message or
// for a block whose bytes are damaged. `stmt` is kSelectNextBlock with the
// job bound as ?1; it is reset after.
Status read_block(Statement& stmt, std::int64_t& after, std::vector<StagingRow>& rows) {
  rows.clear();
  stmt.reset();
  if (Status bound = stmt.bind_int(2, after); !bound) return bound;
  Status read;
  if (const int rc = stmt.step(); rc == SQLITE_ROW) {
    after = sqlite3_column_int64(stmt.get(), 0);
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt.get(), 1));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 1));
    if (!decode_block(bytes, size, rows)) {
      read = fail("the staged records from row " + std::to_string(after) + " are damaged");
    }
  } else if (rc != SQLITE_DONE) {
    read = fail(stmt.error());
  }
  stmt.reset();
  return read;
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
  constexpr const char* kRowError = "Failed to insert staging row: ";
  return db_with_statement("Failed to prepare staging insert: ", kInsertBlock, [&](Statement& insert) -> Status {
    if (Status bound = insert.bind_text(1, job_id); !bound) return fail(kRowError + bound.error());
    if (Status inserted = insert_block(insert, rows); !inserted) return fail(kRowError + inserted.error());
    return {};
  });
}

Result<std::vector<json>> get_import_staging_rows(std::string_view job_id) {
  std::vector<StagingRow> rows;
  auto read = for_each_import_staging_row(job_id, [&rows](const StagingRow& row) { rows.push_back(row); });
  if (!read) return std::move(read).take_error();
  std::stable_sort(rows.begin(), rows.end(), [](const StagingRow& a, const StagingRow& b) { return a.row_no < b.row_no; });
  std::vector<json> listed;
  listed.reserve(rows.size());
  for (StagingRow& row : rows) listed.push_back(json{{"row_no", row.row_no}, {"record", std::move(row.record_text)}});
  return listed;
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

Result<std::int64_t> for_each_import_staging_block(std::string_view job_id, const TakeBlock& take,
                                                   const ImportProgress& progress) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  const std::int64_t total = integer_or_zero(**conn, kCountRows, {job_id});
  auto select = prepare_bound(**conn, kSelectNextBlock, {job_id, kNoBlockBefore});
  if (!select) return std::move(select).take_error();
  std::int64_t done = 0;
  std::int64_t after = kNoBlockBefore;
  for (;;) {
    std::vector<StagingRow> block;
    if (Status read = read_block(*select, after, block); !read) return std::move(read).take_error();
    if (block.empty()) break;
    done += static_cast<std::int64_t>(block.size());
    take(std::move(block));
    if (progress) progress(done, total);
  }
  return done;
}

Result<std::int64_t> for_each_import_staging_row(std::string_view job_id, const TakeStaged& take,
                                                 const ImportProgress& progress) {
  return for_each_import_staging_block(
      job_id,
      [&take](std::vector<StagingRow> block) {
        for (const StagingRow& row : block) take(row);
      },
      progress);
}

namespace {

// A block of staged rows and what `choose` made of each.
struct ChosenBatch {
  std::vector<StagingRow> rows;
  std::vector<std::optional<ImportedTransaction>> chosen;
};

// Chooses `rows`; first lets go of `written`, a batch already written, so
// that its memory is given back on this thread and not the writer's.
ChosenBatch choose_batch(std::vector<StagingRow> rows, const ChooseImported& choose, ChosenBatch written) {
  written = {};
  ChosenBatch batch;
  batch.chosen.reserve(rows.size());
  for (const StagingRow& row : rows) batch.chosen.push_back(choose(row));
  batch.rows = std::move(rows);
  return batch;
}
// The commit's own statements for its rows and their classifications: its
// rows are new (fresh ids), so a plain insert; the texts are bound without
// a copy, as they live until the statement has run; every row takes the
// commit's one time (the last parameter) instead of the engine's clock read
// for each.
constexpr const char* kInsertImported =
    "INSERT INTO transactions (id, account_id, amount, date, description, category, counterparty, tx_type, "
    "status, source_type, import_job_id, fetched_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr const char* kInsertClassification =
    "INSERT OR REPLACE INTO transaction_intelligence (tx_id, tx_type, tx_subtype, category, subcategory, "
    "classified_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* kNow = "SELECT datetime('now')";

// Runs `stmt` once with `texts` bound as ?1, ?2, ... (each viewed, not
// copied: they must outlive the call); the bindings are cleared after.
// Fails with the engine's message.
template <std::size_t N>
Status run_viewing(Statement& stmt, const std::array<std::string_view, N>& texts) {
  sqlite3_stmt* raw = stmt.get();
  int rc = SQLITE_OK;
  for (std::size_t i = 0; i < N && rc == SQLITE_OK; ++i) {
    rc = sqlite3_bind_text64(raw, static_cast<int>(i + 1), texts[i].data(), texts[i].size(), SQLITE_STATIC,
                             SQLITE_UTF8);
  }
  if (rc == SQLITE_OK) rc = stmt.step() == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
  Status run = rc == SQLITE_OK ? Status{} : fail(stmt.error());
  stmt.reset();
  sqlite3_clear_bindings(raw);
  return run;
}

// The commit's writers on the held connection, and the tags it has found.
struct CommitWriters {
  Connection* conn;
  std::string now;  // the database's time at the commit's start
  Statement transactions;
  Statement classifications;
  ImportNoteWriter notes;
  ImportTagLinker tags;
  std::unordered_map<std::string, std::string> tag_ids;  // by ASCII-folded name

  Status write(const CachedTransaction& tx) {
    return run_viewing<12>(transactions, {tx.id, tx.account_id, tx.amount, tx.date, tx.description, tx.category,
                                          tx.counterparty, tx.tx_type, tx.status, tx.source_type, tx.import_job_id,
                                          now});
  }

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
    if (const auto& c = imported.classification) {
      Status written =
          run_viewing<6>(classifications, {c->tx_id, c->tx_type, c->tx_subtype, c->category, c->subcategory, now});
      if (written = kept(written); !written) return written;
    }
    return {};
  }
};

Result<CommitWriters> prepare_commit_writers(Connection& conn) {
  auto transactions = conn.prepare(kInsertImported);
  if (!transactions) return std::move(transactions).take_error();
  auto classifications = conn.prepare(kInsertClassification);
  if (!classifications) return std::move(classifications).take_error();
  auto notes = ImportNoteWriter::prepare(conn);
  if (!notes) return std::move(notes).take_error();
  auto tags = ImportTagLinker::prepare(conn);
  if (!tags) return std::move(tags).take_error();
  auto now = conn.prepare(kNow);
  if (!now) return std::move(now).take_error();
  if (now->step() != SQLITE_ROW) return fail(now->error());
  std::string time(reinterpret_cast<const char*>(sqlite3_column_text(now->get(), 0)));
  return CommitWriters{&conn,          std::move(time),        std::move(*transactions), std::move(*classifications),
                       std::move(*notes), std::move(*tags), {}};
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
  auto select = prepare_bound(**conn, kSelectNextBlock, {job_id, kNoBlockBefore});
  if (!select) return fail(kError + select.error());

  std::vector<StagingRow> kept;  // refused rows stay staged for another try
  std::int64_t after = kNoBlockBefore;
  // Each piece of a block is chosen on a thread of its own while the one
  // before it is written here: `choose` (the rows' parsing and mapping) and
  // the engine's writing then take about as long as the longer of the two,
  // and the writing waits only for the first piece. The pieces are chosen
  // one after another, so `choose` is never called twice at once.
  std::deque<std::vector<StagingRow>> unchosen;
  std::future<ChosenBatch> next;
  ChosenBatch written;
  const auto read_next = [&]() -> Status {
    if (unchosen.empty()) {
      std::vector<StagingRow> block;
      if (Status read = read_block(*select, after, block); !read) return fail(kError + read.error());
      for (std::size_t start = 0; start < block.size(); start += kChosenTogether) {
        const auto end = block.begin() + static_cast<std::ptrdiff_t>(std::min(start + kChosenTogether, block.size()));
        unchosen.emplace_back(std::make_move_iterator(block.begin() + static_cast<std::ptrdiff_t>(start)),
                              std::make_move_iterator(end));
      }
    }
    if (unchosen.empty()) return {};
    next = std::async(std::launch::async, choose_batch, std::move(unchosen.front()), std::cref(choose),
                      std::move(written));
    written = {};
    unchosen.pop_front();
    return {};
  };
  if (Status read = read_next(); !read) return std::move(read).take_error();
  while (next.valid()) {
    ChosenBatch batch = next.get();
    if (Status read = read_next(); !read) return std::move(read).take_error();
    for (std::size_t i = 0; i < batch.rows.size(); ++i) {
      std::optional<ImportedTransaction>& imported = batch.chosen[i];
      if (!imported) {
        ++counts.skipped;
        continue;
      }
      if (Status stored = writers->write(imported->tx); !stored) {
        log::warn("[TellerCache] import commit failed for tx " + imported->tx.id + ": " + stored.error());
        if (!(*conn)->in_transaction()) return fail(kError + stored.error());
        kept.push_back(std::move(batch.rows[i]));
        ++counts.failed;
        continue;
      }
      if (Status attached = writers->attach(*imported); !attached) return fail(kError + attached.error());
      ++counts.committed;
    }
    if (progress) progress(counts.committed + counts.skipped + counts.failed, counts.staged);
    written = std::move(batch);
  }

  if (Status cleaned = execute(**conn, kError, kCleanup, {job_id}); !cleaned) return std::move(cleaned).take_error();
  if (!kept.empty()) {
    auto insert = prepare_bound(**conn, kInsertBlock, {job_id});
    if (!insert) return fail(kError + insert.error());
    if (Status restaged = insert_block(*insert, kept); !restaged) return fail(kError + restaged.error());
  }
  const std::string stats = json{{"committed_count", counts.committed},
                                 {"skipped_count", counts.skipped},
                                 {"failed_count", counts.failed}}
                                .dump();
  if (Status closed = execute(**conn, kError, kUpdateStatusAndStats, {job_id, "committed", stats}); !closed) {
    return std::move(closed).take_error();
  }
  // The commit's pages are copied from the write-ahead log into the store
  // later, by checkpoint_after_import, not before the answer.
  sqlite3_wal_autocheckpoint((*conn)->raw(), 0);
  Status committed = tx->commit();
  sqlite3_wal_autocheckpoint((*conn)->raw(), kAutoCheckpointPages);
  if (!committed) return fail(kError + committed.error());
  return counts;
}

void checkpoint_after_import() {
  auto conn = db();
  if (!conn) return;
  if (Status done = (*conn)->exec("PRAGMA wal_checkpoint(PASSIVE)"); !done) {
    log::warn("[TellerCache] checkpoint after import failed: " + done.error());
  }
}

Status update_import_job_status(std::string_view job_id, std::string_view status, const std::optional<json>& stats) {
  constexpr const char* kError = "Failed to update import job: ";
  if (!stats) return db_execute(kError, kUpdateStatus, {job_id, status});
  // Not compact_text: replacing invalid UTF-8 keeps the statistics as valid
  // JSON text instead of dropping them with the serialiser's error.
  const std::string stats_text = stats->dump(-1, ' ', false, json::error_handler_t::replace);
  return db_execute(kError, kUpdateStatusAndStats, {job_id, status, stats_text});
}

Status cleanup_import_staging(std::string_view job_id) {
  return db_execute("Failed to cleanup staging: ", kCleanup, {job_id});
}

}  // namespace wexo::teller::cache
