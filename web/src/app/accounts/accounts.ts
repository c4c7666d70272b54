import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject, signal } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { NgTemplateOutlet } from '@angular/common';
import { RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import type { ApexOptions } from 'apexcharts';
import { take } from 'rxjs';

import { BankLinkService } from '../connections/bank-link.service';
import { BudgetCacheService } from '../core/finance/budget-cache.service';
import { Dashboard, DashboardAccount, FailedAccount } from '../core/finance/finance-results';
import { moneyText } from '../core/finance/money-text';
import { TransactionService } from '../core/finance/transaction.service';
import { DesktopService } from '../core/native/desktop.service';
import { Theme, ThemeService } from '../core/theme/theme.service';
import { ApxChart } from '../shared/charts/apx-chart';
import { IconPipe } from '../shared/icon/icon.pipe';
import { Loader } from '../shared/loader/loader';
import { accountDisplayLabel } from '../shared/merchant-icon/account-display-label';
import { MerchantIconService } from '../shared/merchant-icon/merchant-icon.service';
import {
  AccountClassKey,
  AccountEntry,
  AccountTotals,
  SummaryCategory,
  TypeGroup,
  accountEntry,
  accountTotals,
  failedAccountsText,
  institutionCount,
  isMissingCertificate,
  manualAccountRow,
  summaryCategories,
  titleCase,
  typeGroups,
} from './account-classes';
import { MinimumShowTime } from './loader-timing';
import { ChartRange, NetWorthHistory, axisMoney, changeBadge, netWorthPoints, timelineMap } from './networth-chart';

const EMPTY_TOTALS: AccountTotals = {
  totalAssets: 0,
  totalLiabilities: 0,
  netWorth: 0,
  assetsPercent: 50,
  liabilitiesPercent: 50,
  assetCount: 0,
  liabilityCount: 0,
};

/** Grid and axis label colours of the chart per theme. */
const CHART_COLOURS: Readonly<Record<Theme, { grid: string; label: string }>> = {
  dark: { grid: '#374151', label: '#9ca3af' },
  light: { grid: '#e5e7eb', label: '#6b7280' },
};

interface StatCard {
  label: string;
  /** The card that carries the net worth's change badge. */
  showsChange: boolean;
  sub: string;
  value: number;
  icon: string;
  negative: boolean;
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/**
 * The linked bank accounts with their balances, grouped by kind and bank;
 * assets, liabilities and net worth; the net-worth trend; refresh and the
 * removal of a bank connection.
 */
@Component({
  selector: 'app-budget-accounts',
  imports: [ApxChart, HugeiconsIconComponent, IconPipe, Loader, NgTemplateOutlet, RouterLink],
  templateUrl: './accounts.html',
  styleUrls: [
    '../transactions/transaction-screens.css',
    '../shared/finance-screen.css',
    '../shared/finance-cards/finance-cards.css',
    './accounts.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BudgetAccounts {
  private readonly cache = inject(BudgetCacheService);
  private readonly desktop = inject(DesktopService);
  private readonly banks = inject(BankLinkService);
  private readonly transactions = inject(TransactionService);
  protected readonly icons = inject(MerchantIconService);
  private readonly destroyRef = inject(DestroyRef);

  protected readonly loaderMessages = [
    'Pulling fresh balances from your bank…',
    'Counting up the dollars…',
    'Sorting checking, savings, and credit…',
    'Almost there…',
  ];
  protected readonly money = moneyText;
  protected readonly titleCase = titleCase;
  protected readonly institutionCount = institutionCount;
  protected readonly accountLabel = (account: AccountEntry) =>
    accountDisplayLabel(account.institution, account.last_four, account.name);

  readonly loading = signal(false);
  readonly refreshing = signal(false);
  readonly addingAccount = signal(false);
  readonly error = signal('');
  readonly cloudHasTellerBundle = signal(false);
  readonly pendingDeleteEnrollment = signal<string | null>(null);
  readonly removingEnrollment = signal(false);
  readonly hasDashboard = signal(false);

  readonly accounts = signal<AccountEntry[]>([]);
  readonly failedAccounts = signal<FailedAccount[]>([]);
  readonly totals = signal<AccountTotals>(EMPTY_TOTALS);
  readonly typeGroups = signal<TypeGroup[]>([]);
  readonly assetCategories = signal<SummaryCategory[]>([]);
  readonly liabilityCategories = signal<SummaryCategory[]>([]);
  readonly summaryMode = signal<'totals' | 'percent'>('totals');
  readonly chartRange = signal<ChartRange>(6);
  readonly history = signal<NetWorthHistory>({ monthly: new Map(), daily: new Map() });
  private readonly theme = signal<Theme>('light');
  /** The last dashboard and the manual accounts, which the screen lists together. */
  private lastDashboard: Dashboard | null = null;
  private manualRows: DashboardAccount[] = [];
  /** The clock of the chart's "today"; a field so that tests can fix it. */
  now: () => Date = () => new Date();

  private readonly loader = new MinimumShowTime((shown) => this.loading.set(shown));
  private dashboardLoadRunning = false;

  readonly ranges: readonly { label: string; value: ChartRange }[] = [
    { label: '6M', value: 6 },
    { label: '1Y', value: 12 },
    { label: 'All', value: 0 },
  ];

  readonly points = computed(() => netWorthPoints(this.history(), this.chartRange(), this.totals().netWorth, this.now()));
  readonly chartHasInsufficientData = computed(() => this.points().values.length < 2);
  readonly netWorthChange = computed(() => changeBadge(this.points(), this.history(), this.totals().netWorth, this.now()));
  readonly failedText = computed(() => failedAccountsText(this.failedAccounts().length));
  /** What the overlay says while a connection goes or a new bank's accounts load. */
  readonly overlay = computed(() => {
    if (this.removingEnrollment()) return { title: 'Removing connection & clearing cached data…', sub: "This won't take long." };
    if (this.addingAccount()) return { title: 'Loading your new accounts…', sub: 'Pulling balances and recent transactions.' };
    return null;
  });
  readonly needsPairing = computed(() => isMissingCertificate(this.error()) && this.cloudHasTellerBundle());
  /** A bank that was never set up is no failure: the screen lists the accounts it has and invites to link one. */
  readonly noBankSetUp = computed(() => isMissingCertificate(this.error()) && !this.cloudHasTellerBundle());
  readonly shownError = computed(() => (this.noBankSetUp() ? '' : this.error()));
  readonly invitesBankLink = computed(() => this.noBankSetUp() || !this.accounts().some((account) => account.enrollment_id !== ''));

  readonly statCards = computed<StatCard[]>(() => {
    const totals = this.totals();
    return [
      { label: 'Net Worth', showsChange: true, sub: 'Assets - Liabilities', value: totals.netWorth, icon: 'wallet', negative: totals.netWorth < 0 },
      { label: 'Total Assets', showsChange: false, sub: `${totals.assetCount} accounts`, value: totals.totalAssets, icon: 'building-06', negative: false },
      {
        label: 'Total Liabilities',
        showsChange: false,
        sub: `${totals.liabilityCount} accounts`,
        value: totals.totalLiabilities,
        icon: 'invoice',
        negative: totals.totalLiabilities > 0,
      },
    ];
  });

  readonly chartSeries = computed<ApexOptions['series']>(() => [{ name: 'Net Worth', data: this.points().values }]);
  readonly chartOptions = computed(() => {
    const colours = CHART_COLOURS[this.theme()];
    return {
      chart: {
        type: 'area',
        height: 350,
        fontFamily: 'Inter, system-ui, sans-serif',
        toolbar: { show: false },
        zoom: { enabled: false },
      } satisfies ApexOptions['chart'],
      colors: ['#f10065', '#10b981'],
      stroke: { curve: 'straight', width: 1.5 } satisfies ApexOptions['stroke'],
      fill: { type: 'gradient', gradient: { opacityFrom: 0.3, opacityTo: 0.01 } } satisfies ApexOptions['fill'],
      markers: { size: 0, hover: { size: 4 } } satisfies ApexOptions['markers'],
      grid: { borderColor: colours.grid, xaxis: { lines: { show: false } }, yaxis: { lines: { show: true } } } satisfies ApexOptions['grid'],
      dataLabels: { enabled: false },
      legend: { show: false },
      tooltip: { y: { formatter: (value: number) => moneyText(value) } } satisfies ApexOptions['tooltip'],
      xaxis: { categories: this.points().labels, labels: { style: { colors: colours.label } } } satisfies ApexOptions['xaxis'],
      // Whole thousands repeat one label over a narrow span: from 0, the axis keeps distinct steps.
      yaxis: {
        min: this.points().values.every((value) => value >= 0) ? 0 : undefined,
        forceNiceScale: true,
        labels: { formatter: axisMoney, style: { colors: [colours.label] } },
      } satisfies ApexOptions['yaxis'],
    };
  });

  constructor() {
    void this.icons.init();
    let dashboard: Dashboard | null = null;
    let error = '';
    this.cache.accountsDashboard$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((value) => {
      dashboard = value;
      if (!value) return;
      this.error.set('');
      this.rebuild(value);
      this.loader.hide();
      this.refreshing.set(false);
    });
    this.cache.dashboardError$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((text) => {
      error = text;
      if (!text) return;
      this.error.set(text);
      if (!this.dashboardLoadRunning) {
        this.loader.hide();
        this.refreshing.set(false);
      }
    });
    this.cache.dashboardLoading$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((running) => {
      const wasRunning = this.dashboardLoadRunning;
      this.dashboardLoadRunning = running;
      this.refreshing.set(running);
      if (running && !wasRunning && !dashboard && !error) this.loader.show();
      if (!running && wasRunning) {
        if (!dashboard && error) this.error.set(error);
        // A failed reload over a dashboard already shown publishes no new dashboard: the loader ends here too.
        this.loader.hide();
      }
    });
    inject(ThemeService)
      .theme$.pipe(takeUntilDestroyed(this.destroyRef))
      .subscribe((theme) => this.theme.set(theme));

    this.cache.loaded$.pipe(take(1)).subscribe((loaded) => {
      if (loaded) {
        if (dashboard) this.rebuild(dashboard);
        else if (error) this.error.set(error);
      } else if (!this.dashboardLoadRunning && !dashboard) {
        this.loader.show();
        this.error.set('');
        const tick = setTimeout(() => void this.cache.fetchDashboard());
        this.destroyRef.onDestroy(() => clearTimeout(tick));
      }
    });

    this.desktop
      .invoke('vault_sync_status', {})
      .then((status) => this.cloudHasTellerBundle.set(status?.has_remote_bundle === true))
      .catch(() => this.cloudHasTellerBundle.set(false));

    this.listenForNewBanks();
    void this.fetchManualAccounts();
    this.destroyRef.onDestroy(() => this.loader.cancel());
  }

  private listenForNewBanks(): void {
    let destroyed = false;
    let stop: (() => void) | undefined;
    this.destroyRef.onDestroy(() => {
      destroyed = true;
      stop?.();
    });
    this.banks
      .onEnrollmentComplete((event) => {
        if (event?.success !== true) return;
        this.addingAccount.set(true);
        void this.refresh().finally(() => this.addingAccount.set(false));
      })
      .then((unlisten) => {
        if (destroyed) unlisten();
        else stop = unlisten;
      })
      .catch((err: unknown) => console.warn('[Accounts] could not listen for new banks:', err));
  }

  private async fetchManualAccounts(): Promise<void> {
    try {
      const answer = await this.transactions.manualAccountsList();
      this.manualRows = answer.accounts.map((entry) => manualAccountRow(entry.account));
    } catch (err) {
      console.warn('[Accounts] manual accounts unreadable:', err);
      return;
    }
    if (this.lastDashboard) this.rebuild(this.lastDashboard);
  }

  private rebuild(dashboard: Dashboard): void {
    this.lastDashboard = dashboard;
    const entries = [...dashboard.accounts, ...this.manualRows].map(accountEntry);
    const expanded = new Map<AccountClassKey, boolean>(this.typeGroups().map((group) => [group.key, group.expanded]));
    const summary = summaryCategories(entries);
    this.hasDashboard.set(true);
    this.accounts.set(entries);
    this.failedAccounts.set(dashboard.failed_accounts ?? []);
    this.totals.set(accountTotals(entries));
    this.assetCategories.set(summary.assets);
    this.liabilityCategories.set(summary.liabilities);
    this.typeGroups.set(typeGroups(entries, expanded));
    void this.fetchTimelines();
  }

  private async fetchTimelines(): Promise<void> {
    try {
      const [monthly, daily] = await Promise.all([
        this.desktop.invoke('teller_networth_timeline', { months_back: 13 }),
        this.desktop.invoke('teller_networth_timeline_daily', { days_back: 180 }),
      ]);
      this.history.set({ monthly: timelineMap(monthly?.timeline, 'month'), daily: timelineMap(daily?.timeline, 'date') });
    } catch (err) {
      console.error('[Accounts] timeline fetch failed:', err);
    }
  }

  /** Reloads everything the cache holds; the loader shows until the dashboard comes. */
  async refresh(): Promise<void> {
    this.refreshing.set(true);
    this.error.set('');
    this.loader.show();
    await this.cache.refreshAll();
    this.loader.hide();
    this.refreshing.set(false);
  }

  setRange(range: ChartRange): void {
    this.chartRange.set(range);
  }

  toggleGroup(key: AccountClassKey): void {
    this.typeGroups.update((groups) => groups.map((group) => (group.key === key ? { ...group, expanded: !group.expanded } : group)));
  }

  /** A side's share for the summary: one decimal and "%", "0%" when that side holds nothing. */
  percentText(amount: number, side: 'assets' | 'liabilities'): string {
    const totals = this.totals();
    const sideTotal = side === 'assets' ? totals.totalAssets : totals.totalLiabilities;
    return sideTotal === 0 ? '0%' : `${((amount / sideTotal) * 100).toFixed(1)}%`;
  }

  iconFor(account: AccountEntry): string {
    return account.institution ? this.icons.resolveIcon(account.institution).iconUrl : '';
  }

  /** An embedded icon that fails to load gives way to the default one. */
  iconFailed(event: Event): void {
    const image = event.target as HTMLImageElement;
    if (!image.src.endsWith(this.icons.defaultIcon)) image.src = this.icons.defaultIcon;
  }

  askRemove(enrollmentId: string): void {
    this.pendingDeleteEnrollment.set(enrollmentId);
  }

  cancelRemove(): void {
    if (!this.removingEnrollment()) this.pendingDeleteEnrollment.set(null);
  }

  async confirmRemove(): Promise<void> {
    const enrollmentId = this.pendingDeleteEnrollment();
    if (enrollmentId === null || this.removingEnrollment()) return;
    this.removingEnrollment.set(true);
    try {
      await this.banks.removeEnrollment(enrollmentId);
      this.cache.purgeAllCaches();
      await this.cache.fetchDashboard();
    } catch (err) {
      console.error('[Accounts] Failed to remove enrollment:', err);
      this.error.set(errorText(err));
    } finally {
      this.removingEnrollment.set(false);
      this.pendingDeleteEnrollment.set(null);
    }
  }
}
