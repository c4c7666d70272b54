/*
 * Reads a JSON column mapping into column indices, maps one record's cells to a transaction or a
 * reason, and counts how many staged rows of a job map. apply_mapping joins the columns with the
 * job's layout into one StagedReading, maps the rows block by block, adds up the blocks' errors
 * and then keeps the mapping as text. The mapped rows themselves are discarded there; only the
 * counts remain.
 */
#include "teller/imports/mapping.h"

#include <utility>

#include "common/text.h"
#include "teller/cache/imports.h"
#include "teller/imports/file_layout.h"
#include "teller/imports/fingerprint.h"
#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {
namespace {

// The JSON library holds a non-negative number parsed from text as unsigned, but one built from a
// signed C++ integer as signed, hence the two tests. 3 gives 3; -1, 1.5 and "3" give nothing.
std::optional<std::size_t> column_member(const json& mapping, std::string_view key) {
  if (!mapping.is_object()) return std::nullopt;
  const auto it = mapping.find(key);
  if (it == mapping.end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<std::size_t>();
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::size_t>(it->get<std::int64_t>());
  return std::nullopt;
}

// An unmapped column and a row too short to reach the column both give empty text, so map_fields
// needs no range checks of its own.
std::string cell(const std::vector<std::string>& fields, std::optional<std::size_t> column) {
  if (!column || *column >= fields.size()) return {};
  return fields[*column];
}

}  // namespace

// The fallback also covers a member that is present but unusable: {"amount_col": -1} reads column
// 1. The indices are not compared with the file's width here.
ColumnMapping read_column_mapping(const json& mapping) {
  ColumnMapping columns;
  columns.date = column_member(mapping, "date_col").value_or(0);
  columns.amount = column_member(mapping, "amount_col").value_or(1);
  columns.description = column_member(mapping, "description_col").value_or(2);
  columns.category = column_member(mapping, "category_col");
  columns.tx_type = column_member(mapping, "transaction_type_col");
  columns.counterparty = column_member(mapping, "counterparty_col");
  columns.notes = column_member(mapping, "notes_col");
  columns.tags = column_member(mapping, "tags_col");
  columns.original_description = column_member(mapping, "original_description_col");
  columns.account = column_member(mapping, "account_col");
  return columns;
}

MappedRow map_fields(const std::vector<std::string>& fields, const ColumnMapping& columns,
                     const MappingFormats& formats) {
  MappedRow row;
  CellReading date = read_date_cell(cell(fields, columns.date), formats.date);
  const CellReading read_amount = read_amount_cell(cell(fields, columns.amount), formats.amount);
  const std::string description(trim(cell(fields, columns.description)));
  // The first failing check names the reason, in the order date, amount, description. Returning
  // here also guards the dereferences of both readings below.
  row.error = !date.value ? date.error : !read_amount.value ? read_amount.error : description.empty() ? "no description" : "";
  if (!row.error.empty()) return row;
  // The amount is signed as text: read_amount_cell writes it with two
  // decimals and without "-0.00".
  std::string amount = std::move(*read_amount.value);
  // This is a view into `amount`. The assignment below builds its new text completely before
  // replacing the old one, so the view is still valid when read there, but it must not be used
  // after that.
  const std::string_view absolute = std::string_view(amount).substr(amount.starts_with('-') ? 1 : 0);
  const std::string type = cell(fields, columns.tx_type);
  if (columns.tx_type) {
    const bool zero = absolute.find_first_not_of("0.") == std::string_view::npos;
    // Once a type column is mapped, the amount's own sign no longer counts: "debit" in any letter
    // case makes it negative, and any other text, even empty, makes it positive. So "4.50" with
    // "Debit" gives "-4.50", "-4.50" with "credit" gives "4.50", and a zero stays unsigned.
    amount = (ascii_lower(type) == "debit" && !zero ? "-" : "") + std::string(absolute);
  }
  const std::string original = cell(fields, columns.original_description);
  // Without a counterparty column the row's payee is the name the file shows
  // for it, as a bank names the counterparty beside its own description line;
  // the file's original bank line stands in only when that name is missing.
  std::string counterparty = cell(fields, columns.counterparty);
  if (counterparty.empty()) counterparty = description.empty() ? original : description;

  row.tx = {.date = std::move(*date.value),
            .amount = std::move(amount),
            .description = description,
            .category = cell(fields, columns.category),
            .counterparty = std::move(counterparty),
            .notes = cell(fields, columns.notes),
            .tags = cell(fields, columns.tags),
            .tx_type = type,
            .original_description = original,
            .account = std::string(trim(cell(fields, columns.account)))};
  return row;
}

// fingerprint_of_cents hashes the amount text as given, so this relies on map_fields having left
// two decimals; only the minus has to be cut off.
std::string duplicate_key(const MappedTransaction& tx) {
  const std::string_view amount = tx.amount;
  return fingerprint_of_cents(tx.date, tx.description, amount.substr(amount.starts_with('-') ? 1 : 0));
}

std::string column_mapping_text(const ColumnMapping& columns) {
  // These names must match the ones read_column_mapping looks up, or a kept mapping would read
  // back with fallback or unmapped columns.
  const std::pair<const char*, const std::optional<std::size_t>*> members[] = {
      {"date_col", &columns.date},
      {"amount_col", &columns.amount},
      {"description_col", &columns.description},
      {"category_col", &columns.category},
      {"transaction_type_col", &columns.tx_type},
      {"counterparty_col", &columns.counterparty},
      {"notes_col", &columns.notes},
      {"tags_col", &columns.tags},
      {"original_description_col", &columns.original_description},
      {"account_col", &columns.account},
  };
  json mapping = json::object();
  for (const auto& [key, column] : members) {
    if (*column) mapping[key] = **column;
  }
  return mapping.dump();
}

Result<json> apply_mapping(std::string_view job_id, const json& mapping, const cache::ImportProgress& progress) {
  auto reading = job_reading(job_id);
  if (!reading) return std::move(reading).take_error();
  const ColumnMapping columns = read_column_mapping(mapping);
  // A job without a kept reading is mapped with the default layout, a comma and no special column
  // formats.
  const StagedReading mapped = reading_of(*reading ? std::move((*reading)->layout) : FileLayout{}, columns);

  auto counted = work_on_staged_blocks<std::int64_t>(
      job_id,
      [&mapped](const std::vector<cache::StagingRow>& block) {
        // Each block counts into its own variable and only reads `mapped`; `fields` is reused from
        // row to row to spare allocations.
        std::int64_t errors = 0;
        std::vector<std::string> fields;
        for (const cache::StagingRow& row : block) errors += map_record(mapped, row.record_text, fields).error.empty() ? 0 : 1;
        return errors;
      },
      progress);
  if (!counted) return std::move(counted).take_error();
  const std::int64_t rows = counted->rows;
  std::int64_t errors = 0;
  for (const std::int64_t block_errors : counted->results) errors += block_errors;
  if (rows == 0) return fail("No staging rows found for job " + std::string(job_id));
  // The mapping is kept only after the rows have been read, so a failed reading leaves the job's
  // earlier mapping as it was.
  if (Status kept = cache::set_import_job_mapping(job_id, column_mapping_text(columns)); !kept) {
    return std::move(kept).take_error();
  }
  // Rows with a reason do not fail the call: 10 rows with 3 errors answer 7 and 3, and even a job
  // whose rows all fail answers "ok" with a mapped count of 0.
  return json{{"ok", true}, {"job_id", job_id}, {"mapped_count", rows - errors}, {"error_count", errors}};
}

}  // namespace wexo::teller::imports
