/**
 * The financial picture that the plan screen gathers, and the pure readings
 * behind it: accounts from the dashboard, income and recurring charges from
 * the smart analysis, the monthly averages, the figures derived from them,
 * the request's arguments and the CSV export.
 */

import { isDebtAccount } from '../../core/finance/finance-getters';
import { Dashboard, DashboardAccount, MonthSummary, SmartAnalysis } from '../../core/finance/finance-results';
import { Goal, goalNumber } from '../../goals/goal-model';
import { csvField } from '../../transactions/page/transactions-csv';
import { accountDisplayLabel } from '../../shared/merchant-icon/account-display-label';

export type PlanStep = 'loading' | 'gather' | 'generating' | 'error' | 'result';
export type RiskTolerance = '' | 'conservative' | 'moderate' | 'aggressive';

export interface PlanAccount {
  name: string;
  /** "depository", "investment", "retirement", "credit", "loan", or a bank's own type. */
  type: string;
  /** Never negative. */
  balance: number;
  source: 'teller' | 'manual';
}

export interface PlanIncome {
  name: string;
  /** Monthly, never negative. */
  amount: number;
  source: 'detected' | 'manual';
  source_id: string;
  frequency: string;
}

export interface PlanCharge {
  name: string;
  amount: number;
  source: 'detected' | 'manual';
}

/** The fields of a goal that the planner reads. */
export type PlanGoalInput = Pick<Goal, 'id' | 'name' | 'type' | 'targetAmount' | 'savedAmount' | 'monthlyContribution' | 'targetDate'>;

export interface RetirementInputs {
  current_age: number | null;
  target_age: number | null;
  savings: number | null;
  monthly_contribution: number | null;
  employer_match: number | null;
}

export const EMPTY_RETIREMENT: RetirementInputs = {
  current_age: null,
  target_age: null,
  savings: null,
  monthly_contribution: null,
  employer_match: null,
};

/** What the screen keeps of its inputs between visits. */
export interface StoredPlannerInputs {
  retirement: RetirementInputs;
  riskTolerance: RiskTolerance;
  additionalContext: string;
  manualAccounts: PlanAccount[];
  manualCharges: PlanCharge[];
}

export const ACCOUNT_TYPE_LABELS: Readonly<Record<string, string>> = {
  depository: 'Checking/Savings',
  credit: 'Credit Card',
  loan: 'Loan',
  investment: 'Investment',
  retirement: '401k/IRA',
};

export function accountTypeLabel(type: string): string {
  return Object.hasOwn(ACCOUNT_TYPE_LABELS, type) ? ACCOUNT_TYPE_LABELS[type] : type;
}

/** A credit card or a loan of the planner's own list: its balance is owed. */
export function isPlanDebt(account: Pick<PlanAccount, 'type'>): boolean {
  return account.type === 'credit' || account.type === 'loan';
}

/**
 * An amount as a non-negative number: a number as it is, a text without
 * every character but digits, "." and "-"; anything else, or what does not
 * read, 0.
 */
