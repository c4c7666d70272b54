/**
 * The accounts screen's net-worth trend: which months or days it shows, the
 * value of each point, the change badge and the axis text. Stored history
 * comes from the timeline commands; today's point is always the net worth
 * computed from the live balances.
 */

import { currentMonthKey } from '../core/finance/finance-getters';

/** 6 months, 12 months, or 0 for everything stored. */
export type ChartRange = 6 | 12 | 0;

/** The stored net worth by month ("YYYY-MM") and by day ("YYYY-MM-DD"). */
export interface NetWorthHistory {
  monthly: ReadonlyMap<string, number>;
  daily: ReadonlyMap<string, number>;
}

export interface NetWorthPoints {
  mode: 'monthly' | 'daily';
  keys: string[];
  labels: string[];
  /** Whole dollars. */
  values: number[];
}

export interface ChangeBadge {
  /** "12.5%". */
  text: string;
  up: boolean;
}

const MONTH_NAMES = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
/** How many stored days each range shows when the chart falls back to days. */
const DAYS_OF_RANGE: Readonly<Record<ChartRange, number>> = { 6: 180, 12: 365, 0: 0 };

/** "YYYY-MM-DD" of `now` in local time. */
export function localDayKey(now: Date): string {
  const month = String(now.getMonth() + 1).padStart(2, '0');
  return `${now.getFullYear()}-${month}-${String(now.getDate()).padStart(2, '0')}`;
}

/** "2025-03" as "Mar 25", read from the text so that no time zone moves it. */
export function monthLabel(key: string): string {
  const [year, month] = key.split('-');
  return `${MONTH_NAMES[Number(month) - 1] ?? month} ${year.slice(-2)}`;
}

/** "2025-03-05" as "Mar 5". */
export function dayLabel(key: string): string {
  const [, month, day] = key.split('-');
  return `${MONTH_NAMES[Number(month) - 1] ?? month} ${Number(day)}`;
}

/** The last `count` keys (all when `count` is 0) with `today` added, without repeats, sorted. */
function keysWithToday(keys: readonly string[], count: number, today: string): string[] {
  const kept = count > 0 ? keys.slice(-count) : keys;
  return [...new Set([...kept, today])].sort();
}

/**
 * The chart's points: months, the last `range` stored ones and the current
 * one; when that gives fewer than two months and at least two days are
 * stored, days instead. Today's point is `netWorth`; a key with no stored
 * value draws 0.
 */
export function netWorthPoints(history: NetWorthHistory, range: ChartRange, netWorth: number, now: Date): NetWorthPoints {
  const thisMonth = currentMonthKey(now);
  const months = keysWithToday([...history.monthly.keys()].sort(), range, thisMonth);
  const dayKeys = [...history.daily.keys()].sort();
  if (months.length < 2 && dayKeys.length >= 2) {
    const today = localDayKey(now);
    const days = keysWithToday(dayKeys, DAYS_OF_RANGE[range], today);
    return {
      mode: 'daily',
      keys: days,
      labels: days.map(dayLabel),
      values: days.map((day) => Math.round(day === today ? netWorth : (history.daily.get(day) ?? 0))),
    };
  }
  return {
    mode: 'monthly',
    keys: months,
    labels: months.map(monthLabel),
    values: months.map((month) => Math.round(month === thisMonth ? netWorth : (history.monthly.get(month) ?? 0))),
  };
}

/**
 * The change from the chart's first point to today's net worth, as a share
 * of the first value; none with fewer than two points, no change, or a first
 * value of 0.
 */
export function changeBadge(points: NetWorthPoints, history: NetWorthHistory, netWorth: number, now: Date): ChangeBadge | null {
  if (points.keys.length < 2) return null;
  const first = points.keys[0];
  const today = points.mode === 'daily' ? localDayKey(now) : currentMonthKey(now);
  const stored = points.mode === 'daily' ? history.daily.get(first) : history.monthly.get(first);
  const firstValue = first === today ? netWorth : (stored ?? netWorth);
  const change = netWorth - firstValue;
  if (change === 0 || firstValue === 0) return null;
  return { text: `${((Math.abs(change) / Math.abs(firstValue)) * 100).toFixed(1)}%`, up: change >= 0 };
}

/** The value axis: whole dollars, "$12k" from 1,000 on, "-" before a negative value. */
export function axisMoney(value: number): string {
  const magnitude = Math.abs(value);
  const text = magnitude >= 1000 ? `$${Math.round(magnitude / 1000)}k` : `$${Math.round(magnitude)}`;
  return value < 0 && text !== '$0' ? `-${text}` : text;
}

/** A timeline answer's points as a map; rows without a key or a finite number are skipped. */
export function timelineMap<K extends 'month' | 'date'>(rows: unknown, key: K): Map<string, number> {
  const map = new Map<string, number>();
  if (!Array.isArray(rows)) return map;
  for (const row of rows as Record<string, unknown>[]) {
    const at = row?.[key];
    const value = Number(row?.['net_worth']);
    if (typeof at === 'string' && Number.isFinite(value)) map.set(at, value);
  }
  return map;
}
