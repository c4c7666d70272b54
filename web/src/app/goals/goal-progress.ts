/**
 * What the goals screen computes of a goal or a wizard entry: progress, the
 * on-track status, the monthly amount needed and when the goal is reached.
 * Dates are "YYYY-MM-DD" calendar days; "now" is the local clock.
 */

import { DashboardAccount } from '../core/finance/finance-results';
import { moneyText } from '../core/finance/money-text';
import { Goal, GoalType, goalNumber } from './goal-model';

/** The amounts that the estimates read; a wizard entry leaves unset amounts null. */
export interface GoalAmounts {
  targetAmount: number | null;
  savedAmount: number | null;
  monthlyContribution: number | null;
  targetDate: string;
}

export type GoalStatusKey = 'completed' | 'on-track' | 'at-risk';

export interface GoalStatus {
  key: GoalStatusKey;
  label: 'Completed' | 'On track' | 'Past due' | 'At risk';
}

const amount = (value: number | null | undefined): number => goalNumber(value);

/** "$" and the magnitude with thousands separators and two decimals. */
export function goalMoney(value: number): string {
  return moneyText(Math.abs(value));
}

/** Saved over target in whole percent, at most 100; 0 without a target. */
export function goalProgress(goal: Pick<GoalAmounts, 'targetAmount' | 'savedAmount'>): number {
  const target = amount(goal.targetAmount);
  if (target <= 0) return 0;
  return Math.min(100, Math.round((amount(goal.savedAmount) / target) * 100));
}

/** Year and month (1-12) of a "YYYY-MM-DD" text, or null when it is no such date. */
function yearMonth(date: string): { year: number; month: number } | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return null;
  const month = Number(match[2]);
  return month >= 1 && month <= 12 ? { year: Number(match[1]), month } : null;
}

/** Calendar months from this month to the date's month (0 for this month, negative before it); null without a date. */
export function monthsUntil(date: string, now: Date = new Date()): number | null {
  const target = yearMonth(date);
  if (!target) return null;
  return (target.year - now.getFullYear()) * 12 + (target.month - (now.getMonth() + 1));
}

/** What remains to save (or pay off), never below 0. */
function restOf(goal: GoalAmounts): number {
  return Math.max(0, amount(goal.targetAmount) - amount(goal.savedAmount));
}

export function goalStatus(goal: GoalAmounts, now: Date = new Date()): GoalStatus {
  if (goalProgress(goal) >= 100) return { key: 'completed', label: 'Completed' };
  const months = monthsUntil(goal.targetDate, now);
  if (months === null) return { key: 'on-track', label: 'On track' };
  if (months <= 0) return { key: 'at-risk', label: 'Past due' };
  const needed = (amount(goal.targetAmount) - amount(goal.savedAmount)) / months;
  return amount(goal.monthlyContribution) >= 0.8 * needed
    ? { key: 'on-track', label: 'On track' }
    : { key: 'at-risk', label: 'At risk' };
}

/**
 * Dollars a month that reach the target: the rest over twelve months without
 * a date, else over the months left (rounded up), else the whole rest; 0
 * without a target.
 */
export function monthlyEstimate(goal: GoalAmounts, now: Date = new Date()): number {
  if (amount(goal.targetAmount) <= 0) return 0;
  const rest = restOf(goal);
  const months = monthsUntil(goal.targetDate, now);
  if (months === null) return Math.round(rest / 12);
  return months > 0 ? Math.ceil(rest / months) : rest;
}

/** Whole months until the rest is reached at the planned contribution, or null when it cannot be said. */
function monthsAtContribution(goal: GoalAmounts): number | null {
  const contribution = amount(goal.monthlyContribution);
  const rest = restOf(goal);
  return contribution > 0 && rest > 0 ? Math.ceil(rest / contribution) : null;
}

