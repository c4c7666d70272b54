/**
 * The pure parts of the scheduled tasks screen: the templates, the checks of
 * the editor, and how times, durations and run states read.
 */

import { Schedule } from '../../core/native/commands';
import { Schedule as ParsedSchedule } from '../../shared/instruction-phrases';

export interface ScheduleTemplate {
  name: string;
  instruction: string;
  cron: string;
  label: string;
}

export const SCHEDULE_TEMPLATES: readonly ScheduleTemplate[] = [
  {
    name: 'Daily Transaction Report',
    instruction: 'What did I spend today? Show each transaction with amount and category.',
    cron: '0 21 * * *',
    label: 'Every day at 9:00 PM',
  },
  { name: 'Morning Balance Check', instruction: 'What are all my account balances right now?', cron: '0 8 * * *', label: 'Every day at 8:00 AM' },
  {
    name: 'Weekly Spending Summary',
    instruction: 'Compare my spending this week to last week by category. Highlight any big changes.',
    cron: '0 18 * * 0',
    label: 'Every Sunday at 6:00 PM',
  },
  {
    name: 'Monthly Bill Reminder',
    instruction: 'What recurring bills do I have coming up in the next 7 days? Show expected amounts.',
    cron: '0 9 1,15 * *',
    label: '1st & 15th at 9:00 AM',
  },
  {
    name: 'Subscription Audit',
    instruction: 'List all my subscriptions and recurring charges with monthly costs. Flag anything new.',
    cron: '0 10 1 * *',
    label: '1st of month at 10:00 AM',
  },
  {
    name: 'Weekend Spending Recap',
    instruction: 'How much did I spend this weekend? Break down by category.',
    cron: '0 8 * * 1',
    label: 'Every Monday at 8:00 AM',
  },
  { name: 'Daily Dining Tracker', instruction: 'How much did I spend on food and dining today?', cron: '0 22 * * *', label: 'Every day at 10:00 PM' },
  {
    name: 'Large Purchase Alert',
    instruction: 'Were there any transactions over $100 today? Show details.',
    cron: '0 20 * * *',
    label: 'Every day at 8:00 PM',
  },
];

/** What is wrong with the editor's fields, checked in this order; empty when it can be submitted. */
export function editorProblem(name: string, instruction: string, parsed: ParsedSchedule | null): string {
  if (name.trim() === '') return 'Name is required';
  if (instruction.trim() === '') return 'Instruction is required';
  if (!parsed) return 'Please specify when it should run';
  return '';
}

/** The schedules whose name, instruction or label holds the search text, in any case. */
export function searchSchedules(schedules: readonly Schedule[], query: string): Schedule[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return [...schedules];
  return schedules.filter((s) => [s.name, s.instruction, s.schedule_label].some((text) => (text ?? '').toLowerCase().includes(needle)));
}

const TIME_FORMAT = new Intl.DateTimeFormat('en-US', {
  month: '2-digit',
  day: '2-digit',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
  hour12: true,
});

/** An RFC 3339 time as "03/05/2025, 09:00 PM" in local time; `unreadable` when it does not read. */
export function timeText(value: string | null | undefined, unreadable: string): string {
  if (!value) return unreadable;
  const time = new Date(value);
  return Number.isNaN(time.getTime()) ? unreadable : TIME_FORMAT.format(time);
}

/** The next-run column: "—" for a paused schedule or one without a next run. */
export function nextRunText(schedule: Pick<Schedule, 'enabled' | 'next_run'>): string {
  if (!schedule.enabled || !schedule.next_run) return '—';
  return timeText(schedule.next_run, 'Unavailable');
}

/** A run's state as the list shows it. */
export function runStatusText(status: string | null | undefined): string {
  const s = (status ?? '').trim().toLowerCase();
  switch (s) {
    case '':
      return 'Unknown';
    case 'running':
      return 'In Progress';
    case 'completed':
      return 'Completed';
    case 'failed':
      return 'Failed';
    default:
      return s.charAt(0).toUpperCase() + s.slice(1);
  }
}

/** "45s" below a minute, else "2m 5s". */
export function durationText(ms: number): string {
  const seconds = Math.floor((Number.isFinite(ms) ? Math.max(ms, 0) : 0) / 1000);
  if (seconds < 60) return `${seconds}s`;
  return `${Math.floor(seconds / 60)}m ${seconds % 60}s`;
}

/** The question asked before a schedule is deleted. */
export function deleteQuestion(schedule: Pick<Schedule, 'id' | 'name'>): string {
  return `Delete scheduled task "${schedule.name || schedule.id}"?\n\nThis cannot be undone.`;
}
