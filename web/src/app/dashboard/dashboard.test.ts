import { ComponentFixture, TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { BehaviorSubject } from 'rxjs';

import { BankLinkService } from '../connections/bank-link.service';
import { BudgetCacheService } from '../core/finance/budget-cache.service';
import { AnomaliesResult, Dashboard as BankDashboard, InsightsResult, SmartAnalysis } from '../core/finance/finance-results';
import { TransactionService } from '../core/finance/transaction.service';
import { TellerEnrollmentComplete } from '../core/native/commands';
import { DesktopService } from '../core/native/desktop.service';
import { MerchantIconService } from '../shared/merchant-icon/merchant-icon.service';
import { DASHBOARD_CLOCK, Dashboard } from './dashboard';

/** The cache as the screen reads it: every stream a subject the test pushes into. */
class FakeCache {
  readonly dashboard = new BehaviorSubject<BankDashboard | null>(null);
  readonly firstRows = new BehaviorSubject<BankDashboard | null>(null);
  readonly error = new BehaviorSubject('');
  readonly analysis = new BehaviorSubject<SmartAnalysis | null>(null);
  readonly insights = new BehaviorSubject<InsightsResult | null>(null);
  readonly anomalies = new BehaviorSubject<AnomaliesResult | null>(null);
  readonly dashboardLoading = new BehaviorSubject(false);
  readonly dashboard$ = this.dashboard.asObservable();
  readonly firstRows$ = this.firstRows.asObservable();
  readonly dashboardError$ = this.error.asObservable();
  readonly analysis$ = this.analysis.asObservable();
  readonly insights$ = this.insights.asObservable();
  readonly anomalies$ = this.anomalies.asObservable();
  readonly dashboardLoading$ = this.dashboardLoading.asObservable();
  readonly analysisLoading$ = new BehaviorSubject(false).asObservable();
  readonly insightsLoading$ = new BehaviorSubject(false).asObservable();
  readonly anomaliesLoading$ = new BehaviorSubject(false).asObservable();
  readonly fetched: string[] = [];
  /** How many drawings of the newest rows began, and how many were answered as drawn. */
  drawings = 0;
  drawn = 0;
  drawingNewest = () => {
    this.drawings += 1;
    return () => void (this.drawn += 1);
  };
  preloading = false;
  refreshes = 0;
  fetchDashboard = async () => void this.fetched.push('dashboard');
  fetchAnalysis = async () => void this.fetched.push('analysis');
  fetchAnomalies = async () => void this.fetched.push('anomalies');
  fetchInsights = async () => void this.fetched.push('insights');
  refreshAll = async () => {
    this.refreshes += 1;
  };
}

const CHECKING = { id: 'chk', name: 'Checking', type: 'depository', subtype: 'checking', last_four: '1', institution: 'Bank', enrollment_id: 'e1' };

function dashboardOf(balance: string, transactions: { account_id?: string; date: string; amount: string; category?: string }[]): BankDashboard {
  return {
    accounts: [{ ...CHECKING, balance_available: balance, balance_ledger: null }],
    transactions: transactions.map((t, i) => ({
      id: `t${i}`,
      account_id: t.account_id ?? 'chk',
      date: t.date,
      amount: t.amount,
      category: t.category ?? 'Shopping',
      description: '',
      status: 'posted',
      counterparty_name: '',
    })),
    failed_accounts: [],
  };
}

/** A March 2025 ledger: this month 500 in and 200 out, last month 0 in and 400 out. */
const MARCH = dashboardOf('-1500.25', [
  { date: '2025-03-02', amount: '500', category: 'Income' },
  { date: '2025-03-03', amount: '-200', category: 'Groceries' },
  { date: '2025-02-14', amount: '-400', category: 'Shopping' },
]);

describe('app-dashboard', () => {
  let cache: FakeCache;
  let desktop: jasmine.SpyObj<DesktopService>;
  let transactions: jasmine.SpyObj<TransactionService>;
  let enrollment: ((event: TellerEnrollmentComplete) => void) | undefined;
  let remoteBundle: boolean;
  let today: Date;
  let fixture: ComponentFixture<Dashboard>;
  let root: HTMLElement;

  beforeEach(() => {
    cache = new FakeCache();
    remoteBundle = false;
    today = new Date(2025, 2, 20, 12);
    desktop = jasmine.createSpyObj<DesktopService>('DesktopService', ['invoke']);
    desktop.invoke.and.callFake(((cmd: string) =>
      cmd === 'vault_sync_status' ? Promise.resolve({ has_remote_bundle: remoteBundle }) : Promise.reject(`Command ${cmd} not found`)) as never);
    transactions = jasmine.createSpyObj<TransactionService>('TransactionService', ['billsCalendarGet', 'budgetMonthGet', 'manualAccountsList']);
    transactions.manualAccountsList.and.resolveTo({ ok: true, accounts: [] });
    transactions.billsCalendarGet.and.resolveTo({ ok: true, range_start: '', range_end: '', events: [], count: 0 });
    transactions.budgetMonthGet.and.resolveTo({ ok: true, data: null, message: 'none' });
    const banks = jasmine.createSpyObj<BankLinkService>('BankLinkService', ['onEnrollmentComplete']);
    banks.onEnrollmentComplete.and.callFake((handler) => {
      enrollment = handler;
      return Promise.resolve(() => (enrollment = undefined));
    });
    spyOn(console, 'warn');
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: BudgetCacheService, useValue: cache },
        { provide: DesktopService, useValue: desktop },
        { provide: TransactionService, useValue: transactions },
        { provide: BankLinkService, useValue: banks },
        { provide: DASHBOARD_CLOCK, useValue: () => today },
        {
          provide: MerchantIconService,
          useValue: {
            init: () => Promise.resolve(),
            manifestReady: () => true,
            resolveIcon: (name: string) => ({ displayName: name, initials: name.slice(0, 2).toUpperCase(), color: '#123456', iconUrl: '', domain: '' }),
            fetchLogo: () => Promise.resolve(''),
            defaultIcon: '/merchant-icons/default.svg',
          },
        },
      ],
    });
  });

  afterEach(() => fixture?.destroy());

  async function open(): Promise<void> {
    fixture = TestBed.createComponent(Dashboard);
    root = fixture.nativeElement as HTMLElement;
    await settle();
  }

  async function settle(): Promise<void> {
    for (let i = 0; i < 3; i++) {
      await new Promise((resolve) => setTimeout(resolve));
      fixture.detectChanges();
    }
  }

  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const texts = (selector: string) => [...root.querySelectorAll(selector)].map(text);

  it('asks the cache for every result it does not hold, and shows the loader until a dashboard comes', async () => {
    await open();
    expect(cache.fetched).toEqual(['dashboard', 'analysis', 'anomalies', 'insights']);
    expect(text(root.querySelector('wexo-loader'))).toContain('Loading your dashboard');
    cache.dashboard.next(MARCH);
    await settle();
    expect(root.querySelector('wexo-loader')).toBeNull();
    expect(texts('.stat-label')).toEqual(['Total Balance', 'Income', 'Expenses', 'Savings Rate']);
  });

  it('paints from the newest rows of a long history, their oldest month left out, until the whole list comes', async () => {
    // The newest rows reach into February, which may have begun before them: only March counts.
    const newest = dashboardOf('-1500.25', [
      { date: '2025-03-02', amount: '500', category: 'Income' },
      { date: '2025-03-03', amount: '-200', category: 'Groceries' },
      { date: '2025-02-27', amount: '-100', category: 'Shopping' },
    ]);
    cache.firstRows.next(newest);
    await open();
    expect(texts('.stat-value')).toEqual(['-$1,500.25', '$500.00', '$200.00', '60%']);
    expect(text(root.querySelector('.budget-card .donut-text'))).withContext('no earlier month to estimate from').toBe('100%');

    cache.dashboard.next(MARCH);
    cache.firstRows.next(null);
    await settle();
    expect(texts('.stat-value')).toEqual(['-$1,500.25', '$500.00', '$200.00', '60%']);
    expect(text(root.querySelector('.budget-card .donut-text'))).withContext('February counts').toBe('50%');
    // Newest rows that come after the whole list are not shown.
    cache.firstRows.next(newest);
    await settle();
    expect(text(root.querySelector('.budget-card .donut-text'))).toBe('50%');
  });

  it('counts a long list in slices, the newest dashboard shown once counted', async () => {
    const long = (balance: string) =>
      dashboardOf(balance, [
        { date: '2025-03-02', amount: '500', category: 'Income' },
        ...Array.from({ length: 10_000 }, () => ({ date: '2025-03-01', amount: '-0.02', category: 'Groceries' })),
      ]);
    cache.dashboard.next(long('-1.00'));
    await open();
    cache.dashboard.next(long('-2.00'));
    for (let i = 0; i < 100 && texts('.stat-value')[0] !== '-$2.00'; i++) await settle();
    expect(texts('.stat-value')).toEqual(['-$2.00', '$500.00', '$200.00', '60%']);
  });

  it('tells the cache that the newest rows of a long list are drawn only once they are counted and shown', async () => {
    cache.firstRows.next(
      dashboardOf('-3.00', [
        { date: '2025-03-02', amount: '500', category: 'Income' },
        ...Array.from({ length: 20_000 }, () => ({ date: '2025-03-01', amount: '-0.01', category: 'Groceries' })),
      ]),
    );
    fixture = TestBed.createComponent(Dashboard);
    root = fixture.nativeElement as HTMLElement;
    fixture.detectChanges();
    expect(cache.drawings).toBe(1);
    let sawUncounted = false;
    for (let i = 0; i < 200 && cache.drawn === 0; i++) {
      if (texts('.stat-value')[0] !== '-$3.00') sawUncounted = true;
      await settle();
    }
    expect(sawUncounted).withContext('counted in slices, the cache not told meanwhile').toBeTrue();
    expect(cache.drawn).toBe(1);
    expect(texts('.stat-value')[0]).toBe('-$3.00');
  });

  it('keeps the newest rows on the screen while the dashboard reloads, and the loader while none is shown', async () => {
    cache.firstRows.next(dashboardOf('-3.00', [{ date: '2025-03-02', amount: '500', category: 'Income' }]));
    await open();
    cache.dashboardLoading.next(true);
    await settle();
    expect(root.querySelector('wexo-loader')).toBeNull();
    expect(texts('.stat-value')[0]).toBe('-$3.00');
    cache.dashboardLoading.next(false);

    fixture.destroy();
    cache.firstRows.next(null);
    await open();
    cache.dashboardLoading.next(true);
    await settle();
    expect(text(root.querySelector('wexo-loader'))).toContain('Loading your dashboard');
  });

  it('answers a drawing of the newest rows left unfinished when the screen closes', async () => {
    cache.firstRows.next(dashboardOf('-3.00', Array.from({ length: 20_000 }, () => ({ date: '2025-03-01', amount: '-0.01' }))));
    fixture = TestBed.createComponent(Dashboard);
    fixture.detectChanges();
    expect([cache.drawings, cache.drawn]).toEqual([1, 0]);
    fixture.destroy();
    expect(cache.drawn).toBe(1);
  });

  it('leaves the requests to a preload under way', async () => {
    cache.preloading = true;
    await open();
    expect(cache.fetched).toEqual([]);
    expect(text(root.querySelector('wexo-loader'))).toContain('Loading your dashboard');
  });

  it('chooses the pairing, error or connect card', async () => {
    const cases = [
      { name: 'no accounts, analysis held', dashboard: { accounts: [], transactions: [], failed_accounts: [] }, error: '', bundle: false, card: 'No accounts connected' },
      { name: 'not configured, cloud bundle', dashboard: null, error: 'Teller certificate not configured', bundle: true, card: "This device isn't paired yet" },
      { name: 'not configured, no bundle', dashboard: null, error: 'Teller certificate not configured', bundle: false, card: 'No accounts connected' },
      { name: 'any other error', dashboard: null, error: 'Bank said no', bundle: true, card: 'Failed to load accounts' },
    ];
    for (const c of cases) {
      fixture?.destroy();
      cache.dashboard.next(c.dashboard);
      cache.error.next(c.error);
      cache.analysis.next({ monthly_summaries: {} });
      remoteBundle = c.bundle;
      await open();
      expect(text(root.querySelector('.state-card h2'))).withContext(c.name).toBe(c.card);
      expect(root.querySelector('.stat-cards')).withContext(c.name).toBeNull();
    }
    expect(text(root.querySelector('.error-text'))).toBe('Bank said no');
    (root.querySelector('.state-card button') as HTMLButtonElement).click();
    expect(cache.refreshes).toBe(1);
  });

  it('shows the grid over imported or manual accounts without a bank, with the invitation to link one as a card', async () => {
    const imported = { ...CHECKING, id: 'import:Everyday Checking', enrollment_id: '', institution: 'CSV import', balance_available: null, balance_ledger: null };
    const manual = {
      account: { account_id: 'm1', name: 'Jar', account_kind: 'asset_cash', current_value: 18500, currency: 'USD', valuation_source: 'manual', institution: '', notes: '', created_at: '', updated_at: '' },
      history: [],
    };
    const cases = [
      { name: 'imported accounts, no bank set up', accounts: [imported], manual: [], error: 'Teller certificate not configured', invites: true },
      { name: 'only a manual account', accounts: [], manual: [manual], error: 'Teller certificate not configured', invites: true },
      { name: 'a linked bank', accounts: [{ ...CHECKING, balance_available: '10', balance_ledger: null }], manual: [], error: '', invites: false },
    ];
    for (const c of cases) {
      fixture?.destroy();
      transactions.manualAccountsList.and.resolveTo({ ok: true, accounts: c.manual });
      cache.dashboard.next({ accounts: c.accounts, transactions: [], failed_accounts: [] });
      cache.error.next(c.error);
      await open();
      expect(root.querySelector('.stat-cards')).withContext(c.name).not.toBeNull();
      expect(root.querySelector('.state-card')).withContext(c.name).toBeNull();
      expect(text(root.querySelector('.connect-card h2'))).withContext(c.name).toBe(c.invites ? 'Link a bank' : '');
    }
    fixture.destroy();
    transactions.manualAccountsList.and.resolveTo({ ok: true, accounts: [] });
    cache.dashboard.next({ accounts: [], transactions: [], failed_accounts: [] });
    await open();
    expect(texts('.state-card .button-link')).toEqual(['Connect Bank', 'Import CSV']);
  });

  it('shows the month badges from the 10th, and a negative total with its sign', async () => {
    today = new Date(2025, 2, 9, 12);
    cache.dashboard.next(MARCH);
    await open();
    expect(texts('.stat-value')).toEqual(['-$1,500.25', '$500.00', '$200.00', '60%']);
    expect(texts('.stat-card .badge')).toEqual(['16.66%', 'Saving']);

    fixture.destroy();
    today = new Date(2025, 2, 10, 12);
    await open();
    expect(texts('.stat-card .badge')).toEqual(['16.66%', '100.00%', '50.00%', 'Saving']);
    expect(text(root.querySelector('.networth-value'))).toBe('-$1,500.25');
    // The closing balances: March ends at today's total; February at that less March's net.
    expect(fixture.componentInstance.netWorth().values).toEqual([-1800, -1500]);
    expect(text(root.querySelector('.networth-change'))).toBe('+16.7% since Feb 25');
  });

  it('lists the bills of the next 30 days and counts six of them in the forecast', async () => {
    const bill = (title: string, due_date: string, expected_amount: unknown = 10) => ({
      event_id: title,
      title,
      merchant_key: '',
      expected_amount,
      due_date,
      status: 'upcoming',
      frequency_days: 30,
    });
    transactions.billsCalendarGet.and.resolveTo({
      ok: true,
      range_start: '',
      range_end: '',
      count: 8,
      events: [
        bill('Yesterday', '2025-03-19'),
        bill('Today', '2025-03-20', 15.5),
        bill('Rent', '2025-04-05', 1200),
        bill('C', '2025-03-25'),
        bill('D', '2025-03-26'),
        bill('E', '2025-03-27'),
        bill('F', '2025-03-28', 'n/a'),
        bill('Seventh', '2025-04-10', 999),
      ],
    } as never);
    cache.dashboard.next(MARCH);
    await open();
    expect(transactions.billsCalendarGet).toHaveBeenCalledWith('2025-03-20', '2025-04-19');
    expect(texts('.bill-name')).toEqual(['Today', 'C', 'D', 'E', 'F']);
    expect(texts('.bill-date')).toEqual(['Mar 20', 'Mar 25', 'Mar 26', 'Mar 27', 'Mar 28']);
    expect(texts('.bill-figures .amount')[4]).toBe('$0.00');
    expect(text(root.querySelector('.more-bills'))).toBe('+ 1 more bill');
    const billsLine = root.querySelectorAll('.forecast-card .line-list li')[1];
    expect([...billsLine.querySelectorAll('span')].map(text)).toEqual(['6 Upcoming Bills', '-$1,245.50']);
  });

  it('shows a due date as its own calendar day in any time zone', async () => {
    transactions.billsCalendarGet.and.resolveTo({
      ok: true,
      range_start: '',
      range_end: '',
      count: 1,
      events: [{ event_id: 'x', title: 'Water', merchant_key: '', expected_amount: 40, due_date: '2025-04-05', status: 'upcoming', confidence: 1, source: 'manual' }],
    });
    cache.dashboard.next(MARCH);
    await open();
    expect(texts('.bill-date')).toEqual(['Apr 5']);
    expect(texts('.bill-frequency')).toEqual(['one-time']);
  });

  it('keeps the anomalies on the card when the insights list is empty', async () => {
    cache.dashboard.next(MARCH);
    cache.anomalies.next({
      insights: [
        {
          title: 'Dining spike',
          description: '',
          detail: '',
          category: 'Food & Dining',
          type: 'anomaly',
          confidence: 'high',
          amount_involved: 90,
          severity: 2,
          potential_savings_annual: 240,
          potential_savings_monthly: 20,
        },
      ],
    });
    cache.insights.next({ insights: [] });
    await open();
    expect(texts('.insight-title')).toEqual(['Dining spike']);
    expect(texts('.insight-detail')).toEqual(['Save $240.00/yr']);
    cache.insights.next({ insights: [{ title: 'Cancel the gym', detail: 'Unused since May' } as never] });
    await settle();
    expect(texts('.insight-title')).toEqual(['Cancel the gym']);
  });

  it('shows a stored budget, overspent with nothing left', async () => {
    transactions.budgetMonthGet.and.resolveTo({
      ok: true,
      data: { month_info: {} as never, categories: [{ budgeted: 150, spent: 200 } as never] },
    });
    cache.dashboard.next(MARCH);
    await open();
    expect(transactions.budgetMonthGet).toHaveBeenCalledWith('2025-03');
    expect(text(root.querySelector('.budget-card .donut-text'))).toBe('133%');
    expect(text(root.querySelector('.budget-card .card-note'))).toBe('You have $0.00 left to spend');
    expect(root.querySelector('.budget-card .estimate')).toBeNull();
    expect(root.querySelector('.budget-card circle[stroke="#dc2626"]')).not.toBeNull();
  });

  it('with only this month of data the budget is this month, at 100 percent and not an estimate', async () => {
    cache.dashboard.next(dashboardOf('100', [{ date: '2025-03-02', amount: '-80' }]));
    await open();
    expect(text(root.querySelector('.budget-card .donut-text'))).toBe('100%');
    expect(root.querySelector('.budget-card .estimate')).toBeNull();

    fixture.destroy();
    cache.dashboard.next(MARCH);
    await open();
    expect(text(root.querySelector('.budget-card .donut-text'))).toBe('50%');
    expect(text(root.querySelector('.budget-card .estimate'))).toBe('Estimated from previous month spending');
  });

  it('takes this month from the analysis where the bank gave nothing, and its breakdown and cash flow', async () => {
    cache.dashboard.next(dashboardOf('100', [{ date: '2025-02-02', amount: '-80' }]));
    cache.analysis.next({
      monthly_summaries: {
        '2025-02': { income: 1000, expenses: 800, spending_by_category: [] } as never,
        '2025-03': { income: 900, expenses: 300, spending_by_category: [{ category: 'Travel', amount: 300 }] } as never,
      },
      planner: { summary: { estimated_free_cash: 0 } as never },
    });
    await open();
    expect(texts('.stat-value')).toEqual(['$100.00', '$900.00', '$300.00', '67%']);
    expect(texts('.spending-card .category-name')).toEqual(['Travel']);
    expect(text(root.querySelector('.forecast-card .card-figure'))).toBe('$600.00');
    expect(fixture.componentInstance.cashFlow()).toEqual({ labels: ['Feb', 'Mar'], income: [1000, 900], expenses: [800, 300], avgNet: 400 });
    expect(text(root.querySelector('.avg-net strong'))).toBe('+$400');
  });

  it('reloads on a completed bank link with the syncing loader', async () => {
    cache.dashboard.next(MARCH);
    await open();
    expect(enrollment).toBeDefined();
    enrollment!({ success: false, error: 'closed' });
    await settle();
    expect(cache.refreshes).toBe(0);
    enrollment!({ success: true, enrollment_id: 'e2', institution_name: 'Bank' });
    fixture.detectChanges();
    expect(fixture.componentInstance.loading()).toBeTrue();
    expect(root.querySelector('wexo-loader')).not.toBeNull();
    expect(cache.refreshes).toBe(1);
    cache.dashboard.next(MARCH);
    await settle();
    expect(fixture.componentInstance.syncingFreshAccounts()).toBeFalse();
    expect(root.querySelector('wexo-loader')).toBeNull();
  });

  it('stops listening when it goes', async () => {
    await open();
    expect(enrollment).toBeDefined();
    fixture.destroy();
    expect(enrollment).toBeUndefined();
  });
});
