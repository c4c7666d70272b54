/**
 * The twelve analyses below the report's charts, each computed on its own:
 * a failure empties that analysis alone (`guarded`).
 */

import { DashboardAccount, MonthSummary, SmartAnalysis } from '../../core/finance/finance-results';
import { firstNonEmpty } from '../../core/finance/account-fields';
import { moneyText } from '../../core/finance/money-text';
import { ResolvedIcon } from '../../shared/merchant-icon/merchant-icon.service';
import {
  DuplicateRow,
  FlaggedRow,
  IncomeSourceRow,
  PriceHikeRow,
  RecurringRow,
  duplicateRows,
  feeRows,
  feeTotals,
  incomeSourceRows,
  moreCount,
  plannerTotals,
  priceHikeRows,
  recurringRows,
  suspiciousRows,
} from './detector-rows';
import {
  LEFT_OUT_CATEGORIES,
  Metrics,
  ReportTransaction,
  cents,
  coefficientOfVariation,
  decimal,
  expenseOf,
  incomeOf,
  largestFirst,
  merchantText,
  perText,
  summaryOf,
  sumBy,
} from './report-data';
import { MerchantTotal, merchantTotals } from './report-figures';
import { monthDayText, monthKeyFrom, monthYearText, monthsOf, shortMonthName } from './report-periods';

/** `compute()`, or `empty` when it throws: one analysis failing leaves the others standing. */
export function guarded<T>(name: string, compute: () => T, empty: T): T {
  try {
    return compute();
  } catch (err) {
    console.error(`[Reports] ${name} failed:`, err);
    return empty;
  }
}

/** "name ($12.50)". */
const named = ([name, amount]: [string, number]) => `${name} (${moneyText(amount)})`;

/** One decimal and "%". */
export const percentText = (value: number) => `${value.toFixed(1)}%`;

// ---- 1. Category Deep Dive ----------------------------------------------------

export interface CategoryRow {
  category: string;
  total: number;
  share: string;
  subcategories: string[];
  merchants: string[];
}

export function categoryDeepDive(
  transactions: readonly ReportTransaction[],
  summaries: Record<string, MonthSummary>,
  resolve: (text: string) => ResolvedIcon,
): CategoryRow[] {
  const totals = new Map<string, number>();
  const subcategories = new Map<string, Map<string, number>>();
  for (const month of monthsOf(transactions)) {
    const summary = summaryOf(summaries, month);
    if (!summary) continue;
    for (const { category, amount } of summary.spending_by_category ?? []) {
      totals.set(category, (totals.get(category) ?? 0) + decimal(amount));
    }
    for (const { category, subcategory, amount } of summary.spending_by_subcategory ?? []) {
      const inner = subcategories.get(category) ?? new Map<string, number>();
      inner.set(subcategory, (inner.get(subcategory) ?? 0) + decimal(amount));
      subcategories.set(category, inner);
    }
  }
  if (totals.size === 0) for (const [category, amount] of sumBy(transactions, (tx) => tx.category, expenseOf)) totals.set(category, amount);

  const merchants = new Map<string, Map<string, number>>();
  for (const tx of transactions) {
    const spent = expenseOf(tx);
    if (spent === 0) continue;
    const inner = merchants.get(tx.category) ?? new Map<string, number>();
    const name = resolve(merchantText(tx)).displayName;
    inner.set(name, (inner.get(name) ?? 0) + spent);
    merchants.set(tx.category, inner);
  }

  const all = [...totals.values()].reduce((s, v) => s + v, 0);
  return largestFirst(totals).map(([category, total]) => ({
    category,
    total,
    share: percentText(all === 0 ? 0 : (total / all) * 100),
    subcategories: largestFirst(subcategories.get(category) ?? new Map()).slice(0, 5).map(named),
    merchants: largestFirst(merchants.get(category) ?? new Map()).slice(0, 3).map(named),
  }));
}

// ---- 2. Recurring & Subscriptions Audit ------------------------------------------

