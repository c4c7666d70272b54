#include "teller/imports/preview.h"

#include <string>
#include <vector>

#include "common/text.h"
#include "common/utf8.h"
#include "common/uuid.h"
#include "teller/cache/imports.h"
#include "teller/imports/columns.h"
#include "teller/imports/csv_reader.h"
#include "teller/imports/source_file.h"
#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {
namespace {

constexpr std::size_t kSampleRows = 10;

std::string file_name_of(std::string_view file_path) {
  const std::string name = std::filesystem::path(file_path).filename().string();
  return name.empty() ? "unknown.csv" : to_valid_utf8(name);
}

json sample_of(const std::vector<std::string>& headers, const std::vector<std::string>& fields) {
  json sample = json::object();
  for (std::size_t i = 0; i < headers.size(); ++i) sample[headers[i]] = i < fields.size() ? fields[i] : "";
  return sample;
}

}  // namespace

Result<json> preview(std::string_view file_path, std::string_view source_type,
                     const std::filesystem::path& data_dir) {
  auto bytes = read_import_file(std::filesystem::path(file_path), data_dir);
  if (!bytes) return std::move(bytes).take_error();
  const std::vector<CsvRecord> records = split_csv_records(decode_csv_bytes(*bytes));
  if (records.empty()) return fail("CSV file is empty");

  const char delimiter = detect_delimiter(records[0].text);
  const std::vector<std::string> headers = parse_csv_line_delim(records[0].text, delimiter);
  const json detected = detect_columns(headers, source_type);

  const std::string job_id = new_uuid_v4();
  if (Status created = cache::create_import_job(job_id, source_type, file_name_of(file_path)); !created) {
    return std::move(created).take_error();
  }

  // Data lines count from the line after the header, which may itself span
  // several lines.
  const std::int64_t first_data_line = records.size() > 1 ? records[1].first_line : 0;
  std::vector<cache::StagingRow> rows;
  rows.reserve(records.size() - 1);
  json samples = json::array();
  for (std::size_t i = 1; i < records.size(); ++i) {
    const std::string_view text = trim(records[i].text);
    if (text.empty()) continue;
    const std::vector<std::string> fields = parse_csv_line_delim(text, delimiter);
    cache::StagingRow row;
    row.row_no = static_cast<std::int32_t>(records[i].first_line - first_data_line + 1);
    row.raw_json = raw_json_text(fields, &headers);
    if (samples.size() < kSampleRows) samples.push_back(sample_of(headers, fields));
    rows.push_back(std::move(row));
  }
  if (Status staged = cache::insert_import_staging_rows(job_id, rows); !staged) return std::move(staged).take_error();

  return json{{"job_id", job_id},
              {"detected_columns", detected},
              {"headers", headers},
              {"sample_rows", std::move(samples)},
              {"row_count", rows.size()}};
}

}  // namespace wexo::teller::imports
