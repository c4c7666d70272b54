/**
 * The subscriptions screen's rows: the recurring charges that the smart
 * analysis found, each with its yearly cost, split into cancellable
 * subscriptions and the other recurring charges. Money the detectors give as
 * display texts ("$1020.00") is shown in the money form ("$1,020.00"); the
 * screen's own sums are computed from the numbers those texts hold.
 */

import { SmartAnalysis } from '../../core/finance/finance-results';
import { moneyShownText, moneyText } from '../../core/finance/money-text';
import { ResolvedIcon } from '../../shared/merchant-icon/merchant-icon.service';
import { MerchantProfiles } from '../../shared/merchant-icon/profile-match';

export interface SubscriptionRow extends ResolvedIcon {
  merchant: string;
  /** The charge's amount text, or the number formatted. */
  amount: string;
  /** Lower case; "monthly" when the charge has none. */
  frequency: string;
  last_charged: string;
  next_expected: string;
  /** The yearly cost as a number (magnitude). */
  annual_cost: number;
  /** The charge's yearly cost text, or the number formatted. */
  annual_cost_str: string;
  occurrences: number;
  category: string;
  functional_group: string;
  cancellable: boolean;
  is_essential: boolean;
}

export interface SubscriptionLists {
  subscriptions: SubscriptionRow[];
  others: SubscriptionRow[];
  /** The sum of every row's yearly cost. */
  annualCost: number;
  monthlyCost: number;
}

/** Gives the display of a merchant text; the screen passes the merchant icon service's resolver. */
export type IconResolver = (text: string, profiles: MerchantProfiles | null) => ResolvedIcon;

type Row = Record<string, unknown>;
const isRow = (value: unknown): value is Row => typeof value === 'object' && value !== null && !Array.isArray(value);
const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');

/** How many times a year a charge of that frequency falls; any other frequency counts as monthly. */
const TIMES_PER_YEAR: Readonly<Record<string, number>> = {
  weekly: 52,
  biweekly: 26,
  monthly: 12,
  quarterly: 4,
  semiannual: 2,
  annual: 1,
};

/**
 * A money text or number as a magnitude: every character but digits, "."
 * and "-" dropped from a text; 0 when nothing readable is left.
 */
export function moneyMagnitude(value: unknown): number {
  const n =
    typeof value === 'number'
      ? value
      : typeof value === 'string'
        ? Number.parseFloat(value.replace(/[^0-9.-]/g, ''))
        : Number.NaN;
  return Number.isFinite(n) ? Math.abs(n) : 0;
}

/** The yearly cost of a charge: its own yearly figure when above 0, else its amount times its charges a year. */
export function yearlyCost(annualCost: unknown, amount: unknown, frequency: string): number {
  const annual = moneyMagnitude(annualCost);
  if (annual > 0) return annual;
  return moneyMagnitude(amount) * (TIMES_PER_YEAR[frequency] ?? 12);
}

/** A sum in the money form ("$1,020.00"); a text that is no plain sum as it came, no sum at all as "$0.00". */
const moneyShown = (value: unknown): string =>
  typeof value === 'string' ? moneyShownText(value) : moneyText(typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** How far apart the charges of a frequency fall: days or months; any other frequency counts as monthly. */
const CHARGE_STEPS: Readonly<Record<string, { days?: number; months?: number }>> = {
  weekly: { days: 7 },
  biweekly: { days: 14 },
  monthly: { months: 1 },
  quarterly: { months: 3 },
  semiannual: { months: 6 },
  annual: { months: 12 },
};

/** "YYYY-MM-DD" of a local calendar day. */
function dayKey(date: Date): string {
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
}

/**
 * The next charge as of `today`: an expected date ("YYYY-MM-DD") that is
 * already past moves on by the charge's frequency to the first one on or
 * after today; a month step keeps the day of the month, or the month's last
 * day when it is shorter. A date not past, or not readable, stays as it is.
 */
export function upcomingCharge(expected: string, frequency: string, today: Date): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(expected.trim());
  if (!match) return expected;
  const todayKey = dayKey(today);
  if (expected.trim() >= todayKey) return expected;
  const [year, month, day] = [Number(match[1]), Number(match[2]) - 1, Number(match[3])];
  const step = CHARGE_STEPS[frequency] ?? CHARGE_STEPS['monthly'];
  for (let n = 1; ; n++) {
    let next: Date;
    if (step.days) {
      next = new Date(year, month, day + n * step.days);
    } else {
      const months = month + n * (step.months ?? 1);
      const lastDay = new Date(year, months + 1, 0).getDate();
      next = new Date(year, months, Math.min(day, lastDay));
    }
    const key = dayKey(next);
    if (key >= todayKey) return key;
  }
}

