#include "teller/imports/mapping.h"

#include <cmath>
#include <utility>

#include "common/money.h"
#include "common/text.h"
#include "teller/cache/imports.h"
#include "teller/imports/file_layout.h"
#include "teller/imports/fingerprint.h"
#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {
namespace {

std::optional<std::size_t> column_member(const json& mapping, std::string_view key) {
  if (!mapping.is_object()) return std::nullopt;
  const auto it = mapping.find(key);
  if (it == mapping.end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<std::size_t>();
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::size_t>(it->get<std::int64_t>());
  return std::nullopt;
}

std::string cell(const std::vector<std::string>& fields, std::optional<std::size_t> column) {
  if (!column || *column >= fields.size()) return {};
  return fields[*column];
}

}  // namespace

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
  row.error = !date.value ? date.error : !read_amount.value ? read_amount.error : description.empty() ? "no description" : "";
  if (!row.error.empty()) return row;
  double amount = parse_decimal(*read_amount.value).value_or(0);
  const std::string type = cell(fields, columns.tx_type);
  if (columns.tx_type) amount = ascii_lower(type) == "debit" ? -std::fabs(amount) : std::fabs(amount);
  if (amount == 0) amount = 0;  // no "-0.00"
  const std::string original = cell(fields, columns.original_description);
  // Without a counterparty column the row's payee is the name the file shows
  // for it, as a bank names the counterparty beside its own description line;
  // the file's original bank line stands in only when that name is missing.
  std::string counterparty = cell(fields, columns.counterparty);
  if (counterparty.empty()) counterparty = description.empty() ? original : description;

  row.hash = fingerprint(*date.value, description, amount);
  row.tx = {.date = std::move(*date.value),
            .amount = format_fixed(amount, 2),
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

Result<json> apply_mapping(std::string_view job_id, const json& mapping, const cache::ImportProgress& progress) {
  auto layout_text = cache::get_import_job_layout(job_id);
  if (!layout_text) return std::move(layout_text).take_error();
  const FileLayout layout = layout_from_text(layout_text->value_or(""));
  const ColumnMapping columns = read_column_mapping(mapping);
  const MappingFormats formats{layout.format_of(*columns.date), layout.format_of(*columns.amount)};

  std::int64_t errors = 0;
  auto rows = cache::rewrite_import_staging(
      job_id,
      [&](const cache::StagedFields& staged) {
        MappedRow mapped = map_fields(staged.fields, columns, formats);
        cache::StagingRow row;
        row.row_no = staged.row_no;
        if (!mapped.error.empty()) {
          ++errors;
          row.mapped_tx_json = error_json_text(mapped.error);
        } else {
          row.normalized_hash = std::move(mapped.hash);
          row.mapped_tx_json = mapped_json_text(mapped.tx);
        }
        return row;
      },
      progress);
  if (!rows) return std::move(rows).take_error();
  if (*rows == 0) return fail("No staging rows found for job " + std::string(job_id));
  if (Status updated = cache::update_import_job_status(job_id, "mapped"); !updated) {
    return std::move(updated).take_error();
  }
  return json{{"ok", true}, {"job_id", job_id}, {"mapped_count", *rows - errors}, {"error_count", errors}};
}

}  // namespace wexo::teller::imports
