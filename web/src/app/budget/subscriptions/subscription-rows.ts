/**
 * The subscriptions screen's rows: the recurring charges that the smart
 * analysis found, each with its yearly cost, split into cancellable
 * subscriptions and the other recurring charges. Money the detectors give as
 * display texts ("$15.99") is shown as it came; the screen's own sums are
 * computed from the numbers those texts hold.
 */

import { SmartAnalysis } from '../../core/finance/finance-results';
import { moneyText } from '../../core/finance/money-text';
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

const moneyShown = (value: unknown): string => (typeof value === 'string' ? value : moneyText(typeof value === 'number' && Number.isFinite(value) ? value : 0));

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

/** One row per recurring charge, the largest yearly cost first, split by whether it can be cancelled. */
export function subscriptionLists(analysis: SmartAnalysis | null, resolve: IconResolver): SubscriptionLists {
  const profiles = merchantProfilesOf(analysis);
  const rows: SubscriptionRow[] = [];
  for (const charge of recurringCharges(analysis)) {
    const merchant = textOf(charge['merchant']) || 'Unknown';
    const frequency = (textOf(charge['frequency']) || 'monthly').toLowerCase();
    const amount = moneyShown(charge['amount']);
    const annual = yearlyCost(charge['annual_cost'], charge['amount'], frequency);
    if (annual === 0 && amount === '$0') continue;
    const occurrences = charge['occurrences'];
    rows.push({
      ...resolve(merchant, profiles),
      merchant,
      amount,
      frequency,
      last_charged: textOf(charge['last_charged']),
      next_expected: textOf(charge['next_expected']),
      annual_cost: annual,
      annual_cost_str: typeof charge['annual_cost'] === 'string' ? charge['annual_cost'] : moneyText(annual),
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