/** The analysis's recurring charges, or none. */
function recurringCharges(analysis: SmartAnalysis | null): Row[] {
  const recurring = analysis?.['recurring'];
  const charges = isRow(recurring) ? recurring['recurring_charges'] : undefined;
  return Array.isArray(charges) ? charges.filter(isRow) : [];
}

/** The analysis's merchant profiles, or none. */
export function merchantProfilesOf(analysis: SmartAnalysis | null): MerchantProfiles | null {
  const profiles = analysis?.['merchant_profiles'];
  return isRow(profiles) ? (profiles as MerchantProfiles) : null;
}

/**
 * One row per recurring charge, the largest yearly cost first, split by
 * whether it can be cancelled; a next charge already past shows the next
 * one on or after `today`.
 */
export function subscriptionLists(analysis: SmartAnalysis | null, resolve: IconResolver, today: Date = new Date()): SubscriptionLists {
  const profiles = merchantProfilesOf(analysis);
  const rows: SubscriptionRow[] = [];
  for (const charge of recurringCharges(analysis)) {
    const merchant = textOf(charge['merchant']) || 'Unknown';
    const frequency = (textOf(charge['frequency']) || 'monthly').toLowerCase();
    const amount = moneyShown(charge['amount']);
    const annual = yearlyCost(charge['annual_cost'], charge['amount'], frequency);
    if (annual === 0 && charge['amount'] === '$0') continue;
    const occurrences = charge['occurrences'];
    rows.push({
      ...resolve(merchant, profiles),
      merchant,
      amount,
      frequency,
      last_charged: textOf(charge['last_charged']),
      next_expected: upcomingCharge(textOf(charge['next_expected']), frequency, today),
      annual_cost: annual,
      annual_cost_str: typeof charge['annual_cost'] === 'string' ? moneyShownText(charge['annual_cost']) : moneyText(annual),
      occurrences: typeof occurrences === 'number' && Number.isFinite(occurrences) ? occurrences : 0,
      category: textOf(charge['category']) || 'Uncategorized',
      functional_group: textOf(charge['functional_group']),
      cancellable: charge['cancellable'] === true,
      is_essential: charge['is_essential'] === true,
    });
  }
  rows.sort((a, b) => b.annual_cost - a.annual_cost);
  const annualCost = rows.reduce((sum, row) => sum + row.annual_cost, 0);
  return {
    subscriptions: rows.filter((row) => row.cancellable),
    others: rows.filter((row) => !row.cancellable),
    annualCost,
    monthlyCost: annualCost / 12,
  };
}

/** The rows whose display name, merchant or category holds the search text, in any case. */
export function searchRows(rows: readonly SubscriptionRow[], query: string): SubscriptionRow[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return [...rows];
  return rows.filter((row) => [row.displayName, row.merchant, row.category].some((text) => text.toLowerCase().includes(needle)));
}

/** "YYYY-MM-DD" as MM/DD/YYYY of that calendar day; `empty` when there is no readable date. */
export function calendarDate(date: string, empty: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(date.trim());
  if (!match) return empty;
  return `${match[2]}/${match[3]}/${match[1]}`;
}
