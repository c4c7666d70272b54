import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';

import { SidebarService } from '../sidebar.service';

/**
 * The dimming layer under the open sidebar on windows narrower than 1,024
 * pixels; a click on it closes the sidebar.
 */
@Component({
  selector: 'app-backdrop',
  template: `
    @if (mobileOpen()) {
      <div class="backdrop" aria-hidden="true" (click)="close()"></div>
    }
  `,
  styles: `
    .backdrop {
      position: fixed;
      inset: 0;
      z-index: var(--wx-z-backdrop);
      background: var(--wx-overlay);
    }

    @media (min-width: 1024px) {
      .backdrop {
        display: none;
      }
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Backdrop {
  private readonly sidebar = inject(SidebarService);
  protected readonly mobileOpen = toSignal(this.sidebar.isMobileOpen$, { requireSync: true });

  protected close(): void {
    this.sidebar.setMobileOpen(false);
  }
}
