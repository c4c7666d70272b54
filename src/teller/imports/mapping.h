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
#include "teller/cache/imports.h"
#include "teller/imports/cell_formats.h"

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

// The mapping object of `columns` (its mapped columns only), as text that
// read_column_mapping reads back to the same columns.
std::string column_mapping_text(const ColumnMapping& columns);

// How the mapped date and amount columns write their values (see
// cell_formats.h); the default is the long-standing reading.
struct MappingFormats {
  ColumnFormat date, amount;
};

// One row's fields mapped: the transaction, or, when its date or amount is
// empty or unreadable or its description empty, the reason ("no amount")
// and nothing else.
struct MappedTransaction {
  std::string date, amount, description, category, counterparty, notes, tags, tx_type, original_description, account;
};
struct MappedRow {
  MappedTransaction tx;
  std::string error;
};
MappedRow map_fields(const std::vector<std::string>& fields, const ColumnMapping& columns,
                     const MappingFormats& formats = {});

// The duplicate key (fingerprint) of a mapped transaction: of its date,
// description and signed amount.
std::string duplicate_key(const MappedTransaction& tx);

// Maps every staged row of the job under `mapping`, reading its date and
// amount columns as the file's own values say (kept by the preview), and
// keeps the mapping for the later steps, which map each row as they read
// it; the job's status becomes "mapped". No staged row is rewritten, so a
// row that cannot be stored under this mapping may be mended by another;
// validation lists such rows and the commit leaves them out. Answers
// {"ok": true, "job_id", "mapped_count", "error_count"} (rows mapped, rows
// with a reason). Fails with "No staging rows found for job " and the id
// when the job has none (the mapping is not kept then), and with the
// store's text when reading or keeping fails. `progress` hears of the rows
// done.
Result<json> apply_mapping(std::string_view job_id, const json& mapping, const cache::ImportProgress& progress = {});

}  // namespace wexo::teller::imports
