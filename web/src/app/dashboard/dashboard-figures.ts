/**
 * The dashboard's figures, computed in the page from the bank dashboard, the
 * smart analysis, the bills and the budget month: month buckets, headline
 * cards, closing balances by month, the cash forecast, spending, cash flow,
 * budget, savings runway and card usage. Pure functions; "now" is always an
 * argument, read as local time.
 */

import { accountEntry } from '../accounts/account-classes';
import { localDayKey, monthLabel } from '../accounts/networth-chart';
import { accountFields } from '../core/finance/account-fields';
import { currentMonthKey, isDebtAccount, previousMonthKey } from '../core/finance/finance-getters';
import { DashboardAccount, DashboardTransaction, MonthSummary } from '../core/finance/finance-results';
import { categoryStyle } from '../shared/category-style/category-style.service';
import { isNewestFirst } from '../transactions/page/transaction-rows';

/** Categories that are money moved, not earned or spent: left out of every income, expense and category figure. */
const NOT_SPENDING = new Set(['Transfers & Fees', 'Investments']);
const UNCATEGORIZED = 'Uncategorized';
const MONTH_NAMES = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
/** Month-over-month badges wait until this day of the month, when the month has enough days to compare. */
export const FIRST_DELTA_DAY = 10;

/** A decimal text (or number) as a number; text that is no number counts 0. */
export function amountOf(value: unknown): number {
  if (typeof value !== 'string' && typeof value !== 'number') return 0;
  const parsed = Number(value);
  return Number.isFinite(parsed) ? parsed : 0;
}

/**
 * What an account adds to the total: minus the magnitude of a debt account's
 * ledger balance (else its available one), any other account's available
 * balance (else its ledger one); 0 when the bank gave neither.
 */
export function accountBalance(account: DashboardAccount): number {
  const { balance } = accountEntry(account);
  return isDebtAccount(accountFields(account)) ? -Math.abs(balance) : balance;
}

export function totalBalance(accounts: readonly DashboardAccount[]): number {
  return accounts.reduce((sum, account) => sum + accountBalance(account), 0);
}

/** A credit-type account takes money in with a negative amount; every other account with a positive one. */
export function isIncome(accountType: string | undefined, amount: number): boolean {
  return accountType === 'credit' ? amount < 0 : amount > 0;
}

/** One month of the dashboard's own transactions. */
export interface MonthBucket {
  income: number;
  expenses: number;
  /** Expenses by category. */
  cats: Map<string, number>;
}

/** Account id to `type`, for the direction of each transaction. */
export function accountTypes(accounts: readonly DashboardAccount[]): Map<string, string> {
  return new Map(accounts.map((account) => [String(account.id), accountFields(account).type]));
}

/** Income, expenses and expenses by category per "YYYY-MM", counted by magnitude; transfers and investments left out. */
export function monthBuckets(transactions: readonly DashboardTransaction[], types: ReadonlyMap<string, string>): Map<string, MonthBucket> {
  const buckets = new Map<string, MonthBucket>();
  const add = monthBucketAdder(types, buckets);
  for (const tx of transactions) add(tx);
  return buckets;
}

/** The step of `monthBuckets` for one transaction, into `buckets`: for a long list made in slices. */
export function monthBucketAdder(types: ReadonlyMap<string, string>, buckets: Map<string, MonthBucket>): (tx: DashboardTransaction) => void {
  return (tx) => {
    if (typeof tx.date !== 'string' || tx.date.length < 7) return;
    const category = typeof tx.category === 'string' && tx.category !== '' ? tx.category : UNCATEGORIZED;
    if (NOT_SPENDING.has(category)) return;
    const month = tx.date.slice(0, 7);
    let bucket = buckets.get(month);
    if (!bucket) {
      bucket = { income: 0, expenses: 0, cats: new Map() };
      buckets.set(month, bucket);
    }
    const amount = amountOf(tx.amount);
    const magnitude = Math.abs(amount);
    if (isIncome(types.get(String(tx.account_id)), amount)) {
      bucket.income += magnitude;
    } else {
      bucket.expenses += magnitude;
      bucket.cats.set(category, (bucket.cats.get(category) ?? 0) + magnitude);
    }
  };
}

/**
 * The newest transactions of a longer list without those of their oldest
 * month, which may have begun before them: every month left is whole. Rows
 * without a date are kept (no month counts them).
 */
