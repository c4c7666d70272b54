import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { NavigationEnd, Router } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { filter, map } from 'rxjs';

import { IconPipe } from '../shared/icon/icon.pipe';
import { SideNavItem, SideNavItems } from '../shared/side-nav/side-nav-items';

/** The two screens of the tasks area. */
export const TASKS_NAV_ITEMS: readonly SideNavItem[] = [
  { label: 'Runs', icon: 'clock', path: '/wexo-tasks/history' },
  { label: 'Scheduled', icon: 'calendar', path: '/wexo-tasks/jobs' },
];

/** The current address, following every navigation. */
export function currentAddress(): () => string {
  const router = inject(Router);
  return toSignal(
    router.events.pipe(
      filter((event): event is NavigationEnd => event instanceof NavigationEnd),
      map((event) => event.urlAfterRedirects),
    ),
    { initialValue: router.url },
  );
}

/** The tasks area's side column: "Activity" with its two screens; it collapses to icons. */
@Component({
  selector: 'app-tasks-nav',
  imports: [HugeiconsIconComponent, IconPipe, SideNavItems],
  template: `
    <nav class="budget-nav tasks-nav" [class.collapsed]="collapsed()" aria-label="Activity">
      <div class="head">
        @if (!collapsed()) {
          <h2 class="heading">Activity</h2>
        }
        <button
          type="button"
          class="collapse-button"
          [attr.aria-label]="collapsed() ? 'Expand activity nav' : 'Collapse activity nav'"
          [attr.aria-expanded]="!collapsed()"
          (click)="collapsed.set(!collapsed())"
        >
          <hugeicons-icon [icon]="(collapsed() ? 'chevron-right' : 'chevron-left') | icon" [size]="18" [strokeWidth]="1.75" />
        </button>
      </div>
      <app-side-nav-items [items]="items" [isActive]="isActive" [collapsed]="collapsed()" />
    </nav>
  `,
  styleUrls: ['../shared/side-nav/side-nav.css'],
  styles: `
    .tasks-nav:not(.collapsed) {
      width: 220px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TasksNav {
  protected readonly items = TASKS_NAV_ITEMS;
  protected readonly address = currentAddress();
  protected readonly isActive = (path: string): boolean => this.address().startsWith(path);
  readonly collapsed = signal(false);
}
