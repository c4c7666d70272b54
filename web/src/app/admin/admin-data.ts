/**
 * What the admin console reads: submissions of the review queue, the
 * product's usage analytics (a missing number counts as 0 and a missing list
 * as empty), and the texts and bar sizes derived from them.
 */

export type SubmissionFilter = 'pending_review' | 'approved' | 'rejected';

export interface ScanViolation {
  severity: string;
  message: string;
  line?: number;
}

export interface Submission {
  submission_id: string;
  skill_id: string;
  name: string;
  version: string;
  description: string;
  category: string;
  price_cents: number;
  scan_passed: boolean;
  scan_result?: { violations?: ScanViolation[] };
  source_code?: string;
  skill_json?: unknown;
  status: string;
  reviewer_notes?: string;
}

export interface AdminAnalytics {
  total_installs: number;
  new_installs_7d: number;
  mau: number;
  avg_session_sec: number;
  dau_chart: { day: string; dau: number }[];
  countries: { country: string; users: number }[];
  os_split: { os: string; users: number }[];
  versions: { version: string; users: number }[];
  top_categories: { category: string; cnt: number }[];
  top_features: { feature: string; cnt: number }[];
}

type Row = Record<string, unknown>;

function record(value: unknown): Row {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Row) : {};
}

function num(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value);
}

function rows<T>(value: unknown, map: (row: Row) => T): T[] {
  return Array.isArray(value) ? value.map((item) => map(record(item))) : [];
}

/** The analytics record of an answer; the placeholder answer gives zeros and empty lists. */
export function analyticsFrom(answer: unknown): AdminAnalytics {
  const r = record(answer);
  return {
    total_installs: num(r['total_installs']),
    new_installs_7d: num(r['new_installs_7d']),
    mau: num(r['mau']),
    avg_session_sec: num(r['avg_session_sec']),
    dau_chart: rows(r['dau_chart'], (d) => ({ day: text(d['day']), dau: num(d['dau']) })),
    countries: rows(r['countries'], (d) => ({ country: text(d['country']), users: num(d['users']) })),
    os_split: rows(r['os_split'], (d) => ({ os: text(d['os']), users: num(d['users']) })),
    versions: rows(r['versions'], (d) => ({ version: text(d['version']), users: num(d['users']) })),
    top_categories: rows(r['top_categories'], (d) => ({ category: text(d['category']), cnt: num(d['cnt']) })),
    top_features: rows(r['top_features'], (d) => ({ feature: text(d['feature']), cnt: num(d['cnt']) })),
  };
}

/** The mean daily active users over the chart; 0 for an empty chart. */
export function averageDau(chart: readonly { dau: number }[]): number {
  return chart.length === 0 ? 0 : chart.reduce((sum, d) => sum + d.dau, 0) / chart.length;
}

/** A day's column height as a fraction of the highest day (taken as at least 1). */
export function columnHeight(dau: number, chart: readonly { dau: number }[]): number {
  return dau / Math.max(1, ...chart.map((d) => d.dau));
}

/** A country, system or version bar as a fraction of the monthly users (taken as 1 when 0). */
export function barWidth(users: number, mau: number): number {
  return users / (mau || 1);
}

export function priceText(cents: number): string {
  return cents ? `$${(cents / 100).toFixed(2)}` : 'Free';
}

export function sessionText(seconds: number): string {
  if (!seconds) return '—';
  if (seconds >= 60) return `${Math.floor(seconds / 60)}m ${Math.round(seconds % 60)}s`;
  return `${Math.round(seconds)}s`;
}

const COUNT = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });

/** A count with digit grouping, without decimals. */
export function countText(value: number): string {
  return COUNT.format(value);
}

/** "2024-05-03" as "05-03". */
export function chartDay(day: string): string {
  return day.length >= 10 ? day.slice(5, 10) : day;
}

/** The badge tone of a scan finding. */
export function severityTone(severity: string): string {
  if (severity === 'critical' || severity === 'high') return 'tone-accent';
  if (severity === 'medium') return 'tone-warning';
  return 'tone-muted';
}

/** The text of a failure: a text as it is, an error's message, else "Unknown error". */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  const message = record(error)['message'];
  return typeof message === 'string' ? message : 'Unknown error';
}

/** The submissions list of a queue answer, or null when the answer carries none. */
export function submissionsFrom(result: unknown): Submission[] | null {
  const list = record(result)['submissions'];
  return Array.isArray(list) ? (list as Submission[]) : null;
}
