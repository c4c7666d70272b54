/**
 * How the smart insights screen shows each kind of insight (icon, label and
 * tint), the configured-provider check and the sums of its cards.
 */

import { Insight } from '../../core/finance/finance-results';
import { LlmSettings } from '../../core/native/commands';

export type Tint = 'red' | 'orange' | 'emerald' | 'blue' | 'amber' | 'violet' | 'none';

export interface InsightType {
  icon: string;
  label: string;
  tint: Tint;
}

const TYPES: Readonly<Record<string, InsightType>> = {
  subscription_audit: { icon: 'credit-card', label: 'Subscription', tint: 'blue' },
  bill_alternative: { icon: 'trending-down', label: 'Alternative', tint: 'blue' },
  category_optimization: { icon: 'pie-chart', label: 'Spending', tint: 'amber' },
  habit_reduction: { icon: 'coffee', label: 'Habit', tint: 'amber' },
  insurance_comparison: { icon: 'shield', label: 'Insurance', tint: 'orange' },
  refinance_opportunity: { icon: 'bank', label: 'Refinance', tint: 'orange' },
  cheaper_alternative: { icon: 'shopping-cart', label: 'Savings', tint: 'blue' },
  cash_flow_alert: { icon: 'alert-circle', label: 'Cash Flow', tint: 'red' },
  fee_waste: { icon: 'money-remove-02', label: 'Fees', tint: 'red' },
  savings_opportunity: { icon: 'piggy-bank', label: 'Opportunity', tint: 'emerald' },
  seasonal_trend: { icon: 'calendar-01', label: 'Seasonal', tint: 'violet' },
  emergency_fund: { icon: 'hourglass', label: 'Emergency', tint: 'red' },
  debt_optimization: { icon: 'chart-decrease', label: 'Debt', tint: 'orange' },
  cash_flow_timing: { icon: 'time-04', label: 'Timing', tint: 'emerald' },
  dining_intelligence: { icon: 'restaurant-01', label: 'Dining', tint: 'amber' },
  impulse_pattern: { icon: 'alert-01', label: 'Impulse', tint: 'red' },
  medical_hsa: { icon: 'medical-file', label: 'Medical', tint: 'violet' },
  pet_expense: { icon: 'dog-01', label: 'Pet', tint: 'violet' },
  charitable_giving: { icon: 'gift', label: 'Giving', tint: 'emerald' },
  warranty_tracker: { icon: 'clock-01', label: 'Warranty', tint: 'violet' },
  side_hustle: { icon: 'briefcase-01', label: 'Side Hustle', tint: 'violet' },
};

const OTHER: InsightType = { icon: 'lightbulb', label: 'Insight', tint: 'none' };

export function insightType(type: unknown): InsightType {
  return typeof type === 'string' && Object.hasOwn(TYPES, type) ? TYPES[type] : OTHER;
}

/** The colour classes of a tint family; none for "none". */
export function tintClasses(tint: Tint): string {
  return tint === 'none' ? '' : `bg-${tint}-50 text-${tint}-600 dark:bg-${tint}-500/10 dark:text-${tint}-400`;
}

/** Whether any provider key of the settings is stored (a non-empty text). */
export function llmConfigured(settings: LlmSettings | null | undefined): boolean {
  const keys = settings?.provider_keys;
  if (typeof keys !== 'object' || keys === null) return false;
  return Object.values(keys).some((key) => typeof key === 'string' && key !== '');
}

const amountOf = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** The sums of the potential monthly and yearly savings of every insight. */
export function savingsTotals(insights: readonly Insight[]): { monthly: number; annual: number } {
  return insights.reduce(
    (sums, insight) => ({
      monthly: sums.monthly + amountOf(insight.potential_savings_monthly),
      annual: sums.annual + amountOf(insight.potential_savings_annual),
    }),
    { monthly: 0, annual: 0 },
  );
}

/** The insights whose title, detail or type label holds the search text, in any case. */
export function searchInsights(insights: readonly Insight[], query: string): Insight[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return [...insights];
  return insights.filter((insight) =>
    [insight.title, insight.detail, insightType(insight.type).label].some(
      (text) => typeof text === 'string' && text.toLowerCase().includes(needle),
    ),
  );
}
