#include "teller/exports/export_csv.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/calendar.h"
#include "teller/cache/advanced_query.h"
#include "teller/exports/layouts.h"

namespace wexo::teller::exports {
namespace {

using WriteLayout = Result<std::string> (*)(const json& scope, std::chrono::year_month_day today);

struct Layout {
  std::string_view export_type;
  WriteLayout write;
};

constexpr Layout kLayouts[] = {
    {"transactions", [](const json& scope, std::chrono::year_month_day) { return cache::export_transactions_csv(scope); }},
    {"bills_calendar", [](const json& scope, std::chrono::year_month_day) { return bills_calendar_csv(scope); }},
    {"monthly_summary", [](const json& scope, std::chrono::year_month_day) { return monthly_summary_csv(scope); }},
    {"budget_vs_actual", [](const json& scope, std::chrono::year_month_day) { return budget_vs_actual_csv(scope); }},
    {"networth_timeline", networth_timeline_csv},
};

// The number of records after the header: line feeds outside quoted fields,
// less one for the header. A doubled quote inside a quoted field leaves
// and re-enters the quotes at once, so it does not change the state.
std::uint64_t count_rows(std::string_view csv) {
  std::uint64_t records = 0;
  bool quoted = false;
  for (char c : csv) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\n' && !quoted) {
      ++records;
    }
  }
  return records > 0 ? records - 1 : 0;
}

}  // namespace

Result<json> export_csv(const json& scope) {
  const auto today = parse_date(local_date_today());
  if (!today) return fail("Cannot read today's date");  // local_date_today always writes a valid date
  return export_csv_on(scope, *today);
}

Result<json> export_csv_on(const json& scope, std::chrono::year_month_day today) {
  const std::string export_type = text_member(scope, "export_type", "transactions");
  for (const Layout& layout : kLayouts) {
    if (layout.export_type != export_type) continue;
    auto csv = layout.write(scope, today);
    if (!csv) return std::move(csv).take_error();
    const std::uint64_t rows = count_rows(*csv);
    json answer{{"ok", true}, {"csv_data", std::move(*csv)}, {"row_count", rows}};
    // The transactions layout holds at most the newest kMaxTransactionRows: the answer says how many matched.
    if (export_type == "transactions" && rows >= cache::kMaxTransactionRows) {
      auto matched = cache::count_transactions_advanced(scope);
      if (!matched) return std::move(matched).take_error();
      if (static_cast<std::uint64_t>(*matched) > rows) answer["matched_count"] = *matched;
    }
    return answer;
  }
  return fail("Unknown export_type: " + export_type);
}

}  // namespace wexo::teller::exports
