// The smart analysis result: the one JSON object that a run returns and
// keeps in its cache, and the few figures computed only while it is put
// together (the manual income rows and their correction of the monthly
// summaries, the monthly averages, the potential savings, the planner
// summary).
//
// Every function is pure and thread-safe and never fails: missing or
// ill-typed members count as 0 or fall back as each says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/json.h"

namespace wexo::teller::smart {

// The planner income row of one manual income source: "name", "merchant"
// (its "normalized_token"), "amount" and "monthly_amount" (the monthly
// equivalent), "frequency" (default "monthly"), "base_amount", "confidence"
// 1.0, "source" "manual", "source_id", "category" "Income", "subcategory"
// (default "Salary").
json build_manual_income_row(const json& source);

// The sum of the sources' monthly equivalents.
double manual_monthly_income(const std::vector<json>& sources);

// `summaries` with `manual_total` added to every month's "income", and
// "net" and "savings_rate" recomputed; unchanged unless it is an object and
// `manual_total` is above 0.
json apply_manual_income(json summaries, double manual_total);

// The monthly averages of "income" and "expenses", each rounded to cents;
// both 0 without months.
struct MonthlyAverages {
  double revenue = 0;
  double expense = 0;
};
MonthlyAverages monthly_averages(const json& summaries);

// The money text of what could be saved in a year: the yearly cost of every
// cancellable recurring charge, the fees' total and the small frequent
// charges' yearly total.
std::string compute_potential_savings(const json& recurring, const json& fees, const json& drip_spending);

// Everything a run hands to the assembly.
struct AnalysisParts {
  json recurring, suspicious, spending, price_hikes, drip_spending, fees, duplicates;
  json merchant_map;
  json monthly_summaries;  // compute_monthly_summaries over the updated classifications
  std::vector<json> income_rows;     // detected and manual, in their final order
  std::vector<json> recurring_rows;
  std::size_t income_stream_count = 0;
  json snapshot_totals;  // the snapshot's "totals"
  std::size_t transaction_count = 0;
  std::size_t new_transactions_classified = 0;
};

// The result object (13 keys) of `parts`, with `manual_sources` applied to
// the monthly summaries.
json assemble_analysis_result(AnalysisParts parts, const std::vector<json>& manual_sources);

}  // namespace wexo::teller::smart
