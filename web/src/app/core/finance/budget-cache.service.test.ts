import { TestBed } from '@angular/core/testing';
import { Observable } from 'rxjs';

import { DesktopService } from '../native/desktop.service';
import {
  ANALYSIS_STORAGE_KEY,
  ANOMALIES_STORAGE_KEY,
  BudgetCacheService,
  INSIGHTS_STORAGE_KEY,
  NEWEST_ROWS,
  STORED_RESULT_MAX_AGE_MS,
} from './budget-cache.service';

type Handler = (args: Record<string, unknown>) => unknown;

/** A native answer that the test gives when it chooses. */
class Deferred {
  resolve: (value: unknown) => void = () => undefined;
  reject: (reason: unknown) => void = () => undefined;
  readonly promise = new Promise<unknown>((resolve, reject) => {
    this.resolve = resolve;
    this.reject = reject;
  });
}

/** Lets every pending promise run. */
async function settle(): Promise<void> {
  for (let i = 0; i < 30; i++) await Promise.resolve();
}

/** The value a stream gives a new subscriber. */
function current<T>(stream: Observable<T>): T {
  let value: T | undefined;
  let seen = false;
  stream
    .subscribe((v) => {
      value = v;
      seen = true;
    })
    .unsubscribe();
  if (!seen) throw new Error('the stream gave no current value');
  return value as T;
}

function refuse(text: string): Handler {
  return () => {
    throw text;
  };
}

const HOUR_MS = 3_600_000;
const NOW = new Date(2026, 11, 16, 12, 0, 0).getTime();