export interface RecurringAudit {
  charges: RecurringRow[];
  /** Recurring charges as a share of income, in percent; 0 without income. */
  recurringShare: number;
  priceHikes: PriceHikeRow[];
  duplicates: DuplicateRow[];
}

export const EMPTY_RECURRING: RecurringAudit = { charges: [], recurringShare: 0, priceHikes: [], duplicates: [] };

export function recurringAudit(analysis: SmartAnalysis | null): RecurringAudit {
  const planner = plannerTotals(analysis);
  return {
    charges: recurringRows(analysis),
    recurringShare: planner.income === 0 ? 0 : (planner.recurring / planner.income) * 100,
    priceHikes: priceHikeRows(analysis),
    duplicates: duplicateRows(analysis),
  };
}

// ---- 3. Cash Flow Timing -------------------------------------------------------

export interface WeekFlow {
  week: string;
  inflow: number;
  outflow: number;
  net: number;
}

export interface CashFlowTiming {
  weeks: WeekFlow[];
  incomeTiming: IncomeSourceRow[];
  heavyDays: { day: string; amount: number }[];
}

export const EMPTY_CASH_FLOW: CashFlowTiming = { weeks: [], incomeTiming: [], heavyDays: [] };

/** Week 1 to 4 of the month: days 1–7, 8–14, 15–21, and 22 to the month's end. */
function bucketOf(date: string): number {
  return Math.min(4, Math.ceil(Number(date.slice(8, 10)) / 7));
}

export function cashFlowTiming(transactions: readonly ReportTransaction[], analysis: SmartAnalysis | null): CashFlowTiming {
  // One pass, each week's sums taken in the transactions' order.
  const inflows = [0, 0, 0, 0, 0];
  const outflows = [0, 0, 0, 0, 0];
  for (const tx of transactions) {
    const n = bucketOf(tx.date);
    inflows[n] += incomeOf(tx);
    outflows[n] += expenseOf(tx);
  }
  const weeks =
    transactions.length === 0
      ? []
      : [1, 2, 3, 4].map((n) => {
          const inflow = cents(inflows[n]);
          const outflow = cents(outflows[n]);
          return { week: `Week ${n}`, inflow, outflow, net: cents(inflow - outflow) };
        });
  const heavyDays = largestFirst(sumBy(transactions, (tx) => tx.date, expenseOf))
    .slice(0, 5)
    .map(([date, amount]) => ({ day: monthDayText(date), amount }));
  return { weeks, incomeTiming: incomeSourceRows(analysis), heavyDays };
}

// ---- 4. Merchant Intelligence --------------------------------------------------------

export interface MerchantIntelligence {
  merchants: (MerchantTotal & { average: number })[];
  /** The five largest merchants' share of all spending, in percent. */
  topFiveShare: number;
}

export const EMPTY_MERCHANTS: MerchantIntelligence = { merchants: [], topFiveShare: 0 };

export function merchantIntelligence(transactions: readonly ReportTransaction[], resolve: (text: string) => ResolvedIcon): MerchantIntelligence {
  const merchants = merchantTotals(transactions, resolve).map((m) => ({ ...m, average: m.total / m.count }));
  const all = merchants.reduce((s, m) => s + m.total, 0);
  const topFive = merchants.slice(0, 5).reduce((s, m) => s + m.total, 0);
  return { merchants, topFiveShare: all === 0 ? 0 : (topFive / all) * 100 };
}

// ---- 5. Year-over-Year Comparison ------------------------------------------------------

export interface YearOverYearRow {
  month: string;
  thisIncome: number;
  thisExpenses: number;
  lastIncome: number;
  lastExpenses: number;
  incomeChange: number;
  expenseChange: number;
}

const changePct = (now: number, before: number) => (before > 0 ? ((now - before) / before) * 100 : 0);

/**
 * This calendar year against the last, month by month, for the months that
 * either year has a summary of; a change needs last year's figure above 0.
 */
