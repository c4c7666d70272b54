/**
 * The add-goals wizard's entries and the checks that hold back its Continue
 * button: one entry per chosen preset, whose amounts stay null until typed.
 */

import { Goal, GoalPreset, GoalType } from './goal-model';
import { GoalAmounts, monthlyEstimate } from './goal-progress';

export interface WizardEntry extends GoalAmounts {
  name: string;
  icon: string;
  color: string;
}

export type WizardStep = 1 | 2 | 3 | 4 | 5;

/** The step strip's labels; the one whose position equals the step is highlighted. */
export const WIZARD_STEP_LABELS = ['Select', 'Targets', 'Contribution', 'Budget'] as const;

export function entryOfPreset(preset: GoalPreset): WizardEntry {
  return {
    name: preset.name,
    icon: preset.icon,
    color: preset.color,
    targetAmount: null,
    savedAmount: null,
    monthlyContribution: null,
    targetDate: '',
  };
}

const quoted = (entry: WizardEntry) => `"${entry.name}"`;
const hasTarget = (entry: WizardEntry) => entry.targetAmount !== null && entry.targetAmount > 0;

/** Why Continue is held back on a step, or '' when it may go on. */
export function wizardBlock(step: WizardStep, selectedCount: number, entries: readonly WizardEntry[]): string {
  switch (step) {
    case 1:
      return selectedCount > 0 ? '' : 'Pick at least one goal to continue';
    case 2:
      for (const entry of entries) {
        if (entry.name.trim() === '') return 'Each goal needs a name';
        if (entry.targetAmount !== null && !(entry.targetAmount >= 0)) return `Target for ${quoted(entry)} must be 0 or more`;
        if (entry.targetDate !== '' && !hasTarget(entry)) return `Add a target amount for ${quoted(entry)} or clear its date`;
      }
      return '';
    case 3:
      for (const entry of entries) {
        if (entry.savedAmount !== null && !(entry.savedAmount >= 0)) return `Saved amount for ${quoted(entry)} must be 0 or more`;
        if (hasTarget(entry) && entry.savedAmount !== null && entry.savedAmount > (entry.targetAmount ?? 0)) {
          return `${quoted(entry)} already exceeds its target`;
        }
      }
      return '';
    case 4:
      for (const entry of entries) {
        if (entry.monthlyContribution !== null && !(entry.monthlyContribution >= 0)) {
          return `Monthly contribution for ${quoted(entry)} must be 0 or more`;
        }
      }
      return '';
    case 5:
      return '';
  }
}

/** Entering step 4: every entry without a contribution and with a target gets its monthly estimate. */
export function withEstimatedContributions(entries: readonly WizardEntry[], now: Date = new Date()): WizardEntry[] {
  return entries.map((entry) =>
    entry.monthlyContribution === null && hasTarget(entry)
      ? { ...entry, monthlyContribution: monthlyEstimate(entry, now) }
      : entry,
  );
}

/** The wizard's entries as new goals of the given type; unset amounts become 0. */
export function goalsOfEntries(
  entries: readonly WizardEntry[],
  type: GoalType,
  newId: () => string,
  now: Date = new Date(),
): Goal[] {
  return entries.map((entry) => ({
    id: newId(),
    name: entry.name,
    icon: entry.icon,
    color: entry.color,
    type,
    targetAmount: entry.targetAmount ?? 0,
    savedAmount: entry.savedAmount ?? 0,
    monthlyContribution: entry.monthlyContribution ?? 0,
    targetDate: entry.targetDate,
    createdAt: now.toISOString(),
  }));
}

/** The step strip's bar width in percent: the step over four, full from step 4. */
export function wizardBarPercent(step: WizardStep): number {
  return Math.min(100, (step / 4) * 100);
}
