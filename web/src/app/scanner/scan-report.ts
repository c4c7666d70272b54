/**
 * The smart scanner's reading of a full analysis: the six lists of findings
 * with their counts, the tab that opens first, and how the rows' dates,
 * yearly costs and explain requests are made. The detectors give their money
 * as display texts, which are shown as they came.
 */

import { SmartAnalysis } from '../core/finance/finance-results';
import { moneyShownText, moneyText } from '../core/finance/money-text';

export type Row = Record<string, unknown>;
export type DetailTab = 'subscriptions' | 'price_hikes' | 'drip' | 'fees' | 'duplicates' | 'suspicious';

export const SCAN_STEPS = [
  'Detecting subscriptions',
  'Checking for price hikes',
  'Analyzing daily habits',
  'Searching for bank fees',
  'Finding duplicate services',
  'Flagging suspicious charges',
] as const;

export const FEATURE_CARDS = [
  { icon: 'credit-card', title: 'Subscription Audit', text: 'Find forgotten and duplicate subscriptions draining your accounts every month.' },
  { icon: 'trending-up', title: 'Price Hike Detection', text: 'Spot services that silently raised your rates without notice.' },
  { icon: 'coffee', title: 'Habit Spending', text: 'Uncover small daily charges that compound into thousands per year.' },
  { icon: 'landmark', title: 'Fee Finder', text: 'Identify avoidable bank fees - overdraft, maintenance, ATM, and more.' },
  { icon: 'layers', title: 'Duplicate Services', text: 'Find overlapping subscriptions in the same category you could consolidate.' },
  { icon: 'shield-alert', title: 'Suspicious Activity', text: 'Flag unusual charges, possible duplicates, and anomalous amounts.' },
] as const;

/** The circumference of the progress circle, in its drawing's units. */
export const PROGRESS_CIRCLE = 377;

const isRow = (value: unknown): value is Row => typeof value === 'object' && value !== null && !Array.isArray(value);
const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** The object at `key` of a row, or an empty one. */
export function part(row: Row | null | undefined, key: string): Row {
  const value = row?.[key];
  return isRow(value) ? value : {};
}

/** The rows of the list at `key` of a row. */
export function rows(row: Row | null | undefined, key: string): Row[] {
  const value = row?.[key];
  return Array.isArray(value) ? value.filter(isRow) : [];
}

