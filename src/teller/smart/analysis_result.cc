/*
 * Joins the findings of one analysis run into a single JSON object and works out the last figures
 * that depend on several of them. Manual income is converted to a monthly total and added to each
 * month's summary first; the averages are then taken from the corrected months, so they include
 * it. Potential savings are added up from the recurring charges, the fees and the small frequent
 * charges. The functions share no state and pass everything through arguments and return values.
 */
#include "teller/smart/analysis_result.h"

#include <cmath>
#include <optional>

#include "common/money.h"
#include "teller/smart/planner_rows.h"

namespace wexo::teller::smart {
namespace {

double cents(double value) { return round_to(value, 2); }

std::string frequency_of(const json& source) { return text_member(source, "frequency", "monthly"); }

std::optional<std::string_view> money_text(const json& object, std::string_view key) {
  return find_text(object, key);
}

// The money text under object.summary.key read by parse_money; "0" when absent.
double summary_money(const json& detector, std::string_view key) {
  // contains() is asked first because operator[] on a const json requires the key to exist.
  const json* summary = detector.is_object() && detector.contains("summary") ? &detector["summary"] : nullptr;
  if (!summary) return 0;
  return parse_money(money_text(*summary, key).value_or("0"));
}

}  // namespace

json build_manual_income_row(const json& source) {
  const double amount = number_member(source, "amount", 0);
  const std::string frequency = frequency_of(source);
  // Fills both "amount" and "monthly_amount", so the row can be sorted among detected income,
  // while "base_amount" keeps the figure as it was entered.
  const double monthly = monthly_equivalent(frequency, amount);
  const std::string subcategory = text_member(source, "subcategory");
  return json{
      {"name", text_member(source, "name")},
      {"merchant", text_member(source, "normalized_token")},
      {"amount", monthly},
      {"monthly_amount", monthly},
      {"frequency", frequency},
      {"base_amount", amount},
      {"confidence", 1.0},
      {"source", "manual"},
      {"source_id", text_member(source, "source_id")},
      {"category", "Income"},
      {"subcategory", subcategory.empty() ? std::string("Salary") : subcategory},
  };
}

// Uses the same default frequency and conversion as build_manual_income_row, so the total agrees
// with the monthly amounts of the rows.
double manual_monthly_income(const std::vector<json>& sources) {
  double total = 0;
  for (const json& source : sources) total += monthly_equivalent(frequency_of(source), number_member(source, "amount", 0));
  return total;
}

json apply_manual_income(json summaries, double manual_total) {
  // Written as a negated comparison so that a NaN total also leaves the summaries untouched.
  if (!summaries.is_object() || !(manual_total > 0)) return summaries;
  for (auto& [month, data] : summaries.items()) {
    if (!data.is_object()) continue;
    // Read before "income" is overwritten below. The function adds to what is stored, so applying
    // it twice to the same summaries would count the manual income twice.
    const double income = manual_total + number_member(data, "income", 0);
    const double expenses = number_member(data, "expenses", 0);
    data["income"] = cents(income);
    data["net"] = cents(income - expenses);
    if (income > 0) {
      // A whole percentage, negative when expenses exceed income. With 3000 manual, 1000 stored
      // income and 3000 expenses, income is 4000, net is 1000 and the rate is 25.
      data["savings_rate"] = static_cast<std::int64_t>(std::round((income - expenses) / income * 100.0));
    } else {
      // A negative stored income can outweigh the manual total; a rate has no meaning then, so it
      // is null.
      data["savings_rate"] = nullptr;
    }
  }
  return summaries;
}

MonthlyAverages monthly_averages(const json& summaries) {
  // Also keeps the division by the number of months away from zero.
  if (!summaries.is_object() || summaries.empty()) return {};
  double income = 0;
  double expenses = 0;
  for (const auto& [month, data] : summaries.items()) {
    income += number_member(data, "income", 0);
    expenses += number_member(data, "expenses", 0);
  }
  // Every month counts in the divisor, even one without figures: incomes of 4000 and none average
  // 2000.
  const double n = static_cast<double>(summaries.size());
  return {cents(income / n), cents(expenses / n)};
}

std::string compute_potential_savings(const json& recurring, const json& fees, const json& drip_spending) {
  double total = 0;
  if (recurring.is_object() && recurring.contains("recurring_charges") && recurring["recurring_charges"].is_array()) {
    for (const json& charge : recurring["recurring_charges"]) {
      if (!charge.is_object()) continue;
      const auto cancellable = charge.find("cancellable");
      // Only a JSON true counts. A missing flag, or the text "true", leaves the charge out of the
      // savings.
      if (cancellable == charge.end() || !cancellable->is_boolean() || !cancellable->get<bool>()) continue;
      total += parse_money(money_text(charge, "annual_cost").value_or("0"));
    }
  }
  // Taken from the fees' summary rather than their list, so shortening the list for display does
  // not lower the savings.
  total += summary_money(fees, "total_amount");
  total += summary_money(drip_spending, "total_annual");
  return fmt_money(total);
}

json assemble_analysis_result(AnalysisParts parts, const std::vector<json>& manual_sources) {
  json summaries = apply_manual_income(std::move(parts.monthly_summaries), manual_monthly_income(manual_sources));
  const MonthlyAverages averages = monthly_averages(summaries);

  // Stays 0 unless the detector's summary holds a whole number that is not negative; text and
  // fractions are ignored.
  std::int64_t recurring_count = 0;
  if (parts.recurring.is_object() && parts.recurring.contains("summary")) {
    const json& summary = parts.recurring["summary"];
    if (summary.is_object() && summary.contains("count")) {
      const json& count = summary["count"];
      if (count.is_number_unsigned()) recurring_count = count.get<std::int64_t>();
      if (count.is_number_integer() && count.get<std::int64_t>() >= 0) recurring_count = count.get<std::int64_t>();
    }
  }
  const auto total = [&](std::string_view key) { return row_number(parts.snapshot_totals, key); };
  json planner_summary = {
      {"income_source_count", parts.income_stream_count},
      {"total_monthly_income", total("monthly_income_total")},
      {"recurring_count", recurring_count},
      {"total_monthly_recurring", total("monthly_recurring_total")},
      {"total_monthly_subscriptions", total("monthly_subscription_total")},
      {"total_variable_spend", total("variable_spend_total")},
      {"estimated_free_cash", total("estimated_free_cash")},
      {"avg_revenue", averages.revenue},
      {"avg_expense", averages.expense},
  };
  // Has to be built before the return statement, which moves the recurring charges, fees and small
  // frequent charges that the savings are computed from.
  json summary = {
      {"potential_annual_savings", compute_potential_savings(parts.recurring, parts.fees, parts.drip_spending)},
      {"transaction_count", parts.transaction_count},
      {"new_transactions_classified", parts.new_transactions_classified},
  };
  return json{
      {"recurring", std::move(parts.recurring)},
      {"suspicious", std::move(parts.suspicious)},
      {"spending", std::move(parts.spending)},
      {"price_hikes", std::move(parts.price_hikes)},
      {"drip_spending", std::move(parts.drip_spending)},
      {"fees", std::move(parts.fees)},
      {"duplicates", std::move(parts.duplicates)},
      {"merchant_profiles", std::move(parts.merchant_map)},
      {"monthly_summaries", std::move(summaries)},
      {"avg_revenue", averages.revenue},
      {"avg_expense", averages.expense},
      {"planner",
       {{"income_sources", std::move(parts.income_rows)},
        {"recurring_charges", std::move(parts.recurring_rows)},
        {"summary", std::move(planner_summary)}}},
      {"summary", std::move(summary)},
  };
}

}  // namespace wexo::teller::smart
