/**
 * Pure readings of the cached finance results: the figures that several
 * screens need and that the cache's getters answer.
 */

import { Dashboard, DashboardAccount, MonthSummary, PlannerSummary, SmartAnalysis } from './finance-results';

/** "YYYY-MM" of a date in local time. */
function monthKeyOf(date: Date): string {
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}`;
}

/** "YYYY-MM" of `now` in local time. */
export function currentMonthKey(now: Date = new Date()): string {
  return monthKeyOf(now);
}

/** "YYYY-MM" of the first day of the month before `now` (December of the year before in January). */
export function previousMonthKey(now: Date = new Date()): string {
  return monthKeyOf(new Date(now.getFullYear(), now.getMonth() - 1, 1));
}

/** The analysis's summary of month `key` ("YYYY-MM"), or null. */
export function monthSummary(analysis: SmartAnalysis | null, key: string): MonthSummary | null {
  const summaries = analysis?.monthly_summaries;
  return summaries && Object.hasOwn(summaries, key) ? summaries[key] : null;
}

/** The months the analysis summarises, in time order ("YYYY-MM" sorts as text); empty without one. */
export function monthKeys(analysis: SmartAnalysis | null): string[] {
  return Object.keys(analysis?.monthly_summaries ?? {}).sort();
}

/** The planner's totals of the analysis, or null. */
export function plannerSummary(analysis: SmartAnalysis | null): PlannerSummary | null {
  return analysis?.planner?.summary ?? null;
}

/** A credit card, a credit line or a loan: its balance is owed. */
export function isDebtAccount(account: Pick<DashboardAccount, 'type' | 'subtype'>): boolean {
  return account.type === 'credit' || account.type === 'loan' || account.subtype === 'credit_card';
}

/** A balance text read as a number; text that is no number counts 0 rather than spoiling the sum. */
function amountOf(text: string | number | null | undefined): number {
  const value = Number(text ?? '0');
  return Number.isFinite(value) ? value : 0;
}

/**
 * What an account adds to the total: a debt account minus its ledger balance
 * (else its available balance), any other account its available balance
 * (else its ledger balance).
 */
export function accountBalance(account: DashboardAccount): number {
  if (isDebtAccount(account)) return -Math.abs(amountOf(account.balance_ledger ?? account.balance_available));
  return amountOf(account.balance_available ?? account.balance_ledger);
}

/** The sum over the dashboard's accounts; 0 without a dashboard. */
export function totalBalance(dashboard: Dashboard | null): number {
  return (dashboard?.accounts ?? []).reduce((sum, account) => sum + accountBalance(account), 0);
}

/**
 * `live` with each transaction's category as `stored` lists it: the bank's
 * accounts and rows stay as they came, the categories follow the store's
 * classifications. A row that the stored dashboard does not list keeps its own.
 */
export function withStoredCategories(live: Dashboard, stored: Dashboard): Dashboard {
  const categories = new Map<string, string>();
  for (const tx of stored.transactions ?? []) categories.set(tx.id, tx.category);
  return {
    ...live,
    transactions: (live.transactions ?? []).map((tx) => {
      const category = categories.get(tx.id);
      return category === undefined || category === tx.category ? tx : { ...tx, category };
    }),
  };
}
