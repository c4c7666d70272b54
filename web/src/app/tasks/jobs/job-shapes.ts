// The scheduled-jobs screens' pure parts: the request that a sentence makes,
// how the answers become jobs and runs, and how they read.

import { answerFields } from '../../core/native/rpc-answer';
import { eventDate } from '../../shared/event-time/event-time';
import { cleanInstruction, parseScheduleFromText, shortTaskTitle } from '../../shared/instruction-phrases';
import { cut } from '../history/run-rows';

export interface Job {
  id: string;
  name: string;
  instruction: string;
  cron: string;
  enabled: boolean;
  next_run: string;
  last_run: string;
  created_at: string;
  type: 'scheduled';
}

export type RunStatus = 'pending' | 'active' | 'completed' | 'failed' | 'cancelled' | (string & {});

export interface JobRun {
  id: string;
  status: RunStatus;
  created_at: string;
  started_at: string;
  completed_at: string;
  result: string;
  error: string;
}

const text = (value: unknown): string => (value === undefined || value === null ? '' : String(value));

/** One job as the commands deliver it; a missing `enabled` counts as enabled. */
export function jobFrom(value: unknown): Job {
  const f = answerFields(value);
  return {
    id: text(f['id']),
    name: text(f['name']),
    instruction: text(f['instruction']),
    cron: text(f['cron']),
    enabled: f['enabled'] !== false,
    next_run: text(f['next_run']),
    last_run: text(f['last_run']),
    created_at: text(f['created_at']),
    type: 'scheduled',
  };
}

/** The `scheduled` list of a `job_list` answer; empty when absent. */
export function jobsFrom(answer: unknown): Job[] {
  const scheduled = answerFields(answer)['scheduled'];
  return Array.isArray(scheduled) ? scheduled.map(jobFrom) : [];
}

export function runsFrom(value: unknown): JobRun[] {
  if (!Array.isArray(value)) return [];
  return value.map((run) => {
    const f = answerFields(run);
    return {
      id: text(f['id']),
      status: text(f['status']),
      created_at: text(f['created_at']),
      started_at: text(f['started_at']),
      completed_at: text(f['completed_at']),
      result: text(f['result']),
      error: text(f['error']),
    };
  });
}

/** The job's name, or its instruction cut to 45 characters. */
export function jobTitle(job: Job): string {
  return job.name || cut(job.instruction, 45);
}

/**
 * The `job_create` arguments for a typed sentence: the sentence, and its
 * schedule and a short title unless it asks for every minute (a sentence
 * naming no schedule runs daily at 9 AM). Null for a blank sentence.
 */
export function createJobArgs(sentence: string): { instruction: string; cron?: string; name?: string } | null {
  const instruction = sentence.trim();
  if (!instruction) return null;
  const { cron } = parseScheduleFromText(instruction);
  if (cron === '* * * * *') return { instruction };
  return { instruction, cron, name: shortTaskTitle(cleanInstruction(instruction)) };
}

/** The native side's state is not yet in place: such a refusal is worth asking again. */
export function isStateNotManaged(error: string): boolean {
  return error.includes('state not managed') || error.includes('.manage()');
}

/** A run's time of day with the zone ("9:05 AM PST", "--") and its date ("3/4/2026", "" when invalid). */
export function runTime(run: JobRun): { time: string; date: string } {
  const date = eventDate(run.completed_at || run.started_at || run.created_at);
  if (date === null) return { time: '--', date: '' };
  return {
    time: date.toLocaleTimeString('en-US', { hour: 'numeric', minute: '2-digit', timeZoneName: 'short' }),
    date: date.toLocaleDateString('en-US'),
  };
}

/** What a run's body says. */
export function runBody(run: JobRun): { kind: 'markdown' | 'error' | 'note'; text: string } | null {
  if (run.status === 'completed' && run.result) return { kind: 'markdown', text: run.result };
  if (run.status === 'failed') return { kind: 'error', text: run.error };
  if (run.status === 'active') return { kind: 'note', text: 'Task is running...' };
  if (run.status === 'pending') return { kind: 'note', text: 'Waiting to start...' };
  return null;
}

export interface JobSample {
  tag: string;
  icon: string;
  label: string;
  instruction: string;
}

const sample = (tag: string, icon: string, label: string, instruction = label): JobSample => ({ tag, icon, label, instruction });

/** The sentences offered under the input. */
export const JOB_SAMPLES: readonly JobSample[] = [
  sample(
    'Trading',
    'zap',
    'Every 5 minutes: trading signal for ES futures from headlines and price action',
    'Every 5 minutes: Read the latest market headlines on a financial news site and the ES futures quote page. ' +
      'Combine headline sentiment and price action into one line: "[SIGNAL] ES at [price] ([change%]) — [reasoning]"',
  ),
  sample('Daily', 'clock', 'Check my email every morning at 9am and summarize urgent items'),
  sample(
    'Monitor',
    'timer',
    'Scrape competitor prices daily and alert me on changes',
    'Every day at 8am: Check competitor pricing pages and compare with our prices. Alert me if any competitor changed their pricing.',
  ),
  sample(
    'One-off',
    'zap',
    'Fill out the demo form with my profile information',
    'Open the public form-filling demo page and fill out its form with my profile information',
  ),
  sample(
    'Weekly',
    'calendar',
    "Every Friday: Summarize my week's tasks and email the summary to my team",
    'Every Friday at 5pm: Summarize all completed tasks this week, create a brief report, and email it to my team',
  ),
  sample(
    'Monitor',
    'layers',
    'Monitor HackerNews top stories every 2 hours and brief me on AI news',
    'Every 2 hours: Read HackerNews front page, filter for AI/ML stories, brief me with top 3 most relevant items',
  ),
];