export function wholeMonthsOf(newest: readonly DashboardTransaction[]): DashboardTransaction[] {
  let oldest: string | null = null;
  for (const tx of newest) {
    if (typeof tx.date !== 'string' || tx.date.length < 7) continue;
    const month = tx.date.slice(0, 7);
    if (oldest === null || month < oldest) oldest = month;
  }
  return newest.filter((tx) => typeof tx.date !== 'string' || tx.date.slice(0, 7) !== oldest);
}

/** The change from `b` to `a` in percent of |b|; 100 from nothing to something, 0 from nothing to nothing. */
export function change(a: number, b: number): number {
  if (b !== 0) return ((a - b) / Math.abs(b)) * 100;
  return a !== 0 ? 100 : 0;
}

/** The savings rate in whole percent, or null without income. */
export function savingsRate(income: number, expenses: number): number | null {
  return income > 0 ? Math.round(((income - expenses) / income) * 100) : null;
}

/**
 * Each month's closing balance, walking back from today's total: the
 * transactions newest first, each month recorded the first time it is met,
 * then the transaction taken off (added back on a credit-type account).
 * Every transaction counts here, transfers and investments too; a month with
 * no transaction has no entry.
 */
export function closingBalances(
  transactions: readonly DashboardTransaction[],
  types: ReadonlyMap<string, string>,
  currentBalance: number,
): Map<string, number> {
  const closing = new Map<string, number>();
  const walk = closingBalanceWalker(types, currentBalance, closing);
  for (const tx of datedNewestFirst(transactions)) walk(tx);
  return closing;
}

/** The transactions with a month, newest first: the dashboards' own order is kept, any other sorted so. */
export function datedNewestFirst(transactions: readonly DashboardTransaction[]): DashboardTransaction[] {
  const dated = transactions.filter((tx) => typeof tx.date === 'string' && tx.date.length >= 7);
  // Over a long history sorting again would cost more than the walk.
  return isNewestFirst(dated) ? dated : dated.sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
}

/**
 * The step of `closingBalances` for one transaction of `datedNewestFirst`'s
 * list, in its order, into `closing`: for a long list walked in slices.
 */
export function closingBalanceWalker(
  types: ReadonlyMap<string, string>,
  currentBalance: number,
  closing: Map<string, number>,
): (tx: DashboardTransaction) => void {
  let running = currentBalance;
  return (tx) => {
    const month = tx.date.slice(0, 7);
    if (!closing.has(month)) closing.set(month, running);
    const amount = amountOf(tx.amount);
    running = types.get(String(tx.account_id)) === 'credit' ? running + amount : running - amount;
  };
}

/** 6 or 12 months, or 0 for every recorded month. */
export type NetWorthRange = 6 | 12 | 0;

export interface NetWorthChart {
  labels: string[];
  /** Whole dollars. */
  values: number[];
  /** In percent; 0 without a reference. */
  pctChange: number;
  /** "since Oct 24", empty without a month. */
  pctLabel: string;
}

/**
 * The net worth chart: the last `range` recorded months (all for 0) and the
 * current month, whose point is today's balance. The change is measured from
 * the first recorded month inside the range.
 */
export function netWorthChart(closing: ReadonlyMap<string, number>, range: NetWorthRange, currentBalance: number, now: Date): NetWorthChart {
  const thisMonth = currentMonthKey(now);
  const recorded = [...closing.keys()].sort();
  const kept = range === 0 ? recorded : recorded.slice(-range);
  const months = [...new Set([...kept, thisMonth])].sort();
  const values = months.map((month) => Math.round(month === thisMonth ? currentBalance : (closing.get(month) ?? 0)));
  const first = kept[0];
  const reference = first === undefined ? currentBalance : (closing.get(first) ?? currentBalance);
  return {
    labels: months.map(monthLabel),
    values,
    pctChange: reference === 0 ? 0 : ((currentBalance - reference) / Math.abs(reference)) * 100,
    pctLabel: first === undefined ? '' : `since ${monthLabel(first)}`,
  };
}

export interface StatCard {
  label: string;
  sub: string;
  value: string;
  /** Empty when the card shows no badge. */
  badge: string;
  badgeUp: boolean;
  iconBg: string;
  iconColor: string;
  icon: string;
}

export interface HeadlineInputs {
  balance: number;
  /** The net worth chart's change, in percent. */
  netWorthChange: number;
  income: number;
  expenses: number;
  previousIncome: number;
  previousExpenses: number;
  now: Date;
}

const percentBadge = (value: number) => (value === 0 ? '' : `${Math.abs(value).toFixed(2)}%`);

