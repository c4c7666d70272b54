import { ChangeDetectionStrategy, Component, DestroyRef, InjectionToken, computed, inject, signal } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import type { ApexOptions } from 'apexcharts';

import { isMissingCertificate, manualAccountRow } from '../accounts/account-classes';
import { axisMoney, dayLabel, localDayKey } from '../accounts/networth-chart';
import { BankLinkService } from '../connections/bank-link.service';
import { BudgetCacheService } from '../core/finance/budget-cache.service';
import { currentMonthKey, previousMonthKey } from '../core/finance/finance-getters';
import { Dashboard as BankDashboard, DashboardAccount, DashboardTransaction, SmartAnalysis } from '../core/finance/finance-results';
import { moneyText } from '../core/finance/money-text';
import { TransactionService } from '../core/finance/transaction.service';
import { DesktopService } from '../core/native/desktop.service';
import { afterFrameDrawn, forEachInSlices } from '../core/scheduling/slices';
import { Theme, ThemeService } from '../core/theme/theme.service';
import { ApxChart } from '../shared/charts/apx-chart';
import { IconPipe } from '../shared/icon/icon.pipe';
import { Loader } from '../shared/loader/loader';
import { MerchantIconService } from '../shared/merchant-icon/merchant-icon.service';
import { MerchantProfiles } from '../shared/merchant-icon/profile-match';
import {
  BudgetFigures,
  CashFlow,
  CreditUsage,
  DashboardBill,
  MonthBucket,
  NetWorthRange,
  SpendingCategory,
  TopInsight,
  accountTypes,
  bucketAverageSpending,
  bucketBudget,
  billName,
  cashFlow,
  cashForecast,
  closingBalanceWalker,
  datedNewestFirst,
  creditColor,
  creditUsage,
  endOfMonthLabel,
  frequencyLabel,
  localDatePlus,
  longMonthName,
  monthBucketAdder,
  moreBillsText,
  netWorthChart,
  runwayMonths,
  savingsBalance,
  spendingBreakdown,
  statCards,
  storedBudget,
  summaryBreakdown,
  summaryBudget,
  summaryMonths,
  topInsights,
  totalBalance,
  upcomingBills,
  wholeMonthsOf,
} from './dashboard-figures';

/** A list longer than this is counted in slices of `COUNT_SLICE_MS`, so that the screen keeps drawing meanwhile. */
const COUNTED_AT_ONCE = 10_000;
const COUNT_SLICE_MS = 8;

type MonthCounts = { buckets: Map<string, MonthBucket>; closing: Map<string, number> };

/** The month buckets of `counted` and the closing balances walking back over `walked` from `balance`. */
function countMonths(
  counted: readonly DashboardTransaction[],
  walked: readonly DashboardTransaction[],
  types: ReadonlyMap<string, string>,
  balance: number,
): MonthCounts {
  const buckets = new Map<string, MonthBucket>();
  const closing = new Map<string, number>();
  const add = monthBucketAdder(types, buckets);
  const walk = closingBalanceWalker(types, balance, closing);
  for (const tx of counted) add(tx);
  for (const tx of datedNewestFirst(walked)) walk(tx);
  return { buckets, closing };
}

/** `countMonths` in slices of `COUNT_SLICE_MS`; null as soon as `stale()` turns true between them. */
async function countMonthsInSlices(
  counted: readonly DashboardTransaction[],
  walked: readonly DashboardTransaction[],
  types: ReadonlyMap<string, string>,
  balance: number,
  stale: () => boolean,
): Promise<MonthCounts | null> {
  const buckets = new Map<string, MonthBucket>();
  const closing = new Map<string, number>();
  const add = monthBucketAdder(types, buckets);
  const walk = closingBalanceWalker(types, balance, closing);
  const done =
    (await forEachInSlices(counted, add, COUNT_SLICE_MS, stale)) &&
    (await forEachInSlices(datedNewestFirst(walked), walk, COUNT_SLICE_MS, stale));
  return done ? { buckets, closing } : null;
}

/** The dashboard's clock; tests fix it. */
export const DASHBOARD_CLOCK = new InjectionToken<() => Date>('DASHBOARD_CLOCK', { factory: () => () => new Date() });

/** The bills request gives up after this long; the card's loading state ends a little later at the latest. */
export const BILLS_TIMEOUT_MS = 12_000;
export const BILLS_LOADING_LIMIT_MS = 15_000;
/** How far ahead the bills card looks. */
const BILLS_DAYS = 30;

