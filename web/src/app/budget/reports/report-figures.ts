/**
 * The report's headline figures and chart data for one period: the four
 * cards with their changes, income against expenses, spending by category
 * and by weekday, the top merchants and the summary lines.
 */

import { MonthSummary } from '../../core/finance/finance-results';
import { moneyText } from '../../core/finance/money-text';
import { ResolvedIcon } from '../../shared/merchant-icon/merchant-icon.service';
import {
  Metrics,
  ReportTransaction,
  cents,
  decimal,
  expenseOf,
  incomeOf,
  largestFirst,
  merchantText,
  metricsOf,
  perText,
  summaryOf,
  sumBy,
} from './report-data';
import { WEEKDAY_LABELS, dateRangeText, daySpan, monthSpan, monthYearText, monthsOf, shortMonthName, weekdayIndex } from './report-periods';

/** A card's change against the previous period. */
export interface StatChange {
  /** "+12%", "-4%", "0%". */
  text: string;
  up: boolean;
  good: boolean;
}

export interface StatCard {
  label: string;
  icon: string;
  value: string;
  /** The value's colour: green, red, or the text's own. */
  tone: 'positive' | 'negative' | 'plain';
  sub: string;
  change: StatChange | null;
}

/** The change from `previous` to `current`, or null when `previous` is too small to compare with. */
function change(current: number, previous: number, minimum: number, exclusive: boolean, good: (pct: number) => boolean): StatChange | null {
  const magnitude = Math.abs(previous);
  if (exclusive ? magnitude <= minimum : magnitude < minimum) return null;
  const pct = ((current - previous) / magnitude) * 100;
  const whole = Math.round(pct);
  return { text: `${pct > 0 ? '+' : ''}${whole}%`, up: pct >= 0, good: good(pct) };
}

/**
 * The four headline cards of a period, each titled with `periodLabel`;
 * `previous` is the period before it when that period has transactions.
 */
export function statCards(current: Metrics, previous: Metrics | null, periodLabel: string): StatCard[] {
  const against = (pick: (m: Metrics) => number, good: (pct: number) => boolean, minimum = 0.01, exclusive = false) =>
    previous ? change(pick(current), pick(previous), minimum, exclusive, good) : null;
  return [
    {
      label: 'Income',
      icon: 'money-bag',
      value: moneyText(Math.abs(current.income)),
      tone: 'positive',
      sub: periodLabel,
      change: against((m) => m.income, (pct) => pct >= 0),
    },
    {
      label: 'Expenses',
      icon: 'money-send',
      value: moneyText(Math.abs(current.expenses)),
      tone: 'plain',
      sub: periodLabel,
      change: against((m) => m.expenses, (pct) => pct <= 0),
    },
    {
      label: 'Net Income',
      icon: 'wallet',
      value: moneyText(current.net),
      tone: current.net >= 0 ? 'positive' : 'negative',
      sub: periodLabel,
      change: against((m) => m.net, (pct) => pct >= 0),
    },
    {
      label: 'Savings Rate',
      icon: 'money-jar',
      value: `${current.savingsRate.toFixed(1)}%`,
      tone: current.savingsRate > 0 ? 'positive' : current.savingsRate < 0 ? 'negative' : 'plain',
      sub: periodLabel,
      change: against((m) => m.savingsRate, (pct) => pct >= 0, 0.1, true),
    },
  ];
}

/** The bars of a chart: one label per bar, one list of values per series. */
export interface BarData {
  labels: string[];
  income: number[];
  expenses: number[];
}

/** Income and expenses summed from the transactions, per bucket key, in the order of `keys`. */
function bucketed(transactions: readonly ReportTransaction[], keys: readonly string[], keyOf: (tx: ReportTransaction) => string): { income: number[]; expenses: number[] } {
  const income = sumBy(transactions, keyOf, incomeOf);
  const expenses = sumBy(transactions, keyOf, expenseOf);
  return { income: keys.map((k) => cents(income.get(k) ?? 0)), expenses: keys.map((k) => cents(expenses.get(k) ?? 0)) };
}

/** Week 1 to 5 of the month: the day of the month divided by 7, raised to a whole number. */
export function weekOfMonth(date: string): number {
  return Math.min(5, Math.ceil(Number(date.slice(8, 10)) / 7));
}

/**
 * Income against expenses over the period: one month with its summary as
 * weekday bars (the summary's spending, income from the transactions); one
 * month without as the weeks that have transactions; several months as one
 * pair per month, from the summaries when the analysis has them, labelled
 * with their years when they span more than twelve.
 */
