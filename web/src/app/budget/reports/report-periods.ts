/**
 * The report's periods over the local calendar: which transactions each
 * period holds, the period before it (for the changes), and the months and
 * date texts that the charts and the summary show.
 */

/** The key of a period: a fixed window, one calendar year ("year-2025"), or everything. */
export type PeriodKey = 'this-month' | 'last-month' | 'last-3' | 'last-6' | 'all' | `year-${number}`;

export interface ReportPeriod {
  key: PeriodKey;
  label: string;
}

/** A dated thing of the report; dates are "YYYY-MM-DD". */
export interface Dated {
  date: string;
}

/** Which dates a period holds: a month or year prefix, or a half-open range of date texts. */
type DateTest = (date: string) => boolean;

const pad = (n: number) => String(n).padStart(2, '0');

/** "YYYY-MM" of the local month `offset` months from the one of `now` (negative: earlier). */
export function monthKeyFrom(now: Date, offset: number): string {
  const first = new Date(now.getFullYear(), now.getMonth() + offset, 1);
  return `${first.getFullYear()}-${pad(first.getMonth() + 1)}`;
}

/** The fixed periods, then one per calendar year that has transactions (newest first), then "All Time". */
export function reportPeriods(transactions: readonly Dated[]): ReportPeriod[] {
  return periodsOfYears(new Set(transactions.map((t) => t.date.slice(0, 4))));
}

/** The periods of `reportPeriods` for the calendar years ("YYYY") that have transactions; anything else is left out. */
export function periodsOfYears(yearTexts: Iterable<string>): ReportPeriod[] {
  const years = [...new Set(yearTexts)].filter((y) => /^\d{4}$/.test(y)).sort().reverse();
  return [
    { key: 'this-month', label: 'This Month' },
    { key: 'last-month', label: 'Last Month' },
    { key: 'last-3', label: 'Last 3 Months' },
    { key: 'last-6', label: 'Last 6 Months' },
    ...years.map((year) => ({ key: `year-${Number(year)}` as PeriodKey, label: year })),
    { key: 'all', label: 'All Time' },
  ];
}

const startsWith = (prefix: string): DateTest => (date) => date.startsWith(prefix);
/** Dates from the first day of `fromMonth` up to, not including, the first day of `toMonth` (open without it). */
const monthRange =
  (fromMonth: string, toMonth?: string): DateTest =>
  (date) =>
    date >= `${fromMonth}-01` && (toMonth === undefined || date < `${toMonth}-01`);

function yearOf(key: PeriodKey): number | null {
  const match = /^year-(\d{4})$/.exec(key);
  return match ? Number(match[1]) : null;
}

/** The dates of period `key` at `now`; an unknown key holds everything. */
function periodTest(key: PeriodKey, now: Date): DateTest {
  switch (key) {
    case 'this-month':
      return startsWith(monthKeyFrom(now, 0));
    case 'last-month':
      return startsWith(monthKeyFrom(now, -1));
    case 'last-3':
      return monthRange(monthKeyFrom(now, -2));
    case 'last-6':
      return monthRange(monthKeyFrom(now, -5));
  }
  const year = yearOf(key);
  return year === null ? () => true : startsWith(String(year));
}

/** The dates of the period before `key` at `now`, or null for "All Time" (which has none). */
function previousTest(key: PeriodKey, now: Date): DateTest | null {
  switch (key) {
    case 'this-month':
      return startsWith(monthKeyFrom(now, -1));
    case 'last-month':
      return startsWith(monthKeyFrom(now, -2));
    case 'last-3':
      return monthRange(monthKeyFrom(now, -5), monthKeyFrom(now, -2));
    case 'last-6':
      return monthRange(monthKeyFrom(now, -11), monthKeyFrom(now, -5));
    case 'all':
      return null;
  }
  const year = yearOf(key);
  return year === null ? null : startsWith(String(year - 1));
}

/**
 * The first month ("YYYY-MM") that period `key` or the period before it
 * holds at `now`: rows from it on are all that its report reads. Null for
 * "All Time" (and an unknown key), which reads every month.
 */
export function firstMonthRead(key: PeriodKey, now: Date): string | null {
  switch (key) {
    case 'this-month':
      return monthKeyFrom(now, -1);
    case 'last-month':
      return monthKeyFrom(now, -2);
    case 'last-3':
      return monthKeyFrom(now, -5);
    case 'last-6':
      return monthKeyFrom(now, -11);
    case 'all':
      return null;
  }
  const year = yearOf(key);
  return year === null ? null : `${String(year - 1).padStart(4, '0')}-01`;
}

