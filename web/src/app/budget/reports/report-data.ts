/**
 * The report's reading of the dashboard and the analysis: each transaction
 * with its direction (income, expense, or left out), the money texts of the
 * detectors as numbers, and the figures of a set of transactions.
 */

import { DashboardAccount, DashboardTransaction, MonthSummary, SmartAnalysis } from '../../core/finance/finance-results';
import { monthsOf } from './report-periods';

/** Categories that move money between the user's own pots: never income, never spending. */
export const LEFT_OUT_CATEGORIES: ReadonlySet<string> = new Set(['Transfers & Fees', 'Investments']);

/** What the report knows of an account: the account map's entry. */
export interface ReportAccount {
  name: string;
  institution: string;
  lastFour: string;
  type: string;
  subtype: string;
}

/** One dated dashboard transaction as the report reads it. */
export interface ReportTransaction {
  id: string;
  accountId: string;
  /** "YYYY-MM-DD". */
  date: string;
  description: string;
  counterparty: string;
  /** "Uncategorized" when the dashboard gives none. */
  category: string;
  /** The dashboard's amount as a number (0 when it does not read). */
  amount: number;
  /** Money in above 0, money out below 0: the amount with a credit account's sign reversed. */
  flow: number;
  /** Whether the category counts in income and expense figures. */
  counted: boolean;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** A decimal text or number as a number; 0 when it does not read. */
export function decimal(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number.parseFloat(value) : Number.NaN;
  return Number.isFinite(n) ? n : 0;
}

/**
 * A money value of the detectors as a number: a number as it is, or a
 * display text such as "$1,234.50" or "-$5.00" read without its "$" and
 * thousands separators; null when it holds no number.
 */
export function moneyValue(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string') return null;
  const cleaned = value.replace(/[$,\s]/g, '');
  if (!/^[-+]?(\d+\.?\d*|\.\d+)$/.test(cleaned)) return null;
  return Number.parseFloat(cleaned);
}

/** The account map: account id to what the report shows of it. */
export function accountMap(accounts: readonly DashboardAccount[]): Map<string, ReportAccount> {
  const map = new Map<string, ReportAccount>();
  for (const account of accounts) {
    map.set(text(account.id), {
      name: text(account.name),
      institution: text(account.institution),
      lastFour: text(account.last_four),
      type: text(account.type),
      subtype: text(account.subtype),
    });
  }
  return map;
}

/** The dated transactions with their direction; a transaction without a date is dropped. */
export function reportTransactions(
  transactions: readonly DashboardTransaction[],
  accounts: ReadonlyMap<string, ReportAccount>,
): ReportTransaction[] {
  const out: ReportTransaction[] = [];
  for (const tx of transactions) {
    const row = reportTransaction(tx, accounts);
    if (row) out.push(row);
  }
  return out;
}

/** One transaction with its direction, or undefined without a date. */
export function reportTransaction(tx: DashboardTransaction, accounts: ReadonlyMap<string, ReportAccount>): ReportTransaction | undefined {
  const date = text(tx.date);
  if (date === '') return undefined;
  const accountId = text(tx.account_id);
  const amount = decimal(tx.amount);
  // A credit account's bank reports a purchase as a positive amount: the debt grew.
  const credit = (accounts.get(accountId)?.type ?? '').toLowerCase().includes('credit');
  const category = text(tx.category) || 'Uncategorized';
  return {
    id: text(tx.id),
    accountId,
    date,
    description: text(tx.description),
    counterparty: text(tx.counterparty_name),
    category,
    amount,
    flow: credit ? -amount : amount,
    counted: !LEFT_OUT_CATEGORIES.has(category),
  };
}

/** What a transaction brings in: its flow when positive and counted, else 0. */
export function incomeOf(tx: ReportTransaction): number {
  return tx.counted && tx.flow > 0 ? tx.flow : 0;
}

/** What a transaction spends, as a magnitude: when its flow is negative and counted, else 0. */
export function expenseOf(tx: ReportTransaction): number {
  return tx.counted && tx.flow < 0 ? -tx.flow : 0;
}

/** The text that names a transaction's merchant: its description, else its counterparty, else "Unknown". */
export function merchantText(tx: ReportTransaction): string {
  return tx.description || tx.counterparty || 'Unknown';
}

/** `compute` asked once per distinct text: a long history repeats the same dates and categories. */
export function perText<T>(compute: (text: string) => T): (text: string) => T {
  const seen = new Map<string, T>();
  return (text) => {
    if (seen.has(text)) return seen.get(text) as T;
    const value = compute(text);
    seen.set(text, value);
    return value;
  };
}

/** Rounded to the nearest cent. */
export function cents(value: number): number {
  return Math.round(value * 100) / 100;
}

/** The analysis's month summaries, or an empty record. */
export function summariesOf(analysis: SmartAnalysis | null): Record<string, MonthSummary> {
  const summaries = analysis?.monthly_summaries;
  return summaries && typeof summaries === 'object' ? summaries : {};
}

/** The summary of `month`, or null. */
export function summaryOf(summaries: Record<string, MonthSummary>, month: string): MonthSummary | null {
  return Object.hasOwn(summaries, month) ? summaries[month] : null;
}

export interface Metrics {
  income: number;
  expenses: number;
  net: number;
  /** Net as a percentage of income; 0 when income is 0. */
  savingsRate: number;
}

/**
 * The figures of a set of transactions: from the month summaries of the
 * set's months when at least one of them has one, else from the
 * transactions themselves.
 */
export function metricsOf(transactions: readonly ReportTransaction[], summaries: Record<string, MonthSummary>): Metrics {
  let income = 0;
  let expenses = 0;
  let summarised = 0;
  if (transactions.length > 0) {
    for (const month of monthsOf(transactions)) {
      const summary = summaryOf(summaries, month);
      if (!summary) continue;
      summarised++;
      income += decimal(summary.income);
      expenses += decimal(summary.expenses);
    }
  }
  if (summarised === 0) {
    income = 0;
    expenses = 0;
    for (const tx of transactions) {
      income += incomeOf(tx);
      expenses += expenseOf(tx);
    }
  }
  const net = income - expenses;
  return { income, expenses, net, savingsRate: income === 0 ? 0 : (net / income) * 100 };
}

/** Sums `value` per key, keeping the keys in order of first appearance. */
export function sumBy<T>(items: readonly T[], key: (item: T) => string, value: (item: T) => number): Map<string, number> {
  const sums = new Map<string, number>();
  for (const item of items) {
    const amount = value(item);
    if (amount === 0) continue;
    const k = key(item);
    sums.set(k, (sums.get(k) ?? 0) + amount);
  }
  return sums;
}

/** The entries of a map, largest value first (ties keep their order). */
export function largestFirst(sums: ReadonlyMap<string, number>): [string, number][] {
  return [...sums].sort((a, b) => b[1] - a[1]);
}

/** The population standard deviation divided by the mean, in percent; 0 for fewer than two values or a zero mean. */
export function coefficientOfVariation(values: readonly number[]): number {
  if (values.length < 2) return 0;
  const mean = values.reduce((sum, v) => sum + v, 0) / values.length;
  if (mean === 0) return 0;
  const variance = values.reduce((sum, v) => sum + (v - mean) ** 2, 0) / values.length;
  return (Math.sqrt(variance) / mean) * 100;
}
