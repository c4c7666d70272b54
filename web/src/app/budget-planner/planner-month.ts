/**
 * The budget planner's month: what was received and spent per category in
 * the shown month, the suggestion from the three months before, the
 * six-month average it is compared with, and the rows of savings accounts
 * and goals. Everything is computed from the dashboard's transactions.
 */

import { Dashboard, DashboardAccount, DashboardTransaction } from '../core/finance/finance-results';
import { Goal, goalNumber } from '../goals/goal-model';

export type SectionKey = 'income' | 'fixed' | 'savings' | 'flexible';

export const SECTION_LABELS: Readonly<Record<SectionKey, string>> = {
  income: 'Income',
  fixed: 'Fixed',
  savings: 'Savings & Goals',
  flexible: 'Flexible',
};

/** The sections in the order shown; the last three are the expense sections. */
export const SECTION_KEYS: readonly SectionKey[] = ['income', 'fixed', 'savings', 'flexible'];
export const EXPENSE_SECTION_KEYS: readonly SectionKey[] = ['fixed', 'savings', 'flexible'];

const NEVER_BUDGETED = new Set(['Transfers & Fees', 'Investments', 'Business', 'Tax', 'Government', 'Financial']);
const FIXED = new Set(['Loan & Debt', 'Insurance', 'Utilities & Phone', 'Software & Subscriptions', 'Housing', 'Accommodation']);
const SAVINGS_SUBTYPES = new Set(['savings', 'money_market']);
const RETIREMENT_SUBTYPES = new Set(['401k', 'ira', 'roth_ira', 'roth', 'brokerage']);
const TRANSFER_CATEGORIES = new Set(['Transfers & Fees', 'Investments']);

export interface RowItem {
  description: string;
  amount: number;
  date: string;
}

export interface PlannerRow {
  /** The row key: "fixed:Housing", "account:<id>", "goal:<id>", ... */
  id: string;
  name: string;
  budget: number;
  actual: number;
  suggested: number;
  sixMoAvg: number;
  varianceDollar: number;
  variancePercent: number;
  expanded: boolean;
  isCustom: boolean;
  source?: 'account' | 'goal';
  items: RowItem[];
}

export interface PlannerSection {
  key: SectionKey;
  label: string;
  expanded: boolean;
  categories: PlannerRow[];
  addingNew: boolean;
  newName: string;
  newBudget: string;
}

/** Month "YYYY-MM" to row key to whole-dollar budget. */
export type StoredBudgets = Record<string, Record<string, number>>;

export interface MonthInput {
  dashboard: Pick<Dashboard, 'accounts' | 'transactions'> | null;
  /** "YYYY-MM". */
  month: string;
  budgets: StoredBudgets;
  customKeys: readonly string[];
  goals: readonly Goal[];
  /** The sections of the previous build, whose open states carry over. */
  previous: readonly PlannerSection[];
  storedSectionState: Readonly<Record<string, boolean>>;
}

const round2 = (value: number) => Math.round(value * 100) / 100;

