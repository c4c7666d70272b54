import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject, signal } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { Subscription, take } from 'rxjs';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { Dashboard, DashboardAccount, SmartAnalysis } from '../../core/finance/finance-results';
import { moneyText } from '../../core/finance/money-text';
import { DesktopService } from '../../core/native/desktop.service';
import { afterNextFrame, mapInSlices } from '../../core/scheduling/slices';
import { ThemeService } from '../../core/theme/theme.service';
import { ApxChart } from '../../shared/charts/apx-chart';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Loader } from '../../shared/loader/loader';
import { MerchantIconService } from '../../shared/merchant-icon/merchant-icon.service';
import { MerchantProfiles } from '../../shared/merchant-icon/profile-match';
import { savedFileText, unsavedFileText } from '../../shared/toast/saved-file-text';
import { ToastService } from '../../shared/toast/toast.service';
import { failureText } from '../../transactions/failure-text';
import { memoised } from '../../transactions/page/transaction-rows';
import { ReportAnalysesPanel } from './analyses/report-analyses-panel';
import { BudgetRow, budgetCategories, budgetVariance } from './report-analyses';
import { Report, reportSteps } from './report-build';
import { ChartSpec, axisMarks, axisTextColour, categoryTreemap, incomeVsExpensesChart, weekdayChart } from './report-charts';
import { ReportAccount, ReportTransaction, accountMap, reportTransaction, summariesOf, summaryOf } from './report-data';
import { TopMerchant } from './report-figures';
import { PeriodKey, ReportPeriod, monthKeyFrom, periodHeld, periodsOfYears, reportPeriods } from './report-periods';
import { workbookBase64, workbookFileName, workbookSheets } from './report-workbook';

/**
 * Runs `steps` in order, the browser drawing a frame whenever about
 * `sliceMs` have passed since the last; answers false, as soon as it sees
 * it, when `stale()` turns true. Each step is long enough to read the clock
 * after every one.
 */
async function runInSlices(steps: readonly (() => void)[], sliceMs: number, stale: () => boolean): Promise<boolean> {
  let end = performance.now() + sliceMs;
  for (const step of steps) {
    if (performance.now() >= end) {
      await afterNextFrame();
      if (stale()) return false;
      end = performance.now() + sliceMs;
    }
    step();
  }
  return true;
}

/** A chart's plot in its frame, in pixels: from the left, to the right edge, and its bottom from the top. */
interface PlotBox {
  left: number;
  right: number;
  bottom: number;
}