/**
 * Whether rows that are complete from the month after `partialMonth` on
 * (null: every row is held) are all that the report of period `key` reads at
 * `now`.
 */
export function periodHeld(key: PeriodKey, now: Date, partialMonth: string | null): boolean {
  if (partialMonth === null) return true;
  const first = firstMonthRead(key, now);
  return first !== null && first > partialMonth;
}

/** The transactions of period `key` at `now`. */
export function inPeriod<T extends Dated>(transactions: readonly T[], key: PeriodKey, now: Date): T[] {
  const test = periodTest(key, now);
  return transactions.filter((t) => test(t.date));
}

/** The transactions of the period before `key`, or null when the period has none before it. */
export function inPreviousPeriod<T extends Dated>(transactions: readonly T[], key: PeriodKey, now: Date): T[] | null {
  const test = previousTest(key, now);
  return test ? transactions.filter((t) => test(t.date)) : null;
}

/** The distinct months ("YYYY-MM") of the transactions, oldest first. */
export function monthsOf(transactions: readonly Dated[]): string[] {
  const months = new Set<string>();
  let last = '';
  for (const { date } of transactions) {
    // A list in date order repeats its month row after row: only a new one is cut out.
    if (last.length === 7 && date.startsWith(last)) continue;
    last = date.slice(0, 7);
    months.add(last);
  }
  return [...months].sort();
}

/** Every month from the first to the last month of the transactions, gaps included, oldest first. */
export function monthSpan(transactions: readonly Dated[]): string[] {
  const months = monthsOf(transactions);
  if (months.length === 0) return [];
  const [firstYear, firstMonth] = months[0].split('-').map(Number);
  const last = months[months.length - 1];
  const span: string[] = [];
  for (let i = 0; ; i++) {
    const key = monthKeyFrom(new Date(firstYear, firstMonth - 1, 1), i);
    span.push(key);
    if (key >= last) return span;
  }
}

/** The local calendar day of a "YYYY-MM-DD" text. */
export function localDay(date: string): Date {
  const [year, month, day] = date.split('-').map(Number);
  return new Date(year, month - 1, day);
}

/** Monday 0 to Sunday 6, for a "YYYY-MM-DD" text. */
export function weekdayIndex(date: string): number {
  return (localDay(date).getDay() + 6) % 7;
}

export const WEEKDAY_LABELS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'] as const;

const SHORT_MONTH = new Intl.DateTimeFormat('en-US', { month: 'short' });
const SHORT_DATE = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric' });
const MONTH_DAY = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric' });
const MONTH_YEAR = new Intl.DateTimeFormat('en-US', { month: 'short', year: 'numeric' });

/** "Mar" for "2025-03". */
export function shortMonthName(month: string): string {
  return SHORT_MONTH.format(localDay(`${month}-01`));
}

/** "Mar 2025" for "2025-03". */
export function monthYearText(month: string): string {
  return MONTH_YEAR.format(localDay(`${month}-01`));
}

/** "Mar 5" for "2025-03-05". */
export function monthDayText(date: string): string {
  return MONTH_DAY.format(localDay(date));
}

/** The first and the last date of the transactions, or null when there are none. */
export function dateBounds(transactions: readonly Dated[]): { first: string; last: string } | null {
  if (transactions.length === 0) return null;
  let first = transactions[0].date;
  let last = first;
  for (const { date } of transactions) {
    if (date < first) first = date;
    if (date > last) last = date;
  }
  return { first, last };
}

/** "Mar 5, 2025 – Apr 30, 2025" from the first to the last date, or "—" without transactions. */
export function dateRangeText(transactions: readonly Dated[]): string {
  const bounds = dateBounds(transactions);
  if (!bounds) return '—';
  return `${SHORT_DATE.format(localDay(bounds.first))} – ${SHORT_DATE.format(localDay(bounds.last))}`;
}

/** The days from the first to the last date, both counted, at least 1. */
export function daySpan(transactions: readonly Dated[]): number {
  const bounds = dateBounds(transactions);
  if (!bounds) return 1;
  // Whole days between two local midnights; rounding absorbs a daylight-saving hour.
  const days = Math.round((localDay(bounds.last).getTime() - localDay(bounds.first).getTime()) / 86_400_000) + 1;
  return Math.max(1, days);
}

/** "YYYY-MM-DD" of the UTC day of `now`, as downloaded files are named. */
export function utcDateKey(now: Date): string {
  return now.toISOString().slice(0, 10);
}
