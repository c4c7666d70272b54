/**
 * The rows of the smart analysis that the report's analyses list: the
 * planner's recurring charges and income sources, and the detectors' price
 * hikes, duplicate services, suspicious transactions and fees. The detectors
 * deliver each list inside an object ({"price_hikes": {"price_hikes": [...]}})
 * with money as display texts ("$1,234.50"); a plain list at the same key is
 * read as well. Rows are read field by field with fallbacks, so that a row
 * missing a field still shows.
 */

import { SmartAnalysis } from '../../core/finance/finance-results';
import { decimal, moneyValue } from './report-data';

type Row = Record<string, unknown>;

const isRow = (value: unknown): value is Row => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The first of `keys` that holds a non-empty text, else `fallback`. */
function firstText(row: Row, keys: readonly string[], fallback: string): string {
  for (const key of keys) {
    const value = row[key];
    if (typeof value === 'string' && value.trim() !== '') return value;
  }
  return fallback;
}

/** The first of `keys` that holds a number or a money text, as a number; 0 when none does. */
function firstMoney(row: Row, keys: readonly string[]): number {
  for (const key of keys) {
    const value = moneyValue(row[key]);
    if (value !== null) return value;
  }
  return 0;
}

/** The rows at `key` of the analysis: a plain list, or the list at `inner` of the object there. */
function detectorList(analysis: SmartAnalysis | null, key: string, inner: string): Row[] {
  const value = analysis?.[key];
  const list = Array.isArray(value) ? value : isRow(value) ? value[inner] : undefined;
  return Array.isArray(list) ? list.filter(isRow) : [];
}

/** The planner's rows at `key`. */
function plannerList(analysis: SmartAnalysis | null, key: string): Row[] {
  const list = analysis?.planner?.[key];
  return Array.isArray(list) ? list.filter(isRow) : [];
}

export interface RecurringRow {
  merchant: string;
  amount: number;
  frequency: string;
  annual: number;
}

/** How many times a year a charge of `frequency` falls. */
export function timesPerYear(frequency: string): number {
  switch (frequency.toLowerCase()) {
    case 'weekly':
      return 52;
    case 'biweekly':
    case 'bi-weekly':
      return 26;
    case 'quarterly':
      return 4;
    case 'annual':
    case 'yearly':
      return 1;
    default:
      return 12;
  }
}

/** A charge's amount: the magnitude of `amount`, else of `monthly_amount`. */
function chargeAmount(row: Row): number {
  return Math.abs(firstMoney(row, ['amount', 'monthly_amount']));
}

/** The planner's recurring charges with their yearly cost, largest first. */
export function recurringRows(analysis: SmartAnalysis | null): RecurringRow[] {
  return plannerList(analysis, 'recurring_charges')
    .map((row) => {
      const amount = chargeAmount(row);
      const frequency = firstText(row, ['frequency'], 'monthly');
      return { merchant: firstText(row, ['merchant', 'description'], 'Unknown'), amount, frequency, annual: amount * timesPerYear(frequency) };
    })
    .sort((a, b) => b.annual - a.annual);
}

export interface IncomeSourceRow {
  source: string;
  amount: number;
  frequency: string;
}

/** The planner's income sources, under their names (never their `source`, which says where the row came from). */
export function incomeSourceRows(analysis: SmartAnalysis | null): IncomeSourceRow[] {
  return plannerList(analysis, 'income_sources').map((row) => ({
    source: firstText(row, ['name', 'merchant', 'description'], 'Unknown'),
    amount: chargeAmount(row),
    frequency: firstText(row, ['frequency'], 'monthly'),
  }));
}

export interface PriceHikeRow {
  merchant: string;
  oldPrice: number;
  newPrice: number;
  increase: number;
}

export function priceHikeRows(analysis: SmartAnalysis | null): PriceHikeRow[] {
  return detectorList(analysis, 'price_hikes', 'price_hikes').map((row) => {
    const oldPrice = firstMoney(row, ['old_price', 'previous_amount', 'old_amount']);
    const newPrice = firstMoney(row, ['new_price', 'current_amount', 'new_amount']);
    return { merchant: firstText(row, ['merchant', 'description'], 'Unknown'), oldPrice, newPrice, increase: newPrice - oldPrice };
  });
}