export function plainAmount(value: unknown): number {
  let number: number;
  if (typeof value === 'number') number = value;
  else if (typeof value === 'string') number = Number.parseFloat(value.replace(/[^0-9.-]/g, ''));
  else return 0;
  return Number.isFinite(number) ? Math.abs(number) : 0;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

/** The balance a dashboard account shows: the ledger first for a debt account, else the available one. */
function dashboardBalance(account: DashboardAccount): number {
  const [first, second] = isDebtAccount(account)
    ? [account.balance_ledger, account.balance_available]
    : [account.balance_available, account.balance_ledger];
  const present = first ?? second;
  return present === null || present === undefined ? 0 : plainAmount(present);
}

/** The bank's accounts, each once (by its id, else by institution, last four, type and name together). */
export function bankAccounts(dashboard: Dashboard | null): PlanAccount[] {
  const seen = new Set<string>();
  const accounts: PlanAccount[] = [];
  for (const account of dashboard?.accounts ?? []) {
    const id = text(account.id) || text(account['account_id']);
    const key = id !== '' ? `id:${id}` : `fields:${JSON.stringify([account.institution, account.last_four, account.type, account.name])}`;
    if (seen.has(key)) continue;
    seen.add(key);
    accounts.push({
      name: accountDisplayLabel(account.institution, account.last_four, account.name || 'Account'),
      type: account.type || 'depository',
      balance: dashboardBalance(account),
      source: 'teller',
    });
  }
  return accounts;
}

/** One income entry of the analysis's planner, or null for one without a name or an amount. */
function analysisIncome(entry: unknown): PlanIncome | null {
  const fields = record(entry);
  if (!fields) return null;
  const name = text(fields['name']) || text(fields['merchant']);
  const amount = plainAmount(fields['amount'] ?? fields['monthly_amount']);
  if (name === '' || amount === 0) return null;
  return {
    name,
    amount,
    source: fields['source'] === 'manual' ? 'manual' : 'detected',
    source_id: text(fields['source_id']),
    frequency: text(fields['frequency']) || 'monthly',
  };
}

function chargeOf(fields: Record<string, unknown>): PlanCharge | null {
  const name = text(fields['name']) || text(fields['merchant']);
  const amount = plainAmount(fields['amount'] ?? fields['monthly_amount']);
  return name === '' || amount === 0 ? null : { name, amount, source: 'detected' };
}

const largestFirst = <T extends { amount: number }>(items: T[]): T[] => [...items].sort((a, b) => b.amount - a.amount);

/** The analysis's income sources: detected ones largest first, then the manual ones. */
export function analysisIncomeSources(analysis: SmartAnalysis): { detected: PlanIncome[]; manual: PlanIncome[] } {
  const entries = list(record(analysis.planner)?.['income_sources'])
    .map(analysisIncome)
    .filter((entry): entry is PlanIncome => entry !== null);
  return {
    detected: largestFirst(entries.filter((entry) => entry.source === 'detected')),
    manual: entries.filter((entry) => entry.source === 'manual'),
  };
}

/**
 * The analysis's recurring charges, largest first: the planner's, or, when it
 * has none, the active ones of the recurring-charge detector.
 */
export function analysisCharges(analysis: SmartAnalysis): PlanCharge[] {
  const planner = list(record(analysis.planner)?.['recurring_charges'])
    .map((entry) => (record(entry) ? chargeOf(record(entry)!) : null))
    .filter((entry): entry is PlanCharge => entry !== null);
  if (planner.length > 0) return largestFirst(planner);
  const detected = list(record(analysis['recurring'])?.['recurring_charges'])
    .map(record)
    .filter((entry): entry is Record<string, unknown> => entry !== null && entry['is_active'] !== false)
    .map(chargeOf)
    .filter((entry): entry is PlanCharge => entry !== null);
  return largestFirst(detected);
}

/** The answer of `manual_income_list` (a list, or an object with `sources`) as manual entries. */
export function manualIncomeEntries(reply: unknown): PlanIncome[] {
  const sources = Array.isArray(reply) ? reply : list(record(reply)?.['sources']);
  return sources.map((entry) => {
    const fields = record(entry) ?? {};
    return {
      name: text(fields['name']),
      amount: plainAmount(fields['amount']),
      source: 'manual' as const,
      source_id: text(fields['source_id']),
      frequency: text(fields['frequency']) || 'monthly',
    };
  });
}

/**
 * The average of `field` over the last three months before `currentMonth`
 * (the last three of all when there are none before), counting only months
 * where it is above 0; 0 when no month counts.
 */
export function monthlyAverage(
  summaries: Record<string, MonthSummary> | undefined,
  currentMonth: string,
  field: 'income' | 'expenses',
): number {
  const keys = Object.keys(summaries ?? {}).sort();
  const before = keys.filter((key) => key < currentMonth);
  const months = (before.length > 0 ? before : keys).slice(-3);
  const values = months.map((key) => Number(summaries![key][field])).filter((value) => Number.isFinite(value) && value > 0);
  return values.length === 0 ? 0 : values.reduce((sum, value) => sum + value, 0) / values.length;
}

export interface PlanFigures {
  depositoryTotal: number;
  debtTotal: number;
  netWorth: number;
  totalIncome: number;
  monthlySpending: number;
  netCashFlow: number;
  savingsRate: number;
  totalCharges: number;
  variableSpending: number;
  goalsTotal: number;
  savingsAccountCount: number;
}

const sum = (values: number[]): number => values.reduce((total, value) => total + value, 0);

export function planFigures(
  accounts: PlanAccount[],
  charges: PlanCharge[],
  goals: PlanGoalInput[],
  totalIncome: number,
  monthlySpending: number,
): PlanFigures {
  const savings = accounts.filter((account) => !isPlanDebt(account));
  const depositoryTotal = sum(savings.map((account) => account.balance));
  const debtTotal = sum(accounts.filter(isPlanDebt).map((account) => account.balance));
  const totalCharges = sum(charges.map((charge) => charge.amount));
  return {
    depositoryTotal,
    debtTotal,
    netWorth: depositoryTotal - debtTotal,
    totalIncome,
    monthlySpending,
    netCashFlow: totalIncome - monthlySpending,
    savingsRate: totalIncome <= 0 ? 0 : Math.round(((totalIncome - monthlySpending) / totalIncome) * 100),
    totalCharges,
    variableSpending: Math.max(0, monthlySpending - totalCharges),
    goalsTotal: sum(goals.map((goal) => goalNumber(goal.targetAmount))),
    savingsAccountCount: savings.length,
  };
}

/** `goals_json`: the goals in the plan's field names, or the empty text when there are none. */
export function goalsJson(goals: PlanGoalInput[]): string {
  if (goals.length === 0) return '';
  return JSON.stringify(
    goals.map((goal) => ({
      name: goal.name,
      type: goal.type,
      target: goal.targetAmount,
      saved: goal.savedAmount,
      monthly: goal.monthlyContribution,
      targetDate: goal.targetDate,
    })),
  );
}

/** The arguments of `financial_plan_generate`. */
export function planArguments(
  riskTolerance: RiskTolerance,
  goals: PlanGoalInput[],
  additionalContext: string,
  retirement: RetirementInputs,
): { risk_tolerance: string; goals_json: string; additional_context: string; retirement_json: string } {
  return {
    risk_tolerance: riskTolerance,
    goals_json: goalsJson(goals),
    additional_context: additionalContext,
    retirement_json: JSON.stringify(retirement),
  };
}

/** Whole dollars: "$1,234"; the magnitude only (screens put a "-" before it themselves). */
const WHOLE = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });
export function wholeDollars(value: number): string {
  return `$${WHOLE.format(Math.abs(Number.isFinite(value) ? value : 0))}`;
}

