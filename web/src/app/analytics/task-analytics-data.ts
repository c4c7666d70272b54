/**
 * The task statistics as the analytics screen shows them: the three answers
 * read field by field (a missing field counts as 0 or empty), and the texts
 * of costs, durations, token counts and days.
 */

export type Period = '7d' | '30d' | 'all';

export interface TaskSummary {
  total_tasks: number;
  completed_tasks: number;
  failed_tasks: number;
  total_cost_usd: number;
  total_tokens: number;
  avg_duration_seconds: number;
}

export interface SkillRow {
  skill_name: string;
  task_count: number;
  avg_duration_seconds: number;
  total_cost_usd: number;
}

export interface DayRow {
  date: string;
  task_count: number;
  cost_usd: number;
}

export const EMPTY_SUMMARY: TaskSummary = {
  total_tasks: 0,
  completed_tasks: 0,
  failed_tasks: 0,
  total_cost_usd: 0,
  total_tokens: 0,
  avg_duration_seconds: 0,
};

function record(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function num(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

function list(value: unknown, key: string): Record<string, unknown>[] {
  const items = record(value)[key];
  return Array.isArray(items) ? items.map(record) : [];
}

/** The summary answer's fields at its top level; no answer gives zeros. */
export function summaryFrom(answer: unknown): TaskSummary {
  const r = record(answer);
  return {
    total_tasks: num(r['total_tasks']),
    completed_tasks: num(r['completed_tasks']),
    failed_tasks: num(r['failed_tasks']),
    total_cost_usd: num(r['total_cost_usd']),
    total_tokens: num(r['total_tokens']),
    avg_duration_seconds: num(r['avg_duration_seconds']),
  };
}

/** The `skills` list; a missing name reads "unknown". */
export function skillsFrom(answer: unknown): SkillRow[] {
  return list(answer, 'skills').map((s) => ({
    skill_name: typeof s['skill_name'] === 'string' ? s['skill_name'] : 'unknown',
    task_count: num(s['task_count']),
    avg_duration_seconds: num(s['avg_duration_seconds']),
    total_cost_usd: num(s['total_cost_usd']),
  }));
}

/** The `days` list, latest date first (compared as text). */
export function daysFrom(answer: unknown): DayRow[] {
  return list(answer, 'days')
    .map((d) => ({
      date: typeof d['date'] === 'string' ? d['date'] : '',
      task_count: num(d['task_count']),
      cost_usd: num(d['cost_usd']),
    }))
    .sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
}

export function costText(usd: number): string {
  if (!usd) return '$0.00';
  if (usd < 0.01) return '<$0.01';
  return `$${usd.toFixed(2)}`;
}

export function durationText(seconds: number): string {
  if (!seconds) return '--';
  if (seconds < 60) return `${Math.round(seconds)}s`;
  return `${(seconds / 60).toFixed(1)} min`;
}

export function tokensText(tokens: number): string {
  if (!tokens) return '0';
  if (tokens >= 1_000_000) return `${(tokens / 1_000_000).toFixed(1)}M`;
  if (tokens >= 1_000) return `${(tokens / 1_000).toFixed(1)}K`;
  return String(tokens);
}

/** "2024-05-03" as "05/03/2024"; any other text unchanged. */
export function dayText(date: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(date);
  return match ? `${match[2]}/${match[3]}/${match[1]}` : date;
}

/** "1 task", "2 tasks". */
export function plural(count: number, one: string): string {
  return `${count} ${one}${count === 1 ? '' : 's'}`;
}