export function yearOverYear(summaries: Record<string, MonthSummary>, now: Date): YearOverYearRow[] {
  const year = now.getFullYear();
  const rows: YearOverYearRow[] = [];
  for (let m = 1; m <= 12; m++) {
    const mm = String(m).padStart(2, '0');
    const current = summaryOf(summaries, `${year}-${mm}`);
    const last = summaryOf(summaries, `${year - 1}-${mm}`);
    if (!current && !last) continue;
    const row = {
      month: shortMonthName(`${year}-${mm}`),
      thisIncome: decimal(current?.income),
      thisExpenses: decimal(current?.expenses),
      lastIncome: decimal(last?.income),
      lastExpenses: decimal(last?.expenses),
    };
    // A month this year has not summarised (yet) has no change: -100 % would read as a collapse.
    rows.push({
      ...row,
      incomeChange: current ? changePct(row.thisIncome, row.lastIncome) : 0,
      expenseChange: current ? changePct(row.thisExpenses, row.lastExpenses) : 0,
    });
  }
  return rows;
}

// ---- 6. Income Analysis --------------------------------------------------------------

export interface IncomeAnalysis {
  sources: IncomeSourceRow[];
  trend: { month: string; income: number }[];
  /** The coefficient of variation of the months with income, in percent. */
  stability: number;
}

export const EMPTY_INCOME: IncomeAnalysis = { sources: [], trend: [], stability: 0 };

export function incomeAnalysis(analysis: SmartAnalysis | null, summaries: Record<string, MonthSummary>): IncomeAnalysis {
  const months = Object.keys(summaries).sort();
  const trend = months.map((month) => ({ month: monthYearText(month), income: decimal(summaries[month].income) }));
  const earning = trend.map((t) => t.income).filter((income) => income > 0);
  return { sources: incomeSourceRows(analysis), trend, stability: coefficientOfVariation(earning) };
}

// ---- 7. Budget Variance -------------------------------------------------------------------

export interface BudgetRow {
  category: string;
  budgeted: number;
  actual: number;
  variance: number;
  /** Actual as a percentage of the budget. */
  progress: number;
}

/** The category rows of a `budget_month_get` answer (inside its `data`, or at the top), or an empty list. */
export function budgetCategories(answer: unknown): Record<string, unknown>[] {
  const record = answer as { data?: { categories?: unknown } | null; categories?: unknown } | null;
  const rows = record?.data?.categories ?? record?.categories;
  return Array.isArray(rows) ? rows.filter((row) => typeof row === 'object' && row !== null) : [];
}

/** The current month's budgets against its spending per category, largest spending first. */
export function budgetVariance(budget: readonly Record<string, unknown>[], currentMonth: MonthSummary | null): BudgetRow[] {
  const actual = new Map<string, number>();
  for (const { category, amount } of currentMonth?.spending_by_category ?? []) actual.set(category, (actual.get(category) ?? 0) + decimal(amount));
  const rows: BudgetRow[] = [];
  for (const row of budget) {
    const budgeted = decimal(row['budgeted'] ?? row['amount']);
    if (!(budgeted > 0)) continue;
    const category = firstNonEmpty(row['category'] as string, row['name'] as string) ?? 'Unknown';
    const spent = actual.get(category) ?? 0;
    rows.push({ category, budgeted, actual: spent, variance: budgeted - spent, progress: (spent / budgeted) * 100 });
  }
  return rows.sort((a, b) => b.actual - a.actual);
}

// ---- 8. Financial Health Scorecard -----------------------------------------------------------

export type Grade = 'A' | 'B' | 'C' | 'D';

export interface HealthMetric {
  name: string;
  grade: Grade;
  value: string;
  detail: string;
}

/** The grade of `value` against three thresholds, higher better (`atLeast`) or lower better. */
function grade(value: number, thresholds: readonly [number, number, number], higherIsBetter: boolean): Grade {
  const grades: Grade[] = ['A', 'B', 'C'];
  for (let i = 0; i < 3; i++) {
    if (higherIsBetter ? value >= thresholds[i] : value <= thresholds[i]) return grades[i];
  }
  return 'D';
}