/**
 * The four headline cards: total balance, this month's income, expenses and
 * savings rate. The month-over-month badges show only from the 10th on.
 */
export function statCards(inputs: HeadlineInputs, money: (value: number) => string): StatCard[] {
  const showDelta = inputs.now.getDate() >= FIRST_DELTA_DAY;
  const incomeDelta = showDelta ? change(inputs.income, inputs.previousIncome) : 0;
  const expenseDelta = showDelta ? change(inputs.expenses, inputs.previousExpenses) : 0;
  const rate = savingsRate(inputs.income, inputs.expenses);
  return [
    {
      label: 'Total Balance',
      sub: 'All accounts',
      value: money(inputs.balance),
      badge: percentBadge(inputs.netWorthChange),
      badgeUp: inputs.netWorthChange >= 0,
      icon: 'wallet',
      iconBg: '#fce7f3',
      iconColor: '#8f2d56',
    },
    {
      label: 'Income',
      sub: 'This month',
      value: money(inputs.income),
      badge: percentBadge(incomeDelta),
      badgeUp: incomeDelta >= 0,
      icon: 'money-bag',
      iconBg: '#dbeafe',
      iconColor: '#006ba6',
    },
    {
      label: 'Expenses',
      sub: 'This month',
      value: money(inputs.expenses),
      badge: percentBadge(expenseDelta),
      badgeUp: expenseDelta <= 0,
      icon: 'money-send',
      iconBg: '#fce7f3',
      iconColor: '#d81159',
    },
    {
      label: 'Savings Rate',
      sub: 'This month',
      value: rate === null ? '—' : `${rate}%`,
      badge: rate === null || rate === 0 ? '' : rate > 0 ? 'Saving' : 'Deficit',
      badgeUp: (rate ?? 0) >= 0,
      icon: 'money-jar',
      iconBg: '#fef3c7',
      iconColor: '#ffbc42',
    },
  ];
}

export interface CashForecast {
  available: number;
  accountCount: number;
  freeCash: number;
  /** How much of the income is spent, whole percent, at most 100. */
  pct: number;
}

/** What is left to spend this month: the planner's free cash, else income less expenses, else what the accounts hold. */
export function cashForecast(accounts: readonly DashboardAccount[], income: number, expenses: number, plannerFreeCash: number | undefined): CashForecast {
  const cash = accounts.filter((account) => !isDebtAccount(accountFields(account)));
  const available = cash.reduce((sum, account) => sum + accountEntry(account).balance, 0);
  let freeCash = available;
  if (typeof plannerFreeCash === 'number' && plannerFreeCash > 0) freeCash = plannerFreeCash;
  else if (income > 0) freeCash = Math.max(0, income - expenses);
  return {
    available,
    accountCount: cash.length,
    freeCash,
    pct: income > 0 ? Math.min(100, Math.round((expenses / income) * 100)) : 0,
  };
}

export interface SpendingCategory {
  category: string;
  amount: number;
  /** Whole percent of the breakdown's total. */
  pct: number;
  color: string;
}

/** The categories above 0, largest first, each with its share of their total and its colour. */
export function spendingBreakdown(entries: Iterable<readonly [string, number]>): SpendingCategory[] {
  const positive = [...entries].filter(([, amount]) => amount > 0).sort((a, b) => b[1] - a[1]);
  const total = positive.reduce((sum, [, amount]) => sum + amount, 0);
  return positive.map(([category, amount]) => ({
    category,
    amount,
    pct: Math.round((amount / total) * 100),
    color: categoryStyle(category).color,
  }));
}

/** The breakdown of an analysis month's `spending_by_category`. */
export function summaryBreakdown(summary: MonthSummary | null | undefined): SpendingCategory[] {
  const list = Array.isArray(summary?.spending_by_category) ? summary.spending_by_category : [];
  return spendingBreakdown(list.map((entry) => [String(entry?.category ?? UNCATEGORIZED), amountOf(entry?.amount)] as const));
}

export interface CashFlow {
  /** Short month names. */
  labels: string[];
  income: number[];
  expenses: number[];
  /** The mean monthly net, whole dollars. */
  avgNet: number;
}

