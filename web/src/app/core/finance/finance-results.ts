/**
 * The finance results that the shared cache holds, as far as the page reads
 * them. The cache publishes each native result unchanged; these types name
 * the fields that its getters and the finance screens read, and let every
 * other field through.
 */

import { AnomalyInsight } from '../native/commands';
import { ForecastDay, RecurringEvent } from '../../shared/charts/timeline-chart/forecast-day';

/** One linked account on the dashboard; balances are decimal texts. */
export interface DashboardAccount {
  id: string;
  name: string;
  type: string;
  subtype: string;
  last_four: string;
  institution: string;
  enrollment_id: string;
  balance_available: string | null;
  balance_ledger: string | null;
  /** True when the stored balance stood in for a failed live one. */
  balance_stale?: boolean;
  [field: string]: unknown;
}

export interface DashboardTransaction {
  id: string;
  account_id: string;
  /** Decimal text with the bank's sign. */
  amount: string;
  /** "YYYY-MM-DD". */
  date: string;
  category: string;
  description: string;
  status: string;
  counterparty_name: string;
  merchant_display_name?: string;
  [field: string]: unknown;
}

/** An account whose live refresh failed. */
export interface FailedAccount {
  id: string;
  name: string;
  last_four: string;
  institution: string;
  error: string;
}

/** The dashboard, live from the bank or (`from_cache`) from the local store. */
export interface Dashboard {
  accounts: DashboardAccount[];
  transactions: DashboardTransaction[];
  failed_accounts: FailedAccount[];
  from_cache?: boolean;
  [field: string]: unknown;
}

/** One month of the analysis. */
export interface MonthSummary {
  income: number;
  expenses: number;
  net: number;
  /** Whole percent; null when the month's income is not above 0. */
  savings_rate: number | null;
  spending_by_category: { category: string; amount: number }[];
  spending_by_subcategory: { category: string; subcategory: string; amount: number }[];
  /** Seven numbers, Monday first. */
  weekday_spending: number[];
  [field: string]: unknown;
}

/** The planner's totals inside the analysis. */
export interface PlannerSummary {
  income_source_count: number;
  total_monthly_income: number;
  recurring_count: number;
  total_monthly_recurring: number;
  total_monthly_subscriptions: number;
  total_variable_spend: number;
  estimated_free_cash: number;
  avg_revenue: number;
  avg_expense: number;
  [field: string]: unknown;
}

/** The full transaction analysis. */
export interface SmartAnalysis {
  /** Keyed by "YYYY-MM". */
  monthly_summaries?: Record<string, MonthSummary>;
  planner?: { summary?: PlannerSummary; [field: string]: unknown };
  [field: string]: unknown;
}

/** One money-saving insight. */
export interface Insight {
  type: string;
  title: string;
  detail: string;
  action: string;
  amount_involved: number;
  potential_savings_monthly: number;
  potential_savings_annual: number;
  confidence: 'high' | 'medium' | 'low';
  description?: string;
  potential_savings?: number;
  [field: string]: unknown;
}

export interface InsightsResult {
  insights: Insight[];
  [field: string]: unknown;
}

export interface AnomaliesResult {
  insights: AnomalyInsight[];
}

/** A day where the balance comes under pressure, or a forecast's lowest day. */
export interface PressurePoint {
  date: string;
  predicted_balance: number;
  lower_bound: number;
  /** The events of the days at most three days around it. */
  converging_events: RecurringEvent[];
  /** "critical", "danger", "warning"; a lowest day may also be "ok". */
  severity: string;
  /** Advice; empty for a lowest day. */
  suggestion: string;
}

export interface ForecastSummary {
  total_predicted_income: number;
  total_predicted_spending: number;
  total_recurring_committed: number;
  discretionary_budget: number;
  biggest_expense_date: string;
  biggest_expense_amount: number;
  biggest_expense_merchant: string;
  lowest_balance_date: string;
  lowest_balance_amount: number;
}

export interface ForecastModelMetadata {
  transaction_count: number;
  history_span_days: number;
  recurring_charges_detected: number;
  income_sources_detected: number;
  signal_count: number;
  confidence_level: 'low' | 'medium' | 'high';
  /** Local "YYYY-MM-DDTHH:MM:SS" of the computation. */
  last_sync: string;
}

/** The balance forecast (`simulator_forecast`), published unchanged; dollars rounded to cents. */
export interface ForecastResult {
  timeline: ForecastDay[];
  starting_balance: number;
  ending_balance_predicted: number;
  ending_balance_upper: number;
  ending_balance_lower: number;
  pressure_points: PressurePoint[];
  monthly_burn_rate: number;
  daily_burn_rate: number;
  safe_to_spend_today: number;
  /** Null when the balance is not positive or not falling. */
  days_until_zero: number | null;
  summary: ForecastSummary;
  model_metadata: ForecastModelMetadata;
}

/** One day of the forecast (`simulator_forecast_at`). */
export interface ForecastAtDay {
  date: string;
  predicted_balance: number;
  upper_bound: number;
  lower_bound: number;
  events: RecurringEvent[];
  confidence: 'low' | 'medium' | 'high';
}

/** The verdict of a purchase decision. */
export type DecisionVerdict =
  | 'Comfortable'
  | { Tight: { tight_dates: string[] } }
  | { Risky: { lowest_balance: number; lowest_date: string } }
  | { CantAfford: { negative_date: string; shortfall: number } };

/** Whether a purchase is affordable (`simulator_decide`). */
export interface DecisionResult {
  verdict: DecisionVerdict;
  current_balance: number;
  balance_after_purchase: number;
  lowest_balance_before: PressurePoint;
  lowest_balance_after: PressurePoint;
  days_of_runway_before: number;
  days_of_runway_after: number;
  forecast_without: ForecastDay[];
  forecast_with: ForecastDay[];
  suggestion: string;
  better_date: string | null;
  better_date_balance: number | null;
}