/** The plot of the chart drawn in `frame`, or null without one. */
function plotBox(frame: HTMLElement): PlotBox | null {
  const grid = frame.querySelector('.apexcharts-grid');
  if (!grid) return null;
  const outer = frame.getBoundingClientRect();
  const plot = grid.getBoundingClientRect();
  return { left: plot.left - outer.left, right: outer.right - plot.right, bottom: plot.bottom - outer.top };
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/** The rows and the report of a long history are made in slices of about this many milliseconds. */
const ROWS_SLICE_MS = 8;

/**
 * A period's report over the bank dashboard's transactions: four headline
 * figures with their changes, income against expenses, spending by category
 * and by weekday, the top merchants, a summary, twelve analyses, and the
 * export of the period to a workbook. Everything is computed in the page
 * from the shared cache's dashboard and analysis. While the cache holds only
 * the newest rows, the periods come from the stored months, and the whole
 * list is asked for only when the chosen period reaches past those rows.
 */
@Component({
  selector: 'app-budget-reports',
  imports: [ApxChart, HugeiconsIconComponent, IconPipe, Loader, ReportAnalysesPanel],
  templateUrl: './reports.html',
  styleUrls: [
    '../../transactions/transaction-screens.css',
    '../../shared/finance-screen.css',
    '../../shared/finance-cards/finance-cards.css',
    './reports.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BudgetReports {
  private readonly cache = inject(BudgetCacheService);
  private readonly desktop = inject(DesktopService);
  private readonly toast = inject(ToastService);
  protected readonly icons = inject(MerchantIconService);
  private readonly destroyRef = inject(DestroyRef);

  protected readonly loaderMessages = [
    'Compiling the numbers…',
    'Painting the charts…',
    'Stacking the bars and slicing the pies…',
    'Almost ready…',
  ];
  protected readonly money = moneyText;

  readonly loading = signal(true);
  readonly error = signal('');
  readonly isDark = signal(false);
  readonly activePeriod = signal<PeriodKey>('this-month');
  readonly periods = signal<ReportPeriod[]>(reportPeriods([]));
  readonly rawTxns = signal<ReportTransaction[]>([]);
  readonly rawAccounts = signal<DashboardAccount[]>([]);
  readonly accountMap = signal<Map<string, ReportAccount>>(new Map());
  readonly merchantProfiles = signal<MerchantProfiles | null>(null);
  readonly report = signal<Report | null>(null);
  /** The current month's budget rows against its spending; null when no budget is set or it could not be read. */
  readonly budgetRows = signal<BudgetRow[] | null>(null);
  /** The analyses that are open; all start closed and stay as the user leaves them while the screen lives. */
  readonly openSections = signal<ReadonlySet<string>>(new Set());
  readonly exporting = signal(false);
  /** A merchant's image that failed: the logo fetched for it, or '' for its initials. */
  readonly merchantImages = signal<ReadonlyMap<string, string>>(new Map());

  /** The clock of the periods; a field so that tests can fix it. */
  now: () => Date = () => new Date();

  private analysis: SmartAnalysis | null = null;
  private hasDashboard = false;
  /**
   * While only the newest rows are held: their oldest month, which may be
   * missing rows (every later month is whole). Null once the whole list is.
   */
  private partialMonth: string | null = null;
  /** The period last shown, gone back to when the whole list a period waits for fails. */
  private shownPeriod: PeriodKey = 'this-month';
  /** Open once a period needed the whole list: it keeps that list coming, after a change of the store too. */
  private wholeList: Subscription | null = null;
  private pendingRebuild: ReturnType<typeof setTimeout> | undefined;
  /** Raised by each dashboard that comes: only the last one's rows are kept. */
  private processing = 0;
  /** Raised by each rebuild: only the last one's report is shown. */
  private building = 0;
  private budgetRequest = 0;
  private readonly logoTried = new Set<string>();

  readonly noData = computed(() => (this.report()?.transactions.length ?? 0) === 0);
  readonly periodLabel = computed(() => this.periods().find((p) => p.key === this.activePeriod())?.label ?? '');
  private readonly theme = computed(() => (this.isDark() ? 'dark' : 'light'));
  readonly incomeChart = computed(() => incomeVsExpensesChart(this.report()?.incomeVsExpenses ?? { labels: [], income: [], expenses: [] }, this.theme()));
  readonly categoryChart = computed(() => categoryTreemap(this.report()?.categories ?? [], this.theme()));
  readonly weekdayChart = computed(() => weekdayChart(this.report()?.weekdays ?? [], this.theme()));
  /** The labels that the screen draws under crowded income bars, and their colour. */
  readonly incomeMarks = computed(() => axisMarks(this.report()?.incomeVsExpenses.labels ?? []));
  readonly axisColour = computed(() => axisTextColour(this.theme()));
  /**
   * Where the drawn income chart's plot lies in its card: its left edge and
   * the room right of it, and its bottom. Null until the chart of the
   * current options is drawn, so that labels never stand under other bars.
   */
  private readonly drawnIncome = signal<{ chart: ChartSpec; plot: PlotBox | null } | null>(null);
  readonly incomePlot = computed(() => {
    const drawn = this.drawnIncome();
    return drawn?.chart === this.incomeChart() ? drawn.plot : null;
  });

  constructor() {
    void this.icons.init().then(() => {
      if (!this.loading()) this.scheduleRebuild();
    });

    // The analysis first: a dashboard already held is then built with it at once.
    this.cache.analysis$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((analysis) => {
      this.analysis = analysis;
      this.merchantProfiles.set((analysis?.['merchant_profiles'] as MerchantProfiles | undefined) ?? null);
      if (!this.loading()) this.scheduleRebuild();
    });
    let dashboard: Dashboard | null = null;
    let failure = '';
    let wholeHeld = false;
    this.cache.heldDashboard$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((value) => {
      wholeHeld = value !== null;
      if (!value) return;
      dashboard = value;
      this.error.set('');
      void this.process(value, true);
    });
    // Over a long history the newest rows make the report of a recent period while the rest stays in the store.
    this.cache.firstRows$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((newest) => {
      if (!newest || wholeHeld) return;
      dashboard = newest;
      this.error.set('');
      void this.process(newest, false);
    });
    this.cache.wholeListError$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((text) => {
      if (text && this.wholeList && this.partialMonth !== null) this.wholeListFailed(text);
    });
    inject(ThemeService)
      .theme$.pipe(takeUntilDestroyed(this.destroyRef))
      .subscribe((theme) => {
        this.isDark.set(theme === 'dark');
        if (!this.loading()) this.scheduleRebuild();
      });
    this.cache.dashboardError$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((text) => {
      failure = text;
      if (!text) return;
      // A failed reload over a report already shown (or being made) keeps it: its dashboard is still held.
      if (this.hasDashboard) return;
      this.error.set(text);
      this.loading.set(false);
    });
    let running = false;
    this.cache.dashboardLoading$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((loading) => {
      const ended = running && !loading;
      running = loading;
      if (ended && !dashboard && failure) {
        this.error.set(failure);
        this.loading.set(false);
      }
    });

    this.cache.loaded$.pipe(take(1)).subscribe((loaded) => {
      if (dashboard) return; // processed above, when the stream gave it
      if (loaded && failure) {
        this.error.set(failure);
        this.loading.set(false);
      } else if (!running) {
        // Nothing held (or forgotten since) and nothing on the way: ask for it.
        void this.cache.fetchDashboard();
      }
    });

    this.destroyRef.onDestroy(() => clearTimeout(this.pendingRebuild));
  }

  /**
   * Keeps the accounts and the dated transactions, lists the periods and
   * shows the active period. The rows of a long history are made in slices,
   * so that the screen keeps drawing; a newer dashboard drops the one being
   * made. Of the newest rows alone (`whole` false), the periods come from
   * the months of every stored row.
   */
  private async process(dashboard: Dashboard, whole: boolean): Promise<void> {
    const build = ++this.processing;
    // Held from now on: a failed reload while its rows are made must not show an error in place of the report.
    this.hasDashboard = true;
    const accounts = Array.isArray(dashboard.accounts) ? dashboard.accounts : [];
    const map = accountMap(accounts);
    const listed = Array.isArray(dashboard.transactions) ? dashboard.transactions : [];
    const stored = whole ? null : this.storedMonths();
    // The years of the periods, and the oldest month, are gathered in the same slices.
    const years = new Set<string>();
    let oldest: string | null = null;
    const transactions = await mapInSlices(
      listed,
      (tx) => {
        const row = reportTransaction(tx, map);
        if (!row) return row;
        years.add(row.date.slice(0, 4));
        const month = row.date.slice(0, 7);
        if (oldest === null || month < oldest) oldest = month;
        return row;
      },
      ROWS_SLICE_MS,
      () => build !== this.processing,
    );
    if (!transactions) return;
    const months = await stored;
    if (build !== this.processing) return;
    for (const month of months ?? []) years.add(month.slice(0, 4));
    this.rawAccounts.set(accounts);
    this.accountMap.set(map);
    this.rawTxns.set(transactions);
    this.periods.set(periodsOfYears(years));
    // Without a dated row every month may be missing rows: the highest text stands for them all.
    this.partialMonth = whole ? null : (oldest ?? '\uffff');
    // Without the stored months the periods lack the older years: the whole list brings them.
    if (!whole && months === null) this.askForWholeList();
    this.showActivePeriod();
  }

  /** The stored months, or null (logged) when they cannot be read. */
  private async storedMonths(): Promise<string[] | null> {
    try {
      return await this.cache.transactionMonths();
    } catch (err) {
      console.warn('[Reports] stored months unavailable:', errorText(err));
      return null;
    }
  }

  /** Whether the rows held are every row that the report of `key` reads. */
  private holds(key: PeriodKey): boolean {
    return periodHeld(key, this.now(), this.partialMonth);
  }

  /** Builds the active period's report when the rows held cover it; otherwise shows the loader until the whole list comes. */
  private showActivePeriod(): void {
    if (!this.holds(this.activePeriod())) {
      this.loading.set(true);
      this.askForWholeList();
      return;
    }
    this.shownPeriod = this.activePeriod();
    void this.rebuild().then((shown) => {
      if (shown) this.loading.set(false);
    });
  }

  private askForWholeList(): void {
    this.wholeList ??= this.cache.dashboard$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe();
  }

  /**
   * The whole list failed. A period that waited for it gives way to the one
   * shown before, and a toast says why; with none that the rows held cover,
   * the screen shows the failure.
   */
  private wholeListFailed(text: string): void {
    this.wholeList?.unsubscribe();
    this.wholeList = null;
    if (!this.loading()) return;
    if (!this.holds(this.shownPeriod)) {
      this.error.set(text);
      this.loading.set(false);
      return;
    }
    this.toast.error(`Couldn't load every transaction: ${text}`);
    this.activePeriod.set(this.shownPeriod);
    this.showActivePeriod();
  }

  /** A rebuild on the next tick; scheduling again before it runs replaces it. */
  scheduleRebuild(): void {
    clearTimeout(this.pendingRebuild);
    this.pendingRebuild = setTimeout(() => {
      this.pendingRebuild = undefined;
      void this.rebuild();
    });
  }

  /**
   * Recomputes the whole report for the active period, and asks for this
   * month's budget again. Over a long history its steps run in slices, the
   * report shown until then; resolves true once this rebuild's report is
   * shown, false when a newer rebuild replaced it.
   */
  async rebuild(): Promise<boolean> {
    clearTimeout(this.pendingRebuild);
    const build = ++this.building;
    const profiles = this.merchantProfiles();
    const now = this.now();
    void this.loadBudget(monthKeyFrom(now, 0));
    const { steps, report } = reportSteps({
      transactions: this.rawTxns(),
      accounts: this.rawAccounts(),
      analysis: this.analysis,
      period: this.activePeriod(),
      periodLabel: this.periodLabel(),
      totalBalance: this.cache.getTotalBalance(),
      now,
      // Each analysis resolves every transaction's merchant: a bank repeats the same few.
      resolve: memoised((text) => this.icons.resolveIcon(text, profiles)),
    });
    const done = await runInSlices(steps, ROWS_SLICE_MS, () => build !== this.building);
    if (!done || build !== this.building) return false;
    this.report.set(report());
    return true;
  }

  private async loadBudget(month: string): Promise<void> {
    const request = ++this.budgetRequest;
    let rows: BudgetRow[] | null = null;
    try {
      const answer = await this.cache.budgetMonthGet(month);
      const current = summaryOf(summariesOf(this.analysis), month);
      const variance = budgetVariance(budgetCategories(answer), current);
      rows = variance.length > 0 ? variance : null;
    } catch (err) {
      console.warn('[Reports] budget month unavailable:', errorText(err));
    }
    if (request === this.budgetRequest) this.budgetRows.set(rows);
  }

  choosePeriod(key: string): void {
    const period = this.periods().find((p) => p.key === key);
    if (!period) return;
    this.activePeriod.set(period.key);
    this.showActivePeriod();
  }

  toggleSection(key: string): void {
    this.openSections.update((open) => {
      const next = new Set(open);
      if (!next.delete(key)) next.add(key);
      return next;
    });
  }

  /** The image address of a top merchant: a fetched logo or nothing once its icon failed. */
  merchantImage(merchant: TopMerchant): string {
    return this.merchantImages().get(merchant.name) ?? merchant.iconUrl;
  }

  /** A merchant image that fails tries one logo fetch for its domain, then gives way to the initials. */
  async merchantImageFailed(merchant: TopMerchant): Promise<void> {
    let url = '';
    if (merchant.domain && !this.logoTried.has(merchant.domain)) {
      this.logoTried.add(merchant.domain);
      url = await this.icons.fetchLogo(merchant.domain);
    }
    this.merchantImages.update((images) => new Map(images).set(merchant.name, url));
  }

  /** Saves the period's workbook where the user chooses; a toast says where the file went, or that it failed. */
  async exportReport(): Promise<void> {
    const report = this.report();
    if (!report || this.exporting()) return;
    this.exporting.set(true);
    const fileName = workbookFileName(this.activePeriod(), this.now());
    let path: string | null = null;
    try {
      path = await this.desktop.invoke('plugin:dialog|save', {
        options: { defaultPath: fileName, filters: [{ name: 'Excel', extensions: ['xlsx'] }] },
      });
      if (!path) return;
      const data = await workbookBase64(workbookSheets(report.dateRange, report.summary, report.transactions, this.accountMap()));
      const saved = await this.desktop.invoke('export_file_binary', { path, data_base64: data });
      this.toast.success(savedFileText(saved?.shown_path || path));
    } catch (err) {
      console.error('[Reports] export failed:', err);
      this.toast.error(unsavedFileText(path || fileName, failureText(err)));
    } finally {
      this.exporting.set(false);
    }
  }

  /** The income chart of the current options was drawn in `frame`: the labels under its bars follow its plot. */
  incomeDrawn(frame: HTMLElement): void {
    this.drawnIncome.set({ chart: this.incomeChart(), plot: this.incomeMarks().length > 0 ? plotBox(frame) : null });
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLSelectElement).value;
  }
}