export interface DuplicateRow {
  services: string;
  reason: string;
}

/** The names of a list of services: texts as they are, charge rows by their name or merchant. */
function serviceNames(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value
    .map((item) => (typeof item === 'string' ? item : isRow(item) ? firstText(item, ['name', 'merchant', 'description'], '') : ''))
    .filter((name) => name !== '');
}

export function duplicateRows(analysis: SmartAnalysis | null): DuplicateRow[] {
  return detectorList(analysis, 'duplicates', 'duplicate_groups').map((row) => {
    const names = serviceNames(row['services']);
    const merchants = serviceNames(row['merchants']);
    const services = names.length ? names.join(', ') : merchants.length ? merchants.join(', ') : firstText(row, ['description'], '');
    // A detected group names the kind of service its members share.
    return { services, reason: firstText(row, ['reason', 'category', 'functional_group'], 'Similar services') };
  });
}

export interface FlaggedRow {
  date: string;
  description: string;
  amount: number;
  reason: string;
}

/** A flagged row's reason: its own text, else its list of reasons joined, else the first of `fallbacks`. */
function flagReason(row: Row, fallbacks: readonly string[], otherwise: string): string {
  const own = firstText(row, ['reason'], '');
  if (own) return own;
  const listed = Array.isArray(row['reasons']) ? row['reasons'].filter((r): r is string => typeof r === 'string' && r !== '') : [];
  return listed.length ? listed.join('; ') : firstText(row, fallbacks, otherwise);
}

function flaggedRow(row: Row, fallbacks: readonly string[], otherwise: string): FlaggedRow {
  return {
    date: firstText(row, ['date'], ''),
    description: firstText(row, ['description', 'merchant'], ''),
    amount: Math.abs(firstMoney(row, ['amount'])),
    reason: flagReason(row, fallbacks, otherwise),
  };
}

export function suspiciousRows(analysis: SmartAnalysis | null): FlaggedRow[] {
  return detectorList(analysis, 'suspicious', 'suspicious_transactions').map((row) => flaggedRow(row, ['flag'], 'Unusual activity'));
}

export function feeRows(analysis: SmartAnalysis | null): FlaggedRow[] {
  return detectorList(analysis, 'fees', 'fees').map((row) => flaggedRow(row, ['type', 'fee_type'], 'Fee charged'));
}

/**
 * How many fees there are and what they cost in all: the detector's summary,
 * which counts every fee, where it has both; else the listed rows, which
 * may be only the newest.
 */
export function feeTotals(analysis: SmartAnalysis | null, listed: readonly FlaggedRow[]): { count: number; total: number } {
  const fees = analysis?.['fees'];
  const summary = isRow(fees) && isRow(fees['summary']) ? fees['summary'] : {};
  const count = summary['count'];
  const total = moneyValue(summary['total_amount']);
  if (typeof count === 'number' && Number.isFinite(count) && total !== null) return { count, total: Math.abs(total) };
  return { count: listed.length, total: listed.reduce((sum, fee) => sum + fee.amount, 0) };
}

/**
 * How many rows the detector at `key` left out of its list ("more_count"):
 * the analysis lists the most suspicious charges and the newest fees only.
 */
export function moreCount(analysis: SmartAnalysis | null, key: 'suspicious' | 'fees'): number {
  const value = analysis?.[key];
  const more = isRow(value) ? value['more_count'] : undefined;
  return typeof more === 'number' && Number.isFinite(more) && more > 0 ? more : 0;
}

/** The planner's totals that the analyses read, each 0 when absent. */
export function plannerTotals(analysis: SmartAnalysis | null): { recurring: number; income: number; avgExpense: number } {
  const summary = analysis?.planner?.summary;
  return {
    recurring: decimal(summary?.total_monthly_recurring),
    income: decimal(summary?.total_monthly_income),
    avgExpense: decimal(summary?.avg_expense),
  };
}