export type ScenarioType =
  | 'CancelSubscription'
  | 'CancelCategory'
  | 'AddExpense'
  | 'InvestInstead'
  | 'ReduceSpending'
  | 'IncomeChange'
  | 'SwitchToAnnual';

/** A what-if scenario as `simulator_what_if` reads it; absent fields may be left out or null. */
export interface WhatIfScenario {
  direction: 'Backward' | 'Forward';
  scenario_type: ScenarioType;
  merchant?: string | null;
  category?: string | null;
  amount?: number | null;
  frequency?: string | null;
  /** Backward only: "YYYY-MM-DD" in the past. */
  start_date?: string | null;
  /** Forward only. */
  horizon_days?: number | null;
  /** Yearly return in percent, for InvestInstead. */
  investment_return_pct?: number | null;
}

export interface SimpleTransaction {
  merchant: string;
  /** The transaction's effect on the balance. */
  amount: number;
  category: string;
  /** False when the scenario removes it. */
  included: boolean;
}

export interface HistoricalDay {
  date: string;
  balance: number;
  transactions: SimpleTransaction[];
}

export interface SuggestedCut {
  category: string;
  current_monthly: number;
  suggested_monthly: number;
  cut_amount: number;
  cut_pct: number;
}

/** The answer to one what-if scenario (`simulator_what_if`). */
export interface WhatIfResult {
  /** The scenario as received, every field present (null when absent). */
  scenario: Required<WhatIfScenario>;
  direction: 'Backward' | 'Forward';
  actual_timeline: HistoricalDay[];
  alternate_timeline: HistoricalDay[];
  baseline_forecast: ForecastDay[];
  modified_forecast: ForecastDay[];
  total_actual_spent: number;
  total_alternate_spent: number;
  difference: number;
  investment_value: number | null;
  annualized_impact: number;
  monthly_impact: number;
  months_in_window: number;
  goes_negative: string | null;
  suggested_cuts: SuggestedCut[];
  insight: string;
}

/** One ready-made scenario of `simulator_scenarios`. */
export interface SuggestedScenario {
  label: string;
  detail: string;
  scenario: WhatIfScenario;
  annual_impact: number;
  source: 'duplicate_services' | 'drip_spending' | 'spending_category' | 'subscription';
}

/** The money-saving levers of the history (`simulator_scenarios`); money texts are "$0.00" form. */
export interface SimulatorScenarios {
  cancellable_subscriptions: {
    merchant: string | null;
    display_name: string;
    amount: string | null;
    frequency: string | null;
    annual_cost: string | null;
  }[];
  duplicate_services: { functional_group: string | null; services: unknown[] | null; potential_savings: string | null }[];
  drip_habits: {
    merchant: string | null;
    monthly_total: string | null;
    annual_total: string | null;
    frequency_per_month: string | null;
  }[];
  top_spending_categories: { category: string | null; monthly_amount: string; monthly_amount_raw: number }[];
  income_sources: { source: string; amount: number; frequency: string }[];
  suggested_scenarios: SuggestedScenario[];
}

/**
 * The financial plan (`financial_plan_generate`), nine sections. Numbers that
 * are not finite arrive as null. A section the model wrote in neither the
 * plan's nor its own strict shape may carry other fields, hence the index
 * signatures.
 */
export interface FinancialPlan {
  summary: string;
  monthly_savings_target: {
    total: number | null;
    emergency_portion: number | null;
    goals_portion: number | null;
    retirement_portion: number | null;
    rationale: string;
    [field: string]: unknown;
  };
  investment_allocation: PlanAllocation[];
  action_items: PlanActionItem[];
  debt_strategy: {
    approach: 'Avalanche' | 'Snowball' | 'N/A';
    monthly_payment: number | null;
    details: string;
    [field: string]: unknown;
  };
  savings_plan: {
    emergency_fund_target: number | null;
    emergency_fund_monthly: number | null;
    emergency_fund_months_to_goal: number;
    details: string;
    [field: string]: unknown;
  };
  goal_funding: PlanGoalRow[];
  retirement_projection: {
    projected_balance: number | null;
    projected_balance_low: number | null;
    projected_balance_high: number | null;
    monthly_retirement_income: number | null;
    recommended_contribution: number | null;
    /** 0 to 100. */
    readiness_score: number | null;
    details: string;
    actions: string[];
    [field: string]: unknown;
  };
  risk_assessment: {
    /** 1 to 100. */
    score: number;
    label: 'Excellent' | 'Good' | 'Fair' | 'Needs Work' | 'Critical';
    factors: string[];
    [field: string]: unknown;
  };
}

/** One investment vehicle of the plan; `percent` of the invested money. */
export interface PlanAllocation {
  vehicle: string;
  percent: number | null;
  monthly_amount: number | null;
  rationale: string;
}

/** One step of the plan, priority 1 first. */
export interface PlanActionItem {
  priority: number;
  title: string;
  details: string;
  timeline: 'This week' | 'This month' | 'Next 3 months' | 'Next 6 months';
}

/** How one goal is funded; `projected_completion` is "N months" or "Not scheduled". */
export interface PlanGoalRow {
  goal: string;
  monthly_allocation: number | null;
  projected_completion: string;
  details: string;
}

/** One goal as the plan reads it (`goals_json` is the JSON text of an array of these). */
export interface PlanGoal {
  name: string;
  target: number;
  saved: number;
  monthly?: number;
}

/** The retirement data (`retirement_json` is its JSON text); ages are whole years. */
export interface PlanRetirement {
  current_age?: number;
  target_age?: number;
  savings?: number;
  monthly_contribution?: number;
  employer_match?: number;
}
