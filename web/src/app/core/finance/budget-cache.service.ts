import { Injectable, inject } from '@angular/core';
import { BehaviorSubject, Observable, combineLatest, defer, distinctUntilChanged, finalize, map } from 'rxjs';

import { CommandResult, TellerDataRefreshed } from '../native/commands';
import { DesktopService } from '../native/desktop.service';
import { afterNextFrame, whenIdle } from '../scheduling/slices';
import { readSessionEntry, removeSessionEntry, writeSessionEntry } from '../storage/session-storage';
import {
  currentMonthKey,
  monthKeys,
  monthSummary,
  plannerSummary,
  previousMonthKey,
  totalBalance,
  withStoredCategories,
} from './finance-getters';
import {
  AnomaliesResult,
  Dashboard,
  ForecastResult,
  InsightsResult,
  MonthSummary,
  PlannerSummary,
  SmartAnalysis,
} from './finance-results';

/** Session-storage keys of the results that survive a reload of the page. */
export const ANALYSIS_STORAGE_KEY = 'wexo.budgetCache.analysis.v2';
export const INSIGHTS_STORAGE_KEY = 'wexo.budgetCache.insights.v2';
export const ANOMALIES_STORAGE_KEY = 'wexo.budgetCache.anomalies.v2';
const STORAGE_KEYS = [ANALYSIS_STORAGE_KEY, INSIGHTS_STORAGE_KEY, ANOMALIES_STORAGE_KEY];

/**
 * The request for the stored dashboard's newest rows sent ahead of
 * `preload()` (at the page's start, while the start-up checks run), with the
 * purge generation it was sent in.
 */
export interface StoredDashboardRequest {
  readonly generation: number;
  /** The stored dashboard with only its newest `NEWEST_ROWS` transactions. */
  readonly newest: Promise<Dashboard>;
}

/**
 * How many of the newest stored transactions the page asks for first: what the
 * screens show before the whole list, some months of a busy history in about
 * a megabyte, where the whole list of a long one is many.
 */
export const NEWEST_ROWS = 5_000;

/** How many rows a list screen makes at once before it makes the rest in slices. */
export const FIRST_ROWS = 200;

/** A stored result older than this is dropped. */
export const STORED_RESULT_MAX_AGE_MS = 43_200_000;

/** How a stored result is kept: the time it was written and the result. */
interface StoredResult<T> {
  saved_at: number;
  data: T;
}

/** A result that a fetch publishes and keeps in session storage. */
interface StoredKind<T> {
  command: 'teller_smart_analyze' | 'teller_get_insights' | 'teller_get_anomalies';
  storageKey: string;
  /** The console line's prefix on failure. */
  failure: string;
  value: BehaviorSubject<T | null>;
  loading: BehaviorSubject<boolean>;
  error: BehaviorSubject<string>;
}

