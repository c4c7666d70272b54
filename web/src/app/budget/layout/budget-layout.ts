import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { NavigationEnd, Router, RouterLink, RouterLinkActive, RouterOutlet } from '@angular/router';
import { filter, map } from 'rxjs';

import { BUDGET_NAV_ITEMS, budgetPageTitle } from './budget-nav-items';

/** The frame of the budget area: a top bar with the title and breadcrumb, the tabs, then the child screen. */
@Component({
  selector: 'app-budget-layout',
  imports: [RouterLink, RouterLinkActive, RouterOutlet],
  templateUrl: './budget-layout.html',
  styleUrl: './budget-layout.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BudgetLayout {
  private readonly router = inject(Router);

  protected readonly navItems = BUDGET_NAV_ITEMS;

  private readonly url = toSignal(
    this.router.events.pipe(
      filter((event): event is NavigationEnd => event instanceof NavigationEnd),
      map((event) => event.urlAfterRedirects),
    ),
    { initialValue: this.router.url },
  );

  readonly pageTitle = computed(() => budgetPageTitle(this.url()));
}
