/** The steps of an import, in order, as the step strip names them. */
export const IMPORT_STEPS: readonly { step: ImportStep; label: string }[] = [
  { step: 1, label: 'Upload' },
  { step: 2, label: 'Map' },
  { step: 3, label: 'Validate' },
  { step: 4, label: 'Commit' },
];

export type ImportStep = 1 | 2 | 3 | 4;

/** How one step of the strip looks while the import is at `current`. */
export interface StepLook {
  /** Its circle shows a check mark instead of its number. */
  done: boolean;
  /** Its circle and label are coloured. */
  reached: boolean;
}

export function stepLook(step: ImportStep, current: ImportStep): StepLook {
  return { done: current > step, reached: current >= step };
}
