import { ComponentFixture, TestBed } from '@angular/core/testing';
import { BehaviorSubject, Subject, defer } from 'rxjs';
import { read } from 'xlsx';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { Dashboard, SmartAnalysis } from '../../core/finance/finance-results';
import { DesktopService } from '../../core/native/desktop.service';
import { MerchantIconService } from '../../shared/merchant-icon/merchant-icon.service';
import { ToastService } from '../../shared/toast/toast.service';
import { TEST_ACCOUNTS, dashboardTx, firstWordResolver, monthSummary } from './report-fixtures';
import { BudgetReports } from './reports';

const DASHBOARD: Dashboard = {
  accounts: TEST_ACCOUNTS,
  transactions: [
    dashboardTx({ id: 'pay', date: '2026-03-02', amount: '2000', category: 'Income', description: 'Payroll' }),
    dashboardTx({ id: 'deli', date: '2026-03-03', amount: '-50', category: 'Food & Dining', description: 'Deli' }),
    dashboardTx({ id: 'card', date: '2026-03-04', account_id: 'card', amount: '150', description: 'Store' }),
    dashboardTx({ id: 'feb', date: '2026-02-10', amount: '-100', description: 'Store' }),
    dashboardTx({ id: 'undated', date: '', amount: '-999' }),
  ],
  failed_accounts: [],
};

class FakeCache {
  readonly dashboard = new BehaviorSubject<Dashboard | null>(null);
  readonly firstRows = new BehaviorSubject<Dashboard | null>(null);
  readonly wholeListError = new Subject<string>();
  readonly analysis = new BehaviorSubject<SmartAnalysis | null>(null);
  readonly error = new BehaviorSubject('');
  readonly loadingFlag = new BehaviorSubject(false);
  readonly loaded = new BehaviorSubject(false);
  /** How many subscriptions asked for the whole list. */
  wholeAsked = 0;
  readonly dashboard$ = defer(() => {
    this.wholeAsked += 1;
    return this.dashboard;
  });
  readonly heldDashboard$ = this.dashboard.asObservable();
  readonly firstRows$ = this.firstRows.asObservable();
  readonly wholeListError$ = this.wholeListError.asObservable();
  months: () => Promise<string[]> = () => Promise.resolve([]);
  readonly analysis$ = this.analysis.asObservable();
  readonly dashboardError$ = this.error.asObservable();
  readonly dashboardLoading$ = this.loadingFlag.asObservable();
  readonly loaded$ = this.loaded.asObservable();
  fetches = 0;
  budget: () => Promise<unknown> = () => Promise.resolve({ ok: true, data: null, message: 'No budget data' });
  async fetchDashboard(): Promise<void> {
    this.fetches += 1;
    this.loadingFlag.next(true);
  }
  publish(dashboard: Dashboard): void {
    this.dashboard.next(dashboard);
    this.firstRows.next(null);
    this.loaded.next(true);
    this.loadingFlag.next(false);
  }
  publishNewest(newest: Dashboard): void {
    this.firstRows.next(newest);
    this.loaded.next(true);
  }
  transactionMonths(): Promise<string[]> {
    return this.months();
  }
  fail(text: string): void {
    this.error.next(text);
    this.loadingFlag.next(false);
  }
  getTotalBalance(): number {
    return 0;
  }
  budgetMonthGet(): Promise<unknown> {
    return this.budget();
  }
}

