// The import's second step: staged fields to transaction records under the
// column mapping that the page sends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::imports {

// The columns of one mapping, 0-based; nothing for an unmapped one.
struct ColumnMapping {
  std::optional<std::size_t> date, amount, description, category, tx_type, counterparty, notes, tags,
      original_description, account;
};

// The mapping object's columns: a member counts only when it is a
// non-negative JSON integer; "date_col", "amount_col" and
// "description_col" fall back to 0, 1 and 2, the others to unmapped.
ColumnMapping read_column_mapping(const json& mapping);

// A date cell (trimmed) as "YYYY-MM-DD", read as year-month-day, then
// month/day/year, month-day-year and day/month/year (the first that gives
// a real calendar date wins; month and day have one or two digits, the
// year four); nothing when none does.
std::optional<std::string> read_import_date(std::string_view cell);

// An amount cell without "$" and "," and trimmed, read as a decimal number
// with an optional sign; 0 when that fails.
double read_import_amount(std::string_view cell);

// One staged row's fields mapped: the transaction (staged as the JSON
// object of its ten members, see mapped_json_text) and its duplicate key.
// Nothing when the date cannot be read.
struct MappedTransaction {
  std::string date, amount, description, category, counterparty, notes, tags, tx_type, original_description, account;
};
struct MappedRow {
  MappedTransaction tx;
  std::string hash;
};
std::optional<MappedRow> map_fields(const std::vector<std::string>& fields, const ColumnMapping& columns);

// Rebuilds the job's staging rows from their fields under `mapping` and
// sets the job's status "mapped". Answers {"ok": true, "job_id",
// "mapped_count", "error_count"} (rows kept, rows dropped for their date).
// Fails with "No staging rows found for job " and the id when the job has
// none, and with the store's text when reading, rewriting or the status
// update fails. The kept rows are written in place and the dropped ones
// deleted in one store transaction; other store calls may run between the
// reading, the rewrite and the status update.
Result<json> apply_mapping(std::string_view job_id, const json& mapping);

}  // namespace wexo::teller::imports
