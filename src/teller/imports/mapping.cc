#include "teller/imports/mapping.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "common/calendar.h"
#include "common/money.h"
#include "common/text.h"
#include "teller/cache/imports.h"
#include "teller/imports/fingerprint.h"
#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {
namespace {

// One accepted way of writing a date: the order of its three numbers and
// their separator.
enum class Part { Year, Month, Day };
struct DateLayout {
  Part parts[3];
  char separator;
};

constexpr DateLayout kDateLayouts[] = {
    {{Part::Year, Part::Month, Part::Day}, '-'},
    {{Part::Month, Part::Day, Part::Year}, '/'},
    {{Part::Month, Part::Day, Part::Year}, '-'},
    {{Part::Day, Part::Month, Part::Year}, '/'},
};

// The digits at the start of `text` (at least `min`, at most `max`) as a
// number, consumed; nothing otherwise.
std::optional<int> take_number(std::string_view& text, std::size_t min, std::size_t max) {
  std::size_t n = 0;
  int value = 0;
  while (n < text.size() && n < max && is_ascii_digit(text[n])) value = value * 10 + (text[n++] - '0');
  if (n < min) return std::nullopt;
  text.remove_prefix(n);
  return value;
}

std::optional<std::string> read_with_layout(std::string_view text, const DateLayout& layout) {
  int year = 0, month = 0, day = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (text.empty() || text.front() != layout.separator) return std::nullopt;
      text.remove_prefix(1);
    }
    const bool is_year = layout.parts[i] == Part::Year;
    const auto number = take_number(text, is_year ? 4 : 1, is_year ? 4 : 2);
    if (!number) return std::nullopt;
    (is_year ? year : layout.parts[i] == Part::Month ? month : day) = *number;
  }
  if (!text.empty()) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  return format_date(date);
}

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

std::optional<std::string> read_import_date(std::string_view cell) {
  const std::string_view text = trim(cell);
  for (const DateLayout& layout : kDateLayouts) {
    if (auto date = read_with_layout(text, layout)) return date;
  }
  return std::nullopt;
}

double read_import_amount(std::string_view cell) {
  std::string text;
  for (const char c : cell) {
    if (c != '$' && c != ',') text += c;
  }
  return parse_decimal(trim(text)).value_or(0);
}

std::optional<MappedRow> map_fields(const std::vector<std::string>& fields, const ColumnMapping& columns) {
  auto date = read_import_date(cell(fields, columns.date));
  if (!date) return std::nullopt;
  double amount = read_import_amount(cell(fields, columns.amount));
  const std::string type = cell(fields, columns.tx_type);
  if (columns.tx_type) amount = ascii_lower(type) == "debit" ? -std::fabs(amount) : std::fabs(amount);
  if (amount == 0) amount = 0;  // no "-0.00"
  const std::string description(trim(cell(fields, columns.description)));
  const std::string original = cell(fields, columns.original_description);
  // Without a counterparty column the row's payee is the name the file shows
  // for it, as a bank names the counterparty beside its own description line;
  // the file's original bank line stands in only when that name is missing.
  std::string counterparty = cell(fields, columns.counterparty);
  if (counterparty.empty()) counterparty = description.empty() ? original : description;

  MappedRow row;
  row.hash = fingerprint(*date, description, amount);
  row.tx = {.date = std::move(*date),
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

Result<json> apply_mapping(std::string_view job_id, const json& mapping) {
  auto staged = cache::get_import_staging_fields(job_id);
  if (!staged) return std::move(staged).take_error();
  if (staged->empty()) return fail("No staging rows found for job " + std::string(job_id));

  const ColumnMapping columns = read_column_mapping(mapping);
  std::vector<cache::StagingRow> rows;
  rows.reserve(staged->size());
  std::int64_t errors = 0;
  for (const cache::StagedFields& row : *staged) {
    auto mapped = map_fields(row.fields, columns);
    if (!mapped) {
      ++errors;
      continue;
    }
    cache::StagingRow staging;
    staging.row_no = row.row_no;
    staging.raw_json = raw_json_text(row.fields);
    staging.normalized_hash = std::move(mapped->hash);
    staging.mapped_tx_json = mapped_json_text(mapped->tx);
    rows.push_back(std::move(staging));
  }

  // The kept rows are written in place and the dropped ones deleted, in one
  // store transaction.
  if (Status rewritten = cache::rewrite_import_staging_rows(job_id, rows); !rewritten) {
    return std::move(rewritten).take_error();
  }
  if (Status updated = cache::update_import_job_status(job_id, "mapped"); !updated) {
    return std::move(updated).take_error();
  }
  return json{{"ok", true}, {"job_id", job_id}, {"mapped_count", rows.size()}, {"error_count", errors}};
}

}  // namespace wexo::teller::imports
