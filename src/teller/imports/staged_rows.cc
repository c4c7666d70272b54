#include "teller/imports/staged_rows.h"

#include <limits>

#include "teller/cache/imports.h"

namespace wexo::teller::imports {

std::string json_text_or_empty(const json& value) {
  auto text = compact_text(value);
  return text ? std::move(*text) : std::string();
}

Result<std::vector<json>> staged_rows_of(std::string_view job_id) {
  auto rows = cache::get_import_staging_rows(job_id);
  if (!rows) return rows;
  if (rows->empty()) return fail("No staging rows for job " + std::string(job_id));
  return rows;
}

bool is_complete(const json& row) {
  const auto mapped = row.find("mapped");
  if (mapped == row.end() || !mapped->is_object()) return false;
  for (const char* key : {"date", "amount", "description"}) {
    const auto text = find_text(*mapped, key);
    if (!text || text->empty()) return false;
  }
  return true;
}

std::int32_t row_number(const json& row) {
  const auto it = row.find("row_no");
  if (it == row.end() || !it->is_number_integer()) return 0;
  const auto n = it->get<std::int64_t>();
  if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(n);
}

}  // namespace wexo::teller::imports
