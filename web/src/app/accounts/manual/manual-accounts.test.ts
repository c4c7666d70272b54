import { ComponentFixture, TestBed } from '@angular/core/testing';

import { TransactionService } from '../../core/finance/transaction.service';
import { ManualAccount } from '../../core/native/commands';
import { ToastService } from '../../shared/toast/toast.service';
import { ManualAccounts } from './manual-accounts';
import { flattenAccounts, manualStatCards, updatedLabel } from './manual-account-list';

function account(account_id: string, name: string, account_kind: string, current_value: number): ManualAccount {
  return {
    account_id,
    name,
    account_kind,
    current_value,
    currency: 'USD',
    valuation_source: 'manual',
    institution: account_id === 'cash' ? 'Credit Union' : '',
    notes: '',
    created_at: '2026-12-01 10:00:00',
    updated_at: '2026-12-14 18:30:00',
  };
}

const CASH = account('cash', 'Rainy Day Fund', 'asset_cash', 1000);
const LOAN = account('loan', 'Car Loan', 'liability_loan', 1500);
const HISTORY = [
  { id: 'h2', account_id: 'cash', value: 1000, effective_date: '2026-12-01', date: '2026-12-01', source: 'manual' },
  { id: 'h1', account_id: 'cash', value: 800, effective_date: '2026-11-01', date: '2026-11-01', source: 'manual' },
];

describe('manual account list', () => {
  it('adds assets, takes liabilities away and counts both', () => {
    const cards = manualStatCards(flattenAccounts([{ account: CASH, history: [] }, { account: LOAN, history: [] }]));
    expect(cards.map((c) => [c.label, c.value, c.sub, c.negative])).toEqual([
      ['Net Worth', -500, '2 accounts', true],
      ['Total Assets', 1000, '1 accounts', false],
      ['Total Liabilities', 1500, '1 accounts', true],
    ]);
    // A kind that does not begin with "asset" is a liability; a missing value counts 0.
    const odd = manualStatCards(flattenAccounts([{ ...CASH, account_kind: 'credit', current_value: undefined as never }]));
    expect(odd.map((c) => c.value)).toEqual([0, 0, 0]);
    expect(odd[2].sub).toBe('1 accounts');
  });

  it('reads the store time texts as UTC and leaves unreadable ones as they are', () => {
    expect(updatedLabel('2026-12-15 03:00:00')).toBe('Dec 14, 2026'); // 7 PM the day before in Los Angeles
    expect(updatedLabel('2026-12-14T18:30:00Z')).toBe('Dec 14, 2026');
    expect(updatedLabel('yesterday')).toBe('yesterday');
  });
});

