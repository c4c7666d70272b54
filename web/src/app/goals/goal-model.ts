/**
 * The user's savings and debt pay-off goals, kept in the page's local storage
 * under "wexo_goals" as one JSON array. The goals screen writes the whole list
 * after every change; the budget planner and the plan screen read it.
 */

export const GOALS_STORAGE_KEY = 'wexo_goals';

/** "save-up": money put aside; "pay-down": a debt paid off. */
export type GoalType = 'save-up' | 'pay-down';

export interface Goal {
  /** A random version-4 UUID. */
  id: string;
  name: string;
  /** An icon name of the page's icon set. */
  icon: string;
  /** "#" and six hexadecimal digits. */
  color: string;
  type: GoalType;
  /** Target in dollars, 0 when none. */
  targetAmount: number;
  /** Saved (or paid off) so far, in dollars. */
  savedAmount: number;
  /** Planned dollars per month. */
  monthlyContribution: number;
  /** "YYYY-MM-DD", empty when none. */
  targetDate: string;
  /** Creation time, ISO 8601 in UTC. */
  createdAt: string;
}

/** A goal the wizard offers to add. */
export interface GoalPreset {
  name: string;
  icon: string;
  color: string;
}

export const GOAL_PRESETS: readonly GoalPreset[] = [
  { name: 'Emergency Fund', icon: 'shield', color: '#ef4444' },
  { name: 'Down Payment', icon: 'landmark', color: '#6366f1' },
  { name: 'Car', icon: 'credit-card', color: '#f59e0b' },
  { name: 'Vacation', icon: 'globe', color: '#06b6d4' },
  { name: 'Wedding', icon: 'star', color: '#ec4899' },
  { name: 'Education', icon: 'award', color: '#8b5cf6' },
  { name: 'Retirement', icon: 'piggy-bank', color: '#10b981' },
  { name: 'Savings', icon: 'money-jar', color: '#f97316' },
];

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * The goals of a stored text: [] when the text is missing, is no JSON or no
 * array. Entries that are not objects are dropped, since every reader takes
 * fields from each entry.
 */
export function parseGoals(text: string | null): Goal[] {
  if (text === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  return Array.isArray(value) ? (value.filter(isRecord) as unknown as Goal[]) : [];
}

/** The stored goals text, or null when none is stored or storage cannot be read. */
export function readGoalsText(): string | null {
  try {
    return localStorage.getItem(GOALS_STORAGE_KEY);
  } catch {
    return null;
  }
}

/** The stored goals; [] when none are stored or the stored text is unreadable. */
export function readGoals(): Goal[] {
  return parseGoals(readGoalsText());
}

/** Stores the whole list; false when storage refused it (full or switched off). */
export function writeGoals(goals: readonly Goal[]): boolean {
  try {
    localStorage.setItem(GOALS_STORAGE_KEY, JSON.stringify(goals));
    return true;
  } catch (err) {
    console.warn('[Goals] could not store the goals:', err);
    return false;
  }
}

/** A number field of a stored goal; anything that is no finite number counts 0. */
export function goalNumber(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}