const DETAILS = {
  savings: ['Excellent - above 20% target', 'Good - aim for 20%', 'Fair - try to increase savings', 'Spending exceeds income'],
  stability: ['Very stable spending', 'Fairly consistent', 'Some variability', 'Highly variable spending'],
  emergency: ['Strong safety net', 'Adequate - aim for 6 months', 'Low - build up reserves', 'Critical - prioritize saving'],
} as const;
const detailOf = (details: readonly string[], g: Grade) => details['ABCD'.indexOf(g)];

export interface HealthInputs {
  period: Metrics;
  summaries: Record<string, MonthSummary>;
  analysis: SmartAnalysis | null;
  totalBalance: number;
  fees: readonly FlaggedRow[];
}

export function healthScorecard({ period, summaries, analysis, totalBalance, fees }: HealthInputs): HealthMetric[] {
  const metrics: HealthMetric[] = [];
  const savings = grade(period.savingsRate, [20, 10, 0], true);
  metrics.push({ name: 'Savings Rate', grade: savings, value: percentText(period.savingsRate), detail: detailOf(DETAILS.savings, savings) });

  const spent = Object.values(summaries)
    .map((s) => decimal(s.expenses))
    .filter((e) => e > 0);
  if (spent.length >= 2) {
    const cv = coefficientOfVariation(spent);
    const g = grade(cv, [10, 20, 35], false);
    metrics.push({ name: 'Expense Stability', grade: g, value: `${cv.toFixed(1)}% CV`, detail: detailOf(DETAILS.stability, g) });
  }

  const planner = plannerTotals(analysis);
  const base = planner.avgExpense > 0 ? planner.avgExpense : period.expenses;
  if (base > 0) {
    const months = totalBalance / base;
    const g = grade(months, [6, 3, 1], true);
    metrics.push({ name: 'Emergency Fund', grade: g, value: `${months.toFixed(1)} months`, detail: detailOf(DETAILS.emergency, g) });
  }

  if (planner.income > 0) {
    const burden = (planner.recurring / planner.income) * 100;
    metrics.push({
      name: 'Subscription Burden',
      grade: grade(burden, [10, 20, 35], false),
      value: percentText(burden),
      detail: `${moneyText(planner.recurring)}/mo in recurring charges`,
    });
  }

  const feeTotal = feeTotals(analysis, fees);
  metrics.push({
    name: 'Fee Exposure',
    grade: grade(feeTotal.total, [0, 25, 100], false),
    value: moneyText(feeTotal.total),
    detail: feeTotal.total === 0 ? 'No fees detected' : `${feeTotal.count} fee transaction(s)`,
  });
  return metrics;
}

// ---- 9. Spending Anomalies -------------------------------------------------------------------

export interface SpendingAnomalies {
  suspicious: FlaggedRow[];
  fees: FlaggedRow[];
  /** How many flagged charges and fees the analysis left out of the lists. */
  moreSuspicious: number;
  moreFees: number;
}

export function spendingAnomalies(analysis: SmartAnalysis | null): SpendingAnomalies {
  return {
    suspicious: suspiciousRows(analysis),
    fees: feeRows(analysis),
    moreSuspicious: moreCount(analysis, 'suspicious'),
    moreFees: moreCount(analysis, 'fees'),
  };
}

// ---- 10. Net Worth Trend ---------------------------------------------------------------------

export interface NetWorthAccount {
  name: string;
  type: string;
  institution: string;
  /** Negative for a liability. */
  balance: number;
}

export interface NetWorthTrend {
  assets: number;
  liabilities: number;
  netWorth: number;
  accounts: NetWorthAccount[];
}

export const EMPTY_NET_WORTH: NetWorthTrend = { assets: 0, liabilities: 0, netWorth: 0, accounts: [] };

