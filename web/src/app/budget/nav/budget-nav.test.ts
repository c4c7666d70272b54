import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';
import { BehaviorSubject } from 'rxjs';

import { BankLinkService } from '../../connections/bank-link.service';
import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { totalBalance } from '../../core/finance/finance-getters';
import { Dashboard } from '../../core/finance/finance-results';
import { BudgetNav } from './budget-nav';

@Component({ selector: 'app-nav-host', imports: [BudgetNav], template: '<app-budget-nav />' })
class Host {}

const DASHBOARD: Dashboard = {
  accounts: [
    { id: 'a1', name: 'Checking', type: 'depository', subtype: 'checking', last_four: '1111', institution: 'Browser Bank', enrollment_id: 'e', balance_available: '1200.5', balance_ledger: '1300' },
    { id: 'a2', name: 'Card', type: 'credit', subtype: 'credit_card', last_four: '2222', institution: 'Citibank', enrollment_id: 'e', balance_available: null, balance_ledger: '300' },
    { id: 'a3', name: 'Overdrawn', type: 'depository', subtype: 'checking', last_four: '3333', institution: 'Chase', enrollment_id: 'f', balance_available: '-40', balance_ledger: null },
    { id: 'a4', name: 'New', type: 'depository', subtype: 'savings', last_four: '4444', institution: 'Ally', enrollment_id: 'g', balance_available: null, balance_ledger: null },
  ],
  transactions: [],
  failed_accounts: [],
};

class FakeCache {
  readonly dashboard = new BehaviorSubject<Dashboard | null>(null);
  readonly accountsDashboard$ = this.dashboard.asObservable();
  getTotalBalance(): number {
    return totalBalance(this.dashboard.value);
  }
}

describe('app-budget-nav', () => {
  let cache: FakeCache;
  let banks: jasmine.SpyObj<BankLinkService>;
  let harness: RouterTestingHarness;
  let root: HTMLElement;

  async function open(url: string, routes = [{ path: 'wexo-budget/reports', component: Host }]): Promise<void> {
    cache = new FakeCache();
    banks = jasmine.createSpyObj<BankLinkService>('BankLinkService', ['startConnect']);
    banks.startConnect.and.rejectWith('no credentials');
    TestBed.configureTestingModule({
      providers: [
        provideRouter([
          { path: 'host', component: Host },
          { path: 'wexo-budget/transactions', component: Host },
          ...routes,
        ]),
        { provide: BudgetCacheService, useValue: cache },
        { provide: BankLinkService, useValue: banks },
      ],
    });
    harness = await RouterTestingHarness.create();
    await harness.navigateByUrl(url);
    root = harness.fixture.nativeElement as HTMLElement;
    harness.detectChanges();
  }

  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const collapseButton = () => root.querySelector<HTMLButtonElement>('.collapse-button')!;
  const accountRows = () => [...root.querySelectorAll('.account')];

  it('shows "--" for the total and no rows before any dashboard', async () => {
    await open('/host');
    expect(text(root.querySelector('.total-balance'))).toBe('--');
    expect(accountRows().length).toBe(0);
  });

  it('lists each account with its label and balance, negatives in red, and the total with debts negative', async () => {
    await open('/host');
    cache.dashboard.next(DASHBOARD);
    harness.detectChanges();
    expect(accountRows().map((row) => [text(row.querySelector('.account-label')), text(row.querySelector('.balance'))])).toEqual([
      ['Brow ···1111', '$1,200.50'],
      ['Citi ···2222', '$300.00'],
      ['Chas ···3333', '-$40.00'],
      ['Ally ···4444', '--'],
    ]);
    expect(accountRows().map((row) => row.querySelector('.balance')!.classList.contains('negative'))).toEqual([false, false, true, false]);
    // 1200.50 − 300 − 40
    expect(text(root.querySelector('.total-balance'))).toBe('$860.50');
    expect(root.querySelector('.total-balance')!.classList.contains('negative')).toBeFalse();
  });

  it('shows "--" for the total when no account has a balance', async () => {
    await open('/host');
    cache.dashboard.next({ ...DASHBOARD, accounts: [DASHBOARD.accounts[3]] });
    harness.detectChanges();
    expect(text(root.querySelector('.total-balance'))).toBe('--');
  });

  it('links each account to its transactions', async () => {
    await open('/host');
    cache.dashboard.next(DASHBOARD);
    harness.detectChanges();
    expect(accountRows()[1].getAttribute('href')).toBe('/wexo-budget/transactions?account=a2');
    (accountRows()[1] as HTMLAnchorElement).click();
    await harness.fixture.whenStable();
    expect(TestBed.inject(Router).url).toBe('/wexo-budget/transactions?account=a2');
  });

  it('shows only the items whose screen exists, marking the one the address is in', async () => {
    await open('/wexo-budget/reports');
    const items = [...root.querySelectorAll('.item')];
    expect(items.map(text)).toEqual(['Reports']);
    expect(items[0].classList.contains('active')).toBeTrue();
    expect(items[0].getAttribute('aria-current')).toBe('page');

    TestBed.resetTestingModule();
    await open('/host', [{ path: 'wexo-budget/rollover', component: Host }]);
    const rollover = [...root.querySelectorAll('.item')];
    expect(rollover.map(text)).toEqual(['Rollover']);
    expect(rollover[0].classList.contains('active')).toBeFalse();
    expect(rollover[0].getAttribute('aria-current')).toBeNull();
  });

  it('collapses to icons with tooltips and expands again', async () => {
    await open('/wexo-budget/reports');
    cache.dashboard.next(DASHBOARD);
    harness.detectChanges();
    expect(collapseButton().getAttribute('aria-label')).toBe('Collapse budget nav');
    expect(text(root.querySelector('.heading'))).toBe('Budget');

    collapseButton().click();
    harness.detectChanges();
    expect(collapseButton().getAttribute('aria-label')).toBe('Expand budget nav');
    expect(root.querySelector('.budget-nav')!.classList.contains('collapsed')).toBeTrue();
    expect(root.querySelector('.heading')).toBeNull();
    expect(root.querySelector('.accounts')).toBeNull();
    const item = root.querySelector('.item')!;
    expect(text(item)).toBe('');
    expect(item.getAttribute('title')).toBe('Reports');

    collapseButton().click();
    harness.detectChanges();
    expect(collapseButton().getAttribute('aria-label')).toBe('Collapse budget nav');
    expect(accountRows().length).toBe(4);
    expect(root.querySelector('.item')!.getAttribute('title')).toBeNull();
  });

  it('starts the bank link from " Add account " and ignores its failure', async () => {
    await open('/host');
    const button = [...root.querySelectorAll('button')].find((b) => text(b) === 'Add account')!;
    button.click();
    await harness.fixture.whenStable();
    expect(banks.startConnect).toHaveBeenCalledTimes(1);
  });
});
