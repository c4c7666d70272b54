import { ComponentFixture, TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { BehaviorSubject } from 'rxjs';

import { BankLinkService } from '../connections/bank-link.service';
import { BudgetCacheService } from '../core/finance/budget-cache.service';
import { Dashboard } from '../core/finance/finance-results';
import { TransactionService } from '../core/finance/transaction.service';
import { ManualAccount } from '../core/native/commands';
import { DesktopService } from '../core/native/desktop.service';
import { MerchantIconService } from '../shared/merchant-icon/merchant-icon.service';
import { BudgetAccounts } from './accounts';

const DASHBOARD: Dashboard = {
  accounts: [
    { id: 'a1', name: 'Checking', type: 'depository', subtype: 'checking', last_four: '1111', institution: 'Chase', enrollment_id: 'e1', balance_available: '1200.5', balance_ledger: '1300' },
    { id: 'a2', name: 'Card', type: 'credit', subtype: 'credit_card', last_four: '2222', institution: 'Citi', enrollment_id: 'e2', balance_available: null, balance_ledger: '300' },
  ],
  transactions: [],
  failed_accounts: [{ id: 'a2', name: 'Card', last_four: '2222', institution: 'Citi', error: 'timeout' }],
};

class FakeCache {
  readonly dashboard = new BehaviorSubject<Dashboard | null>(null);
  readonly error = new BehaviorSubject('');
  readonly loadingFlag = new BehaviorSubject(false);
  readonly loaded = new BehaviorSubject(false);
  readonly accountsDashboard$ = this.dashboard.asObservable();
  readonly dashboardError$ = this.error.asObservable();
  readonly dashboardLoading$ = this.loadingFlag.asObservable();
  readonly loaded$ = this.loaded.asObservable();
  fetches = 0;
  purges = 0;
  answer: () => void = () => {
    this.dashboard.next(DASHBOARD);
    this.loaded.next(true);
  };
  async fetchDashboard(): Promise<void> {
    this.fetches += 1;
    this.loadingFlag.next(true);
    this.answer();
    this.loadingFlag.next(false);
  }
  refreshAll(): Promise<void> {
    return this.fetchDashboard();
  }
  purgeAllCaches(): void {
    this.purges += 1;
    this.dashboard.next(null);
  }
}

describe('app-budget-accounts', () => {
  let cache: FakeCache;
  let desktop: jasmine.SpyObj<DesktopService>;
  let banks: jasmine.SpyObj<BankLinkService>;
  let transactions: jasmine.SpyObj<TransactionService>;
  let fixture: ComponentFixture<BudgetAccounts>;
  let root: HTMLElement;

  beforeEach(() => {
    cache = new FakeCache();
    desktop = jasmine.createSpyObj<DesktopService>('DesktopService', ['invoke']);
    desktop.invoke.and.callFake(((cmd: string) => {
      if (cmd === 'teller_networth_timeline') return Promise.resolve({ timeline: [{ month: '2020-01', net_worth: 450 }] });
      if (cmd === 'teller_networth_timeline_daily') return Promise.resolve({ timeline: [] });
      return Promise.reject('Command vault_sync_status not found');
    }) as never);
    banks = jasmine.createSpyObj<BankLinkService>('BankLinkService', ['onEnrollmentComplete', 'removeEnrollment']);
    banks.onEnrollmentComplete.and.resolveTo(() => undefined);
    transactions = jasmine.createSpyObj<TransactionService>('TransactionService', ['manualAccountsList']);
    transactions.manualAccountsList.and.resolveTo({ ok: true, accounts: [] });
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: BudgetCacheService, useValue: cache },
        { provide: DesktopService, useValue: desktop },
        { provide: BankLinkService, useValue: banks },
        { provide: TransactionService, useValue: transactions },
        {
          provide: MerchantIconService,
          useValue: { init: () => Promise.resolve(), resolveIcon: () => ({ iconUrl: '' }), defaultIcon: '/merchant-icons/default.svg' },
        },
      ],
    });
  });

  afterEach(() => fixture?.destroy());

  async function open(): Promise<void> {
    fixture = TestBed.createComponent(BudgetAccounts);
    root = fixture.nativeElement as HTMLElement;
    await loaderGone();
    fixture.detectChanges();
  }

  /** The loader stays at least 500 ms once shown (longer on a busy machine); the tests look past it. */
  async function loaderGone(): Promise<void> {
    await new Promise((resolve) => setTimeout(resolve));
    const screen = fixture.componentInstance;
    while (screen.loading() || screen.removingEnrollment()) await new Promise((resolve) => setTimeout(resolve, 20));
  }

  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();

  it('fetches a missing dashboard and shows totals, groups, the failed-account banner and the timeline', async () => {
    await open();
    expect(cache.fetches).toBe(1);
    expect([...root.querySelectorAll('.stat-value')].map(text)).toEqual(['$900.50', '$1,200.50', '$300.00']);
    expect([...root.querySelectorAll('.stat-sub')].map(text)).toEqual(['Assets - Liabilities', '1 accounts', '1 accounts']);
    expect([...root.querySelectorAll('.group-label')].map(text)).toEqual(['Cash', 'Credit']);
    expect([...root.querySelectorAll('.group-total')].map(text)).toEqual(['$1,200.50', '-$300.00']);
    expect([...root.querySelectorAll('.account-name')].map(text)).toEqual(['Chase - 1111', 'Citi - 2222']);
    expect(text(root.querySelector('.warning-banner .banner-text'))).toBe("1 account didn't load. Showing last known balance.");
    expect(desktop.invoke).toHaveBeenCalledWith('teller_networth_timeline', { months_back: 13 });
    expect(desktop.invoke).toHaveBeenCalledWith('teller_networth_timeline_daily', { days_back: 180 });
    // The stored month and this month: two points, a chart, and the change from 450 to 900.50.
    expect(root.querySelector('.starting-line')).toBeNull();
    expect(root.querySelector('apx-chart')).not.toBeNull();
    expect(text(root.querySelector('.badge'))).toBe('100.1%');
  });

  it('shows the starting line without stored history', async () => {
    desktop.invoke.and.callFake(((cmd: string) =>
      cmd.startsWith('teller_networth') ? Promise.resolve({ timeline: [] }) : Promise.reject('not found')) as never);
    await open();
    expect(text(root.querySelector('.starting-line h3'))).toBe('Day one — your starting line');
    expect(text(root.querySelector('.starting-value'))).toBe('$900.50');
    expect(root.querySelector('.badge')).toBeNull();
  });

  it('collapses a group and keeps it closed when a new dashboard comes', async () => {
    await open();
    root.querySelector<HTMLButtonElement>('[data-class="credit"] .group-head')!.click();
    fixture.detectChanges();
    cache.dashboard.next({ ...DASHBOARD, failed_accounts: [] });
    fixture.detectChanges();
    expect(root.querySelector('[data-class="credit"] table')).toBeNull();
    expect(root.querySelector('[data-class="cash"] table')).not.toBeNull();
    expect(root.querySelector('.warning-banner')).toBeNull();
  });

  it('keeps the accounts and shows the failure when a removal fails', async () => {
    banks.removeEnrollment.and.rejectWith(new Error('store locked'));
    const logged = spyOn(console, 'error');
    await open();
    root.querySelector<HTMLButtonElement>('[title="Remove connection"]')!.click();
    fixture.detectChanges();
    expect(text(root.querySelector('.dialog h2'))).toBe('Remove Connection');
    [...root.querySelectorAll<HTMLButtonElement>('.dialog button')].find((b) => text(b) === 'Remove')!.click();
    await loaderGone();
    fixture.detectChanges();
    expect(banks.removeEnrollment).toHaveBeenCalledWith('e1');
    expect(cache.purges).toBe(0);
    expect(logged).toHaveBeenCalledWith('[Accounts] Failed to remove enrollment:', jasmine.any(Error));
    expect(root.querySelector('.dialog')).toBeNull();
    expect(text(root.querySelector('.error-banner .banner-text'))).toBe('store locked');
    expect([...root.querySelectorAll('.account-name')].length).toBe(2);
  });

  it('removes a connection, forgets the caches and loads the dashboard again', async () => {
    banks.removeEnrollment.and.resolveTo({});
    await open();
    cache.answer = () => cache.dashboard.next({ accounts: [], transactions: [], failed_accounts: [] });
    root.querySelector<HTMLButtonElement>('[title="Remove connection"]')!.click();
    fixture.detectChanges();
    [...root.querySelectorAll<HTMLButtonElement>('.dialog button')].find((b) => text(b) === 'Remove')!.click();
    await loaderGone();
    fixture.detectChanges();
    expect(cache.purges).toBe(1);
    expect(cache.fetches).toBe(2);
    expect(text(root.querySelector('.state-card h2'))).toBe('No accounts connected');
  });

  it('lists imported and manual accounts in the totals, without an error when no bank was set up', async () => {
    const manual = (account_id: string, name: string, account_kind: string, current_value: number): { account: ManualAccount; history: [] } => ({
      account: { account_id, name, account_kind, current_value, currency: 'USD', valuation_source: 'manual', institution: '', notes: '', created_at: '', updated_at: '' },
      history: [],
    });
    transactions.manualAccountsList.and.resolveTo({
      ok: true,
      accounts: [manual('m1', 'Savings jar', 'asset_cash', 18500), manual('m2', 'Car loan', 'liability_loan', 4000)],
    });
    const imported = { type: 'depository', last_four: '', institution: 'CSV import', enrollment_id: '', balance_available: null, balance_ledger: null };
    cache.answer = () => {
      cache.dashboard.next({
        accounts: [
          { ...imported, id: 'import:Everyday Checking', name: 'Everyday Checking', subtype: 'checking' },
          { ...imported, id: 'import:Household Visa', name: 'Household Visa', type: 'credit', subtype: 'credit_card' },
        ],
        transactions: [],
        failed_accounts: [],
      });
      cache.error.next('Teller certificate not configured');
      cache.loaded.next(true);
    };
    await open();
    await new Promise((resolve) => setTimeout(resolve));
    fixture.detectChanges();
    expect(root.querySelector('.error-banner')).toBeNull();
    expect(root.querySelector('.error-card')).toBeNull();
    expect(text(root.querySelector('.invite-banner .banner-text'))).toContain('No bank is linked');
    expect([...root.querySelectorAll('.stat-value')].map(text)).toEqual(['$14,500.00', '$18,500.00', '$4,000.00']);
    expect([...root.querySelectorAll('.account-name')].map(text)).toEqual(
      jasmine.arrayWithExactContents(['Everyday Checking', 'Household Visa', 'Savings jar', 'Car loan']),
    );
  });

  it('shows the error card with Retry when the dashboard cannot load', async () => {
    cache.answer = () => cache.error.next('bank unreachable');
    await open();
    expect(text(root.querySelector('.error-card h2'))).toBe('Failed to load accounts');
    expect(text(root.querySelector('.error-card .error-text'))).toBe('bank unreachable');
    expect(root.querySelector('wexo-loader')).toBeNull();
  });

  it('ends the loader when a refresh fails over a dashboard already shown', async () => {
    await open();
    cache.answer = () => cache.error.next('timeout');
    [...root.querySelectorAll<HTMLButtonElement>('button')].find((b) => text(b) === 'Refresh')!.click();
    expect(fixture.componentInstance.loading()).toBeTrue();
    await loaderGone();
    fixture.detectChanges();
    expect(root.querySelector('wexo-loader')).toBeNull();
    expect(text(root.querySelector('.error-banner .banner-text'))).toBe('timeout');
  });
});