/** The line under a contribution field of the wizard. */
export function contributionHint(goal: GoalAmounts, now: Date = new Date()): string {
  const estimate = monthlyEstimate(goal, now);
  const months = monthsAtContribution(goal);
  if (estimate > 0) {
    const pace = months === null ? '' : ` · ~${months} months at this rate`;
    return `${goalMoney(estimate)}/mo. needed${pace}`;
  }
  if (months !== null) return `~${months} months to reach your target`;
  return 'Set a target to see estimate';
}

const SHORT_MONTH_YEAR = new Intl.DateTimeFormat('en-US', { month: 'short', year: 'numeric' });

/** "Jun 2027" of a "YYYY-MM-DD" date; empty when there is none. */
export function shortMonthYear(date: string): string {
  const ym = yearMonth(date);
  return ym ? SHORT_MONTH_YEAR.format(new Date(ym.year, ym.month - 1, 1)) : '';
}

/** When the goal is reached at its contribution, as "Jun 2027"; "Goal reached!" when nothing remains. */
export function estimatedCompletion(goal: GoalAmounts, now: Date = new Date()): string {
  if (amount(goal.targetAmount) <= 0 || amount(goal.monthlyContribution) <= 0) return '';
  const months = monthsAtContribution(goal);
  if (months === null) return 'Goal reached!';
  return SHORT_MONTH_YEAR.format(new Date(now.getFullYear(), now.getMonth() + months, 1));
}

export interface GoalTotals {
  target: number;
  saved: number;
  monthly: number;
  /** Saved over target in whole percent, at most 100; 0 without a target sum. */
  progress: number;
}

export function goalTotals(goals: readonly Goal[]): GoalTotals {
  const sum = (pick: (goal: Goal) => unknown) => goals.reduce((total, goal) => total + goalNumber(pick(goal)), 0);
  const target = sum((g) => g.targetAmount);
  const saved = sum((g) => g.savedAmount);
  const progress = target > 0 ? Math.min(100, Math.round((saved / target) * 100)) : 0;
  return { target, saved, monthly: sum((g) => g.monthlyContribution), progress };
}

/** The goals of a tab whose names hold the search text, in any case. */
export function shownGoals(goals: readonly Goal[], tab: GoalType, search: string): Goal[] {
  const needle = search.trim().toLowerCase();
  return goals.filter((g) => g.type === tab && String(g.name ?? '').toLowerCase().includes(needle));
}

/** A credit account offered as a debt to pay down. */
export interface DetectedDebt {
  id: string;
  name: string;
  institution: string;
  balance: number;
}

/** A balance text as a number; text that is no number counts 0. */
function balanceNumber(text: string | null | undefined): number {
  const value = Number(text);
  return text === null || text === undefined || text === '' || !Number.isFinite(value) ? 0 : value;
}

/** The dashboard's credit accounts, each named by its name or its bank and last four digits. */
export function detectedDebts(accounts: readonly DashboardAccount[]): DetectedDebt[] {
  return accounts
    .filter((a) => a.type === 'credit')
    .map((a) => {
      const institution = typeof a.institution === 'string' ? a.institution : '';
      const ledger = a.balance_ledger ?? null;
      const balanceText = ledger !== null && ledger !== '' ? ledger : a.balance_available;
      return {
        id: String(a.id),
        name: a.name || `${institution.slice(0, 12)} \u00b7\u00b7\u00b7${a.last_four ?? ''}`,
        institution,
        balance: Math.abs(balanceNumber(balanceText)),
      };
    });
}

/** The goals with a pay-down goal for the debt added, unless one of that name exists already. */
export function withDebtGoal(goals: readonly Goal[], debt: DetectedDebt, id: string, now: Date): Goal[] {
  if (goals.some((g) => g.type === 'pay-down' && g.name === debt.name)) return [...goals];
  return [
    ...goals,
    {
      id,
      name: debt.name,
      icon: 'credit-card',
      color: '#6366f1',
      type: 'pay-down',
      targetAmount: debt.balance,
      savedAmount: 0,
      monthlyContribution: 0,
      targetDate: '',
      createdAt: now.toISOString(),
    },
  ];
}