describe('BudgetCacheService', () => {
  let handlers: Record<string, Handler>;
  /** The stand-in for the native side that each test's service is given. */
  let desktop: object;
  let calls: { cmd: string; args: Record<string, unknown> }[];
  let listeners: Map<string, (payload: unknown) => void>;
  let refusedEvents: Set<string>;
  let listenCount: number;
  /** What the service left for the page's idle time, run by `runIdle()`. */
  let idleTasks: IdleRequestCallback[];
  const runIdle = () => {
    while (idleTasks.length > 0) idleTasks.shift()?.({ didTimeout: false, timeRemaining: () => 50 });
  };

  beforeEach(() => {
    idleTasks = [];
    spyOn(window, 'requestIdleCallback').and.callFake((task: IdleRequestCallback) => idleTasks.push(task));
    jasmine.clock().install();
    jasmine.clock().mockDate(new Date(NOW));
    sessionStorage.clear();
    handlers = {};
    calls = [];
    listeners = new Map();
    refusedEvents = new Set();
    listenCount = 0;
    desktop = {
      isDesktop: true,
      invoke: (cmd: string, args: Record<string, unknown>) => {
        calls.push({ cmd, args });
        const handler = handlers[cmd];
        if (!handler) return Promise.reject(`Command ${cmd} not found`);
        try {
          return Promise.resolve(handler(args));
        } catch (err) {
          return Promise.reject(err);
        }
      },
      listen: (event: string, callback: (payload: unknown) => void) => {
        listenCount++;
        if (refusedEvents.has(event)) return Promise.reject('plugin:event|listen: refused');
        listeners.set(event, callback);
        return Promise.resolve(() => listeners.delete(event));
      },
    };
    TestBed.configureTestingModule({ providers: [{ provide: DesktopService, useValue: desktop }] });
  });

  afterEach(() => {
    jasmine.clock().uninstall();
    sessionStorage.clear();
  });

  const create = () => TestBed.inject(BudgetCacheService);
  const commands = () => calls.map((c) => c.cmd);
  /** The requests for the whole stored dashboard (not its newest rows alone). */
  const wholeStoredRequests = () => calls.filter((c) => c.cmd === 'teller_get_dashboard_cached' && !('newest' in c.args)).length;
  /** The requests for the stored dashboard's newest rows. */
  const newestStoredRequests = () => calls.filter((c) => c.cmd === 'teller_get_dashboard_cached' && c.args['newest'] === NEWEST_ROWS).length;
  /** Lets the frame pass that the whole list waits for after the newest rows. */
  const nextFrame = async () => {
    await settle();
    jasmine.clock().tick(60);
    await settle();
  };
  const store = (key: string, entry: unknown) => sessionStorage.setItem(key, JSON.stringify(entry));

  const dashboard = (name: string) => ({
    accounts: [{ id: name, name, type: 'depository', subtype: 'checking', balance_available: '10', balance_ledger: '10' }],
    transactions: [],
    failed_accounts: [],
  });
  /** A stored dashboard of `rows` transactions: `NEWEST_ROWS` of them are only the newest of a longer list. */
  const withTransactions = (name: string, rows: number) => ({
    ...dashboard(name),
    from_cache: true,
    transactions: Array.from({ length: rows }, (_, i) => ({ id: `${name}-${i}`, date: '2026-12-01', amount: '-1', category: 'Groceries' })),
  });
  const analysis = { monthly_summaries: { '2026-11': { income: 1 }, '2026-10': { income: 2 } }, planner: { summary: { avg_revenue: 5 } } };

  /** Every command of a preload answers: the stored and the live dashboard, the analysis and empty lists. */
  const answerEveryLoad = () => {
    handlers['teller_get_dashboard_cached'] = () => ({ ...dashboard('cached'), from_cache: true });
    handlers['merchant_intel_sync'] = () => ({});
    handlers['teller_get_dashboard'] = () => dashboard('live');
    handlers['teller_categorize_pending'] = () => ({});
    handlers['teller_smart_analyze'] = () => analysis;
    handlers['teller_get_anomalies'] = () => ({ insights: [] });
    handlers['teller_get_insights'] = () => ({ insights: [] });
  };

  describe('stored results at creation', () => {
    const cases: { name: string; entry: unknown; shown: boolean; removed: boolean }[] = [
      { name: 'an entry written 11 hours ago', entry: { saved_at: NOW - 11 * HOUR_MS, data: analysis }, shown: true, removed: false },
      { name: 'an entry written 13 hours ago', entry: { saved_at: NOW - 13 * HOUR_MS, data: analysis }, shown: false, removed: true },
      { name: 'an entry just 12 hours old', entry: { saved_at: NOW - STORED_RESULT_MAX_AGE_MS, data: analysis }, shown: true, removed: false },
      { name: 'an entry without saved_at', entry: { data: analysis }, shown: false, removed: false },
      { name: 'an entry whose saved_at is text', entry: { saved_at: String(NOW), data: analysis }, shown: false, removed: false },
      { name: 'an entry that is not an object', entry: 42, shown: false, removed: false },
    ];
    for (const c of cases) {
      it(`${c.shown ? 'shows' : 'ignores'} ${c.name}`, () => {
        store(ANALYSIS_STORAGE_KEY, c.entry);
        const cache = create();
        expect(current(cache.analysis$)).withContext(c.name).toEqual(c.shown ? (analysis as never) : null);
        expect(sessionStorage.getItem(ANALYSIS_STORAGE_KEY) === null).withContext(c.name).toBe(c.removed);
      });
    }

    it('ignores an entry that is not JSON, and one without data', () => {
      sessionStorage.setItem(ANALYSIS_STORAGE_KEY, '{not json');
      store(INSIGHTS_STORAGE_KEY, { saved_at: NOW });
      const cache = create();
      expect(current(cache.analysis$)).toBeNull();
      expect(current(cache.insights$)).toBeNull();
    });

    it('reads the insights and the anomalies, but never a dashboard or a forecast', () => {
      store(INSIGHTS_STORAGE_KEY, { saved_at: NOW - HOUR_MS, data: { insights: [{ title: 'Cancel' }] } });
      store(ANOMALIES_STORAGE_KEY, { saved_at: NOW - HOUR_MS, data: { insights: [{ title: 'Odd' }] } });
      const cache = create();
      expect(current(cache.insights$)?.insights[0].title).toBe('Cancel');
      expect(current(cache.anomalies$)?.insights[0].title).toBe('Odd');
      expect(current(cache.dashboard$)).toBeNull();
      expect(current(cache.forecast$)).toBeNull();
      expect(current(cache.loaded$)).toBeFalse();
    });
  });

  describe('preload and refresh', () => {
    it('shows the stored dashboard, listens once, syncs merchants and refreshes in order', async () => {
      answerEveryLoad();
      const cache = create();
      const seen: (string | null)[] = [];
      cache.dashboard$.subscribe((d) => seen.push(d ? d.accounts[0].id : null));

      await cache.preload();
      // The refresh may already have begun; the stored dashboard came first.
      expect(seen.slice(0, 2)).toEqual([null, 'cached']);
      expect(current(cache.loaded$)).toBeTrue();
      await settle();
      // Fewer rows than the newest asked for are the whole list: it is not asked for again.
      expect(commands()).toEqual([
        'teller_get_dashboard_cached',
        'merchant_intel_sync',
        'teller_get_dashboard',
        'teller_categorize_pending',
        'teller_smart_analyze',
        'teller_get_anomalies',
        'teller_get_insights',
      ]);
      expect(calls[0].args).toEqual({ newest: NEWEST_ROWS });
      expect(seen).toEqual([null, 'cached', 'live']);
      expect(current(cache.analysis$)).toEqual(analysis as never);

      await cache.preload();
      await settle();
      expect(listenCount).toBe(1);
    });

    it('says it is preloading from the start of a preload until its refresh has ended', async () => {
      answerEveryLoad();
      const newest = new Deferred();
      handlers['teller_get_dashboard_cached'] = () => newest.promise;
      const live = new Deferred();
      handlers['teller_get_dashboard'] = () => live.promise;
      const cache = create();
      expect(cache.preloading).toBeFalse();
      const preloaded = cache.preload();
      expect(cache.preloading).toBeTrue();
      newest.resolve(dashboard('cached'));
      await preloaded;
      expect(commands()).toContain('teller_get_dashboard');
      expect(cache.preloading).withContext('the refresh goes on to the analyses').toBeTrue();
      live.resolve(dashboard('live'));
      await settle();
      expect(commands()).toContain('teller_get_insights');
      expect(cache.preloading).toBeFalse();
    });

    it('takes the newest rows asked for ahead, and asks again when a purge came in between', async () => {
      answerEveryLoad();
      const cache = create();
      const ahead = cache.requestStoredDashboard();
      expect(calls).toEqual([{ cmd: 'teller_get_dashboard_cached', args: { newest: NEWEST_ROWS } }]);
      expect(current(cache.dashboard$)).withContext('nothing is published before the preload').toBeNull();
      await ahead.newest;
      await settle();
      expect(current(cache.dashboard$)).toBeNull();

      handlers['teller_get_dashboard'] = () => new Promise(() => undefined);
      await cache.preload(ahead);
      expect(current(cache.dashboard$)?.accounts[0].id).toBe('cached');
      expect(newestStoredRequests()).withContext('one request').toBe(1);

      const stale = cache.requestStoredDashboard();
      cache.purgeAllCaches();
      handlers['teller_get_dashboard_cached'] = () => ({ ...dashboard('after purge'), from_cache: true });
      await cache.preload(stale);
      expect(current(cache.dashboard$)?.accounts[0].id).toBe('after purge');
      expect(newestStoredRequests()).toBe(3);
      expect(wholeStoredRequests()).toBe(0);
    });

    it('leaves a failed request asked for ahead to the preload, which marks nothing loaded', async () => {
      spyOn(console, 'error');
      spyOn(console, 'warn');
      const cache = create();
      const ahead = cache.requestStoredDashboard();
      await settle();
      await cache.preload(ahead);
      expect(current(cache.loaded$)).toBeFalse();
      expect(current(cache.firstRows$)).toBeNull();
      expect(calls.filter((c) => c.cmd === 'teller_get_dashboard_cached').length).withContext('no whole list after it').toBe(1);
    });

    describe('over a history longer than the newest rows', () => {
      beforeEach(() => {
        answerEveryLoad();
        handlers['teller_get_dashboard'] = () => new Promise(() => undefined);
      });
      const answerStored = (whole: () => unknown) => {
        handlers['teller_get_dashboard_cached'] = (args) => (args['newest'] === NEWEST_ROWS ? withTransactions('newest', NEWEST_ROWS) : whole());
      };
      const firstId = (d: { accounts: { id: string }[] } | null) => d?.accounts[0].id ?? null;

      it('shows the newest rows and asks for the whole list only once a screen shows it', async () => {
        answerStored(() => withTransactions('whole', NEWEST_ROWS + 1));
        const cache = create();
        const forAccounts: (string | null)[] = [];
        cache.accountsDashboard$.subscribe((d) => forAccounts.push(firstId(d)));
        const held: (string | null)[] = [];
        cache.heldDashboard$.subscribe((d) => held.push(firstId(d)));
        await cache.preload();
        await settle();
        expect(firstId(current(cache.firstRows$))).toBe('newest');
        expect(current(cache.loaded$)).toBeTrue();
        expect(wholeStoredRequests()).withContext('no screen showed the whole list').toBe(0);
        expect(held).withContext('listening for the whole list asks for nothing').toEqual([null]);
        expect(commands()).withContext('the refresh began').toContain('teller_get_dashboard');

        const seen: (string | null)[] = [];
        const shown = cache.dashboard$.subscribe((d) => seen.push(firstId(d)));
        await settle();
        expect(wholeStoredRequests()).withContext('before the next frame').toBe(0);
        await nextFrame();
        expect(wholeStoredRequests()).toBe(1);
        expect(seen).toEqual([null, 'whole']);
        expect(current(cache.firstRows$)).toBeNull();
        expect(forAccounts).toEqual([null, 'newest', 'whole']);
        expect(held).toEqual([null, 'whole']);
        shown.unsubscribe();
        current(cache.dashboard$);
        expect(wholeStoredRequests()).withContext('a dashboard held is not asked for again').toBe(1);
      });

      it('asks for the whole list after the newest rows were drawn when a screen already shows it', async () => {
        const whole = new Deferred();
        answerStored(() => whole.promise);
        const cache = create();
        const seen: (string | null)[] = [];
        cache.dashboard$.subscribe((d) => seen.push(firstId(d)));
        const preloaded = cache.preload();
        await settle();
        expect(firstId(current(cache.firstRows$))).toBe('newest');
        expect(wholeStoredRequests()).withContext('before the next frame').toBe(0);
        await nextFrame();
        expect(wholeStoredRequests()).toBe(1);
        expect(commands()).withContext('the refresh waits for the whole list').not.toContain('teller_get_dashboard');
        whole.resolve(withTransactions('whole', NEWEST_ROWS + 1));
        await preloaded;
        expect(seen).toEqual([null, 'whole']);
        expect(current(cache.firstRows$)).toBeNull();
        await settle();
        expect(commands()).toContain('teller_get_dashboard');
      });

      it('keeps the newest rows when the whole list fails, and asks again for the next screen', async () => {
        const error = spyOn(console, 'error');
        answerStored(() => Promise.reject('database is locked'));
        const cache = create();
        const failures: string[] = [];
        cache.wholeListError$.subscribe((text) => failures.push(text));
        cache.dashboard$.subscribe();
        const preloaded = cache.preload();
        await nextFrame();
        await preloaded;
        expect(error).toHaveBeenCalledWith('[BudgetCache] stored dashboard error:', 'database is locked');
        expect(firstId(current(cache.firstRows$))).toBe('newest');
        expect(failures).toEqual(['', '', 'database is locked']);
        expect(current(cache.dashboard$)).toBeNull();
        await nextFrame();
        expect(wholeStoredRequests()).toBe(2);
        expect(failures).toEqual(['', '', 'database is locked', '', 'database is locked']);
      });

      it('asks for the whole list only once each screen drawing the newest rows has drawn them', async () => {
        answerStored(() => withTransactions('whole', NEWEST_ROWS + 1));
        const cache = create();
        const drawn: (() => void)[] = [];
        cache.firstRows$.subscribe((d) => {
          if (d) drawn.push(cache.drawingNewest());
        });
        cache.dashboard$.subscribe();
        const preloaded = cache.preload();
        await nextFrame();
        await nextFrame();
        expect(drawn.length).toBe(1);
        expect(wholeStoredRequests()).withContext('while the screen draws the newest rows').toBe(0);
        drawn[0]();
        drawn[0]();
        await preloaded;
        expect(wholeStoredRequests()).toBe(1);
        expect(firstId(current(cache.heldDashboard$))).toBe('whole');
      });

      it('a screen opened over the newest rows held has them drawn before the whole list is asked for, and one that left asks for nothing', async () => {
        answerStored(() => withTransactions('whole', NEWEST_ROWS + 1));
        const cache = create();
        await cache.preload();
        await settle();
        expect(firstId(current(cache.firstRows$))).toBe('newest');
        // As a screen does: it subscribes to the whole list, then draws the newest rows it is handed at once.
        let drawn = () => {};
        const shown = cache.dashboard$.subscribe();
        cache.firstRows$.subscribe((d) => {
          if (d) drawn = cache.drawingNewest();
        });
        await nextFrame();
        expect(wholeStoredRequests()).withContext('while the screen draws the newest rows').toBe(0);
        shown.unsubscribe();
        drawn();
        await nextFrame();
        expect(wholeStoredRequests()).withContext('no screen shows the whole list any more').toBe(0);

        cache.dashboard$.subscribe();
        await nextFrame();
        expect(wholeStoredRequests()).withContext('nothing is being drawn').toBe(1);
      });

      it('a change to the store reads only the newest rows again while no screen shows the whole list', async () => {
        answerStored(() => withTransactions('whole', NEWEST_ROWS + 1));
        handlers['teller_get_dashboard'] = refuse('No Teller credentials');
        spyOn(console, 'error');
        const cache = create();
        const shown = cache.dashboard$.subscribe();
        const preloaded = cache.preload();
        await nextFrame();
        await preloaded;
        await settle();
        expect(firstId(current(cache.dashboard$))).toBe('whole');
        shown.unsubscribe();
        calls = [];
        await cache.storeChanged();
        expect(calls[0]).toEqual({ cmd: 'teller_get_dashboard_cached', args: { newest: NEWEST_ROWS } });
        expect(firstId(current(cache.firstRows$))).toBe('newest');
        // The whole list held before the change is dropped; the next screen that shows it asks again.
        expect(wholeStoredRequests()).toBe(0);
        const next = cache.dashboard$.subscribe();
        expect(firstId(current(cache.heldDashboard$))).toBeNull();
        await nextFrame();
        expect(wholeStoredRequests()).toBe(1);
        next.unsubscribe();
      });
    });

    it('never shows newest rows that come after a dashboard, or after a purge', async () => {
      answerEveryLoad();
      handlers['teller_get_dashboard'] = () => dashboard('live');
      const newest = new Deferred();
      handlers['teller_get_dashboard_cached'] = () => newest.promise;
      const cache = create();
      const preloaded = cache.preload();
      await cache.fetchDashboard();
      newest.resolve(withTransactions('newest', NEWEST_ROWS));
      await preloaded;
      await settle();
      expect(current(cache.firstRows$)).withContext('after a dashboard').toBeNull();
      expect(current(cache.dashboard$)?.accounts[0].id).toBe('live');

      const late = new Deferred();
      handlers['teller_get_dashboard_cached'] = () => late.promise;
      cache.purgeAllCaches();
      void cache.preload();
      cache.purgeAllCaches();
      late.resolve(withTransactions('newest', NEWEST_ROWS));
      await settle();
      expect(current(cache.firstRows$)).withContext('after a purge').toBeNull();
    });

    it('runs the five requests strictly one after another, a failure not stopping the next', async () => {
      spyOn(console, 'error');
      const pending = new Map<string, Deferred>();
      for (const cmd of ['teller_get_dashboard', 'teller_categorize_pending', 'teller_smart_analyze', 'teller_get_anomalies', 'teller_get_insights']) {
        handlers[cmd] = () => {
          const d = new Deferred();
          pending.set(cmd, d);
          return d.promise;
        };
      }
      const cache = create();
      const done = cache.refreshAll();
      const order = ['teller_get_dashboard', 'teller_categorize_pending', 'teller_smart_analyze', 'teller_get_anomalies', 'teller_get_insights'];
      for (const [i, cmd] of order.entries()) {
        await settle();
        expect(commands()).withContext(cmd).toEqual(order.slice(0, i + 1));
        pending.get(cmd)!.reject(`${cmd} failed`);
      }
      await done;
      expect(current(cache.dashboardError$)).toBe('teller_get_dashboard failed');
      expect(current(cache.analysisError$)).toBe('teller_smart_analyze failed');
      expect(current(cache.anomaliesError$)).toBe('teller_get_anomalies failed');
      expect(current(cache.insightsError$)).toBe('teller_get_insights failed');
      expect(console.error).toHaveBeenCalledWith('[BudgetCache] categorize error:', 'teller_categorize_pending failed');
    });

    it('marks nothing loaded when the stored dashboard fails, and warns when the merchant sync fails', async () => {
      const warn = spyOn(console, 'warn');
      spyOn(console, 'error');
      const cache = create();
      await cache.preload();
      await settle();
      expect(current(cache.loaded$)).toBeFalse();
      expect(warn).toHaveBeenCalledWith('[BudgetCache] merchant_intel_sync failed:', 'Command merchant_intel_sync not found');
      // With no native handler yet, every refusal reaches its error stream.
      expect(current(cache.dashboardError$)).toBe('Command teller_get_dashboard not found');
      expect(current(cache.analysisError$)).toBe('Command teller_smart_analyze not found');
      expect(current(cache.dashboardLoading$)).toBeFalse();
    });
  });

  describe('after categories or an edit changed the store', () => {
    const row = (id: string, category: string) => ({ id, category, amount: '-1', date: '2026-12-01', description: id });
    const withRows = (from: string, rows: object[], fromCache: boolean) => ({ ...dashboard(from), transactions: rows, ...(fromCache ? { from_cache: true } : {}) });
    const shown = (cache: BudgetCacheService) => {
      const d = current(cache.dashboard$);
      return d ? [d.accounts[0].id, ...d.transactions.map((tx) => `${tx.id}:${tx.category}`)] : null;
    };

    const cases = [
      {
        name: 'a stored dashboard is read again whole once categories were stored',
        live: false,
        classified: 2,
        expected: ['cached', 'a:Groceries', 'b:Dining'],
      },
      {
        name: 'a live dashboard keeps its rows and takes the stored categories',
        live: true,
        classified: 2,
        expected: ['live', 'a:Groceries', 'c:Travel'],
      },
      { name: 'nothing is read again when no category was stored', live: true, classified: 0, expected: ['live', 'a:Uncategorized', 'c:Travel'] },
    ];
    for (const c of cases) {
      it(`refresh: ${c.name}`, async () => {
        answerEveryLoad();
        handlers['teller_categorize_pending'] = () => ({ classified: c.classified, llm_count: 2, seed_overrides: 0 });
        handlers['teller_get_dashboard_cached'] = () => withRows('cached', [row('a', 'Groceries'), row('b', 'Dining')], true);
        if (c.live) handlers['teller_get_dashboard'] = () => withRows('live', [row('a', 'Uncategorized'), row('c', 'Travel')], false);
        else handlers['teller_get_dashboard'] = refuse('No Teller credentials');
        spyOn(console, 'error');
        const cache = create();
        await cache.refresh();
        expect(shown(cache)).toEqual(c.expected);
        expect(wholeStoredRequests()).toBe(c.classified > 0 ? 1 : 0);
      });
    }

    it('storeChanged reads the store again, categorises, shows the categories and reloads the analysis', async () => {
      answerEveryLoad();
      spyOn(console, 'error');
      handlers['teller_get_dashboard'] = refuse('No Teller credentials');
      let categorised = false;
      handlers['teller_get_dashboard_cached'] = () =>
        withRows('cached', [row('a', categorised ? 'Groceries' : 'Uncategorized')], true);
      handlers['teller_categorize_pending'] = () => {
        categorised = true;
        return { classified: 1, llm_count: 1, seed_overrides: 0 };
      };
      const cache = create();
      await cache.preload();
      await settle();
      calls = [];
      await cache.storeChanged();
      expect(commands()).toEqual([
        'teller_get_dashboard_cached',
        'teller_categorize_pending',
        'teller_get_dashboard_cached',
        'teller_smart_analyze',
        'teller_get_anomalies',
        'teller_get_insights',
      ]);
      expect(shown(cache)).toEqual(['cached', 'a:Groceries']);
    });

    it('storeChanged asks the bank again when the dashboard held is live, and keeps it when the store fails', async () => {
      answerEveryLoad();
      spyOn(console, 'error');
      const cache = create();
      await cache.refresh();
      expect(shown(cache)).toEqual(['live']);
      handlers['teller_categorize_pending'] = () => ({ classified: 3 });
      handlers['teller_get_dashboard_cached'] = refuse('database is locked');
      calls = [];
      await cache.storeChanged();
      expect(commands().slice(0, 3)).toEqual(['teller_get_dashboard', 'teller_categorize_pending', 'teller_get_dashboard_cached']);
      expect(shown(cache)).toEqual(['live']);
      expect(console.error).toHaveBeenCalledWith('[BudgetCache] stored dashboard error:', 'database is locked');
    });
  });

  describe('fetchDashboard', () => {
    it('keeps the dashboard it holds when the live one fails, and empties the error when the next starts', async () => {
      const error = spyOn(console, 'error');
      handlers['teller_get_dashboard'] = () => dashboard('first');
      const cache = create();
      await cache.fetchDashboard();
      handlers['teller_get_dashboard'] = refuse('Teller certificate not configured');
      await cache.fetchDashboard();
      expect(current(cache.dashboard$)?.accounts[0].id).toBe('first');
      expect(current(cache.loaded$)).toBeTrue();
      expect(current(cache.dashboardError$)).toBe('Teller certificate not configured');
      expect(error).toHaveBeenCalledWith('[BudgetCache] dashboard error:', 'Teller certificate not configured');

      const next = new Deferred();
      handlers['teller_get_dashboard'] = () => next.promise;
      const running = cache.fetchDashboard();
      expect(current(cache.dashboardError$)).toBe('');
      expect(current(cache.dashboardLoading$)).toBeTrue();
      next.resolve(dashboard('second'));
      await running;
      expect(current(cache.dashboardLoading$)).toBeFalse();
    });

    it('marks nothing loaded when it fails without a dashboard', async () => {
      spyOn(console, 'error');
      handlers['teller_get_dashboard'] = refuse('Teller key not configured');
      const cache = create();
      await cache.fetchDashboard();
      expect(current(cache.loaded$)).toBeFalse();
    });

    it('publishes only the last of overlapping fetches', async () => {
      const first = new Deferred();
      const second = new Deferred();
      const answers = [first, second];
      handlers['teller_get_dashboard'] = () => answers.shift()!.promise;
      const cache = create();
      const a = cache.fetchDashboard();
      const b = cache.fetchDashboard();
      second.resolve(dashboard('second'));
      await b;
      first.resolve(dashboard('first'));
      await a;
      expect(current(cache.dashboard$)?.accounts[0].id).toBe('second');
      expect(current(cache.dashboardLoading$)).toBeFalse();
    });
  });

  describe('the kept results', () => {
    interface KeptKind {
      name: string;
      cmd: string;
      key: string;
      fetch: (c: BudgetCacheService) => Promise<void>;
      streams: (c: BudgetCacheService) => { value: Observable<unknown>; error: Observable<string>; loading: Observable<boolean> };
    }
    const kinds: KeptKind[] = [
      {
        name: 'analysis',
        cmd: 'teller_smart_analyze',
        key: ANALYSIS_STORAGE_KEY,
        fetch: (c) => c.fetchAnalysis(),
        streams: (c) => ({ value: c.analysis$, error: c.analysisError$, loading: c.analysisLoading$ }),
      },
      {
        name: 'insights',
        cmd: 'teller_get_insights',
        key: INSIGHTS_STORAGE_KEY,
        fetch: (c) => c.fetchInsights(),
        streams: (c) => ({ value: c.insights$, error: c.insightsError$, loading: c.insightsLoading$ }),
      },
      {
        name: 'anomalies',
        cmd: 'teller_get_anomalies',
        key: ANOMALIES_STORAGE_KEY,
        fetch: (c) => c.fetchAnomalies(),
        streams: (c) => ({ value: c.anomalies$, error: c.anomaliesError$, loading: c.anomaliesLoading$ }),
      },
    ];
    for (const k of kinds) {
      it(`${k.name}: publishes and keeps a result with its time, and keeps it through a failure`, async () => {
        const error = spyOn(console, 'error');
        handlers[k.cmd] = () => ({ result: k.name });
        const cache = create();
        await k.fetch(cache);
        expect(current(k.streams(cache).value)).withContext(k.name).toEqual({ result: k.name });
        // Written once the page is idle, with the time the result came.
        expect(sessionStorage.getItem(k.key)).withContext(k.name).toBeNull();
        jasmine.clock().tick(5_000);
        runIdle();
        expect(JSON.parse(sessionStorage.getItem(k.key) ?? 'null')).withContext(k.name).toEqual({
          saved_at: NOW,
          data: { result: k.name },
        });

        handlers[k.cmd] = refuse('No transaction data available. Sync your bank accounts first.');
        await k.fetch(cache);
        runIdle();
        expect(current(k.streams(cache).value)).withContext(k.name).toEqual({ result: k.name });
        expect(JSON.parse(sessionStorage.getItem(k.key) ?? 'null').data).withContext(k.name).toEqual({ result: k.name });
        expect(current(k.streams(cache).error))
          .withContext(k.name)
          .toBe('No transaction data available. Sync your bank accounts first.');
        expect(current(k.streams(cache).loading)).withContext(k.name).toBeFalse();
        expect(error).toHaveBeenCalledWith(`[BudgetCache] ${k.name} error:`, 'No transaction data available. Sync your bank accounts first.');
      });

      it(`${k.name}: a result not yet written is dropped by a purge, and by a newer result`, async () => {
        handlers[k.cmd] = () => ({ result: 'the user before' });
        const cache = create();
        await k.fetch(cache);
        cache.purgeAllCaches();
        runIdle();
        expect(sessionStorage.getItem(k.key)).withContext(k.name).toBeNull();

        const runFirstIdle = () => idleTasks.shift()?.({ didTimeout: false, timeRemaining: () => 50 });
        handlers[k.cmd] = () => ({ result: 'older' });
        await k.fetch(cache);
        runFirstIdle(); // makes the older result's text
        handlers[k.cmd] = () => ({ result: 'newer' });
        await k.fetch(cache);
        runFirstIdle(); // would write the older text
        expect(sessionStorage.getItem(k.key)).withContext(k.name).toBeNull();
        runIdle();
        expect(JSON.parse(sessionStorage.getItem(k.key) ?? 'null').data).withContext(k.name).toEqual({ result: 'newer' });
      });

      it(`${k.name}: a purge during the fetch ends its loading flag and drops the late result`, async () => {
        const late = new Deferred();
        handlers[k.cmd] = () => late.promise;
        const cache = create();
        const running = k.fetch(cache);
        expect(current(k.streams(cache).loading)).withContext(k.name).toBeTrue();
        cache.purgeAllCaches();
        expect(current(k.streams(cache).loading)).withContext(k.name).toBeFalse();

        // A fetch started after the purge is not ended by the late one.
        const fresh = new Deferred();
        handlers[k.cmd] = () => fresh.promise;
        const next = k.fetch(cache);
        late.resolve({ result: 'the user before' });
        await running;
        expect(current(k.streams(cache).value)).withContext(k.name).toBeNull();
        expect(sessionStorage.getItem(k.key)).withContext(k.name).toBeNull();
        expect(current(k.streams(cache).loading)).withContext(k.name).toBeTrue();
        fresh.resolve({ result: 'this user' });
        await next;
        runIdle();
        expect(JSON.parse(sessionStorage.getItem(k.key) ?? 'null').data).withContext(k.name).toEqual({ result: 'this user' });
        expect(current(k.streams(cache).value)).withContext(k.name).toEqual({ result: 'this user' });
        expect(current(k.streams(cache).loading)).withContext(k.name).toBeFalse();
      });
    }
  });

  describe('fetchForecast', () => {
    it('asks for 90 days unless told, and does not keep the forecast', async () => {
      const error = spyOn(console, 'error');
      handlers['simulator_forecast'] = (args) => ({ days: args['horizon_days'] });
      const cache = create();
      await cache.fetchForecast();
      await cache.fetchForecast(30);
      expect(calls.map((c) => c.args)).toEqual([{ horizon_days: 90 }, { horizon_days: 30 }]);
      expect(current<unknown>(cache.forecast$)).toEqual({ days: 30 });
      expect(sessionStorage.length).toBe(0);

      handlers['simulator_forecast'] = refuse('No cached transactions. Connect a bank account first.');
      await cache.fetchForecast();
      expect(current<unknown>(cache.forecast$)).toEqual({ days: 30 });
      expect(current(cache.forecastError$)).toBe('No cached transactions. Connect a bank account first.');
      expect(error).toHaveBeenCalledWith('[BudgetCache] forecast error:', 'No cached transactions. Connect a bank account first.');
    });
  });

  describe('purgeAllCaches', () => {
    it('forgets every result here and in session storage, and keeps the error texts', async () => {
      spyOn(console, 'error');
      store(ANALYSIS_STORAGE_KEY, { saved_at: NOW, data: analysis });
      store(INSIGHTS_STORAGE_KEY, { saved_at: NOW, data: { insights: [] } });
      store(ANOMALIES_STORAGE_KEY, { saved_at: NOW, data: { insights: [] } });
      sessionStorage.setItem('wexo_oauth_state', 'kept');
      handlers['teller_get_dashboard'] = () => dashboard('live');
      handlers['simulator_forecast'] = () => ({ days: 90 });
      const cache = create();
      await cache.fetchDashboard();
      await cache.fetchForecast();
      handlers['teller_get_insights'] = refuse('No LLM configured. Set up an AI provider in Settings to get spending insights.');
      await cache.fetchInsights();

      cache.purgeAllCaches();
      for (const stream of [cache.dashboard$, cache.analysis$, cache.insights$, cache.anomalies$, cache.forecast$]) {
        expect(current<unknown>(stream)).toBeNull();
      }
      for (const key of [ANALYSIS_STORAGE_KEY, INSIGHTS_STORAGE_KEY, ANOMALIES_STORAGE_KEY]) {
        expect(sessionStorage.getItem(key)).withContext(key).toBeNull();
      }
      expect(sessionStorage.getItem('wexo_oauth_state')).toBe('kept');
      expect(current(cache.insightsError$)).toContain('No LLM configured');
      expect(cache.getTotalBalance()).toBe(0);
    });

    it('during a dashboard fetch drops the late result and leaves no loading flag running', async () => {
      const late = new Deferred();
      const categorize = new Deferred();
      handlers['teller_get_dashboard'] = () => late.promise;
      handlers['teller_categorize_pending'] = () => categorize.promise;
      const cache = create();
      const running = cache.fetchDashboard();
      const categorizing = cache.categorizePending();
      expect(current(cache.dashboardLoading$)).toBeTrue();
      expect(current(cache.categorizeLoading$)).toBeTrue();

      cache.purgeAllCaches();
      expect(current(cache.dashboardLoading$)).toBeFalse();
      expect(current(cache.categorizeLoading$)).toBeFalse();

      late.resolve(dashboard('the user before'));
      categorize.resolve({});
      await running;
      await categorizing;
      expect(current(cache.dashboard$)).toBeNull();
      expect(current(cache.loaded$)).toBeFalse();
      expect(current(cache.dashboardLoading$)).toBeFalse();
    });

    it('drops a stored dashboard that arrives after it', async () => {
      spyOn(console, 'error');
      spyOn(console, 'warn');
      const late = new Deferred();
      handlers['teller_get_dashboard_cached'] = () => late.promise;
      const cache = create();
      const preloading = cache.preload();
      cache.purgeAllCaches();
      late.resolve(dashboard('the user before'));
      await preloading;
      expect(current(cache.dashboard$)).toBeNull();
      expect(current(cache.loaded$)).toBeFalse();
      await settle();
    });
  });

  describe('new bank data', () => {
    beforeEach(() => {
      answerEveryLoad();
    });

    const cases: { name: string; payload: unknown; reloads: string[] }[] = [
      { name: 'new_count 0', payload: { new_count: 0 }, reloads: [] },
      { name: 'new_count 3', payload: { new_count: 3 }, reloads: ['teller_smart_analyze', 'teller_get_insights'] },
    ];
    for (const c of cases) {
      it(`reloads ${c.reloads.length ? 'the analysis and then the insights' : 'nothing'} on ${c.name}`, async () => {
        const cache = create();
        await cache.preload();
        await settle();
        calls = [];
        listeners.get('teller_data_refreshed')!(c.payload);
        await settle();
        expect(commands()).withContext(c.name).toEqual(c.reloads);
      });
    }

    it('listens again on the next preload when the subscription failed', async () => {
      spyOn(console, 'warn');
      refusedEvents.add('teller_data_refreshed');
      const cache = create();
      await cache.preload();
      await settle();
      expect(listenCount).toBe(1);
      refusedEvents.clear();
      await cache.preload();
      await settle();
      expect(listenCount).toBe(2);
      await cache.preload();
      await settle();
      expect(listenCount).toBe(2);
    });
  });

  describe('getters', () => {
    const account = (type: string, subtype: string, available: string | null, ledger: string | null) => ({
      id: `${type}-${subtype}`,
      name: subtype,
      type,
      subtype,
      balance_available: available,
      balance_ledger: ledger,
    });
    const balances: { name: string; accounts: ReturnType<typeof account>[]; total: number }[] = [
      {
        name: 'a checking account of 1200.50 and a credit card owing 300',
        accounts: [account('depository', 'checking', '1200.50', '1210.00'), account('credit', 'credit_card', '700', '300')],
        total: 900.5,
      },
      { name: 'a loan whose ledger is -5000', accounts: [account('loan', 'mortgage', null, '-5000')], total: -5000 },
      { name: 'a credit card by subtype only', accounts: [account('depository', 'credit_card', '50', '20')], total: -20 },
      { name: 'a debt without a ledger', accounts: [account('credit', 'line', '150', null)], total: -150 },
      { name: 'an account without an available balance', accounts: [account('depository', 'savings', null, '42.25')], total: 42.25 },
      { name: 'an account without any balance', accounts: [account('depository', 'savings', null, null)], total: 0 },
    ];
    for (const b of balances) {
      it(`getTotalBalance with ${b.name} gives ${b.total}`, async () => {
        handlers['teller_get_dashboard'] = () => ({ accounts: b.accounts, transactions: [], failed_accounts: [] });
        const cache = create();
        await cache.fetchDashboard();
        expect(cache.getTotalBalance()).withContext(b.name).toBeCloseTo(b.total, 10);
      });
    }

    it('getTotalBalance is 0 without a dashboard', () => {
      expect(create().getTotalBalance()).toBe(0);
    });

    it('reads the months and the planner of the analysis, and nothing without one', async () => {
      const cache = create();
      expect(cache.getMonthKeys()).toEqual([]);
      expect(cache.getMonthSummary('2026-11')).toBeNull();
      expect(cache.getPlannerSummary()).toBeNull();

      handlers['teller_smart_analyze'] = () => analysis;
      await cache.fetchAnalysis();
      expect(cache.getMonthKeys()).toEqual(['2026-10', '2026-11']);
      expect(cache.getMonthSummary('2026-11')?.income).toBe(1);
      expect(cache.getMonthSummary('2026-09')).toBeNull();
      expect(cache.getMonthSummary('constructor')).toBeNull();
      expect(cache.getPlannerSummary()?.avg_revenue).toBe(5);
    });

    const months: { name: string; today: Date; current: string; previous: string }[] = [
      { name: 'in January', today: new Date(2027, 0, 15), current: '2027-01', previous: '2026-12' },
      { name: 'on the last day of March', today: new Date(2026, 2, 31, 23, 59), current: '2026-03', previous: '2026-02' },
      { name: 'in December', today: new Date(2026, 11, 1, 0, 0), current: '2026-12', previous: '2026-11' },
    ];
    for (const m of months) {
      it(`gives the current and the previous month ${m.name}`, () => {
        jasmine.clock().mockDate(m.today);
        const cache = create();
        expect(cache.currentMonthKey()).withContext(m.name).toBe(m.current);
        expect(cache.previousMonthKey()).withContext(m.name).toBe(m.previous);
      });
    }
  });

  describe('budget months', () => {
    it('sends each call with its arguments and passes the outcome on', async () => {
      const cache = create();
      handlers['budget_month_get'] = () => ({ month_info: {}, categories: [] });
      expect(await cache.budgetMonthGet('2026-12')).toEqual({ month_info: {}, categories: [] } as never);
      handlers['budget_month_set'] = () => ({});
      handlers['budget_month_close'] = () => ({});
      handlers['budget_rollover_preview'] = () => ({});
      handlers['budget_rollover_apply'] = () => ({});
      await cache.budgetMonthSet('2026-12', [{ category: 'Food', budgeted: 300 }]);
      await cache.budgetMonthClose('2026-11');
      await cache.budgetMonthClose('2026-10', { mode: 'carry' });
      await cache.budgetRolloverPreview('2026-11', '2026-12');
      await cache.budgetRolloverApply('2026-11', '2026-12');
      expect(calls).toEqual([
        { cmd: 'budget_month_get', args: { month: '2026-12' } },
        { cmd: 'budget_month_set', args: { month: '2026-12', categories_json: [{ category: 'Food', budgeted: 300 }] } },
        { cmd: 'budget_month_close', args: { month: '2026-11', close_mode_json: {} } },
        { cmd: 'budget_month_close', args: { month: '2026-10', close_mode_json: { mode: 'carry' } } },
        { cmd: 'budget_rollover_preview', args: { from_month: '2026-11', to_month: '2026-12' } },
        { cmd: 'budget_rollover_apply', args: { from_month: '2026-11', to_month: '2026-12' } },
      ]);
      delete handlers['budget_month_get'];
      await expectAsync(cache.budgetMonthGet('2026-12')).toBeRejectedWith('Command budget_month_get not found');
    });

    it('reads the stored months, and passes a failure on', async () => {
      const cache = create();
      handlers['teller_transaction_months'] = () => ({ months: ['2025-12', '2026-01'] });
      expect(await cache.transactionMonths()).toEqual(['2025-12', '2026-01']);
      handlers['teller_transaction_months'] = refuse('database is locked');
      await expectAsync(cache.transactionMonths()).toBeRejectedWith('database is locked');
    });
  });
});
