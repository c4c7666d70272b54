import { TaskHistoryRow } from '../core/native/commands';

/** An instruction that ran before, offered again in the sidebar. */
export interface RecentPage {
  id: string;
  /** The full instruction, run again when the page is chosen. */
  instruction: string;
  /** The instruction's first line, shortened. */
  title: string;
}

export const RECENT_PAGES_MAX = 8;
export const RECENT_TITLE_MAX_CHARS = 40;

/** Instructions that the scheduler wrote, not the user. */
const SCHEDULED_PREFIX = 'this is a recurring scheduled task';

/**
 * The title of an instruction: its first non-empty line, trimmed, cut to
 * 40 characters (code points, so no emoji is split) and "…" when longer.
 */
export function recentPageTitle(instruction: string): string {
  const line = instruction
    .trim()
    .split(/\r?\n|\r/)
    .map((part) => part.trim())
    .find((part) => part !== '') ?? '';
  const chars = Array.from(line);
  return chars.length > RECENT_TITLE_MAX_CHARS ? chars.slice(0, RECENT_TITLE_MAX_CHARS).join('') + '…' : line;
}

/**
 * The recent pages of a task history, in its order: scheduled runs and
 * repeats (same text once trimmed and lower-cased) are left out, and at most
 * eight are kept. Rows without an instruction text, or with a blank one,
 * give nothing to run again and are left out too.
 */
export function recentPagesFrom(tasks: readonly TaskHistoryRow[]): RecentPage[] {
  const pages: RecentPage[] = [];
  const taken = new Set<string>();
  for (const task of tasks) {
    if (pages.length >= RECENT_PAGES_MAX) break;
    const instruction = task?.instruction;
    if (typeof instruction !== 'string') continue;
    const key = instruction.trim().toLowerCase();
    if (key === '' || key.startsWith(SCHEDULED_PREFIX) || taken.has(key)) continue;
    taken.add(key);
    pages.push({ id: taskId(task, pages.length), instruction, title: recentPageTitle(instruction) });
  }
  return pages;
}

function taskId(task: TaskHistoryRow, index: number): string {
  const id = task.id ?? task.task_id;
  return typeof id === 'string' || typeof id === 'number' ? String(id) : `recent-${index}`;
}