describe('app-manual-accounts', () => {
  let service: jasmine.SpyObj<TransactionService>;
  let toasts: jasmine.SpyObj<ToastService>;
  let fixture: ComponentFixture<ManualAccounts>;
  let root: HTMLElement;
  let listed: unknown[];

  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const all = (selector: string) => [...root.querySelectorAll(selector)];
  const button = (label: string, within: ParentNode = root) =>
    [...within.querySelectorAll('button')].find((b) => text(b) === label) as HTMLButtonElement;
  const card = (name: string) => all('.account-card').find((c) => text(c.querySelector('.account-name')) === name)!;

  async function settle(): Promise<void> {
    fixture.detectChanges();
    for (let i = 0; i < 3; i++) await new Promise((resolve) => setTimeout(resolve));
    fixture.detectChanges();
  }

  function type(selector: string, value: string, within: ParentNode = root): void {
    const input = within.querySelector<HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement>(selector)!;
    input.value = value;
    input.dispatchEvent(new Event(input instanceof HTMLSelectElement ? 'change' : 'input'));
    fixture.detectChanges();
  }

  beforeEach(async () => {
    listed = [{ account: CASH, history: HISTORY }, LOAN];
    service = jasmine.createSpyObj<TransactionService>('TransactionService', [
      'manualAccountsList',
      'manualAccountsUpsert',
      'manualAccountsDelete',
      'manualAccountsHistoryAdd',
    ]);
    service.manualAccountsList.and.callFake((() => Promise.resolve({ ok: true, accounts: listed })) as never);
    service.manualAccountsUpsert.and.resolveTo({ ok: true, account_id: 'new' });
    service.manualAccountsDelete.and.resolveTo({ ok: true, account_id: 'loan' });
    service.manualAccountsHistoryAdd.and.resolveTo({ ok: true, id: 'h3', account_id: 'cash', value: 1, effective_date: '' });
    toasts = jasmine.createSpyObj<ToastService>('ToastService', ['success', 'error']);
    TestBed.configureTestingModule({
      providers: [
        { provide: TransactionService, useValue: service },
        { provide: ToastService, useValue: toasts },
      ],
    });
    fixture = TestBed.createComponent(ManualAccounts);
    root = fixture.nativeElement as HTMLElement;
    await settle();
  });

  it('shows the totals and one card per account, a bare entry with an empty history', () => {
    expect(all('.stat-card').map((c) => [text(c.querySelector('.stat-label')), text(c.querySelector('.stat-value')), text(c.querySelector('.stat-sub'))])).toEqual([
      ['Net Worth', '-$500.00', '2 accounts'],
      ['Total Assets', '$1,000.00', '1 accounts'],
      ['Total Liabilities', '$1,500.00', '1 accounts'],
    ]);
    expect(text(card('Rainy Day Fund').querySelector('.kind-label'))).toBe('Cash / Savings (Asset)');
    expect(card('Rainy Day Fund').querySelector('.kind-icon.asset')).not.toBeNull();
    expect(card('Car Loan').querySelector('.kind-icon.liability')).not.toBeNull();
    expect(text(card('Rainy Day Fund').querySelector('.account-meta'))).toContain('Credit Union');
    expect(text(card('Car Loan').querySelector('.value'))).toBe('$1,500.00');
    expect(text(card('Car Loan').querySelector('.updated'))).toBe('Updated Dec 14, 2026');

    button('History', card('Rainy Day Fund')).click();
    fixture.detectChanges();
    expect(all('.history tbody tr').map((tr) => [...tr.querySelectorAll('td')].map(text))).toEqual([
      ['2026-12-01', '$1,000.00'],
      ['2026-11-01', '$800.00'],
    ]);
    expect(text(button('Hide', card('Rainy Day Fund')))).toBe('Hide');
    button('History', card('Car Loan')).click();
    fixture.detectChanges();
    expect(text(card('Car Loan').querySelector('.history'))).toContain('No history entries yet');
  });

  it('creates and updates accounts, and keeps the form open when the save is refused', async () => {
    button('Add Account').click();
    fixture.detectChanges();
    expect(text(root.querySelector('#account-form-title'))).toBe('New Account');
    type('#manual-name', 'Family Home');
    type('#manual-value', '450000');
    type('#manual-institution', 'Zillow');
    button('Create').click();
    await settle();
    expect(service.manualAccountsUpsert).toHaveBeenCalledWith({
      name: 'Family Home',
      account_kind: 'asset_property',
      current_value: 450000,
      institution: 'Zillow',
      notes: '',
    });
    expect(toasts.success).toHaveBeenCalledWith('Account added');
    expect(root.querySelector('.account-form')).toBeNull();
    expect(service.manualAccountsList).toHaveBeenCalledTimes(2);

    button('Edit', card('Car Loan')).click();
    fixture.detectChanges();
    expect(text(root.querySelector('#account-form-title'))).toBe('Edit Account');
    expect(root.querySelector<HTMLSelectElement>('#manual-kind')!.value).toBe('liability_loan');
    type('#manual-value', '1400');
    button('Update').click();
    await settle();
    expect(service.manualAccountsUpsert.calls.mostRecent().args[0]).toEqual({ ...LOAN, current_value: 1400 });
    expect(toasts.success).toHaveBeenCalledWith('Account updated');

    spyOn(console, 'error');
    service.manualAccountsUpsert.and.rejectWith('Account name is required');
    button('Add Account').click();
    fixture.detectChanges();
    button('Create').click();
    await settle();
    expect(toasts.error).toHaveBeenCalledWith('Failed to save account.');
    expect(console.error).toHaveBeenCalledWith('[ManualAccounts] Save failed:', 'Account name is required');
    expect(root.querySelector('.account-form')).not.toBeNull();
  });

  it('asks before deleting, deletes, and keeps the dialog when the delete fails', async () => {
    button('Delete', card('Car Loan')).click();
    fixture.detectChanges();
    const dialog = () => root.querySelector('[role="dialog"]');
    expect(text(dialog()!.querySelector('h2'))).toBe('Delete Account');
    expect(text(dialog()!.querySelector('p'))).toBe('Are you sure you want to delete "Car Loan"? This cannot be undone.');
    button('Cancel', dialog()!).click();
    fixture.detectChanges();
    expect(dialog()).toBeNull();

    spyOn(console, 'error');
    service.manualAccountsDelete.and.rejectWith('database is locked');
    button('Delete', card('Car Loan')).click();
    fixture.detectChanges();
    button('Delete', dialog()!).click();
    await settle();
    expect(toasts.error).toHaveBeenCalledWith('Failed to delete account.');
    expect(dialog()).not.toBeNull();

    service.manualAccountsDelete.and.resolveTo({ ok: true, account_id: 'loan' });
    listed = [{ account: CASH, history: HISTORY }];
    button('Delete', dialog()!).click();
    await settle();
    expect(service.manualAccountsDelete).toHaveBeenCalledWith('loan');
    expect(toasts.success).toHaveBeenCalledWith('Deleted Car Loan');
    expect(dialog()).toBeNull();
    expect(all('.account-card').length).toBe(1);
  });

  it('adds a valuation dated today by the local calendar, late in the evening too', async () => {
    jasmine.clock().install();
    try {
      jasmine.clock().mockDate(new Date(2026, 11, 31, 23, 45));
      button('History', card('Rainy Day Fund')).click();
      fixture.detectChanges();
      button('+ Add Valuation').click();
      fixture.detectChanges();
      expect(root.querySelector<HTMLInputElement>('#valuation-date-cash')!.value).toBe('2026-12-31');
    } finally {
      jasmine.clock().uninstall();
    }
    type('#valuation-value-cash', '1250.75');
    button('Add', card('Rainy Day Fund')).click();
    await settle();
    expect(service.manualAccountsHistoryAdd).toHaveBeenCalledWith('cash', 1250.75, '2026-12-31');
    expect(toasts.success).toHaveBeenCalledWith('Valuation added');
    // The card keeps its open panel and what was typed across the reload.
    expect(root.querySelector<HTMLInputElement>('#valuation-value-cash')!.valueAsNumber).toBe(1250.75);

    spyOn(console, 'error');
    service.manualAccountsHistoryAdd.and.rejectWith('effective_date must be YYYY-MM-DD');
    button('Add', card('Rainy Day Fund')).click();
    await settle();
    expect(toasts.error).toHaveBeenCalledWith('Failed to add valuation.');
  });

  it('shows the empty panel without accounts, and an error toast when the list cannot be read', async () => {
    listed = [];
    await fixture.componentInstance.load();
    fixture.detectChanges();
    expect(text(root.querySelector('.state-card h2'))).toBe('No manual accounts yet');
    expect(text(root.querySelector('.state-card'))).toContain('Add properties, vehicles, or other assets and liabilities');

    spyOn(console, 'error');
    service.manualAccountsList.and.rejectWith('no such table');
    await fixture.componentInstance.load();
    fixture.detectChanges();
    expect(toasts.error).toHaveBeenCalledWith('Failed to load manual accounts.');
    expect(console.error).toHaveBeenCalledWith('[ManualAccounts] Failed to load:', 'no such table');
  });
});