export function incomeVsExpenses(transactions: readonly ReportTransaction[], summaries: Record<string, MonthSummary>): BarData {
  const months = monthsOf(transactions);
  if (months.length === 0) return { labels: [], income: [], expenses: [] };
  if (months.length === 1) {
    const summary = summaryOf(summaries, months[0]);
    if (summary) {
      const days = WEEKDAY_LABELS.map((_, i) => String(i));
      const dayOf = perText((date) => String(weekdayIndex(date)));
      const { income } = bucketed(transactions, days, (tx) => dayOf(tx.date));
      return { labels: [...WEEKDAY_LABELS], income, expenses: WEEKDAY_LABELS.map((_, i) => cents(decimal(summary.weekday_spending?.[i]))) };
    }
    const weeks = [...new Set(transactions.map((tx) => weekOfMonth(tx.date)))].sort((a, b) => a - b).map(String);
    return { labels: weeks.map((w) => `Week ${w}`), ...bucketed(transactions, weeks, (tx) => String(weekOfMonth(tx.date))) };
  }
  const span = monthSpan(transactions);
  // Beyond a year the same month names come again: each label says its year.
  const labels = span.map(span.length > 12 ? monthYearText : shortMonthName);
  if (Object.keys(summaries).length > 0) {
    return {
      labels,
      income: span.map((m) => cents(decimal(summaryOf(summaries, m)?.income))),
      expenses: span.map((m) => cents(decimal(summaryOf(summaries, m)?.expenses))),
    };
  }
  return { labels, ...bucketed(transactions, span, (tx) => tx.date.slice(0, 7)) };
}

/** The period's expenses per category, the `limit` largest, to the cent. */
export function spendingByCategory(transactions: readonly ReportTransaction[], limit = 15): { category: string; amount: number }[] {
  return largestFirst(sumBy(transactions, (tx) => tx.category, expenseOf))
    .slice(0, limit)
    .map(([category, amount]) => ({ category, amount: cents(amount) }));
}

/** Spending Monday to Sunday: the summaries' weekday spending of the period's months, else the transactions'. */
export function spendingByWeekday(transactions: readonly ReportTransaction[], summaries: Record<string, MonthSummary>): number[] {
  const totals = [0, 0, 0, 0, 0, 0, 0];
  let found = false;
  for (const month of monthsOf(transactions)) {
    const weekdays = summaryOf(summaries, month)?.weekday_spending;
    if (!Array.isArray(weekdays)) continue;
    found = true;
    weekdays.slice(0, 7).forEach((value, i) => (totals[i] += decimal(value)));
  }
  if (!found) {
    const dayOf = perText(weekdayIndex);
    for (const tx of transactions) totals[dayOf(tx.date)] += expenseOf(tx);
  }
  return totals.map(cents);
}

/** One merchant of the period's spending, under its resolved display name. */
export interface MerchantTotal {
  name: string;
  total: number;
  count: number;
  /** The first transaction's: domain, icon address, initials and colour. */
  domain: string;
  iconUrl: string;
  initials: string;
  color: string;
  /** The category of the first transaction seen. */
  category: string;
}

/** The period's expenses per resolved merchant, largest total first. */
export function merchantTotals(transactions: readonly ReportTransaction[], resolve: (text: string) => ResolvedIcon): MerchantTotal[] {
  const byName = new Map<string, MerchantTotal>();
  for (const tx of transactions) {
    const spent = expenseOf(tx);
    if (spent === 0) continue;
    const icon = resolve(merchantText(tx));
    let merchant = byName.get(icon.displayName);
    if (!merchant) {
      merchant = {
        name: icon.displayName,
        total: 0,
        count: 0,
        domain: icon.domain,
        iconUrl: icon.iconUrl,
        initials: icon.initials,
        color: icon.color,
        category: tx.category,
      };
      byName.set(icon.displayName, merchant);
    }
    merchant.total += spent;
    merchant.count++;
  }
  return [...byName.values()].sort((a, b) => b.total - a.total);
}

export interface TopMerchant extends MerchantTotal {
  /** The bar's width: the share of the listed merchants' total, in percent. */
  share: number;
  /** "1 txn", "4 txns". */
  countText: string;
}

/** The ten largest merchants with their bars. */
export function topMerchants(merchants: readonly MerchantTotal[]): TopMerchant[] {
  const top = merchants.slice(0, 10);
  const sum = top.reduce((s, m) => s + m.total, 0);
  return top.map((m) => ({ ...m, share: sum > 0 ? (m.total / sum) * 100 : 0, countText: `${m.count} ${m.count === 1 ? 'txn' : 'txns'}` }));
}

export interface SummaryRow {
  label: string;
  value: string;
  positive?: boolean;
}

/** The summary card's lines for the period's transactions and figures. */
export function summaryRows(transactions: readonly ReportTransaction[], metrics: Metrics): SummaryRow[] {
  const magnitudes = transactions.map((tx) => Math.abs(tx.amount));
  const largest = magnitudes.reduce((max, m) => Math.max(max, m), 0);
  const mean = magnitudes.length ? magnitudes.reduce((s, m) => s + m, 0) / magnitudes.length : 0;
  return [
    { label: 'Transactions', value: String(transactions.length) },
    { label: 'Total income', value: `+${moneyText(Math.abs(metrics.income))}`, positive: true },
    { label: 'Total spending', value: moneyText(Math.abs(metrics.expenses)) },
    { label: 'Avg daily spending', value: moneyText(Math.abs(metrics.expenses) / daySpan(transactions)) },
    { label: 'Largest transaction', value: moneyText(largest) },
    { label: 'Avg transaction', value: moneyText(mean) },
    { label: 'Date range', value: dateRangeText(transactions) },
  ];
}

/** The figures of a period and of the period before it. */
export function periodMetrics(
  current: readonly ReportTransaction[],
  previous: readonly ReportTransaction[] | null,
  summaries: Record<string, MonthSummary>,
): { current: Metrics; previous: Metrics | null } {
  return {
    current: metricsOf(current, summaries),
    previous: previous && previous.length > 0 ? metricsOf(previous, summaries) : null,
  };
}