/** "YYYY-MM" of the month `offset` months from `month`. */
export function shiftMonth(month: string, offset: number): string {
  const [year, mon] = month.split('-').map(Number);
  const date = new Date(year, mon - 1 + offset, 1);
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}`;
}

/** The transaction's amount with money going out negative: a credit account's sign is inverted. */
export function signedAmount(tx: Pick<DashboardTransaction, 'amount'>, account: Pick<DashboardAccount, 'type'> | undefined): number {
  const parsed = Number.parseFloat(String(tx.amount ?? ''));
  const value = Number.isFinite(parsed) ? parsed : 0;
  return String(account?.type ?? '').toLowerCase().includes('credit') ? -value : value;
}

/** Sums of one row per month, and the shown month's transactions. */
interface RowSums {
  byMonth: Map<string, number>;
  items: RowItem[];
}

function addTo(sums: Map<string, RowSums>, key: string, month: string, item: RowItem, shownMonth: string): void {
  let row = sums.get(key);
  if (!row) {
    row = { byMonth: new Map(), items: [] };
    sums.set(key, row);
  }
  row.byMonth.set(month, (row.byMonth.get(month) ?? 0) + item.amount);
  if (month === shownMonth) row.items.push(item);
}

/** The suggestion of the three months' sums: their median rounded to the nearest 10, at least 10; 0 when the median is 0. */
export function suggestion(sums: readonly number[]): number {
  const median = [...sums].sort((a, b) => a - b)[1] ?? 0;
  return median > 0 ? Math.max(10, Math.round(median / 10) * 10) : 0;
}

interface RowStats {
  actual: number;
  suggested: number;
  sixMoAvg: number;
  varianceDollar: number;
  variancePercent: number;
}

function statsOf(byMonth: Map<string, number>, month: string): RowStats {
  const at = (offset: number) => byMonth.get(shiftMonth(month, offset));
  const actual = round2(at(0) ?? 0);
  const suggested = suggestion([-1, -2, -3].map((o) => at(o) ?? 0));
  const earlier = [-1, -2, -3, -4, -5, -6].map(at).filter((s): s is number => s !== undefined && s > 0);
  const sixMoAvg = earlier.length > 0 ? round2(earlier.reduce((a, b) => a + b, 0) / earlier.length) : 0;
  const varianceDollar = sixMoAvg > 0 ? round2(actual - sixMoAvg) : 0;
  const variancePercent = sixMoAvg > 0 ? Math.round(((actual - sixMoAvg) / sixMoAvg) * 100) : 0;
  return { actual, suggested, sixMoAvg, varianceDollar, variancePercent };
}

function hasSumInWindow(byMonth: Map<string, number>, month: string): boolean {
  for (let offset = 0; offset >= -12; offset--) if (byMonth.has(shiftMonth(month, offset))) return true;
  return false;
}

function accountKind(account: DashboardAccount): 'Savings' | 'Retirement' | null {
  const subtype = String(account.subtype ?? '');
  if (SAVINGS_SUBTYPES.has(subtype)) return 'Savings';
  if (RETIREMENT_SUBTYPES.has(subtype) || account.type === 'investment') return 'Retirement';
  return null;
}

const newestFirst = (a: RowItem, b: RowItem) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0);

/** Budget and spending rows per section for the month; see the file comment. */
export function buildMonth(input: MonthInput): PlannerSection[] {
  const { month, budgets } = input;
  const accounts = input.dashboard?.accounts ?? [];
  const transactions = input.dashboard?.transactions ?? [];
  const accountById = new Map(accounts.map((a) => [a.id, a]));
  const stored = budgets[month] ?? {};
  const customKeys = new Set(input.customKeys);

  const categorySums = new Map<string, RowSums>();
  const accountSums = new Map<string, RowSums>();
  for (const tx of transactions) {
    if (!tx.date) continue;
    const txMonth = tx.date.slice(0, 7);
    const category = tx.category || 'Uncategorized';
    const signed = signedAmount(tx, accountById.get(tx.account_id));
    const item = (amount: number): RowItem => ({ description: String(tx.description ?? ''), amount, date: tx.date });
    if (TRANSFER_CATEGORIES.has(category) && signed > 0) addTo(accountSums, tx.account_id, txMonth, item(signed), month);
    if (NEVER_BUDGETED.has(category)) continue;
    if (category === 'Income' && signed > 0) addTo(categorySums, `income:${category}`, txMonth, item(signed), month);
    else if (category !== 'Income' && signed < 0) {
      const section = FIXED.has(category) ? 'fixed' : 'flexible';
      addTo(categorySums, `${section}:${category}`, txMonth, item(-signed), month);
    }
  }

  const previousRows = new Map(input.previous.flatMap((s) => s.categories).map((r) => [r.id, r.expanded]));
  const rowsBySection = new Map<SectionKey, PlannerRow[]>(SECTION_KEYS.map((k) => [k, []]));
  const push = (section: SectionKey, row: Omit<PlannerRow, 'expanded'>) =>
    rowsBySection.get(section)!.push({ ...row, expanded: previousRows.get(row.id) ?? false });

  for (const [key, sums] of categorySums) {
    const budget = stored[key] ?? 0;
    if (!hasSumInWindow(sums.byMonth, month) && !(budget > 0) && !customKeys.has(key)) continue;
    const colon = key.indexOf(':');
    push(key.slice(0, colon) as SectionKey, {
      id: key,
      name: key.slice(colon + 1),
      budget,
      ...statsOf(sums.byMonth, month),
      isCustom: customKeys.has(key),
      items: [...sums.items].sort(newestFirst),
    });
  }

  for (const key of customKeys) {
    if (categorySums.has(key)) continue;
    const colon = key.indexOf(':');
    const section = key.slice(0, colon) as SectionKey;
    const name = key.slice(colon + 1);
    if (colon < 0 || name === '' || !SECTION_KEYS.includes(section)) continue;
    push(section, {
      id: key,
      name,
      budget: stored[key] ?? 0,
      actual: 0,
      suggested: 0,
      sixMoAvg: 0,
      varianceDollar: 0,
      variancePercent: 0,
      isCustom: true,
      items: [],
    });
  }

  for (const account of accounts) {
    const kind = accountKind(account);
    if (!kind) continue;
    const key = `account:${account.id}`;
    const sums = accountSums.get(account.id) ?? { byMonth: new Map<string, number>(), items: [] };
    if (!hasSumInWindow(sums.byMonth, month) && !Object.hasOwn(stored, key)) continue;
    push('savings', {
      id: key,
      name: `${account.name || 'Account'} · ${kind}`,
      budget: stored[key] ?? 0,
      ...statsOf(sums.byMonth, month),
      isCustom: false,
      source: 'account',
      items: [...sums.items].sort(newestFirst),
    });
  }

  for (const goal of input.goals) {
    const contribution = Math.round(goalNumber(goal.monthlyContribution));
    if (!(contribution > 0)) continue;
    const key = `goal:${goal.id}`;
    push('savings', {
      id: key,
      name: typeof goal.name === 'string' && goal.name !== '' ? goal.name : 'Goal',
      budget: stored[key] ?? contribution,
      actual: 0,
      suggested: contribution,
      sixMoAvg: 0,
      varianceDollar: 0,
      variancePercent: 0,
      isCustom: false,
      source: 'goal',
      items: [],
    });
  }

  const previousSections = new Map(input.previous.map((s) => [s.key, s]));
  return SECTION_KEYS.map((key) => {
    const before = previousSections.get(key);
    return {
      key,
      label: SECTION_LABELS[key],
      expanded: before?.expanded ?? input.storedSectionState[key] ?? true,
      categories: rowsBySection.get(key)!.sort(byActualSuggestedName),
      addingNew: before?.addingNew ?? false,
      newName: before?.newName ?? '',
      newBudget: before?.newBudget ?? '',
    };
  });
}

function byActualSuggestedName(a: PlannerRow, b: PlannerRow): number {
  return b.actual - a.actual || b.suggested - a.suggested || a.name.localeCompare(b.name);
}

/** A row that runs at least $50 and 15 % above a non-zero six-month average. */
export function isOverspent(row: PlannerRow): boolean {
  return row.sixMoAvg > 0 && row.varianceDollar >= 50 && row.variancePercent >= 15;
}

export interface WatchEntry {
  row: PlannerRow;
  /** The variance rounded to the nearest 10, never below 0. */
  cut: number;
}

/** The overspent fixed and flexible rows, largest variance first, at most five. */
export function watchList(sections: readonly PlannerSection[]): WatchEntry[] {
  return sections
    .filter((s) => s.key === 'fixed' || s.key === 'flexible')
    .flatMap((s) => s.categories)
    .filter(isOverspent)
    .sort((a, b) => b.varianceDollar - a.varianceDollar)
    .slice(0, 5)
    .map((row) => ({ row, cut: Math.max(0, Math.round(row.varianceDollar / 10) * 10) }));
}

export interface SectionTotals {
  budget: number;
  actual: number;
  remaining: number;
  /** Actual over budget in percent; 0 without a budget. */
  spentPercent: number;
}

export function sectionTotals(section: PlannerSection): SectionTotals {
  const budget = section.categories.reduce((sum, r) => sum + r.budget, 0);
  const actual = section.categories.reduce((sum, r) => sum + r.actual, 0);
  return { budget, actual, remaining: budget - actual, spentPercent: budget > 0 ? (actual / budget) * 100 : 0 };
}

export interface PlannerTotals {
  incomeActual: number;
  expenseBudget: number;
  expenseActual: number;
  leftToSpend: number;
  net: number;
  fixedSpent: number;
  flexibleSpent: number;
}

export function plannerTotals(sections: readonly PlannerSection[]): PlannerTotals {
  const of = (key: SectionKey) => sectionTotals(sections.find((s) => s.key === key) ?? emptySection(key));
  const expense = EXPENSE_SECTION_KEYS.map(of);
  const expenseBudget = expense.reduce((sum, t) => sum + t.budget, 0);
  const expenseActual = expense.reduce((sum, t) => sum + t.actual, 0);
  const incomeActual = of('income').actual;
  return {
    incomeActual,
    expenseBudget,
    expenseActual,
    leftToSpend: expenseBudget - expenseActual,
    net: incomeActual - expenseActual,
    fixedSpent: of('fixed').actual,
    flexibleSpent: of('flexible').actual,
  };
}

function emptySection(key: SectionKey): PlannerSection {
  return { key, label: SECTION_LABELS[key], expanded: true, categories: [], addingNew: false, newName: '', newBudget: '' };
}

/** A typed budget: every character but digits and "." dropped, read as whole dollars; 0 when it is no number. */
export function parseBudget(text: string): number {
  const value = Number(text.replace(/[^0-9.]/g, ''));
  return Number.isFinite(value) ? Math.round(value) : 0;
}

const WHOLE_DOLLARS = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });

/** "$1,251", "-$40", "$0". */
export function plannerMoney(value: number): string {
  const rounded = Math.round(value);
  if (rounded === 0) return '$0';
  return `${rounded < 0 ? '-' : ''}$${WHOLE_DOLLARS.format(Math.abs(rounded))}`;
}
