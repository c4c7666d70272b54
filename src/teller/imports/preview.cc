#include "teller/imports/preview.h"

#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/utf8.h"
#include "common/uuid.h"
#include "teller/imports/cell_formats.h"
#include "teller/imports/columns.h"
#include "teller/imports/csv_reader.h"
#include "teller/imports/file_layout.h"
#include "teller/imports/source_file.h"
#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {
namespace {

constexpr std::size_t kSampleRows = 10;
// Rows staged per store call, each call one block of the staging table and
// a short hold of the store's lock; a block stays well within the engine's
// longest value however long the file's records are.
constexpr std::size_t kStagingBatch = 4096;
constexpr std::size_t kStagingBatchBytes = std::size_t{8} << 20;

std::string file_name_of(std::string_view file_path) {
  const std::string name = std::filesystem::path(file_path).filename().string();
  return name.empty() ? "unknown.csv" : to_valid_utf8(name);
}

json sample_of(const std::vector<std::string>& headers, const std::vector<std::string>& fields) {
  json sample = json::object();
  for (std::size_t i = 0; i < headers.size(); ++i) sample[headers[i]] = i < fields.size() ? fields[i] : "";
  return sample;
}

// Stages the data records after the header; answers the rows staged and
// fills `samples` and `evidence`.
struct Staged {
  std::size_t rows = 0;
  json samples = json::array();
  FormatEvidence evidence;
};

// What the cells of some rows say about their columns' conventions.
FormatEvidence evidence_of(const std::vector<cache::StagingRow>& rows, char delimiter) {
  FormatEvidence evidence;
  std::vector<std::string> fields;
  for (const cache::StagingRow& row : rows) {
    parse_csv_fields(row.record_text, delimiter, fields);
    evidence.see(fields);
  }
  return evidence;
}

Result<Staged> stage_records(CsvRecordReader& records, const LineReader& lines, std::string_view job_id,
                             char delimiter, const std::vector<std::string>& headers, std::int64_t total_lines,
                             const cache::ImportProgress& progress) {
  Staged staged;
  using Batch = std::vector<cache::StagingRow>;
  Batch batch;
  batch.reserve(kStagingBatch);
  std::size_t batch_bytes = 0;
  std::int64_t first_data_line = -1;  // data lines count from the line after the header
  std::int64_t lines_done = 0;
  // Each batch is staged on a thread of its own while the next one is read
  // here; one batch at a time, so the rows go in in file order. Its cells
  // are looked at on threads of their own too, a few batches at a time.
  std::future<Status> staging;
  std::size_t rows_staging = 0;
  std::deque<std::future<FormatEvidence>> seeing;
  const auto staged_before = [&]() -> Status {
    if (!staging.valid()) return {};
    if (Status inserted = staging.get(); !inserted) return inserted;
    staged.rows += rows_staging;
    return {};
  };
  const auto take_evidence = [&](std::size_t left_working) {
    while (seeing.size() > left_working) {
      staged.evidence.add(seeing.front().get());
      seeing.pop_front();
    }
  };
  const auto flush = [&]() -> Status {
    if (Status before = staged_before(); !before) return before;
    if (progress) progress(lines_done, total_lines);
    rows_staging = batch.size();
    auto rows = std::make_shared<const Batch>(std::move(batch));
    take_evidence(kBlockWorkers - 1);
    seeing.push_back(std::async(std::launch::async, [rows, delimiter] { return evidence_of(*rows, delimiter); }));
    staging = std::async(std::launch::async, [job = std::string(job_id), rows] {
      return cache::insert_import_staging_rows(job, *rows);
    });
    batch = Batch();
    batch.reserve(kStagingBatch);
    batch_bytes = 0;
    return {};
  };
  CsvRecord record;
  std::vector<std::string> fields;
  while (records.next(record)) {
    if (first_data_line < 0) first_data_line = record.first_line;
    lines_done = record.first_line;  // the data lines before it, the header's line not counted
    const std::string_view text = trim(record.text);
    if (text.empty()) continue;
    if (staged.samples.size() < kSampleRows) {
      parse_csv_fields(text, delimiter, fields);
      staged.samples.push_back(sample_of(headers, fields));
    }
    batch.push_back({static_cast<std::int32_t>(record.first_line - first_data_line + 1), std::string(text)});
    batch_bytes += text.size();
    if (batch.size() == kStagingBatch || batch_bytes >= kStagingBatchBytes) {
      if (Status flushed = flush(); !flushed) return std::move(flushed).take_error();
    }
  }
  if (!lines.status()) return fail(lines.status().error());
  lines_done = total_lines;
  if (Status flushed = flush(); !flushed) return std::move(flushed).take_error();
  if (Status last = staged_before(); !last) return std::move(last).take_error();
  take_evidence(0);
  return staged;
}

}  // namespace

Result<json> preview(std::string_view file_path, std::string_view source_type, const std::filesystem::path& data_dir,
                     const cache::ImportProgress& progress) {
  auto file = ImportFile::open(std::filesystem::path(file_path), data_dir);
  if (!file) return std::move(file).take_error();
  auto check = check_text(*file);
  if (!check) return std::move(check).take_error();

  LineReader lines(*file, check->utf8);
  CsvRecordReader records([&lines](std::string& line) { return lines.next(line); });
  CsvRecord header;
  if (!records.next(header)) {
    if (!lines.status()) return fail(lines.status().error());
    return fail("CSV file is empty");
  }
  const char delimiter = detect_delimiter(header.text);
  std::vector<std::string> headers = parse_csv_line_delim(header.text, delimiter);
  const json detected = detect_columns(headers, source_type);
  records.limit_fields(delimiter, headers.size());

  const std::string job_id = new_uuid_v4();
  if (Status created = cache::create_import_job(job_id, source_type, file_name_of(file_path)); !created) {
    return std::move(created).take_error();
  }
  const std::int64_t data_lines = check->lines > 0 ? check->lines - 1 : 0;
  auto staged = stage_records(records, lines, job_id, delimiter, headers, data_lines, progress);
  if (!staged) {
    (void)cache::cleanup_import_staging(job_id);  // the failure is what the caller hears of
    return std::move(staged).take_error();
  }
  const FileLayout layout = layout_of(delimiter, headers, staged->evidence);
  if (Status kept = cache::set_import_job_layout(job_id, layout_text(layout)); !kept) {
    return std::move(kept).take_error();
  }
  return json{{"job_id", job_id},
              {"detected_columns", detected},
              {"headers", std::move(headers)},
              {"sample_rows", std::move(staged->samples)},
              {"row_count", staged->rows}};
}

}  // namespace wexo::teller::imports