/** A field as text: a text as it is, a number written out, anything else empty. */
export function text(row: Row | null | undefined, key: string): string {
  const value = row?.[key];
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

/** The texts of the list at `key` of a row. */
export function texts(row: Row | null | undefined, key: string): string[] {
  const value = row?.[key];
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : [];
}

export interface ScanFindings {
  transactionCount: number;
  potentialSavings: string;
  subscriptions: Row[];
  priceHikes: Row[];
  drip: Row[];
  fees: Row[];
  duplicateGroups: Row[];
  clusters: Row[];
  suspiciousTransactions: Row[];
  /** How many groups, flagged charges and fees the analysis left out of its lists. */
  moreClusters: number;
  moreSuspicious: number;
  moreFees: number;
  counts: Record<DetailTab, number>;
  issues: number;
}

/** Every list of findings of an analysis, with the counts the tabs show. */
export function scanFindings(report: SmartAnalysis): ScanFindings {
  const summary = part(report, 'summary');
  const subscriptions = rows(part(report, 'recurring'), 'recurring_charges').filter((charge) => charge['cancellable'] !== false);
  const priceHikes = part(report, 'price_hikes');
  const drip = rows(part(report, 'drip_spending'), 'drip_charges');
  const fees = part(report, 'fees');
  const duplicates = part(report, 'duplicates');
  const suspicious = part(report, 'suspicious');
  const suspiciousCount =
    typeof suspicious['cluster_count'] === 'number' ? count(suspicious['cluster_count']) : count(suspicious['count']);
  const counts: Record<DetailTab, number> = {
    subscriptions: subscriptions.length,
    price_hikes: count(priceHikes['count']),
    drip: drip.length,
    fees: count(part(fees, 'summary')['count']),
    duplicates: count(duplicates['count']),
    suspicious: suspiciousCount,
  };
  const lists = {
    priceHikes: rows(priceHikes, 'price_hikes'),
    fees: rows(fees, 'fees'),
    duplicateGroups: rows(duplicates, 'duplicate_groups'),
  };
  return {
    transactionCount: count(summary['transaction_count']),
    potentialSavings: money(summary, 'potential_annual_savings'),
    subscriptions,
    ...lists,
    drip,
    clusters: rows(suspicious, 'clusters'),
    suspiciousTransactions: rows(suspicious, 'suspicious_transactions'),
    moreClusters: count(suspicious['more_cluster_count']),
    moreSuspicious: count(suspicious['more_count']),
    moreFees: count(fees['more_count']),
    counts,
    issues:
      subscriptions.length + lists.priceHikes.length + drip.length + lists.fees.length + lists.duplicateGroups.length + suspiciousCount,
  };
}

/** A whole number at `key` of a row, or 0. */
export function countOf(row: Row | null | undefined, key: string): number {
  return count(row?.[key]);
}

/** The lists each tab shows, in the tabs' order. */
export const DETAIL_TABS: readonly { tab: DetailTab; label: string }[] = [
  { tab: 'subscriptions', label: ' Subscriptions ' },
  { tab: 'price_hikes', label: ' Price Hikes ' },
  { tab: 'drip', label: ' Habit Spending ' },
  { tab: 'fees', label: ' Bank Fees ' },
  { tab: 'duplicates', label: ' Duplicate Services ' },
  { tab: 'suspicious', label: ' Suspicious ' },
];

/** Whether the tab has rows to show. */
export function tabHasRows(findings: ScanFindings, tab: DetailTab): boolean {
  switch (tab) {
    case 'subscriptions':
      return findings.subscriptions.length > 0;
    case 'price_hikes':
      return findings.priceHikes.length > 0;
    case 'drip':
      return findings.drip.length > 0;
    case 'fees':
      return findings.fees.length > 0;
    case 'duplicates':
      return findings.duplicateGroups.length > 0;
    case 'suspicious':
      return findings.clusters.length > 0 || findings.suspiciousTransactions.length > 0;
  }
}

/** The tab that opens first: the first one with rows, else "suspicious". */
export function firstTab(findings: ScanFindings): DetailTab {
  return DETAIL_TABS.find(({ tab }) => tab !== 'suspicious' && tabHasRows(findings, tab))?.tab ?? 'suspicious';
}

/** The step the progress has reached: one step per 13 points, the sixth at most. */
export function stepIndex(progress: number): number {
  return Math.min(Math.floor(progress / 13), SCAN_STEPS.length - 1);
}

/** The dash offset of the progress circle. */
export function progressOffset(progress: number): number {
  return PROGRESS_CIRCLE - (PROGRESS_CIRCLE * progress) / 100;
}

/** A subscription's yearly cost as the row shows it: the number a text holds in the money form, "$0" when there is none. */
export function yearlyText(value: unknown): string {
  if (typeof value !== 'string' || value === '') return moneyShownText(value) || '$0';
  const cleaned = value.replace(/[^0-9.-]/g, '');
  const n = Number(cleaned);
  return cleaned !== '' && Number.isFinite(n) ? moneyText(n) : value;
}

/** The sum at `key` of a row in the money form ("$1,020.00"); a text that is no plain sum as it came. */
export function money(row: Row | null | undefined, key: string): string {
  return moneyShownText(row?.[key]);
}

/** "YYYY-MM-DD" as MM/DD/YYYY of that calendar day; "unknown" when empty or unreadable. */
export function scanDate(value: unknown): string {
  const match = typeof value === 'string' ? /^(\d{4})-(\d{2})-(\d{2})/.exec(value.trim()) : null;
  return match ? `${match[2]}/${match[3]}/${match[1]}` : 'unknown';
}

/** What an "Explain" of a finding sends: its description, else merchant; its amount, else the new or average amount. */
export function explainArgs(row: Row): { description: string; amount: string } {
  const first = (keys: readonly string[]) => keys.map((key) => text(row, key)).find((value) => value !== '') ?? '';
  return { description: first(['description', 'merchant']), amount: first(['amount', 'new_amount', 'avg_amount']) };
}

/**
 * The privacy line under the scan button. The claim that nothing leaves the
 * device holds only while no language model is set up (the analysis sends
 * unknown merchants and transactions to it) and no cloud account exchanges
 * merchant profiles with the community.
 */
export function privacyLine(llmConfigured: boolean, communityExchange: boolean): string {
  if (!llmConfigured && !communityExchange) return ' 100% local analysis. No data leaves your device. ';
  const sent = [
    llmConfigured ? 'transactions it cannot classify go to your AI provider' : '',
    communityExchange ? 'merchant profiles are shared with the Wexo community' : '',
  ].filter((part) => part !== '');
  return ` Analysis runs on your device; ${sent.join(' and ')}. `;
}

/** A failure as the start view shows it. */
export function scanFailureText(err: unknown): string {
  if (typeof err === 'string') return err;
  if (err instanceof Error) return err.message;
  if (isRow(err) && typeof err['message'] === 'string') return err['message'];
  return 'Analysis failed';
}
