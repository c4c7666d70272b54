/**
 * What the budget planner keeps in local storage: the budgets per month and
 * row, the categories the user added and which sections are open. A stored
 * text that is unreadable, or of another shape, counts as the default.
 */

import { StoredBudgets } from './planner-month';

export const BUDGET_AMOUNTS_KEY = 'wexo_budget_amounts_v2';
export const BUDGET_CUSTOM_KEY = 'wexo_budget_custom';
export const BUDGET_SECTION_STATE_KEY = 'wexo_budget_section_state';

function readJson(key: string): unknown {
  try {
    const text = localStorage.getItem(key);
    return text === null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

function writeJson(key: string, value: unknown): boolean {
  try {
    localStorage.setItem(key, JSON.stringify(value));
    return true;
  } catch (err) {
    console.warn('[Budget] could not store', key, err);
    return false;
  }
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** Month to row key to budget; months and amounts of another shape are dropped. */
export function readBudgets(): StoredBudgets {
  const value = readJson(BUDGET_AMOUNTS_KEY);
  if (!isRecord(value)) return {};
  const budgets: StoredBudgets = {};
  for (const [month, rows] of Object.entries(value)) {
    if (!isRecord(rows)) continue;
    budgets[month] = {};
    for (const [key, amount] of Object.entries(rows)) {
      if (typeof amount === 'number' && Number.isFinite(amount)) budgets[month][key] = amount;
    }
  }
  return budgets;
}

export function writeBudgets(budgets: StoredBudgets): boolean {
  return writeJson(BUDGET_AMOUNTS_KEY, budgets);
}

export function readCustomKeys(): string[] {
  const value = readJson(BUDGET_CUSTOM_KEY);
  return Array.isArray(value) ? value.filter((k): k is string => typeof k === 'string') : [];
}

export function writeCustomKeys(keys: readonly string[]): boolean {
  return writeJson(BUDGET_CUSTOM_KEY, keys);
}

export function readSectionState(): Record<string, boolean> {
  const value = readJson(BUDGET_SECTION_STATE_KEY);
  if (!isRecord(value)) return {};
  return Object.fromEntries(Object.entries(value).filter((e): e is [string, boolean] => typeof e[1] === 'boolean'));
}

/** A refused write only loses which sections were open. */
export function writeSectionState(state: Record<string, boolean>): void {
  writeJson(BUDGET_SECTION_STATE_KEY, state);
}
