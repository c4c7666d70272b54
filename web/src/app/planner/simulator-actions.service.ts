import { Injectable, signal } from '@angular/core';
import { Subject } from 'rxjs';

/**
 * Links the planner frame's buttons to the screen below it: the screen says
 * whether each button shows, the frame passes on its clicks.
 */
@Injectable({ providedIn: 'root' })
export class SimulatorActionsService {
  readonly canExport = signal(false);
  readonly canRegenerate = signal(false);

  private readonly exportClicks = new Subject<void>();
  private readonly regenerateClicks = new Subject<void>();
  readonly exportRequested$ = this.exportClicks.asObservable();
  readonly regenerateRequested$ = this.regenerateClicks.asObservable();

  requestExport(): void {
    this.exportClicks.next();
  }

  requestRegenerate(): void {
    this.regenerateClicks.next();
  }
}
