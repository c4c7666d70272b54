import { ChangeDetectionStrategy, Component, computed } from '@angular/core';
import { RouterLink, RouterOutlet } from '@angular/router';

import { TASKS_NAV_ITEMS, TasksNav, currentAddress } from './tasks-nav';

/**
 * The frame of the tasks area: the side navigation and a top bar naming the
 * screen on large windows, a two-button switch on small ones, then the
 * routed screen.
 */
@Component({
  selector: 'app-tasks-layout',
  imports: [RouterLink, RouterOutlet, TasksNav],
  template: `
    <div class="wexo-page-shell">
      <app-tasks-nav class="side-nav" />
      <div class="wexo-page-main">
        <header class="wexo-page-topbar">
          <h1 class="topbar-title">{{ screenName() }}</h1>
        </header>
        <nav class="tab-strip" aria-label="Activity screens">
          @for (item of items; track item.path) {
            <a
              class="tab"
              [routerLink]="item.path"
              [class.active]="address().startsWith(item.path)"
              [attr.aria-current]="address().startsWith(item.path) ? 'page' : null"
              >{{ item.label }}</a
            >
          }
        </nav>
        <main class="wexo-page-content">
          <router-outlet />
        </main>
      </div>
    </div>
  `,
  styleUrls: ['../budget/layout/budget-layout.css'],
  styles: `
    /* The screen's name stands in the top bar on large windows only. */
    .wexo-page-topbar {
      display: none;
    }

    @media (min-width: 1024px) {
      .wexo-page-topbar {
        display: flex;
      }
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TasksLayout {
  protected readonly items = TASKS_NAV_ITEMS;
  protected readonly address = currentAddress();
  readonly screenName = computed(() => (this.address().startsWith('/wexo-tasks/jobs') ? 'Scheduled' : 'Runs'));
}
