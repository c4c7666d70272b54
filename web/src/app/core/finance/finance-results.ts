/**
 * The finance results that the shared cache holds, as far as the page reads
 * them. The cache publishes each native result unchanged; these types name
 * the fields that its getters and the finance screens read, and let every
 * other field through.
 */

import { AnomalyInsight } from '../native/commands';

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

/** The balance forecast, published unchanged. */
export interface ForecastResult {
  [field: string]: unknown;
}
