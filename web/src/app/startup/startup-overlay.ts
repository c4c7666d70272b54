import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';

import { StartupStep } from './startup-steps';

/** The note under "Installing agent engine" while that step runs. */
export const AGENT_ENGINE_NOTE = 'First launch only — may take 1–3 min';

/**
 * What covers the window while the page starts: the logo and the product
 * name, then either the step list or, when start-up failed, the error card
 * with "Retry".
 */
@Component({
  selector: 'app-startup-overlay',
  templateUrl: './startup-overlay.html',
  styleUrls: ['./accent-button.css', './startup-overlay.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { role: 'status', 'aria-live': 'polite' },
})
export class StartupOverlay {
  readonly steps = input.required<readonly StartupStep[]>();
  /** When set, shown in the error card instead of the steps. */
  readonly error = input<string | null>(null);
  readonly retry = output<void>();

  readonly agentEngineNote = AGENT_ENGINE_NOTE;

  /** What a screen reader says for each status mark. */
  readonly statusText: Record<StartupStep['status'], string> = {
    pending: 'waiting',
    active: 'in progress',
    done: 'done',
    error: 'failed',
  };
}
