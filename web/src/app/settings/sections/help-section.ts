import { ChangeDetectionStrategy, Component, OnInit, inject, signal } from '@angular/core';
import { Router } from '@angular/router';

import { DesktopService } from '../../core/native/desktop.service';

export const ONBOARDING_KEY = 'wexo_onboarding_completed';

/** "Help & Setup": where the logs are, and the setup wizard again. */
@Component({
  selector: 'app-help-section',
  template: `
    <article class="panel" aria-labelledby="diagnostics-title">
      <h2 id="diagnostics-title">Diagnostics</h2>
      <p class="panel-lead"> Application logs are written to a rolling daily file. Share with support if the agent is not responding. </p>
      @if (logDir()) {
        <p class="mono log-dir">{{ shownLogDir() || logDir() }}</p>
      }
      <button type="button" class="secondary" [disabled]="!logDir()" (click)="openLogs()"> Open Logs Folder </button>
    </article>
    <article class="panel" aria-labelledby="wizard-title">
      <h2 id="wizard-title">Setup Wizard</h2>
      <p class="panel-lead"> Walk through the setup wizard again to reconfigure your AI model or connections. </p>
      <button type="button" class="secondary" (click)="rerunWizard()"> Rerun Setup Wizard </button>
    </article>
  `,
  styleUrls: ['../../transactions/transaction-screens.css', '../settings-sections.css'],
  styles: `
    .log-dir {
      margin: 0 0 var(--wx-space-4);
      padding: var(--wx-space-2) var(--wx-space-3);
      border-radius: var(--wx-radius-md);
      background: var(--wx-surface-muted);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class HelpSection implements OnInit {
  private readonly desktop = inject(DesktopService);
  private readonly router = inject(Router);

  readonly logDir = signal('');
  /** The same folder as a person reads it, the home folder as "~". */
  readonly shownLogDir = signal('');

  async ngOnInit(): Promise<void> {
    try {
      const logs = await this.desktop.invoke('get_log_dir', {});
      this.logDir.set(logs.path);
      this.shownLogDir.set(logs.shown_path ?? '');
    } catch {
      // Unknown: the button stays disabled.
    }
  }

  openLogs(): void {
    const path = this.logDir();
    if (!path) return;
    // Ignored on purpose: a folder that does not exist opens nothing.
    this.desktop.openExternal(path).catch(() => undefined);
  }

  rerunWizard(): void {
    try {
      localStorage.removeItem(ONBOARDING_KEY);
    } catch {
      // Storage switched off: nothing was stored.
    }
    void this.router.navigateByUrl('/setup');
  }
}