/** Grid and axis label colours of the charts per theme. */
const CHART_COLOURS: Readonly<Record<Theme, { grid: string; label: string }>> = {
  dark: { grid: '#374151', label: '#9ca3af' },
  light: { grid: '#e5e7eb', label: '#6b7280' },
};
const CHART_FONT = 'Inter, system-ui, sans-serif';
const POSITIVE = '#006ba6';
const NEGATIVE = '#d81159';

/** One row of the bills card. */
export interface BillRow {
  merchant: string;
  displayName: string;
  amount: number;
  next_expected: string;
  dateFormatted: string;
  amountFormatted: string;
  frequencyLabel: string;
  initials: string;
  color: string;
  iconUrl: string;
  domain: string;
  brandFetchAttempted: boolean;
}

const EMPTY_BUDGET: BudgetFigures = { total: 0, spent: 0, pct: 0, remaining: 0, estimated: false };
const EMPTY_CASH_FLOW: CashFlow = { labels: [], income: [], expenses: [], avgNet: 0 };
const EMPTY_CREDIT: CreditUsage = { used: 0, limit: 0, pct: 0, cardCount: 0 };
/** The circumference of the donuts' circle (radius 15.9155): 100 units. */
const DONUT_CIRCUMFERENCE = 2 * Math.PI * 15.9155;