/** The last six of `months` ("YYYY-MM" with their income and expenses), in time order, rounded to whole dollars. */
export function cashFlow(months: ReadonlyMap<string, { income: number; expenses: number }>): CashFlow {
  const keys = [...months.keys()].sort().slice(-6);
  const rows = keys.map((key) => months.get(key)!);
  const net = rows.reduce((sum, row) => sum + (row.income - row.expenses), 0);
  return {
    labels: keys.map((key) => MONTH_NAMES[Number(key.slice(5, 7)) - 1] ?? key),
    income: rows.map((row) => Math.round(row.income)),
    expenses: rows.map((row) => Math.round(row.expenses)),
    avgNet: rows.length === 0 ? 0 : Math.round(net / rows.length),
  };
}

/** The analysis's months as cash-flow rows. */
export function summaryMonths(summaries: Record<string, MonthSummary> | undefined): Map<string, { income: number; expenses: number }> {
  return new Map(
    Object.entries(summaries ?? {}).map(([key, summary]) => [key, { income: amountOf(summary?.income), expenses: amountOf(summary?.expenses) }]),
  );
}

export interface BudgetFigures {
  total: number;
  spent: number;
  pct: number;
  remaining: number;
  /** Estimated from earlier months' spending rather than stored. */
  estimated: boolean;
}

function budgetOf(total: number, spent: number, estimated: boolean): BudgetFigures {
  return { total, spent, pct: total === 0 ? 0 : Math.round((spent / total) * 100), remaining: Math.max(0, total - spent), estimated };
}

/** The stored budget month's totals, or null when it has no categories. */
export function storedBudget(categories: readonly { budgeted: unknown; spent: unknown }[] | null | undefined): BudgetFigures | null {
  if (!Array.isArray(categories) || categories.length === 0) return null;
  const total = categories.reduce((sum, row) => sum + amountOf(row?.budgeted), 0);
  const spent = categories.reduce((sum, row) => sum + amountOf(row?.spent), 0);
  return budgetOf(total, spent, false);
}

const mean = (values: readonly number[]) => (values.length === 0 ? 0 : values.reduce((sum, v) => sum + v, 0) / values.length);

/**
 * A budget guessed from the month buckets: last month's spending, else the
 * mean of the earlier months that had spending. Without either, this
 * month's spending stands as its own budget (not an estimate).
 */
export function bucketBudget(buckets: ReadonlyMap<string, MonthBucket>, monthExpenses: number, now: Date): BudgetFigures {
  const thisMonth = currentMonthKey(now);
  const previous = buckets.get(previousMonthKey(now))?.expenses ?? 0;
  const earlier = [...buckets].filter(([key, bucket]) => key < thisMonth && bucket.expenses > 0).map(([, b]) => b.expenses);
  const total = previous > 0 ? previous : mean(earlier);
  const spent = buckets.get(thisMonth)?.expenses ?? monthExpenses;
  return guessedBudget(total, spent, monthExpenses);
}

/** The same guess from the analysis: last month's expenses, else the mean over every earlier month when above 0. */
export function summaryBudget(summaries: Record<string, MonthSummary> | undefined, monthExpenses: number, now: Date): BudgetFigures {
  const thisMonth = currentMonthKey(now);
  const months = summaryMonths(summaries);
  const previous = months.get(previousMonthKey(now))?.expenses ?? 0;
  const earlier = [...months].filter(([key]) => key < thisMonth).map(([, m]) => m.expenses);
  const total = previous > 0 ? previous : Math.max(0, mean(earlier));
  const spent = months.get(thisMonth)?.expenses ?? monthExpenses;
  return guessedBudget(total, spent, monthExpenses);
}

function guessedBudget(total: number, spent: number, monthExpenses: number): BudgetFigures {
  if (total > 0) return budgetOf(total, spent, true);
  if (monthExpenses > 0) return { total: monthExpenses, spent: monthExpenses, pct: 100, remaining: 0, estimated: false };
  return budgetOf(0, 0, false);
}

/** What the savings and money-market accounts hold. */
export function savingsBalance(accounts: readonly DashboardAccount[]): number {
  return accounts
    .filter((account) => ['savings', 'money_market'].includes(accountFields(account).subtype.toLowerCase()))
    .reduce((sum, account) => sum + accountEntry(account).balance, 0);
}

/** The mean spending of the bucket months before this one that had spending; 0 without one. */
export function bucketAverageSpending(buckets: ReadonlyMap<string, MonthBucket>, now: Date): number {
  const thisMonth = currentMonthKey(now);
  return mean([...buckets].filter(([key, b]) => key < thisMonth && b.expenses > 0).map(([, b]) => b.expenses));
}

