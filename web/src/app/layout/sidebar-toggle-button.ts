import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { Menu01Icon } from '@hugeicons/core-free-icons';

import { toggleSidebar } from './sidebar-toggle';
import { SidebarService } from './sidebar.service';
import { VIEWPORT_WIDTH } from './viewport';

/** The three-line "Toggle Sidebar" button, in the sidebar's head and in the narrow windows' strip. */
@Component({
  selector: 'app-sidebar-toggle',
  imports: [HugeiconsIconComponent],
  template: `
    <button type="button" class="toggle" aria-label="Toggle Sidebar" (click)="toggle()">
      <hugeicons-icon [icon]="menuDrawing" [size]="20" [strokeWidth]="1.75" />
    </button>
  `,
  styles: `
    :host {
      display: inline-flex;
      flex: none;
    }

    .toggle {
      display: inline-flex;
      align-items: center;
      justify-content: center;
      width: var(--wx-space-10);
      height: var(--wx-space-10);
      padding: 0;
      border: 1px solid var(--wx-border);
      border-radius: var(--wx-radius-md);
      background: var(--wx-surface);
      color: var(--wx-text-muted);
      cursor: pointer;
    }

    .toggle:hover {
      color: var(--wx-text);
      background: var(--wx-surface-muted);
    }

    .toggle:focus-visible {
      outline: none;
      box-shadow: var(--wx-focus-ring);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SidebarToggleButton {
  private readonly sidebar = inject(SidebarService);
  private readonly viewportWidth = inject(VIEWPORT_WIDTH);
  /** Three lines; not a name that screens use, so not in the icon registry. */
  protected readonly menuDrawing = Menu01Icon;

  protected toggle(): void {
    toggleSidebar(this.sidebar, this.viewportWidth());
  }
}