/** `promise`, or a failure with `text` once `ms` have passed; the timer goes when either settles. */
function settleWithin<T>(promise: Promise<T>, ms: number, text: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(text)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

/** "+$1k" / "-$250": the average net with its sign before the "$". */
function signedCompact(value: number): string {
  return value >= 0 ? `+${axisMoney(value)}` : axisMoney(value);
}

/**
 * The landing screen of the signed-in area: the linked accounts summarised
 * as headline figures, the month's cash forecast and budget, the bills of
 * the next 30 days, net worth over time, spending by category, six months
 * of cash flow, the savings runway, card usage and the top insights. It
 * keeps no data of its own: every figure is computed here from what the
 * shared finance cache publishes and from the bills and budget month.
 */
@Component({
  selector: 'app-dashboard',
  imports: [ApxChart, HugeiconsIconComponent, IconPipe, Loader, RouterLink],
  templateUrl: './dashboard.html',
  styleUrls: [
    '../transactions/transaction-screens.css',
    '../shared/finance-screen.css',
    '../shared/finance-cards/finance-cards.css',
    '../accounts/accounts.css',
    './dashboard.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Dashboard {
  private readonly cache = inject(BudgetCacheService);
  private readonly transactions = inject(TransactionService);
  private readonly desktop = inject(DesktopService);
  private readonly banks = inject(BankLinkService);
  private readonly icons = inject(MerchantIconService);
  private readonly destroyRef = inject(DestroyRef);
  private readonly now = inject(DASHBOARD_CLOCK);

  protected readonly money = moneyText;
  protected readonly compact = axisMoney;
  protected readonly signedCompact = signedCompact;
  protected readonly creditColor = creditColor;
  protected readonly donutLength = (pct: number) => (Math.min(Math.max(pct, 0), 100) / 100) * DONUT_CIRCUMFERENCE;
  protected readonly donutCircumference = DONUT_CIRCUMFERENCE;
  protected readonly placeholderBars = [60, 40, 80, 50, 70, 45];
  protected readonly placeholders = [0, 1, 2];
  protected readonly syncMessages = [
    "Knocking on your bank's door…",
    'Pulling fresh transactions…',
    'Categorizing every charge…',
    'Crunching the numbers — give us a couple of minutes…',
  ];
  protected readonly loadMessages = ['Adding up balances…', 'Painting the charts…', 'Almost there…'];

  readonly loading = signal(true);
  readonly syncingFreshAccounts = signal(false);
  /** Whether a dashboard with accounts (or manual accounts) came. */
  readonly hasAccounts = signal(false);
  readonly dashboardError = signal('');
  readonly cloudHasTellerBundle = signal(false);
  readonly analysisLoading = signal(false);
  readonly insightsLoading = signal(false);
  readonly hasAnalysis = signal(false);
  readonly hasInsights = signal(false);

  readonly currentMonthName: string;
  readonly endOfMonthLabel: string;

  private readonly accounts = signal<DashboardAccount[]>([]);
  readonly currentBalance = signal(0);
  private readonly monthIncome = signal(0);
  private readonly monthExpenses = signal(0);
  private readonly previousIncome = signal(0);
  private readonly previousExpenses = signal(0);
  private readonly plannerFreeCash = signal<number | undefined>(undefined);
  private readonly monthlyBalMap = signal<Map<string, number>>(new Map());
  readonly netWorthRange = signal<NetWorthRange>(6);

  readonly spendingCategories = signal<SpendingCategory[]>([]);
  readonly cashFlow = signal<CashFlow>(EMPTY_CASH_FLOW);
  readonly budget = signal<BudgetFigures>(EMPTY_BUDGET);
  private budgetStored = false;
  readonly savingsBalance = signal(0);
  readonly avgMonthlyExp = signal(0);
  readonly creditUsage = signal<CreditUsage>(EMPTY_CREDIT);
  readonly upcomingBills = signal<BillRow[]>([]);
  readonly upcomingBillsLoading = signal(false);
  readonly topInsights = signal<TopInsight[]>([]);
  private readonly theme = signal<Theme>('light');

  private buckets = new Map<string, MonthBucket>();
  private billEvents: DashboardBill[] = [];
  private merchantProfiles: MerchantProfiles | null = null;
  private lastAnalysis: SmartAnalysis | null = null;
  private insightsCount = 0;
  private billsRequest = 0;
  private lastDashboard: BankDashboard | null = null;
  /** Raised by each dashboard counted: a list still being counted in slices gives way to a newer one. */
  private dashboardBuild = 0;
  /** Whether `lastDashboard` holds only the newest rows of a longer list. */
  private lastIsNewest = false;
  /** Tells the cache that the newest rows are drawn, while the screen is drawing them; else null. */
  private newestDrawn: (() => void) | null = null;
  /** The manual accounts as account rows; null until they are read. */
  private manualAccounts: DashboardAccount[] | null = null;
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();

  readonly ranges: readonly { label: string; value: NetWorthRange }[] = [
    { label: '6M', value: 6 },
    { label: '1Y', value: 12 },
    { label: 'All', value: 0 },
  ];

  /** Which of the screen's states shows: the first that applies. */
  readonly view = computed<'loading' | 'pairing' | 'error' | 'connect' | 'grid'>(() => {
    if (this.loading()) return 'loading';
    const error = this.dashboardError();
    const notConfigured = isMissingCertificate(error);
    if (notConfigured && this.cloudHasTellerBundle()) return 'pairing';
    if (error && !notConfigured) return 'error';
    // A bank that was never set up is no error: imported and manual accounts still make a dashboard.
    if (!this.hasAccounts()) return 'connect';
    return 'grid';
  });

  /** Whether the grid invites to link a bank: no account of the dashboard comes from a linked bank. */
  readonly invitesBankLink = computed(
    () => isMissingCertificate(this.dashboardError()) || !this.accounts().some((account) => (account.enrollment_id ?? '') !== ''),
  );

  readonly netWorth = computed(() => netWorthChart(this.monthlyBalMap(), this.netWorthRange(), this.currentBalance(), this.now()));
  readonly nwPctChange = computed(() => this.netWorth().pctChange);
  readonly nwPctLabel = computed(() => this.netWorth().pctLabel);

  readonly statCards = computed(() =>
    statCards(
      {
        balance: this.currentBalance(),
        netWorthChange: this.nwPctChange(),
        income: this.monthIncome(),
        expenses: this.monthExpenses(),
        previousIncome: this.previousIncome(),
        previousExpenses: this.previousExpenses(),
        now: this.now(),
      },
      moneyText,
    ),
  );

  readonly cashForecast = computed(() => cashForecast(this.accounts(), this.monthIncome(), this.monthExpenses(), this.plannerFreeCash()));
  readonly cashForecastBillsCount = computed(() => this.upcomingBills().length);
  readonly cashForecastBillsTotal = computed(() => this.upcomingBills().reduce((sum, row) => sum + row.amount, 0));
  readonly shownBills = computed(() => this.upcomingBills().slice(0, 5));
  readonly moreBills = computed(() => moreBillsText(this.upcomingBills().length));
  readonly runwayMonths = computed(() => runwayMonths(this.savingsBalance(), this.avgMonthlyExp()));
  readonly incomeThisMonth = this.monthIncome.asReadonly();
  readonly expensesThisMonth = this.monthExpenses.asReadonly();

  private readonly colours = computed(() => CHART_COLOURS[this.theme()]);
  private readonly tooltip: ApexOptions['tooltip'] = { y: { formatter: (value: number) => moneyText(value) } };
  private readonly yaxis = computed<ApexOptions['yaxis']>(() => ({
    labels: { formatter: axisMoney, style: { colors: [this.colours().label], fontSize: '12px' } },
  }));

  readonly netWorthSeries = computed<ApexOptions['series']>(() => [{ name: 'Balance', data: this.netWorth().values }]);
  readonly netWorthOptions = computed(() => {
    const colours = this.colours();
    const single = this.netWorth().values.length < 2;
    return {
      chart: { type: 'area', height: 200, fontFamily: CHART_FONT, toolbar: { show: false }, zoom: { enabled: false } } satisfies ApexOptions['chart'],
      colors: ['#8f2d56'],
      stroke: { curve: 'straight', width: 1.5 } satisfies ApexOptions['stroke'],
      fill: { type: 'gradient', gradient: { opacityFrom: 0.3, opacityTo: 0.01 } } satisfies ApexOptions['fill'],
      // A lone month draws no line: its point shows as a marker.
      markers: { size: single ? 4 : 0, hover: { size: 4 } } satisfies ApexOptions['markers'],
      grid: {
        borderColor: colours.grid,
        xaxis: { lines: { show: false } },
        yaxis: { lines: { show: true } },
        padding: { left: 0, right: 0 },
      } satisfies ApexOptions['grid'],
      dataLabels: { enabled: false },
      legend: { show: false },
      tooltip: this.tooltip,
      xaxis: {
        categories: this.netWorth().labels,
        labels: { style: { colors: colours.label, fontSize: '12px' } },
        axisBorder: { color: colours.grid },
        axisTicks: { color: colours.grid },
      } satisfies ApexOptions['xaxis'],
      yaxis: this.yaxis(),
    };
  });

  readonly cashFlowSeries = computed<ApexOptions['series']>(() => [
    { name: 'Income', data: this.cashFlow().income },
    { name: 'Expenses', data: this.cashFlow().expenses },
  ]);
  readonly cashFlowOptions = computed(() => {
    const colours = this.colours();
    return {
      chart: { type: 'bar', height: 220, stacked: false, fontFamily: CHART_FONT, toolbar: { show: false } } satisfies ApexOptions['chart'],
      colors: [POSITIVE, NEGATIVE],
      plotOptions: { bar: { borderRadius: 3, columnWidth: '55%' } } satisfies ApexOptions['plotOptions'],
      stroke: { show: true, width: 2, colors: ['transparent'] } satisfies ApexOptions['stroke'],
      fill: { opacity: 1 } satisfies ApexOptions['fill'],
      dataLabels: { enabled: false },
      legend: {
        position: 'top',
        horizontalAlign: 'right',
        fontSize: '11px',
        labels: { colors: colours.label },
        markers: { size: 6, shape: 'circle' },
      } satisfies ApexOptions['legend'],
      grid: { borderColor: colours.grid } satisfies ApexOptions['grid'],
      tooltip: this.tooltip,
      xaxis: {
        categories: this.cashFlow().labels,
        labels: { style: { colors: colours.label, fontSize: '12px' } },
        axisBorder: { color: colours.grid },
        axisTicks: { color: colours.grid },
      } satisfies ApexOptions['xaxis'],
      yaxis: this.yaxis(),
    };
  });

  constructor() {
    const now = this.now();
    this.currentMonthName = longMonthName(now);
    this.endOfMonthLabel = endOfMonthLabel(now);
    void this.icons.init().then(() => this.rebuildMerchantData());
    this.destroyRef.onDestroy(() => {
      for (const timer of this.timers) clearTimeout(timer);
      this.newestDrawn?.();
    });

    void this.fetchManualAccounts();
    let dashboard: BankDashboard | null = null;
    let dashboardLoadRunning = false;
    this.cache.dashboard$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((value) => {
      dashboard = value;
      if (!value) return;
      this.dashboardError.set('');
      void this.processDashboard(value, false);
    });
    // Over a long history the newest rows paint the screen while the whole list is on its way.
    this.cache.firstRows$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((newest) => {
      if (!newest || dashboard) return;
      this.dashboardError.set('');
      // The whole list waits until these rows are on the screen: read beside them, it would delay their paint.
      this.newestDrawn ??= this.cache.drawingNewest();
      void this.processDashboard(newest, true);
    });
    this.cache.dashboardError$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((text) => {
      if (!text) return;
      this.dashboardError.set(text);
      this.loading.set(false);
    });
    let analysis: SmartAnalysis | null = null;
    this.cache.analysis$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((value) => {
      analysis = value;
      if (!value) return;
      this.hasAnalysis.set(true);
      this.processAnalysis(value);
    });
    let insightsHeld = false;
    this.cache.insights$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((value) => {
      insightsHeld = value !== null;
      const list = Array.isArray(value?.insights) ? value.insights : [];
      this.insightsCount = list.length;
      if (list.length === 0) return;
      this.hasInsights.set(true);
      this.topInsights.set(topInsights(list));
    });
    let anomaliesHeld = false;
    this.cache.anomalies$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((value) => {
      anomaliesHeld = value !== null;
      // The anomalies stand in only while the insights have nothing to show.
      if (!value || this.insightsCount > 0) return;
      const list = Array.isArray(value.insights) ? value.insights : [];
      this.hasInsights.set(list.length > 0);
      this.topInsights.set(topInsights(list));
    });
    const flags: Record<'analysis' | 'insights' | 'anomalies', boolean> = { analysis: false, insights: false, anomalies: false };
    this.cache.analysisLoading$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((running) => {
      flags.analysis = running;
      this.analysisLoading.set(running);
    });
    this.cache.insightsLoading$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((running) => {
      flags.insights = running;
      this.insightsLoading.set(running);
    });
    this.cache.anomaliesLoading$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((running) => (flags.anomalies = running));
    this.cache.dashboardLoading$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((running) => {
      const started = running && !dashboardLoadRunning;
      dashboardLoadRunning = running;
      // Accounts shown, or being counted from the newest rows, stay on the screen while the dashboard reloads.
      const shown = dashboard ?? this.lastDashboard;
      if (started && (!shown || !Array.isArray(shown.accounts) || shown.accounts.length === 0)) this.loading.set(true);
    });
    inject(ThemeService)
      .theme$.pipe(takeUntilDestroyed(this.destroyRef))
      .subscribe((theme) => this.theme.set(theme));

    if (dashboard) this.loading.set(false);
    // A preload under way asks for all of them once the newest rows are in; beside it they would only delay those.
    if (!this.cache.preloading) {
      if (!dashboard && !dashboardLoadRunning) void this.cache.fetchDashboard();
      if (!analysis && !flags.analysis) void this.cache.fetchAnalysis();
      if (!anomaliesHeld && !flags.anomalies) void this.cache.fetchAnomalies();
      if (!insightsHeld && !flags.insights) void this.cache.fetchInsights();
    }

    this.desktop
      .invoke('vault_sync_status', {})
      .then((status) => this.cloudHasTellerBundle.set(status?.has_remote_bundle === true))
      .catch(() => this.cloudHasTellerBundle.set(false));
    this.listenForNewBanks();
    void this.fetchBudget();
  }

  /** "Retry" on the error card. */
  async retry(): Promise<void> {
    this.loading.set(true);
    this.dashboardError.set('');
    await this.cache.refreshAll();
  }

  setRange(range: NetWorthRange): void {
    this.netWorthRange.set(range);
  }

  /** A bill's logo failed: one look-up of its domain's logo, else the initials. */
  async billLogoFailed(row: BillRow): Promise<void> {
    if (row.domain === '' || row.brandFetchAttempted) {
      this.updateBill(row, { iconUrl: '' });
      return;
    }
    this.updateBill(row, { brandFetchAttempted: true });
    const url = await this.icons.fetchLogo(row.domain);
    this.updateBill(row, { iconUrl: url });
  }

  private updateBill(row: BillRow, change: Partial<BillRow>): void {
    this.upcomingBills.update((rows) => rows.map((r) => (r.next_expected === row.next_expected && r.merchant === row.merchant ? { ...r, ...change } : r)));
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
        this.syncingFreshAccounts.set(true);
        this.loading.set(true);
        this.dashboardError.set('');
        void this.cache.refreshAll().finally(() => this.syncingFreshAccounts.set(false));
      })
      .then((unlisten) => {
        if (destroyed) unlisten();
        else stop = unlisten;
      })
      .catch((err: unknown) => console.warn('[Dashboard] could not listen for new banks:', err));
  }

  // ---- processing ---------------------------------------------------------------

  /**
   * The figures of `value`; with `newestOnly` its transactions are the newest
   * of a longer list, counted by whole months only.
   */
  private async processDashboard(value: BankDashboard, newestOnly: boolean): Promise<void> {
    const build = ++this.dashboardBuild;
    // The whole list after its newest rows: the bills asked for then are on their way or in.
    const followsNewest = this.lastIsNewest;
    this.lastDashboard = value;
    this.lastIsNewest = newestOnly;
    // The manual accounts count with the others: their values are balances Wexo has.
    const accounts = [...(Array.isArray(value.accounts) ? value.accounts : []), ...(this.manualAccounts ?? [])];
    const listed = Array.isArray(value.transactions) ? value.transactions : [];
    const now = this.now();
    if (accounts.length === 0) {
      this.accounts.set([]);
      this.hasAccounts.set(false);
      void this.fetchBills();
      // Until the manual accounts are known, "no accounts" is not yet the answer.
      if (this.manualAccounts !== null) {
        this.loading.set(false);
        this.answerNewestDrawn();
      }
      return;
    }
    const types = accountTypes(accounts);
    const balance = totalBalance(accounts);
    // The oldest month of the newest rows may have begun before them; every month before it is missing.
    // Walking back from today, the newest rows give each of their months' closing balances exactly.
    const counted = newestOnly ? wholeMonthsOf(listed) : listed;
    // A short list is counted at once, so that what follows it (the analysis) finds its figures in place.
    const months =
      listed.length <= COUNTED_AT_ONCE
        ? countMonths(counted, listed, types, balance)
        : await countMonthsInSlices(counted, listed, types, balance, () => build !== this.dashboardBuild);
    if (!months) return;
    this.hasAccounts.set(true);
    this.accounts.set(accounts);
    this.currentBalance.set(balance);
    this.buckets = months.buckets;
    const thisMonth = this.buckets.get(currentMonthKey(now));
    const lastMonth = this.buckets.get(previousMonthKey(now));
    this.monthIncome.set(thisMonth?.income ?? 0);
    this.monthExpenses.set(thisMonth?.expenses ?? 0);
    this.previousIncome.set(lastMonth?.income ?? 0);
    this.previousExpenses.set(lastMonth?.expenses ?? 0);
    this.monthlyBalMap.set(months.closing);

    this.creditUsage.set(creditUsage(accounts));
    this.savingsBalance.set(savingsBalance(accounts));
    this.avgMonthlyExp.set(bucketAverageSpending(this.buckets, now));
    this.spendingCategories.set(thisMonth ? spendingBreakdown(thisMonth.cats) : []);
    this.cashFlow.set(cashFlow(this.buckets));
    if (!this.budgetStored) this.budget.set(bucketBudget(this.buckets, this.monthExpenses(), now));
    if (!followsNewest) void this.fetchBills();
    this.loading.set(false);
    this.answerNewestDrawn();
  }

  /** Once the frame that shows what was just counted is drawn, tells the cache so (once). */
  private answerNewestDrawn(): void {
    const drawn = this.newestDrawn;
    if (!drawn) return;
    this.newestDrawn = null;
    void afterFrameDrawn().then(drawn);
  }

  /** Reads the manual accounts once, as account rows, and shows the last dashboard again with them. */
  private async fetchManualAccounts(): Promise<void> {
    let rows: DashboardAccount[] = [];
    try {
      rows = (await this.transactions.manualAccountsList()).accounts.map((entry) => manualAccountRow(entry.account));
    } catch (err) {
      console.warn('[Dashboard] manual accounts unreadable:', err);
    }
    this.manualAccounts = rows;
    // Shown again only when they change what is shown, and then with the analysis laid over it as before.
    if (!this.lastDashboard || (rows.length === 0 && this.hasAccounts())) return;
    void this.processDashboard(this.lastDashboard, this.lastIsNewest);
    if (this.lastAnalysis) this.processAnalysis(this.lastAnalysis);
  }

  private processAnalysis(analysis: SmartAnalysis): void {
    const now = this.now();
    this.lastAnalysis = analysis;
    const profiles = analysis['merchant_profiles'];
    this.merchantProfiles = typeof profiles === 'object' && profiles !== null ? (profiles as MerchantProfiles) : null;
    this.rebuildBillRows();

    const summaries = analysis.monthly_summaries;
    const current = summaries && Object.hasOwn(summaries, currentMonthKey(now)) ? summaries[currentMonthKey(now)] : null;
    const breakdown = summaryBreakdown(current);
    if (breakdown.length > 0) this.spendingCategories.set(breakdown);
    const months = summaryMonths(summaries);
    this.cashFlow.set(cashFlow(months));
    const expenses = [...months.values()].map((month) => month.expenses);
    this.avgMonthlyExp.set(expenses.length === 0 ? 0 : expenses.reduce((sum, v) => sum + v, 0) / expenses.length);

    if (current) {
      if (this.monthIncome() === 0 && current.income > 0) this.monthIncome.set(current.income);
      if (this.monthExpenses() === 0 && current.expenses > 0) this.monthExpenses.set(current.expenses);
    }
    const freeCash = analysis.planner?.summary?.estimated_free_cash;
    this.plannerFreeCash.set(typeof freeCash === 'number' ? freeCash : undefined);
    if (!this.budgetStored) this.budget.set(summaryBudget(summaries, this.monthExpenses(), now));
  }

  /** Once the icon manifest is in, the last analysis again, so that the bill rows get their icons. */
  private rebuildMerchantData(): void {
    if (this.icons.manifestReady() && this.lastAnalysis) this.processAnalysis(this.lastAnalysis);
  }

  // ---- bills and budget -------------------------------------------------------------

  private async fetchBills(): Promise<void> {
    const request = ++this.billsRequest;
    this.upcomingBillsLoading.set(true);
    const limit = setTimeout(() => {
      this.timers.delete(limit);
      if (request === this.billsRequest) this.upcomingBillsLoading.set(false);
    }, BILLS_LOADING_LIMIT_MS);
    this.timers.add(limit);
    const now = this.now();
    try {
      const answer = await settleWithin(
        this.transactions.billsCalendarGet(localDayKey(now), localDatePlus(now, BILLS_DAYS)),
        BILLS_TIMEOUT_MS,
        'bills_calendar_get timeout',
      );
      this.billEvents = Array.isArray(answer?.events) ? (answer.events as DashboardBill[]) : [];
      this.rebuildBillRows();
    } catch (err) {
      console.warn('[Dashboard] bills failed:', err);
      // Rows already shown stay; with none, the card shows its empty text.
      if (this.upcomingBills().length === 0) {
        this.billEvents = [];
        this.upcomingBills.set([]);
      }
    } finally {
      clearTimeout(limit);
      this.timers.delete(limit);
      if (request === this.billsRequest) this.upcomingBillsLoading.set(false);
    }
  }

  private rebuildBillRows(): void {
    const today = localDayKey(this.now());
    this.upcomingBills.set(
      upcomingBills(this.billEvents, today).map((event) => {
        const name = billName(event);
        const resolved = this.icons.resolveIcon(name, this.merchantProfiles);
        const amount = typeof event.expected_amount === 'number' && Number.isFinite(event.expected_amount) ? event.expected_amount : 0;
        return {
          merchant: name,
          displayName: resolved.displayName,
          amount,
          next_expected: event.due_date,
          dateFormatted: dayLabel(event.due_date),
          amountFormatted: moneyText(amount),
          frequencyLabel: frequencyLabel(event.frequency_days),
          initials: resolved.initials,
          color: resolved.color,
          iconUrl: resolved.iconUrl,
          domain: resolved.domain,
          brandFetchAttempted: false,
        };
      }),
    );
  }

  private async fetchBudget(): Promise<void> {
    try {
      const answer = await this.transactions.budgetMonthGet(currentMonthKey(this.now()));
      const stored = storedBudget(answer?.data?.categories);
      if (stored) {
        this.budgetStored = true;
        this.budget.set(stored);
        return;
      }
    } catch (err) {
      console.warn('[Dashboard] budget month failed:', err);
    }
    if (this.lastAnalysis) this.budget.set(summaryBudget(this.lastAnalysis.monthly_summaries, this.monthExpenses(), this.now()));
  }
}
