/** The pure readings of the purchase decision screen: the verdict's kind and look, the request and the formats. */

import { DecisionVerdict } from '../../core/finance/finance-results';

export type VerdictKind = 'Comfortable' | 'Tight' | 'Risky' | 'CantAfford';

export interface VerdictLook {
  title: string;
  /** The style class that colours the card. */
  tone: 'green' | 'amber' | 'orange' | 'red';
  icon: 'check-circle' | 'alert-triangle' | 'x-circle';
}

export const VERDICT_LOOKS: Readonly<Record<VerdictKind, VerdictLook>> = {
  Comfortable: { title: 'You can afford this', tone: 'green', icon: 'check-circle' },
  Tight: { title: 'Tight, but possible', tone: 'amber', icon: 'alert-triangle' },
  Risky: { title: 'Risky', tone: 'orange', icon: 'alert-triangle' },
  CantAfford: { title: "Can't afford this right now", tone: 'red', icon: 'x-circle' },
};

/** A text verdict is its own kind; an object verdict is its key ("Comfortable" without one). */
export function verdictKind(verdict: DecisionVerdict | string | Record<string, unknown> | null | undefined): VerdictKind {
  const kind = typeof verdict === 'string' ? verdict : (Object.keys(verdict ?? {})[0] ?? 'Comfortable');
  return Object.hasOwn(VERDICT_LOOKS, kind) ? (kind as VerdictKind) : 'Comfortable';
}

export const RECURRING_CHOICES: readonly { value: string; label: string }[] = [
  { value: '', label: 'One-time purchase' },
  { value: 'weekly', label: 'Weekly' },
  { value: 'biweekly', label: 'Every 2 weeks' },
  { value: 'monthly', label: 'Monthly' },
  { value: 'quarterly', label: 'Quarterly' },
  { value: 'annual', label: 'Annual' },
];

/** "YYYY-MM-DD" of `date` in local time. */
export function localDateKey(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The last selectable day: 31 December of the year after next. */
export function latestPurchaseDate(now: Date): string {
  return `${now.getFullYear() + 2}-12-31`;
}

const DATE_SHAPE = /^\d{4}-\d{2}-\d{2}$/;

export interface DecisionInputs {
  amount: number | null;
  description: string;
  date: string;
  recurring: string;
}

/** A number field's value: null when empty or unreadable. */
export function numberOf(value: string): number | null {
  if (value.trim() === '') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
}

/** Whether the amount allows a check: present and above 0. */
export function amountReady(amount: number | null | undefined): boolean {
  return typeof amount === 'number' && Number.isFinite(amount) && amount > 0;
}

/**
 * The arguments of `simulator_decide`, or the error text when the date is
 * set but not "YYYY-MM-DD"; the date, description and repetition only when set.
 */
export function decisionArguments(
  inputs: DecisionInputs,
): { args: { amount: number; date?: string; description?: string; recurring?: string } } | { error: string } {
  if (inputs.date !== '' && !DATE_SHAPE.test(inputs.date)) return { error: 'Please enter a valid date.' };
  const args: { amount: number; date?: string; description?: string; recurring?: string } = { amount: inputs.amount ?? 0 };
  if (inputs.date !== '') args.date = inputs.date;
  if (inputs.description !== '') args.description = inputs.description;
  if (inputs.recurring !== '') args.recurring = inputs.recurring;
  return { args };
}

const WHOLE = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });

/** "-$120" for −120.4, "$1,523": whole dollars with the sign before the "$". */
export function decisionMoney(value: number | null | undefined): string {
  const number = typeof value === 'number' && Number.isFinite(value) ? value : 0;
  const textValue = `$${WHOLE.format(Math.abs(number))}`;
  return number < 0 && textValue !== '$0' ? `-${textValue}` : textValue;
}

const SHORT_DATE = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric' });

/** "Mar 5, 2025" for "2025-03-05", read as that calendar day; empty for an absent or unreadable date. */
export function shortDate(value: string | null | undefined): string {
  if (!value || !DATE_SHAPE.test(value)) return '';
  const [year, month, day] = value.split('-').map(Number);
  return SHORT_DATE.format(new Date(year, month - 1, day));
}

/** A request's failure as text: the rejection when it is a text, else its message, else "Unknown error". */
export function failureText(err: unknown): string {
  if (typeof err === 'string') return err;
  const message = (err as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : 'Unknown error';
}