/** A credit card, a credit line or a loan. */
function isLiability(account: DashboardAccount): boolean {
  const type = String(account.type ?? '').toLowerCase();
  const subtype = String(account.subtype ?? '').toLowerCase();
  return type === 'credit' || type === 'loan' || subtype === 'credit_card' || subtype === 'line_of_credit';
}

export function netWorthTrend(accounts: readonly DashboardAccount[]): NetWorthTrend {
  let assets = 0;
  let liabilities = 0;
  const rows = accounts.map((account) => {
    const liability = isLiability(account);
    const balanceText = liability
      ? firstNonEmpty(account.balance_ledger, account.balance_available)
      : firstNonEmpty(account.balance_available, account.balance_ledger);
    const balance = decimal(balanceText);
    if (liability) liabilities += Math.abs(balance);
    else assets += balance;
    return {
      name: firstNonEmpty(account.name) ?? 'Unknown',
      type: firstNonEmpty(account.type) ?? 'Unknown',
      institution: typeof account.institution === 'string' ? account.institution : '',
      balance: liability ? -Math.abs(balance) : balance,
    };
  });
  return { assets, liabilities, netWorth: assets - liabilities, accounts: rows.sort((a, b) => b.balance - a.balance) };
}

// ---- 11. Tax Prep Summary ---------------------------------------------------------------------

/** The groups a tax preparer asks about, in the order in which a category is matched. */
export const TAX_GROUPS = ['Medical', 'Healthcare', 'Charity & Gifts', 'Gifts & Donations', 'Education', 'Business', 'Business Services'] as const;

/** The first tax group whose name contains the category or is contained in it (case ignored), or null. */
export function taxGroupOf(category: string): string | null {
  const lower = category.toLowerCase();
  if (lower === '') return null;
  return TAX_GROUPS.find((group) => group.toLowerCase().includes(lower) || lower.includes(group.toLowerCase())) ?? null;
}

export interface TaxRow {
  category: string;
  total: number;
  count: number;
}

export function taxPrepSummary(transactions: readonly ReportTransaction[]): TaxRow[] {
  const rows = new Map<string, TaxRow>();
  const groupOf = perText(taxGroupOf);
  for (const tx of transactions) {
    const spent = expenseOf(tx);
    const group = spent > 0 ? groupOf(tx.category) : null;
    if (!group) continue;
    const row = rows.get(group) ?? { category: group, total: 0, count: 0 };
    row.total += spent;
    row.count++;
    rows.set(group, row);
  }
  return [...rows.values()].sort((a, b) => b.total - a.total);
}

// ---- 12. Spending Forecast ----------------------------------------------------------------------

export interface ForecastRow {
  category: string;
  average: number;
  current: number;
  projected: number;
}

export interface SpendingForecast {
  rows: ForecastRow[];
  projectedTotal: number;
  currentTotal: number;
}

/** Next month per category from the three latest summary months; null with fewer than three. */
export function spendingForecast(summaries: Record<string, MonthSummary>, now: Date): SpendingForecast | null {
  const months = Object.keys(summaries).sort();
  if (months.length < 3) return null;
  const amounts = new Map<string, number[]>();
  for (const month of months.slice(-3)) {
    for (const { category, amount } of summaries[month].spending_by_category ?? []) {
      if (LEFT_OUT_CATEGORIES.has(category)) continue;
      amounts.set(category, [...(amounts.get(category) ?? []), decimal(amount)]);
    }
  }
  const current = new Map<string, number>();
  for (const { category, amount } of summaryOf(summaries, monthKeyFrom(now, 0))?.spending_by_category ?? []) {
    current.set(category, (current.get(category) ?? 0) + decimal(amount));
  }
  const rows = [...amounts].map(([category, values]) => {
    const average = values.reduce((s, v) => s + v, 0) / values.length;
    return { category, average, current: current.get(category) ?? 0, projected: average };
  });
  rows.sort((a, b) => b.projected - a.projected);
  return {
    rows,
    projectedTotal: rows.reduce((s, r) => s + r.projected, 0),
    currentTotal: rows.reduce((s, r) => s + r.current, 0),
  };
}
