/*
 * Gathers what it takes to read a job's staged record texts, and turns one such text into a mapped
 * row. job_reading fetches the stored mapping and layout and has reading_of combine them;
 * map_record only reads the result, so threads can share it if each brings its own `fields`.
 */
#include "teller/imports/staged_rows.h"

#include <utility>

#include "teller/cache/imports.h"
#include "teller/imports/csv_reader.h"

namespace wexo::teller::imports {

StagedReading reading_of(FileLayout layout, std::optional<ColumnMapping> columns) {
  StagedReading reading;
  // Must come before the moves below. A mapping passed in needs both a date and an amount column,
  // as both are dereferenced.
  if (columns) reading.formats = {layout.format_of(*columns->date), layout.format_of(*columns->amount)};
  reading.layout = std::move(layout);
  reading.columns = std::move(columns);
  return reading;
}

Result<std::optional<StagedReading>> job_reading(std::string_view job_id) {
  auto facts = cache::get_import_job_facts(job_id);
  if (!facts) return std::move(facts).take_error();
  if (!*facts) return std::optional<StagedReading>();
  std::optional<ColumnMapping> columns;
  if (!(*facts)->mapping.empty()) columns = read_column_mapping(parse_or_null((*facts)->mapping));
  return std::optional(reading_of(layout_from_text((*facts)->layout), std::move(columns)));
}

MappedRow map_record(const StagedReading& reading, std::string_view record_text, std::vector<std::string>& fields) {
  if (!reading.columns) {
    MappedRow unmapped;
    unmapped.error = kMissingFieldError;
    return unmapped;
  }
  parse_csv_fields(record_text, reading.layout.delimiter, fields);
  return map_fields(fields, *reading.columns, reading.formats);
}

}  // namespace wexo::teller::imports