/** "1 account", "2 accounts". */
export function counted(count: number, noun: string): string {
  return `${count} ${count === 1 ? noun : `${noun}s`}`;
}

/** The confirmation text of resetting the manual income entries. */
export function resetManualIncomeQuestion(count: number): string {
  return `Reset ${count} manual income ${count === 1 ? 'entry' : 'entries'}?\n\nDetected income from your bank deposits will not be affected.`;
}

const fixed2 = (value: number): string => (Number.isFinite(value) ? value : 0).toFixed(2);

/** The gathered picture as CSV (fields quoted where needed, lines joined with a line feed). */
export function planInputsCsv(
  accounts: PlanAccount[],
  income: PlanIncome[],
  charges: PlanCharge[],
  goals: PlanGoalInput[],
  figures: PlanFigures,
): string {
  const rows: string[][] = [['Section', 'Name', 'Type', 'Amount']];
  for (const account of accounts.filter((a) => !isPlanDebt(a))) {
    rows.push(['Savings & Investments', account.name, accountTypeLabel(account.type), fixed2(account.balance)]);
  }
  for (const account of accounts.filter(isPlanDebt)) {
    rows.push(['Debts', account.name, accountTypeLabel(account.type), fixed2(-Math.abs(account.balance))]);
  }
  for (const entry of income) rows.push(['Monthly Income', entry.name, entry.source, fixed2(entry.amount)]);
  for (const charge of charges) rows.push(['Recurring Charges', charge.name, charge.source, fixed2(charge.amount)]);
  for (const goal of goals) rows.push(['Goals', String(goal.name ?? ''), String(goal.type ?? ''), fixed2(goalNumber(goal.targetAmount))]);
  const lines = rows.map((row) => row.map(csvField).join(','));
  const summary: [string, string][] = [
    ['Cash & Savings', fixed2(figures.depositoryTotal)],
    ['Total Debt', fixed2(figures.debtTotal)],
    ['Avg Monthly Income', fixed2(figures.totalIncome)],
    ['Avg Monthly Spending', fixed2(figures.monthlySpending)],
    ['Net Cash Flow', fixed2(figures.netCashFlow)],
    ['Savings Rate %', String(figures.savingsRate)],
    ['Total Recurring Charges', fixed2(figures.totalCharges)],
  ];
  lines.push('', 'Summary,,,', ...summary.map(([name, amount]) => ['Summary', name, '', amount].map(csvField).join(',')));
  return lines.join('\n');
}

/** "wexo-plan-2026-12-17.csv", dated by the UTC day. */
export function planCsvFileName(now: Date): string {
  return `wexo-plan-${now.toISOString().slice(0, 10)}.csv`;
}

/** The stored inputs when `textValue` parses as an object; fields of the wrong kind take their defaults. */
export function parseStoredInputs(textValue: string | null): StoredPlannerInputs | null {
  if (textValue === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(textValue);
  } catch {
    return null;
  }
  const fields = record(parsed);
  if (!fields) return null;
  const retirement = record(fields['retirement']) ?? {};
  const figure = (key: keyof RetirementInputs): number | null =>
    typeof retirement[key] === 'number' && Number.isFinite(retirement[key]) ? (retirement[key] as number) : null;
  const risk = fields['riskTolerance'];
  return {
    retirement: {
      current_age: figure('current_age'),
      target_age: figure('target_age'),
      savings: figure('savings'),
      monthly_contribution: figure('monthly_contribution'),
      employer_match: figure('employer_match'),
    },
    riskTolerance: risk === 'conservative' || risk === 'moderate' || risk === 'aggressive' ? risk : '',
    additionalContext: text(fields['additionalContext']),
    manualAccounts: list(fields['manualAccounts'])
      .map(record)
      .filter((entry): entry is Record<string, unknown> => entry !== null)
      .map((entry) => ({
        name: text(entry['name']),
        type: text(entry['type']) || 'depository',
        balance: plainAmount(entry['balance']),
        source: 'manual' as const,
      })),
    manualCharges: list(fields['manualCharges'])
      .map(record)
      .filter((entry): entry is Record<string, unknown> => entry !== null)
      .map((entry) => ({ name: text(entry['name']), amount: plainAmount(entry['amount']), source: 'manual' as const })),
  };
}