describe('app-budget-reports', () => {
  let cache: FakeCache;
  let desktop: jasmine.SpyObj<DesktopService>;
  let fixture: ComponentFixture<BudgetReports>;
  let root: HTMLElement;

  beforeEach(() => {
    cache = new FakeCache();
    desktop = jasmine.createSpyObj<DesktopService>('DesktopService', ['invoke']);
    TestBed.configureTestingModule({
      providers: [
        { provide: BudgetCacheService, useValue: cache },
        { provide: DesktopService, useValue: desktop },
        {
          provide: MerchantIconService,
          useValue: { init: () => new Promise(() => undefined), resolveIcon: firstWordResolver, fetchLogo: () => Promise.resolve(''), defaultIcon: '' },
        },
      ],
    });
    fixture = TestBed.createComponent(BudgetReports);
    fixture.componentInstance.now = () => new Date(2026, 2, 15, 12);
    root = fixture.nativeElement;
  });

  const texts = (selector: string) => [...root.querySelectorAll(selector)].map((e) => e.textContent!.replace(/\s+/g, ' ').trim());
  // The loader's cycling messages keep a timer running: the page never turns stable while it shows.
  const render = async () => {
    fixture.detectChanges();
    await new Promise((resolve) => setTimeout(resolve));
    fixture.detectChanges();
  };

  it('asks for the dashboard, shows the loader until it comes, then this month from the transactions', async () => {
    await render();
    expect(cache.fetches).toBe(1);
    expect(root.querySelector('wexo-loader')?.getAttribute('label')).toBe('Building your reports');

    cache.publish(DASHBOARD);
    await render();
    expect(root.querySelector('wexo-loader')).toBeNull();
    expect(texts('.stat-label')).toEqual(['Income', 'Expenses', 'Net Income', 'Savings Rate']);
    // The card purchase (positive on a credit account) is spending; February is the period before.
    expect(texts('.stat-value')).toEqual(['$2,000.00', '$200.00', '$1,800.00', '90.0%']);
    expect(texts('.stat-card .badge')).toEqual(['+100%', '+1900%']);
    expect(texts('.summary-row dd').at(-1)).toBe('Mar 2, 2026 – Mar 4, 2026');
    expect(texts('.period-select option')).toEqual(['This Month', 'Last Month', 'Last 3 Months', 'Last 6 Months', '2026', 'All Time']);
  });

  it('switches the cards to the month summaries when the analysis arrives', async () => {
    cache.publish(DASHBOARD);
    await render();
    cache.analysis.next({ monthly_summaries: { '2026-03': monthSummary({ income: 3000, expenses: 1000 }) } });
    await render(); // the rebuild runs on the next tick
    expect(texts('.stat-value').slice(0, 2)).toEqual(['$3,000.00', '$1,000.00']);
  });

  it('rebuilds for another period, and says when a period holds nothing', async () => {
    cache.publish(DASHBOARD);
    await render();
    fixture.componentInstance.choosePeriod('all');
    await render();
    expect(root.querySelectorAll('.stat-card .badge').length).toBe(0);
    expect(texts('.summary-row dd')[0]).toBe('4');

    fixture.componentInstance.choosePeriod('last-6');
    fixture.componentInstance.now = () => new Date(2027, 11, 1);
    fixture.componentInstance.rebuild();
    await render();
    expect(texts('.state-card h2')).toEqual(['No transactions in this period']);
  });

  it('draws the labels under crowded income bars once their chart is drawn, each ending under its bar', async () => {
    // Thirty months of pay, from October 2023 to March 2026: every third month is labelled.
    const transactions = Array.from({ length: 30 }, (_, i) => {
      const day = new Date(2023, 9 + i, 5);
      const date = `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-05`;
      return dashboardTx({ id: `pay${i}`, date, amount: String(1000 + 10 * i), category: 'Income', description: 'Payroll' });
    });
    cache.publish({ ...DASHBOARD, transactions });
    await render();
    fixture.componentInstance.choosePeriod('all');
    const labels = () => [...root.querySelectorAll<HTMLElement>('.turned-labels span')];
    // The chart library loads and the charts draw one after another, each after a frame.
    for (const end = Date.now() + 5_000; labels().length === 0 && Date.now() < end; ) {
      await new Promise((resolve) => setTimeout(resolve, 20));
      fixture.detectChanges();
    }
    expect(texts('.turned-labels span')).toEqual(['Oct 2023', 'Jan 2024', 'Apr 2024', 'Jul 2024', 'Oct 2024', 'Jan 2025', 'Apr 2025', 'Jul 2025', 'Oct 2025', 'Jan 2026']);
    expect(root.querySelectorAll('.income-chart .apexcharts-xaxis-label').length).toBe(0);
    const bars = [...root.querySelectorAll('.income-chart .apexcharts-series')[0].querySelectorAll('path')];
    expect(bars.length).toBe(30);
    labels().forEach((label, i) => {
      const bar = bars[3 * i].getBoundingClientRect();
      const middle = (bar.left + bar.right) / 2;
      const end = label.getBoundingClientRect();
      // The turned text's upper end stands just right of its bar's middle, just under the plot.
      expect(end.right - middle).withContext(label.textContent!).toBeGreaterThan(0);
      expect(end.right - middle).withContext(label.textContent!).toBeLessThan(12);
      expect(end.top - bar.bottom).withContext(label.textContent!).toBeGreaterThan(0);
      expect(end.top - bar.bottom).withContext(label.textContent!).toBeLessThan(8);
    });
  });

  it('shows the failure when no dashboard comes, and keeps a shown report when a reload fails', async () => {
    await render();
    cache.fail('Teller credentials not configured');
    await render();
    expect(texts('[role=alert] h2')).toEqual(["Couldn't load reports"]);
    expect(texts('[role=alert] p')).toEqual(['Teller credentials not configured']);

    cache.publish(DASHBOARD);
    await render();
    cache.fail('bank timeout');
    await render();
    expect(root.querySelector('[role=alert]')).toBeNull();
    expect(root.querySelectorAll('.stat-card').length).toBe(4);
  });

  it('makes the rows of a long history in slices, a failed reload meanwhile keeping the loader, then the report', async () => {
    await render();
    const older = Array.from({ length: 60_000 }, (_, i) => dashboardTx({ id: `old${i}`, date: '2025-01-05', amount: '-1', description: 'Store' }));
    cache.publish({ ...DASHBOARD, transactions: [...DASHBOARD.transactions, ...older] });
    cache.fail('bank timeout');
    await render();
    expect(root.querySelector('[role=alert]')).toBeNull();
    for (let i = 0; i < 200 && root.querySelector('wexo-loader'); i++) await render();
    expect(root.querySelector('[role=alert]')).toBeNull();
    expect(texts('.stat-value')).toEqual(['$2,000.00', '$200.00', '$1,800.00', '90.0%']);
    expect(texts('.period-select option')).toContain('2025');
  });

  it('keeps analyses open across periods and shows no budget without one', async () => {
    cache.publish(DASHBOARD);
    await render();
    const head = () => root.querySelector<HTMLButtonElement>('[data-section=budget] .analysis-head')!;
    expect(head().getAttribute('aria-expanded')).toBe('false');
    head().click();
    await render();
    fixture.componentInstance.choosePeriod('last-3');
    await render();
    expect(head().getAttribute('aria-expanded')).toBe('true');
    expect(texts('[data-section=budget] .none')).toEqual(['No budget set for current month']);
  });

  it('says under the anomalies how many flagged charges and fees the analysis left out', async () => {
    cache.publish(DASHBOARD);
    await render();
    const flagged = { date: '2026-03-04', description: 'ODD SHOP', amount: '-$1,250.00', reason: 'Unusually large' };
    const fee = { date: '2026-03-05', description: 'ATM FEE', amount: '$3.50', fee_type: 'ATM Fee' };
    cache.analysis.next({
      suspicious: { suspicious_transactions: [flagged], count: 81, more_count: 80 },
      fees: { fees: [fee], summary: { count: 2 }, more_count: 1 },
    });
    await render();
    root.querySelector<HTMLButtonElement>('[data-section=anomalies] .analysis-head')!.click();
    await render();
    expect(texts('[data-section=anomalies] .more-line')).toEqual(['And 80 more flagged charges', 'And 1 more fee']);

    // A complete list says nothing more.
    cache.analysis.next({ suspicious: { suspicious_transactions: [flagged], count: 1, more_count: 0 }, fees: { fees: [fee] } });
    await render();
    expect(texts('[data-section=anomalies] td').length).toBe(8);
    expect(texts('[data-section=anomalies] .more-line')).toEqual([]);
  });

  const toastTexts = () => TestBed.inject(ToastService).toasts().map((t) => [t.kind, t.message]);

  // The newest rows end in December, which may be missing rows.
  const NEWEST: Dashboard = {
    ...DASHBOARD,
    transactions: [...DASHBOARD.transactions.slice(0, 4), dashboardTx({ id: 'dec', date: '2025-12-31', amount: '-7', description: 'Store' })],
  };
  const OLDER = dashboardTx({ id: 'old', date: '2024-05-01', amount: '-40', description: 'Store' });
  const waitForReport = async () => {
    for (let i = 0; i < 20 && root.querySelector('wexo-loader'); i++) await render();
  };

  it('shows a recent period from the newest rows with every stored year, and asks for the whole list only for a period past them', async () => {
    cache.months = () => Promise.resolve(['2024-05', '2025-12', '2026-02', '2026-03']);
    cache.publishNewest(NEWEST);
    await render();
    await waitForReport();
    expect(texts('.stat-value')).toEqual(['$2,000.00', '$200.00', '$1,800.00', '90.0%']);
    expect(texts('.period-select option')).toEqual(['This Month', 'Last Month', 'Last 3 Months', 'Last 6 Months', '2026', '2025', '2024', 'All Time']);
    fixture.componentInstance.choosePeriod('last-month');
    await render();
    expect(texts('.summary-row dd')[0]).toBe('1');
    expect(cache.wholeAsked).toBe(0);

    fixture.componentInstance.choosePeriod('all');
    await render();
    expect(root.querySelector('wexo-loader')).not.toBeNull();
    expect(cache.wholeAsked).toBe(1);
    cache.publish({ ...NEWEST, transactions: [...NEWEST.transactions, OLDER] });
    await render();
    await waitForReport();
    expect(texts('.summary-row dd')[0]).toBe('6');
    expect(cache.wholeAsked).toBe(1);
  });

  it('goes back to the period shown when the whole list it waits for fails, saying why', async () => {
    cache.publishNewest(NEWEST);
    await render();
    await waitForReport();
    fixture.componentInstance.choosePeriod('year-2026');
    await render();
    expect(root.querySelector('wexo-loader')).not.toBeNull();
    cache.wholeListError.next('store locked');
    await render();
    expect(root.querySelector('wexo-loader')).toBeNull();
    expect((root.querySelector('.period-select') as HTMLSelectElement).value).toBe('this-month');
    expect(texts('.stat-value')[0]).toBe('$2,000.00');
    expect(toastTexts()).toEqual([['error', "Couldn't load every transaction: store locked"]]);
  });

  it('asks for the whole list when the stored months cannot be read, showing the newest rows meanwhile', async () => {
    spyOn(console, 'warn');
    cache.months = () => Promise.reject('store locked');
    cache.publishNewest(NEWEST);
    await render();
    await waitForReport();
    expect(texts('.stat-value')[0]).toBe('$2,000.00');
    expect(cache.wholeAsked).toBe(1);
    cache.publish({ ...NEWEST, transactions: [...NEWEST.transactions, OLDER] });
    await render();
    await waitForReport();
    expect(texts('.period-select option')).toContain('2024');
  });


  it('writes nothing when the save dialog is cancelled, and the workbook where it is saved, saying where', async () => {
    cache.publish(DASHBOARD);
    await render();
    desktop.invoke.and.resolveTo(null as never);
    await fixture.componentInstance.exportReport();
    expect(desktop.invoke.calls.allArgs().map(([cmd]) => cmd)).toEqual(['plugin:dialog|save']);
    expect(desktop.invoke.calls.argsFor(0)[1]).toEqual({
      options: { defaultPath: jasmine.stringMatching(/^Wexo_Report_this-month_2026-03-1\d\.xlsx$/), filters: [{ name: 'Excel', extensions: ['xlsx'] }] },
    });

    desktop.invoke.calls.reset();
    desktop.invoke.and.callFake(((cmd: string) => Promise.resolve(cmd === 'plugin:dialog|save' ? '/home/u/Downloads/r.xlsx' : { status: 'saved' })) as never);
    await fixture.componentInstance.exportReport();
    const [cmd, args] = desktop.invoke.calls.mostRecent().args as [string, { path: string; data_base64: string }];
    expect(cmd).toBe('export_file_binary');
    expect(args.path).toBe('/home/u/Downloads/r.xlsx');
    const book = read(args.data_base64, { type: 'base64' });
    expect(book.SheetNames).toEqual(['Summary', 'Transactions']);
    expect(book.Sheets['Transactions']['!ref']).toBe('A1:E4');
    expect(toastTexts()).toEqual([['success', 'Saved r.xlsx to /home/u/Downloads']]);

    TestBed.inject(ToastService).clear();
    spyOn(console, 'error');
    desktop.invoke.and.callFake(((cmd: string) =>
      cmd === 'plugin:dialog|save' ? Promise.resolve('/home/u/Downloads/r.xlsx') : Promise.reject('Failed to write file: Permission denied')) as never);
    await fixture.componentInstance.exportReport();
    expect(toastTexts()).toEqual([['error', 'Could not save r.xlsx: Failed to write file: Permission denied']]);
    expect(fixture.componentInstance.exporting()).toBeFalse();
  });
});
