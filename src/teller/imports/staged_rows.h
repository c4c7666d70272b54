// How the later steps of the import read the job's staged rows: each
// record's text parsed under the file's delimiter and mapped under the
// job's column mapping as it is read, so that a mapping rewrites no row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "teller/cache/imports.h"
#include "teller/imports/file_layout.h"
#include "teller/imports/mapping.h"

namespace wexo::teller::imports {

// The reason of a row of a job that was never mapped.
inline constexpr const char* kMissingFieldError = "Missing required field (date, amount, or description)";

// What reading a job's records takes: the file's layout, and the columns
// of the job's mapping with the formats of its date and amount columns
// (nothing before the first mapping).
struct StagedReading {
  FileLayout layout;
  std::optional<ColumnMapping> columns;
  MappingFormats formats;
};

// The reading of a file of `layout` under `columns`.
StagedReading reading_of(FileLayout layout, std::optional<ColumnMapping> columns);

// The reading of job `job_id` as the store keeps it; nothing for an id
// without a job. Fails with the store's message.
Result<std::optional<StagedReading>> job_reading(std::string_view job_id);

// One staged record read: its fields mapped (map_fields), or, for a job
// never mapped, the reason kMissingFieldError. `fields` is the caller's
// room for the record's fields, reused from record to record.
MappedRow map_record(const StagedReading& reading, std::string_view record_text, std::vector<std::string>& fields);

// The most threads that work on a job's blocks at once.
inline constexpr std::size_t kBlockWorkers = 4;

// What work_on_staged_blocks gives: the job's number of staged rows and the
// work's result of each block, in row order.
template <class R>
struct BlockResults {
  std::int64_t rows = 0;
  std::vector<R> results;
};

// Runs `work` on each staged block of the job (its rows in row order), on
// threads of its own beside the reading, up to kBlockWorkers blocks at a
// time; `work` must not call the store, whose lock the reading holds.
// `progress` hears of the rows read. Fails as
// cache::for_each_import_staging_block does.
template <class R, class Work>
Result<BlockResults<R>> work_on_staged_blocks(std::string_view job_id, const Work& work,
                                              const cache::ImportProgress& progress = {}) {
  std::vector<std::future<R>> working;
  std::size_t finished = 0;  // the blocks before it are done
  auto rows = cache::for_each_import_staging_block(
      job_id,
      [&](std::vector<cache::StagingRow> block) {
        if (working.size() - finished == kBlockWorkers) working[finished++].wait();
        // The block is moved out of the task's own state, which lives on in
        // its future until the end: held there, every block of the file
        // would stay in memory until the last was done.
        working.push_back(std::async(std::launch::async, [&work, rows = std::move(block)]() mutable {
          const std::vector<cache::StagingRow> own = std::move(rows);
          return work(own);
        }));
      },
      progress);
  BlockResults<R> done;
  done.results.reserve(working.size());
  for (std::future<R>& result : working) done.results.push_back(result.get());
  if (!rows) return std::move(rows).take_error();
  done.rows = *rows;
  return done;
}

}  // namespace wexo::teller::imports
