// The cash-flow simulator's records: the forecast with its days, pressure
// points, summary and metadata; the purchase decision; the what-if scenario
// and its result; and the records that never leave the native side (the
// spending profile, a parsed recurring charge, an injected event, the
// purchase question). IncomeStream lives with its detector
// (detectors/income_streams.h).
//
// Money is a double in dollars; where a field says "cents" its producer
// rounds it with round_cents. Dates are "YYYY-MM-DD" text unless said
// otherwise. The JSON forms are in records_json.h.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "teller/detectors/income_streams.h"

namespace wexo::teller::simulator {

// `value` rounded to cents, halves away from zero.
double round_cents(double value);

// The smallest whole number not below `value`, clamped to 0 ..
// 4,294,967,295 (NaN gives 0), where a plain cast could overflow.
std::uint32_t ceil_to_u32(double value);

// ---------------------------------------------------------------------------
// Enumerations, written as their variant names.

enum class SignalType {
  UpcomingBill,
  PriceChange,
  TrialExpiring,
  RefundPending,
  LargeUpcomingCharge,
  TravelEvent,
  SocialEvent,
  PaydayExpected,
  WarrantyExpiring,
  SubscriptionRenewal,
};

enum class ScenarioType {
  CancelSubscription,
  CancelCategory,
  AddExpense,
  InvestInstead,
  ReduceSpending,
  IncomeChange,
  SwitchToAnnual,
};

enum class WhatIfDirection { Backward, Forward };

// ---------------------------------------------------------------------------
// The forecast.

// One charge or income that falls on a forecast day.
struct RecurringEvent {
  std::string merchant{};      // the charge's or the income stream's merchant key
  std::string display_name{};  // the profile's display name for a charge; the key for an income
  double amount = 0;         // one occurrence, positive, not rounded
  std::string frequency{};
  std::string category{};  // "Income" for an income
  bool is_income = false;
  bool is_essential = false;
  bool cancellable = false;
};

// An outside hint about money expected on a day. Nothing builds one yet, so
// every signal list is empty; the forecast still honours them.
struct FinancialSignal {
  SignalType signal_type = SignalType::UpcomingBill;
  std::string source{};
  std::optional<std::string> date{};
  std::optional<double> amount{};
  std::optional<std::string> merchant{};
  std::string title{};
  std::string detail{};
  float confidence = 0;  // weight of the amount
  std::optional<std::string> raw_id{};
};

// RefundPending and PaydayExpected bring money in; every other type takes it out.
bool is_incoming(SignalType type);

// One day of a forecast; the first day is tomorrow.
struct ForecastDay {
  std::string date{};
  double predicted_balance = 0;   // end of the day, cents
  double upper_bound = 0;         // cents
  double lower_bound = 0;         // cents
  double predicted_income = 0;    // cents
  double predicted_spending = 0;  // cents
  std::vector<RecurringEvent> recurring_events{};  // incomes first, then charges
  std::vector<FinancialSignal> signals{};
  bool is_pressure_point = false;  // the unrounded lower bound is below the threshold
};

// A day on which the balance comes under pressure, or a forecast's lowest day.
struct PressurePoint {
  std::string date{};
  double predicted_balance = 0;
  double lower_bound = 0;
  std::vector<RecurringEvent> converging_events{};
  std::string severity{};  // "critical", "danger", "warning", or "ok" for a lowest day
  std::string suggestion{};
};

struct ForecastSummary {
  double total_predicted_income = 0;
  double total_predicted_spending = 0;
  double total_recurring_committed = 0;
  double discretionary_budget = 0;
  std::string biggest_expense_date{};
  double biggest_expense_amount = 0;
  std::string biggest_expense_merchant{};
  std::string lowest_balance_date{};
  double lowest_balance_amount = 0;
};

struct ModelMetadata {
  std::uint64_t transaction_count = 0;
  std::uint32_t history_span_days = 0;
  std::uint64_t recurring_charges_detected = 0;
  std::uint64_t income_sources_detected = 0;
  std::uint64_t signal_count = 0;
  std::string confidence_level{};  // "low", "medium", "high"
  std::string last_sync{};         // local "%Y-%m-%dT%H:%M:%S"
};

struct ForecastResult {
  std::vector<ForecastDay> timeline{};
  double starting_balance = 0;
  double ending_balance_predicted = 0;
  double ending_balance_upper = 0;
  double ending_balance_lower = 0;
  std::vector<PressurePoint> pressure_points{};
  double monthly_burn_rate = 0;
  double daily_burn_rate = 0;
  double safe_to_spend_today = 0;
  std::optional<std::uint32_t> days_until_zero{};
  ForecastSummary summary{};
  ModelMetadata model_metadata{};
};

// ---------------------------------------------------------------------------
// The purchase decision.

struct Comfortable {};
struct Tight {
  std::vector<std::string> tight_dates{};
};
struct Risky {
  double lowest_balance = 0;
  std::string lowest_date{};
};
struct CantAfford {
  std::string negative_date{};
  double shortfall = 0;
};
using DecisionVerdict = std::variant<Comfortable, Tight, Risky, CantAfford>;

struct DecisionResult {
  DecisionVerdict verdict{};
  double current_balance = 0;
  double balance_after_purchase = 0;
  PressurePoint lowest_balance_before{};
  PressurePoint lowest_balance_after{};
  std::uint32_t days_of_runway_before = 0;
  std::uint32_t days_of_runway_after = 0;
  std::vector<ForecastDay> forecast_without{};
  std::vector<ForecastDay> forecast_with{};
  std::string suggestion{};
  std::optional<std::string> better_date{};
  std::optional<double> better_date_balance{};
};

// The purchase question.
struct DecisionQuery {
  std::optional<std::string> date{};
  std::optional<std::string> description{};
  std::optional<std::string> recurring{};  // a frequency label
  double amount = 0;                     // leaves on each occurrence
};

// An extra cash-flow event of a forecast.
struct InjectedEvent {
  std::string description{};
  std::optional<std::string> frequency{};  // absent: once
  double amount = 0;                     // spent on each occurrence; negative adds money
  std::chrono::year_month_day date{};      // the day, or the first occurrence
};

// ---------------------------------------------------------------------------
// What-if scenarios.

struct WhatIfScenario {
  WhatIfDirection direction = WhatIfDirection::Forward;
  ScenarioType scenario_type = ScenarioType::CancelSubscription;
  std::optional<std::string> merchant{};
  std::optional<std::string> category{};
  std::optional<double> amount{};
  std::optional<std::string> frequency{};
  std::optional<std::string> start_date{};
  std::optional<std::uint32_t> horizon_days{};
  std::optional<double> investment_return_pct{};
};

// The forecast's length in days when a request names none.
inline constexpr std::uint32_t kDefaultHorizonDays = 90;

struct SimpleTransaction {
  std::string merchant{};
  double amount = 0;  // effect on the balance
  std::string category{};
  bool included = true;
};

struct HistoricalDay {
  std::string date{};
  double balance = 0;  // end of the day, cents
  std::vector<SimpleTransaction> transactions{};
};

struct SuggestedCut {
  std::string category{};
  double current_monthly = 0;
  double suggested_monthly = 0;
  double cut_amount = 0;
  double cut_pct = 0;
};

struct WhatIfResult {
  WhatIfScenario scenario{};
  WhatIfDirection direction = WhatIfDirection::Forward;
  std::vector<HistoricalDay> actual_timeline{};
  std::vector<HistoricalDay> alternate_timeline{};
  std::vector<ForecastDay> baseline_forecast{};
  std::vector<ForecastDay> modified_forecast{};
  double total_actual_spent = 0;
  double total_alternate_spent = 0;
  double difference = 0;
  std::optional<double> investment_value{};
  double annualized_impact = 0;
  double monthly_impact = 0;
  std::uint32_t months_in_window = 0;
  std::optional<std::string> goes_negative{};
  std::vector<SuggestedCut> suggested_cuts{};
  std::string insight{};
};

// ---------------------------------------------------------------------------
// Native-only records.

// One running recurring charge, read from the recurring-charge detector.
struct ParsedRecurringCharge {
  std::string merchant{};
  std::string display_name{};  // the profile's, or the merchant key
  std::string frequency{};
  std::string category{};
  std::string last_charged{};  // the anchor of is_due
  std::string next_expected{};
  double amount = 0;
  bool is_essential = false;
  bool cancellable = true;
};

// Everyday discretionary spending of the last 180 days.
struct SpendingProfile {
  double base_daily = 0;
  double std_dev = 0;
  std::array<double, 7> weekday_factors{1, 1, 1, 1, 1, 1, 1};  // Monday first
  std::array<double, 12> month_factors{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // January first
  double trend_per_day = 0;
  double recent_daily_mean = 0;
};

}  // namespace wexo::teller::simulator
