import { ComponentFixture, TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';
import { BehaviorSubject } from 'rxjs';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { Dashboard, DashboardTransaction } from '../../core/finance/finance-results';
import { DesktopService } from '../../core/native/desktop.service';
import { BudgetTransactions, EXPLAIN_FAILED, ROW_HEIGHT } from './budget-transactions';

function tx(id: string, account_id: string, amount: string, description: string, category: string): DashboardTransaction {
  return { id, account_id, amount, date: '2026-11-01', description, category, status: id === 't3' ? 'pending' : 'posted', counterparty_name: '' };
}

const DASHBOARD: Dashboard = {
  accounts: [
    { id: 'a1', name: 'Checking', type: 'depository', subtype: 'checking', last_four: '1111', institution: 'Chase', enrollment_id: 'e', balance_available: '10', balance_ledger: '10' },
    { id: 'a2', name: 'Card', type: 'credit', subtype: 'credit_card', last_four: '2222', institution: 'Citibank', enrollment_id: 'e', balance_available: null, balance_ledger: '5' },
  ],
  transactions: [
    tx('t1', 'a1', '-12.5', 'Daily Grind Coffee', 'Food & Dining'),
    tx('t2', 'a1', '12.5', 'Refund', ''),
    tx('t3', 'a2', '-30', 'Corner Shop', 'Shopping'),
  ],
  failed_accounts: [],
};

class FakeCache {
  readonly dashboard = new BehaviorSubject<Dashboard | null>(null);
  readonly error = new BehaviorSubject('');
  readonly loadingFlag = new BehaviorSubject(false);
  readonly dashboard$ = this.dashboard.asObservable();
  readonly firstRows = new BehaviorSubject<Dashboard | null>(null);
  readonly firstRows$ = this.firstRows.asObservable();
  readonly dashboardError$ = this.error.asObservable();
  readonly dashboardLoading$ = this.loadingFlag.asObservable();
  fetches = 0;
  next: () => void = () => this.dashboard.next(DASHBOARD);
  fetchDashboard(): Promise<void> {
    this.fetches += 1;
    this.next();
    return Promise.resolve();
  }
}

describe('app-budget-transactions', () => {
  let cache: FakeCache;
  let desktop: jasmine.SpyObj<DesktopService>;
  let harness: RouterTestingHarness;
  let screen: BudgetTransactions;
  let root: HTMLElement;

  async function open(url: string, setup: (c: FakeCache) => void = () => undefined): Promise<void> {
    cache = new FakeCache();
    setup(cache);
    desktop = jasmine.createSpyObj<DesktopService>('DesktopService', ['invoke']);
    TestBed.configureTestingModule({
      providers: [
        provideRouter([{ path: 'list', component: BudgetTransactions }]),
        { provide: BudgetCacheService, useValue: cache },
        { provide: DesktopService, useValue: desktop },
      ],
    });
    harness = await RouterTestingHarness.create();
    screen = await harness.navigateByUrl(url, BudgetTransactions);
    root = harness.fixture.nativeElement as HTMLElement;
    await settle();
  }

  /** The loader's rotating texts keep a timer running, so settling waits one macrotask, not for stability. */
  async function settle(): Promise<void> {
    harness.detectChanges();
    await new Promise((resolve) => setTimeout(resolve));
    harness.detectChanges();
  }

  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const column = (index: number) => [...root.querySelectorAll('tbody tr.tx')].map((tr) => text(tr.children[index]));

  it('fetches a missing dashboard once and shows its rows as the list writes them', async () => {
    await open('/list');
    expect(cache.fetches).toBe(1);
    expect(screen.loading()).toBeFalse();
    expect(column(0)).toEqual(['11/01/2026', '11/01/2026', '11/01/2026']);
    expect(column(2)).toEqual(['Food & Dining', 'Uncategorized', 'Shopping']);
    expect(column(3)).toEqual(['$12.50', '+$12.50', '$30.00']);
    const amounts = root.querySelectorAll('tbody td.amount');
    expect([...amounts].map((cell) => cell.classList.contains('incoming'))).toEqual([false, true, false]);
    expect([...root.querySelectorAll('tbody .status')].map((s) => s.classList.contains('posted'))).toEqual([true, true, false]);
    expect(text(root.querySelector('.count'))).toBe('Showing 3 of 3 transactions');
    expect([...root.querySelectorAll('select[aria-label="Account"] option')].map(text)).toEqual([
      'All Accounts',
      'Chas ...1111',
      'Citi ...2222',
    ]);
  });

  it('does not fetch while a dashboard loads, and shows the loader until one comes', async () => {
    await open('/list', (c) => c.loadingFlag.next(true));
    expect(cache.fetches).toBe(0);
    expect(root.querySelector('wexo-loader')).not.toBeNull();
    cache.dashboard.next(DASHBOARD);
    await settle();
    expect(root.querySelector('wexo-loader')).toBeNull();
    expect(column(1).length).toBe(3);
  });

  it('shows the newest rows while the whole list loads, without a count, then the whole list', async () => {
    await open('/list', (c) => c.loadingFlag.next(true));
    cache.firstRows.next({ ...DASHBOARD, transactions: DASHBOARD.transactions.slice(0, 1) });
    await settle();
    expect(root.querySelector('wexo-loader')).toBeNull();
    expect(column(1).length).toBe(1);
    expect(text(root.querySelector('.count'))).toBe('Showing the newest transactions while the rest load…');
    cache.dashboard.next(DASHBOARD);
    await settle();
    expect(column(1).length).toBe(3);
    expect(text(root.querySelector('.count'))).toBe('Showing 3 of 3 transactions');
  });

  it('keeps the newest rows on screen when the bank cannot be asked while the rest of the stored list comes', async () => {
    await open('/list', (c) => c.loadingFlag.next(true));
    cache.firstRows.next({ ...DASHBOARD, transactions: DASHBOARD.transactions.slice(0, 1) });
    await settle();
    cache.error.next('Teller certificate not configured');
    await settle();
    expect(column(1).length).toBe(1);
    expect(root.textContent).not.toContain('Teller certificate not configured');
    cache.dashboard.next(DASHBOARD);
    await settle();
    expect(column(1).length).toBe(3);
  });

  it('follows the account in the address, and the selector rewrites the address', async () => {
    await open('/list?account=a2');
    expect(column(1).map((d) => d.replace(/ Explain$/, ''))).toEqual(['Corner Shop']);
    expect(root.querySelector<HTMLSelectElement>('select[aria-label="Account"]')!.value).toBe('a2');
    const select = root.querySelector<HTMLSelectElement>('select[aria-label="Account"]')!;
    select.value = '';
    select.dispatchEvent(new Event('change'));
    await settle();
    expect(TestBed.inject(Router).url).toBe('/list');
    expect(column(1).length).toBe(3);
    select.value = 'a1';
    select.dispatchEvent(new Event('change'));
    await settle();
    expect(TestBed.inject(Router).url).toBe('/list?account=a1');
    expect(text(root.querySelector('.count'))).toBe('Showing 2 of 3 transactions');
  });

  it('keeps the rows of a held dashboard when a refresh fails, and shows the error once none is held', async () => {
    await open('/list', (c) => c.dashboard.next(DASHBOARD));
    cache.error.next('Teller certificate not configured');
    await settle();
    expect(root.querySelector('.empty')).toBeNull();
    expect(text(root.querySelector('.count'))).toBe('Showing 3 of 3 transactions');

    cache.dashboard.next(null);
    cache.error.next('Teller certificate not configured');
    await settle();
    expect(text(root.querySelector('.empty'))).toBe('Error: Teller certificate not configured');
  });

  it('says which empty state it is: an error, no transactions, or none matching', async () => {
    await open('/list', (c) => (c.next = () => c.error.next('Command teller_get_dashboard not found')));
    expect(screen.loading()).toBeFalse();
    expect(text(root.querySelector('.empty'))).toBe('Error: Command teller_get_dashboard not found');

    cache.dashboard.next({ ...DASHBOARD, transactions: [] });
    await settle();
    expect(text(root.querySelector('.empty'))).toBe('No transactions yet');
    expect(root.querySelector('.count')).toBeNull();

    cache.dashboard.next(DASHBOARD);
    await settle();
    const search = root.querySelector<HTMLInputElement>('input[placeholder="Search transactions..."]')!;
    search.value = 'nothing like this';
    search.dispatchEvent(new Event('input'));
    await settle();
    expect(text(root.querySelector('.empty'))).toBe('No matching transactions');
    expect(text(root.querySelector('.count'))).toBe('Showing 0 of 3 transactions');
  });

  it('explains a row once, hides it on the second press, and says so when the host fails', async () => {
    await open('/list');
    let release!: (value: { explanation: string }) => void;
    desktop.invoke.and.returnValue(new Promise((resolve) => (release = resolve)) as never);
    const explainButton = (i: number) => root.querySelectorAll<HTMLButtonElement>('tbody button.explain')[i];
    explainButton(0).click();
    await settle();
    expect(explainButton(0).disabled).toBeTrue();
    release({ explanation: 'A coffee shop purchase.' });
    await settle();
    expect(desktop.invoke).toHaveBeenCalledOnceWith('teller_explain_transaction' as never, {
      description: 'Daily Grind Coffee',
      amount: '-12.5',
    } as never);
    expect(text(root.querySelector('tbody .explanation'))).toBe('A coffee shop purchase.');
    expect(text(explainButton(0))).toBe('Hide');
    explainButton(0).click();
    await settle();
    expect(root.querySelector('tbody .explanation')).toBeNull();
    expect(desktop.invoke).toHaveBeenCalledTimes(1);

    desktop.invoke.and.rejectWith('model unreachable');
    explainButton(1).click();
    await settle();
    const explanations = [...root.querySelectorAll('tbody tr.explanation-line')];
    expect(explanations.map(text)).toEqual([EXPLAIN_FAILED]);
    // The explanation is the line right under its row.
    expect(explanations[0].previousElementSibling).toBe(root.querySelectorAll('tbody tr.tx')[1]);
    expect(explainButton(1).disabled).toBeFalse();
  });

  it('draws only a window of a long list, and the rows under the scroll position', async () => {
    const many = Array.from({ length: 5000 }, (_, i) => tx(`n${i}`, 'a1', '-1', `Shop ${i}`, 'Shopping'));
    await open('/list', (c) => (c.next = () => c.dashboard.next({ ...DASHBOARD, transactions: many })));
    expect(text(root.querySelector('.count'))).toBe('Showing 5000 of 5000 transactions');
    const drawn = () => column(1).map((d) => d.replace(/ Explain$/, ''));
    expect(drawn()[0]).toBe('Shop 0');
    expect(drawn().length).toBeGreaterThan(5);
    expect(drawn().length).toBeLessThan(60);

    const viewport = root.querySelector<HTMLElement>('.list-viewport')!;
    expect(viewport.scrollHeight).toBeGreaterThan(5000 * ROW_HEIGHT);
    viewport.scrollTop = 2500 * ROW_HEIGHT;
    viewport.dispatchEvent(new Event('scroll'));
    await settle();
    expect(drawn()).toContain('Shop 2500');
    expect(drawn()).not.toContain('Shop 0');
    expect(drawn().length).toBeLessThan(60);

    viewport.scrollTop = viewport.scrollHeight;
    viewport.dispatchEvent(new Event('scroll'));
    await settle();
    expect(drawn().at(-1)).toBe('Shop 4999');
  });
});