/** Whether an answer of the newest `NEWEST_ROWS` stored rows holds fewer, and so every stored row. */
function isWhole(newest: Dashboard): boolean {
  return (newest.transactions?.length ?? 0) < NEWEST_ROWS;
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/** The result kept under `key`, or null when it is missing, unreadable, undated or older than 12 hours (then removed). */
function readStored<T>(key: string, now: number): T | null {
  const text = readSessionEntry(key);
  if (text === null) return null;
  let entry: unknown;
  try {
    entry = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof entry !== 'object' || entry === null) return null;
  const { saved_at, data } = entry as Partial<StoredResult<T>>;
  if (typeof saved_at !== 'number' || !Number.isFinite(saved_at)) return null;
  if (now - saved_at > STORED_RESULT_MAX_AGE_MS) {
    removeSessionEntry(key);
    return null;
  }
  return data ?? null;
}

/**
 * The page's one store of the expensive finance results: the dashboard, the
 * analysis, the insights, the anomalies and the forecast. Screens subscribe
 * to its streams; each stream gives its current value to a new subscriber.
 * No load fails towards its caller: failures become console lines and values
 * of the error streams.
 *
 * A purge (sign-out, another user) invalidates every request in flight: their
 * late results are dropped, and the loading flags they raised end with the
 * purge, so that no spinner waits for a result that will never be shown.
 */
@Injectable({ providedIn: 'root' })
export class BudgetCacheService {
  private readonly desktop = inject(DesktopService);

  private readonly dashboard = new BehaviorSubject<Dashboard | null>(null);
  private readonly firstRows = new BehaviorSubject<Dashboard | null>(null);
  private readonly forecast = new BehaviorSubject<ForecastResult | null>(null);
  private readonly loaded = new BehaviorSubject(false);
  private readonly dashboardLoading = new BehaviorSubject(false);
  private readonly categorizeLoading = new BehaviorSubject(false);
  private readonly forecastLoading = new BehaviorSubject(false);
  private readonly dashboardError = new BehaviorSubject('');
  private readonly wholeListError = new BehaviorSubject('');
  private readonly forecastError = new BehaviorSubject('');

  private readonly analysisKind = this.storedKind<SmartAnalysis>(
    'teller_smart_analyze',
    ANALYSIS_STORAGE_KEY,
    '[BudgetCache] analysis error:',
  );
  private readonly insightsKind = this.storedKind<InsightsResult>(
    'teller_get_insights',
    INSIGHTS_STORAGE_KEY,
    '[BudgetCache] insights error:',
  );
  private readonly anomaliesKind = this.storedKind<AnomaliesResult>(
    'teller_get_anomalies',
    ANOMALIES_STORAGE_KEY,
    '[BudgetCache] anomalies error:',
  );

  /**
   * Raised by each dashboard fetch and by each purge: a dashboard fetch
   * publishes only while the number is still the one it took.
   */
  private dashboardSequence = 0;
  /** Raised by each purge: any other request publishes only within the generation it started in. */
  private generation = 0;
  /** How many preloads are under way until each has started its refresh. */
  private preloads = 0;
  /** How many refreshes are under way. */
  private refreshes = 0;
  /** Whether the stored dashboard's newest rows came in this generation: the whole list may be asked for. */
  private newestIn = false;
  /** How many subscriptions to `dashboard$` are open: the screens that show the whole list. */
  private wholeListViewers = 0;
  /** The request for the whole stored dashboard while it is on its way (or waits for the newest rows to be drawn). */
  private wholeList: Promise<void> | null = null;
  /** The screens' drawings of the newest rows that are under way: the whole list is asked for after them. */
  private readonly newestDrawings = new Set<Promise<void>>();
  /** Whether the page listens for new bank data (once per page). */
  private listening = false;
  /** The newest result of each kind that is to be kept in session storage, by its key. */
  private readonly toStore = new Map<string, unknown>();

  /**
   * The whole dashboard, every transaction listed. Over a long history that
   * is many megabytes, so it is asked for only when a screen subscribes: the
   * stored one, once the newest rows are in (or at once when they already
   * are), unless a dashboard is held or on its way.
   */
  readonly dashboard$: Observable<Dashboard | null> = defer(() => {
    this.wholeListViewers++;
    void this.askForWholeList();
    return this.dashboard.pipe(finalize(() => this.wholeListViewers--));
  });
  /**
   * The stored dashboard with only its newest transactions, from when they
   * arrive until the whole one is published; null otherwise. The screens show
   * these rows first; what counts or sums over them must know that older rows
   * are missing.
   */
  readonly firstRows$: Observable<Dashboard | null> = this.firstRows.asObservable();
  /**
   * The whole dashboard while one is held, else null; subscribing asks for
   * nothing. A screen that needs more than the newest rows only for some of
   * what it shows listens here and subscribes to `dashboard$` when it does.
   */
  readonly heldDashboard$: Observable<Dashboard | null> = this.dashboard.asObservable();
  /**
   * The whole dashboard when one is held, else its newest rows: for what
   * reads the accounts alone. Subscribing asks for nothing.
   */
  readonly accountsDashboard$: Observable<Dashboard | null> = combineLatest([this.dashboard, this.firstRows]).pipe(
    map(([whole, newest]) => whole ?? newest),
    distinctUntilChanged(),
  );
  readonly analysis$: Observable<SmartAnalysis | null> = this.analysisKind.value.asObservable();
  readonly insights$: Observable<InsightsResult | null> = this.insightsKind.value.asObservable();
  readonly anomalies$: Observable<AnomaliesResult | null> = this.anomaliesKind.value.asObservable();
  readonly forecast$: Observable<ForecastResult | null> = this.forecast.asObservable();
  /** True once a dashboard, or the stored one's newest rows, has been received. */
  readonly loaded$: Observable<boolean> = this.loaded.asObservable();
  readonly dashboardLoading$: Observable<boolean> = this.dashboardLoading.asObservable();
  readonly categorizeLoading$: Observable<boolean> = this.categorizeLoading.asObservable();
  readonly analysisLoading$: Observable<boolean> = this.analysisKind.loading.asObservable();
  readonly insightsLoading$: Observable<boolean> = this.insightsKind.loading.asObservable();
  readonly anomaliesLoading$: Observable<boolean> = this.anomaliesKind.loading.asObservable();
  readonly forecastLoading$: Observable<boolean> = this.forecastLoading.asObservable();
  /** The last failure's text of each kind; emptied when the next request of that kind starts. */
  readonly dashboardError$: Observable<string> = this.dashboardError.asObservable();
  readonly analysisError$: Observable<string> = this.analysisKind.error.asObservable();
  readonly insightsError$: Observable<string> = this.insightsKind.error.asObservable();
  readonly anomaliesError$: Observable<string> = this.anomaliesKind.error.asObservable();
  readonly forecastError$: Observable<string> = this.forecastError.asObservable();
  /** Why the last request for the whole stored list failed; emptied when the next one starts. */
  readonly wholeListError$: Observable<string> = this.wholeListError.asObservable();

  // ---- loading ----------------------------------------------------------------

  /**
   * The first load after a sign-in: the stored dashboard's newest rows at once
   * (the answer of `ahead` when it was sent since the last purge), the whole
   * stored list once they have been drawn and when a screen shows it, the
   * listener for new bank data, the merchant exchange in the background, and a
   * full `refresh()` started without waiting. Resolves once that refresh has
   * been started.
   */
  async preload(ahead?: StoredDashboardRequest): Promise<void> {
    this.preloads++;
    try {
      await this.loadAndRefresh(ahead);
    } finally {
      this.preloads--;
    }
  }

  /**
   * Whether a preload, or a refresh, is under way: it asks for the
   * dashboard, the analysis, the anomalies and the insights itself (a
   * preload once the newest rows are in), so a screen that opens meanwhile
   * need not ask for them beside it.
   */
  get preloading(): boolean {
    return this.preloads > 0 || this.refreshes > 0;
  }

  private async loadAndRefresh(ahead: StoredDashboardRequest | undefined): Promise<void> {
    const generation = this.generation;
    // An answer asked for before a purge may be another user's: it is asked for again.
    const request = ahead?.generation === generation ? ahead : this.requestStoredDashboard();
    try {
      const newest: Dashboard = await request.newest;
      if (generation === this.generation) {
        this.newestIn = true;
        // Fewer rows than were asked for are all of them: that is the whole dashboard.
        if (this.dashboard.value === null && isWhole(newest)) this.publish(newest);
        else if (this.dashboard.value === null) {
          this.firstRows.next(newest);
          this.loaded.next(true);
        }
      }
    } catch {
      if (generation === this.generation && this.dashboard.value === null) this.loaded.next(false);
    }
    // The whole list's many megabytes follow the newest rows once the screen has drawn them.
    if (generation === this.generation && this.firstRows.value !== null && this.wholeListViewers > 0) await this.askForWholeList();
    this.listenForNewBankData();
    this.desktop
      .invoke('merchant_intel_sync', {})
      .catch((err: unknown) => console.warn('[BudgetCache] merchant_intel_sync failed:', err));
    void this.refresh();
  }

  /**
   * Sends the request of `preload()`'s newest stored rows now and publishes
   * nothing: the caller hands the request to `preload()` once someone is
   * signed in, or drops it. A failure is `preload()`'s to meet.
   */
  requestStoredDashboard(): StoredDashboardRequest {
    const newest: Promise<Dashboard> = this.desktop.invoke('teller_get_dashboard_cached', { newest: NEWEST_ROWS });
    // Ignored here on purpose: a dropped request's failure means nothing, and `preload()` meets a kept one's.
    newest.catch(() => undefined);
    return { generation: this.generation, newest };
  }

  /**
   * Reloads the dashboard, the pending categories (the dashboard then takes
   * the categories that this stored), the analysis, the anomalies and the
   * insights, one after another.
   */
  async refresh(): Promise<void> {
    this.refreshes++;
    try {
      await this.fetchDashboard();
      await this.categorizeAndShow();
      await this.fetchAnalysis();
      await this.fetchAnomalies();
      await this.fetchInsights();
    } finally {
      this.refreshes--;
    }
  }

  /**
   * After a change that Wexo made to the store (an import, a bulk edit): the
   * screens show what the store now holds, without waiting for a reload. The
   * dashboard is read again (live when the one held came from the bank, else
   * from the store: the whole list while a screen shows it, otherwise its
   * newest rows, the whole one then asked for by the next screen that
   * shows it), the new rows are categorised and shown with their
   * categories, then the analysis, the anomalies and the insights follow.
   * Nothing fails towards the caller.
   */
  async storeChanged(): Promise<void> {
    if (this.dashboard.value && !this.dashboard.value.from_cache) await this.fetchDashboard();
    else await this.showStoredDashboard();
    await this.categorizeAndShow();
    await this.fetchAnalysis();
    await this.fetchAnomalies();
    await this.fetchInsights();
  }

  /** The same as `refresh()`. */
  refreshAll(): Promise<void> {
    return this.refresh();
  }

  /**
   * Forgets every result, here and in session storage, and invalidates every
   * request in flight: their results are dropped when they come, and the
   * loading flags they raised end now. Error texts are kept.
   */
  purgeAllCaches(): void {
    this.dashboardSequence++;
    this.generation++;
    this.newestIn = false;
    for (const stream of [this.dashboard, this.firstRows, this.analysisKind.value, this.insightsKind.value, this.anomaliesKind.value, this.forecast]) {
      stream.next(null);
    }
    for (const key of STORAGE_KEYS) removeSessionEntry(key);
    this.toStore.clear();
    for (const flag of [
      this.dashboardLoading,
      this.categorizeLoading,
      this.analysisKind.loading,
      this.insightsKind.loading,
      this.anomaliesKind.loading,
      this.forecastLoading,
    ]) {
      if (flag.value) flag.next(false);
    }
  }

  /** The live dashboard from the bank; only the last one started publishes its outcome. */
  async fetchDashboard(): Promise<void> {
    const sequence = ++this.dashboardSequence;
    this.dashboardLoading.next(true);
    this.dashboardError.next('');
    try {
      const live: Dashboard = await this.desktop.invoke('teller_get_dashboard', {});
      if (sequence !== this.dashboardSequence) return;
      this.publish(live);
    } catch (err) {
      if (sequence !== this.dashboardSequence) return;
      console.error('[BudgetCache] dashboard error:', err);
      this.dashboardError.next(errorText(err));
      // A dashboard already held stays shown.
      if (this.dashboard.value === null) this.loaded.next(false);
    }
    this.dashboardLoading.next(false);
  }

  /** Classifies the stored transactions that have no category yet; answers how many it stored (0 on failure). */
  async categorizePending(): Promise<number> {
    const generation = this.generation;
    this.categorizeLoading.next(true);
    let classified = 0;
    try {
      const answer = await this.desktop.invoke('teller_categorize_pending', {});
      classified = Number(answer?.classified) || 0;
    } catch (err) {
      console.error('[BudgetCache] categorize error:', err);
    }
    if (generation === this.generation) this.categorizeLoading.next(false);
    return classified;
  }

  fetchAnalysis(): Promise<void> {
    return this.fetchStored(this.analysisKind);
  }

  fetchInsights(): Promise<void> {
    return this.fetchStored(this.insightsKind);
  }

  fetchAnomalies(): Promise<void> {
    return this.fetchStored(this.anomaliesKind);
  }

  /** The balance forecast over `horizonDays` days; it is not kept in session storage. */
  async fetchForecast(horizonDays = 90): Promise<void> {
    const generation = this.generation;
    this.forecastLoading.next(true);
    this.forecastError.next('');
    try {
      const result: ForecastResult = await this.desktop.invoke('simulator_forecast', { horizon_days: horizonDays });
      if (generation !== this.generation) return;
      this.forecast.next(result);
    } catch (err) {
      if (generation !== this.generation) return;
      console.error('[BudgetCache] forecast error:', err);
      this.forecastError.next(errorText(err));
    }
    this.forecastLoading.next(false);
  }

  // ---- getters ----------------------------------------------------------------

  /** The analysis's summary of `month` ("YYYY-MM"), or null. */
  getMonthSummary(month: string): MonthSummary | null {
    return monthSummary(this.analysisKind.value.value, month);
  }

  /** The analysed months in time order; empty without an analysis. */
  getMonthKeys(): string[] {
    return monthKeys(this.analysisKind.value.value);
  }

  /** "YYYY-MM" of today in local time. */
  currentMonthKey(): string {
    return currentMonthKey();
  }

  /** "YYYY-MM" of the previous month in local time. */
  previousMonthKey(): string {
    return previousMonthKey();
  }

  getPlannerSummary(): PlannerSummary | null {
    return plannerSummary(this.analysisKind.value.value);
  }

  /** The sum of the dashboard's balances (of its newest rows' while it is on its way), debts counted negative; 0 without one. */
  getTotalBalance(): number {
    return totalBalance(this.dashboard.value ?? this.firstRows.value);
  }

  // ---- the stored months: a plain call, the caller gets the outcome --------------

  /** The months ("YYYY-MM") that hold the stored dashboard's transactions, oldest first, without a row travelling. */
  async transactionMonths(): Promise<string[]> {
    const answer = await this.desktop.invoke('teller_transaction_months', {});
    return Array.isArray(answer?.months) ? answer.months.filter((month): month is string => typeof month === 'string') : [];
  }

  // ---- budget months: plain calls, the caller gets the outcome --------------------

  budgetMonthGet(month: string): Promise<CommandResult<'budget_month_get'>> {
    return this.desktop.invoke('budget_month_get', { month });
  }

  budgetMonthSet(month: string, categories: unknown): Promise<CommandResult<'budget_month_set'>> {
    return this.desktop.invoke('budget_month_set', { month, categories_json: categories });
  }

  budgetMonthClose(month: string, closeMode: object = {}): Promise<CommandResult<'budget_month_close'>> {
    return this.desktop.invoke('budget_month_close', { month, close_mode_json: closeMode });
  }

  budgetRolloverPreview(fromMonth: string, toMonth: string): Promise<CommandResult<'budget_rollover_preview'>> {
    return this.desktop.invoke('budget_rollover_preview', { from_month: fromMonth, to_month: toMonth });
  }

  budgetRolloverApply(fromMonth: string, toMonth: string): Promise<CommandResult<'budget_rollover_apply'>> {
    return this.desktop.invoke('budget_rollover_apply', { from_month: fromMonth, to_month: toMonth });
  }

  // ---- inside ---------------------------------------------------------------------

  /** Categorises the pending rows; when that stored any category, the held dashboard shows the store's categories. */
  private async categorizeAndShow(): Promise<void> {
    if ((await this.categorizePending()) === 0) return;
    const held = this.dashboard.value;
    if (!held || held.from_cache) await this.showStoredDashboard();
    else await this.publishStoredDashboard((stored) => withStoredCategories(held, stored));
  }

  /** The store's dashboard again: the whole one while a screen shows it, else its newest rows (the whole one held is dropped). */
  private async showStoredDashboard(): Promise<void> {
    if (this.wholeListViewers > 0 || !this.newestIn) {
      await this.publishStoredDashboard();
      return;
    }
    const sequence = ++this.dashboardSequence;
    try {
      const newest: Dashboard = await this.desktop.invoke('teller_get_dashboard_cached', { newest: NEWEST_ROWS });
      if (sequence !== this.dashboardSequence) return;
      if (isWhole(newest)) {
        this.publish(newest);
        return;
      }
      this.dashboard.next(null);
      this.firstRows.next(newest);
      this.loaded.next(true);
    } catch (err) {
      if (sequence !== this.dashboardSequence) return;
      console.error('[BudgetCache] stored dashboard error:', err);
    }
  }

  /**
   * Called by a screen as it starts drawing the newest rows, which takes it
   * some frames over a long history; the whole list is asked for only once
   * it answers that they are drawn (the answer given twice counts once).
   * Else its many megabytes would arrive, and be read, before the screen's
   * first paint on a slow machine.
   */
  drawingNewest(): () => void {
    let drawn = () => {};
    const drawing = new Promise<void>((resolve) => (drawn = resolve));
    this.newestDrawings.add(drawing);
    void drawing.then(() => this.newestDrawings.delete(drawing));
    return () => drawn();
  }

  /**
   * Asks for the whole stored dashboard unless one is held or on its way, or
   * the newest rows are not in yet (`preload()` then asks once they are).
   * While the newest rows are shown, it is asked for after the next frame,
   * once the screens have drawn them, and only if a screen still shows the
   * whole list and none is held by then. It publishes unless another
   * dashboard was published meanwhile.
   */
  private askForWholeList(): Promise<void> {
    if (this.dashboard.value !== null || !this.newestIn) return Promise.resolve();
    this.wholeList ??= this.fetchWholeList().finally(() => (this.wholeList = null));
    return this.wholeList;
  }

  private async fetchWholeList(): Promise<void> {
    const generation = this.generation;
    if (this.firstRows.value !== null) {
      // A screen subscribing now registers its drawing in the same task: the frame lets it do so first.
      await afterNextFrame();
      await Promise.all([...this.newestDrawings]);
      if (generation !== this.generation || this.dashboard.value !== null || this.wholeListViewers === 0) return;
    }
    this.wholeListError.next('');
    try {
      const whole: Dashboard = await this.desktop.invoke('teller_get_dashboard_cached', {});
      if (generation === this.generation && this.dashboard.value === null) this.publish(whole);
    } catch (err) {
      if (generation !== this.generation) return;
      console.error('[BudgetCache] stored dashboard error:', err);
      this.wholeListError.next(errorText(err));
    }
  }

  /** Shows `dashboard` as the one held; its newest rows alone are no longer shown. */
  private publish(dashboard: Dashboard): void {
    this.dashboard.next(dashboard);
    if (this.firstRows.value !== null) this.firstRows.next(null);
    this.loaded.next(true);
  }

  /**
   * Publishes the dashboard from the store, or what `shape` makes of it;
   * like `fetchDashboard()`, only the last dashboard request started
   * publishes. A failure keeps the dashboard held.
   */
  private async publishStoredDashboard(shape: (stored: Dashboard) => Dashboard = (stored) => stored): Promise<void> {
    const sequence = ++this.dashboardSequence;
    try {
      const stored: Dashboard = await this.desktop.invoke('teller_get_dashboard_cached', {});
      if (sequence !== this.dashboardSequence) return;
      this.publish(shape(stored));
    } catch (err) {
      if (sequence !== this.dashboardSequence) return;
      console.error('[BudgetCache] stored dashboard error:', err);
    }
  }

  private storedKind<T>(command: StoredKind<T>['command'], storageKey: string, failure: string): StoredKind<T> {
    return {
      command,
      storageKey,
      failure,
      value: new BehaviorSubject<T | null>(readStored<T>(storageKey, Date.now())),
      loading: new BehaviorSubject(false),
      error: new BehaviorSubject(''),
    };
  }

  /** One request of a kept kind: published and stored on success; the previous value stays on failure. */
  private async fetchStored<T>(kind: StoredKind<T>): Promise<void> {
    const generation = this.generation;
    kind.loading.next(true);
    kind.error.next('');
    try {
      const result = (await this.desktop.invoke(kind.command, {})) as T;
      if (generation !== this.generation) return;
      kind.value.next(result);
      this.storeWhenIdle(kind.storageKey, result);
    } catch (err) {
      if (generation !== this.generation) return;
      console.error(kind.failure, err);
      kind.error.next(errorText(err));
    }
    kind.loading.next(false);
  }

  /**
   * Keeps `data` in session storage with the time now, once the page is idle:
   * over a long history the analysis's text takes longer to make and to write
   * than a frame may, so each is a task of its own, after the screens have
   * shown the result. A newer result of the same kind, or a purge, meanwhile
   * drops the write. A refused write only costs the next reload its head start.
   */
  private storeWhenIdle(key: string, data: unknown): void {
    const generation = this.generation;
    const savedAt = Date.now();
    this.toStore.set(key, data);
    const current = () => generation === this.generation && this.toStore.get(key) === data;
    whenIdle(() => {
      if (!current()) return;
      const text = JSON.stringify({ saved_at: savedAt, data } satisfies StoredResult<unknown>);
      whenIdle(() => {
        if (!current()) return;
        this.toStore.delete(key);
        writeSessionEntry(key, text);
      });
    });
  }

  /**
   * Reloads the analysis and then the insights whenever the bank sync brought
   * new transactions. A subscription that fails is forgotten, so that the next
   * `preload()` tries again.
   */
  private listenForNewBankData(): void {
    if (this.listening) return;
    this.listening = true;
    this.desktop
      .listen<TellerDataRefreshed>('teller_data_refreshed', (payload) => {
        if (payload?.new_count === 0) return;
        void this.fetchAnalysis().then(() => this.fetchInsights());
      })
      .catch((err: unknown) => {
        console.warn('[BudgetCache] could not listen for new bank data:', err);
        this.listening = false;
      });
  }
}
