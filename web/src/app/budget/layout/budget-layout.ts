import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { NavigationEnd, Router, RouterLink, RouterLinkActive, RouterOutlet } from '@angular/router';
import { filter, map } from 'rxjs';

import { BudgetNav } from '../nav/budget-nav';
import { BUDGET_NAV_ITEMS, budgetPageTitle, itemsWithScreens } from './budget-nav-items';

/**
 * The frame of the budget area: the side navigation on large windows (the
 * tabs on small ones), a top bar with the title and breadcrumb, then the
 * child screen. Tabs show only for screens that the route table holds.
 */
@Component({
  selector: 'app-budget-layout',
  imports: [BudgetNav, RouterLink, RouterLinkActive, RouterOutlet],
  templateUrl: './budget-layout.html',
  styleUrl: './budget-layout.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BudgetLayout {
  private readonly router = inject(Router);

  protected readonly navItems = itemsWithScreens(BUDGET_NAV_ITEMS, this.router.config);

  private readonly url = toSignal(
    this.router.events.pipe(
      filter((event): event is NavigationEnd => event instanceof NavigationEnd),
      map((event) => event.urlAfterRedirects),
    ),
    { initialValue: this.router.url },
  );

  readonly pageTitle = computed(() => budgetPageTitle(this.url()));
}