/** Whole months the savings last at the average spending; null unless both are above 0. */
export function runwayMonths(savings: number, averageSpending: number): number | null {
  return savings > 0 && averageSpending > 0 ? Math.floor(savings / averageSpending) : null;
}

export interface CreditUsage {
  used: number;
  limit: number;
  pct: number;
  cardCount: number;
}

/** What the credit cards owe against their limits: owed is the ledger balance, the limit that plus what is available. */
export function creditUsage(accounts: readonly DashboardAccount[]): CreditUsage {
  const cards = accounts.filter((account) => {
    const { type, subtype } = accountFields(account);
    return type === 'credit' || subtype === 'credit_card';
  });
  let used = 0;
  let limit = 0;
  for (const card of cards) {
    const owed = Math.abs(amountOf(card.balance_ledger ?? '0'));
    used += owed;
    limit += owed + amountOf(card.balance_available ?? '0');
  }
  return { used, limit, pct: limit === 0 ? 0 : Math.round((used / limit) * 100), cardCount: cards.length };
}

/** The usage donut's colour: red above 75 percent, amber above 50, blue below. */
export function creditColor(pct: number): string {
  if (pct > 75) return '#d81159';
  if (pct > 50) return '#ffbc42';
  return '#0496ff';
}

/** A bill of the calendar as the dashboard reads it. */
export interface DashboardBill {
  event_id: string;
  title?: string;
  merchant_key?: string;
  expected_amount: unknown;
  due_date: string;
  status: string;
  frequency_days?: unknown;
}

/** How many bills the card and the cash forecast take. */
export const UPCOMING_BILL_LIMIT = 6;

/** The bills still to pay from `today` ("YYYY-MM-DD") on, soonest first, at most six. */
export function upcomingBills<T extends DashboardBill>(events: readonly T[], today: string): T[] {
  return events
    .filter((event) => (event.status === 'upcoming' || event.status === 'overdue') && typeof event.due_date === 'string' && event.due_date >= today)
    .sort((a, b) => (a.due_date < b.due_date ? -1 : a.due_date > b.due_date ? 1 : 0))
    .slice(0, UPCOMING_BILL_LIMIT);
}

/** The bill's name: its title, else its merchant key, else "Unknown". */
export function billName(event: DashboardBill): string {
  return event.title || event.merchant_key || 'Unknown';
}

/** How often a bill comes, from its period in days. */
export function frequencyLabel(days: unknown): string {
  if (typeof days !== 'number' || !Number.isFinite(days) || days <= 0) return 'one-time';
  if (days <= 8) return 'weekly';
  if (days <= 16) return 'biweekly';
  if (days <= 40) return 'monthly';
  if (days <= 110) return 'quarterly';
  if (days <= 220) return 'semiannual';
  return 'annual';
}

/** "+ 2 more bills" for the rows beyond the five shown; empty when none. */
export function moreBillsText(rowCount: number, shown = 5): string {
  const more = rowCount - shown;
  return more > 0 ? `+ ${more} more bill${more === 1 ? '' : 's'}` : '';
}

/** One insight of the card. */
export interface TopInsight {
  title: string;
  detail: string;
  potential_savings_annual: number | undefined;
}

interface InsightLike {
  title?: unknown;
  description?: unknown;
  detail?: unknown;
  potential_savings_annual?: unknown;
  potential_savings?: unknown;
}

const textOf = (value: unknown) => (typeof value === 'string' ? value : '');
const numberOf = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);

/** The first three insights: title (else description), detail (else description) and the yearly saving. */
export function topInsights(insights: readonly InsightLike[]): TopInsight[] {
  return insights.slice(0, 3).map((insight) => ({
    title: textOf(insight?.title) || textOf(insight?.description),
    detail: textOf(insight?.detail) || textOf(insight?.description),
    potential_savings_annual: numberOf(insight?.potential_savings_annual) ?? numberOf(insight?.potential_savings),
  }));
}

/** The long English name of `now`'s month ("March"). */
export function longMonthName(now: Date): string {
  return now.toLocaleString('en-US', { month: 'long' });
}

/** The last day of `now`'s month as "Mar 31". */
export function endOfMonthLabel(now: Date): string {
  const last = new Date(now.getFullYear(), now.getMonth() + 1, 0);
  return `${MONTH_NAMES[last.getMonth()]} ${last.getDate()}`;
}

/** A local date "YYYY-MM-DD" `days` after `now`. */
export function localDatePlus(now: Date, days: number): string {
  return localDayKey(new Date(now.getFullYear(), now.getMonth(), now.getDate() + days));
}
