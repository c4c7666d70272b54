import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject, signal } from '@angular/core';
import { takeUntilDestroyed, toSignal } from '@angular/core/rxjs-interop';
import { NavigationEnd, Router, RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { filter, map } from 'rxjs';

import { BankLinkService } from '../../connections/bank-link.service';
import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { isNavPathActive } from '../../layout/active-state';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { SideNavItems } from '../../shared/side-nav/side-nav-items';
import { itemsWithScreens } from '../layout/budget-nav-items';
import { BUDGET_SIDE_ITEMS, BudgetNavAccount, budgetNavAccounts, navAccountLabel, navMoneyText } from './budget-nav-accounts';

/**
 * The budget area's side column: its screens, the linked accounts with their
 * balances (each a link to its transactions) and a way to link another bank.
 * 240 px wide, or a 56 px column of icons while collapsed.
 */
@Component({
  selector: 'app-budget-nav',
  imports: [RouterLink, HugeiconsIconComponent, IconPipe, SideNavItems],
  templateUrl: './budget-nav.html',
  styleUrls: ['../../shared/side-nav/side-nav.css', './budget-nav.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BudgetNav {
  private readonly cache = inject(BudgetCacheService);
  private readonly banks = inject(BankLinkService);
  private readonly router = inject(Router);

  protected readonly navItems = itemsWithScreens(BUDGET_SIDE_ITEMS, this.router.config);
  protected readonly accountLabel = navAccountLabel;
  protected readonly moneyText = navMoneyText;

  readonly collapsed = signal(false);
  readonly budgetAccounts = signal<BudgetNavAccount[]>([]);
  readonly hasAnyBalance = computed(() => this.budgetAccounts().some((account) => account.balance !== null));
  readonly totalBalance = signal(0);
  /** The total's text: "--" while no account has a balance. */
  readonly totalText = computed(() => navMoneyText(this.hasAnyBalance() ? this.totalBalance() : null));

  private readonly url = toSignal(
    this.router.events.pipe(
      filter((event): event is NavigationEnd => event instanceof NavigationEnd),
      map((event) => event.urlAfterRedirects),
    ),
    { initialValue: this.router.url },
  );

  constructor() {
    this.cache.accountsDashboard$.pipe(takeUntilDestroyed(inject(DestroyRef))).subscribe((dashboard) => {
      if (!dashboard) return;
      this.budgetAccounts.set(budgetNavAccounts(dashboard));
      this.totalBalance.set(this.cache.getTotalBalance());
    });
  }

  /** Whether the page shows the screen at `path`, following every navigation. */
  protected readonly isActive = (path: string): boolean => isNavPathActive(path, this.url());

  toggleCollapsed(): void {
    this.collapsed.update((collapsed) => !collapsed);
  }

  /** Opens the bank link; its end reaches the page as an event, so neither answer nor failure is read here. */
  addAccount(): void {
    this.banks.startConnect().catch(() => undefined);
  }
}
