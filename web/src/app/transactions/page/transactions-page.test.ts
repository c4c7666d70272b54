import { ComponentFixture, TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { BehaviorSubject } from 'rxjs';

import { BudgetCacheService, FIRST_ROWS } from '../../core/finance/budget-cache.service';
import { Dashboard, SmartAnalysis } from '../../core/finance/finance-results';
import { TransactionService } from '../../core/finance/transaction.service';
import { DesktopService } from '../../core/native/desktop.service';
import { MerchantIconService } from '../../shared/merchant-icon/merchant-icon.service';
import { ToastService } from '../../shared/toast/toast.service';
import { TransactionsPage } from './transactions-page';

const TAGS = [
  { tag_id: 'tg-trip', name: 'Trip', color: '#2563eb', kind: 'custom', created_at: '' },
  { tag_id: 'tg-work', name: 'Work', color: '#059669', kind: 'custom', created_at: '' },
];

function dashboardOf(count: number): Dashboard {
  const transactions = Array.from({ length: count }, (_, i) => ({
    id: `t${i}`,
    account_id: 'chk',
    amount: i % 3 === 0 ? '25.00' : '-30.00',
    date: `2026-${String(1 + (i % 12)).padStart(2, '0')}-${String(1 + (i % 28)).padStart(2, '0')}`,
    category: i % 2 ? 'Food' : 'Travel',
    description: `Merchant ${i}`,
    status: 'posted',
    counterparty_name: '',
  }));
  return {
    accounts: [{ id: 'chk', name: 'Checking', type: 'depository', subtype: 'checking', last_four: '1234', institution: 'Chase', enrollment_id: 'e', balance_available: null, balance_ledger: null }],
    transactions,
    failed_accounts: [],
  };
}

describe('app-transactions-page', () => {
  let dashboard: BehaviorSubject<Dashboard | null>;
  let dashboardLoading: BehaviorSubject<boolean>;
  let firstRows: BehaviorSubject<Dashboard | null>;
  let cache: {
    dashboard$: BehaviorSubject<Dashboard | null>;
    firstRows$: BehaviorSubject<Dashboard | null>;
    analysis$: BehaviorSubject<SmartAnalysis | null>;
    dashboardLoading$: BehaviorSubject<boolean>;
    fetchDashboard: jasmine.Spy;
  };
  let service: jasmine.SpyObj<TransactionService>;
  let desktop: jasmine.SpyObj<DesktopService>;
  let fixture: ComponentFixture<TransactionsPage>;
  let root: HTMLElement;
  let manifestReady: boolean;
  /** Every text that the page had resolved to a merchant's look. */
  let resolved: string[];
  /** The display name the stand-in resolver gives a description. */
  let looks: (name: string) => string;

  function create(): void {
    fixture = TestBed.createComponent(TransactionsPage);
    root = fixture.nativeElement as HTMLElement;
    document.body.appendChild(root);
    fixture.detectChanges();
  }

  async function settle(): Promise<void> {
    for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
    fixture.detectChanges();
    await fixture.whenStable();
    fixture.detectChanges();
  }

  const page = () => fixture.componentInstance;
  const text = (selector: string) => root.querySelector(selector)?.textContent?.replace(/\s+/g, ' ').trim() ?? '';
  const parts = (element: Element, selector: string) =>
    [...element.querySelectorAll(selector)].map((e) => e.textContent?.replace(/\s+/g, ' ').trim());
  const button = (label: string) =>
    [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === label || b.getAttribute('aria-label') === label) as HTMLButtonElement;

  beforeEach(() => {
    dashboard = new BehaviorSubject<Dashboard | null>(null);
    dashboardLoading = new BehaviorSubject(false);
    firstRows = new BehaviorSubject<Dashboard | null>(null);
    cache = {
      dashboard$: dashboard,
      firstRows$: firstRows,
      analysis$: new BehaviorSubject<SmartAnalysis | null>(null),
      dashboardLoading$: dashboardLoading,
      fetchDashboard: jasmine.createSpy('fetchDashboard').and.resolveTo(),
    };
    service = jasmine.createSpyObj<TransactionService>('TransactionService', ['tagsList', 'editStateGet', 'noteSet', 'tagsAdd', 'tagsRemove', 'splitSet', 'splitClear']);
    service.tagsList.and.resolveTo({ tags: TAGS });
    service.editStateGet.and.resolveTo({ tx_id: 't0', note: 'old note', tags: [{ tag_id: 'tg-work', name: 'Work', color: '#059669', kind: 'custom' }], splits: [] });
    service.noteSet.and.resolveTo({ ok: true, tx_id: 't0' });
    service.tagsAdd.and.resolveTo({ ok: true, tx_count: 1, tag_count: 1 });
    service.tagsRemove.and.resolveTo({ ok: true, tx_count: 1, tag_count: 1 });
    service.splitClear.and.resolveTo({ ok: true, tx_id: 't0' });
    desktop = jasmine.createSpyObj<DesktopService>('DesktopService', ['invoke']);
    desktop.invoke.and.callFake(((cmd: string) => {
      if (cmd === 'teller_explain_transaction') return Promise.resolve({ explanation: 'A card payment at a merchant.', parsed_company: '', clean_summary: '', source: 'rules' });
      return Promise.reject(new Error(`unexpected ${cmd}`));
    }) as never);
    manifestReady = false;
    resolved = [];
    looks = (name) => name.toUpperCase();
    const icons = {
      init: () => Promise.resolve(),
      manifestReady: () => manifestReady,
      resolveIcon: (name: string) => {
        resolved.push(name);
        return { displayName: looks(name), iconUrl: '', domain: '', initials: 'M', color: '#334155' };
      },
      fetchLogo: () => Promise.resolve(''),
      defaultIcon: '/merchant-icons/default.svg',
    };
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: BudgetCacheService, useValue: cache },
        { provide: TransactionService, useValue: service },
        { provide: DesktopService, useValue: desktop },
        { provide: MerchantIconService, useValue: icons },
      ],
    });
  });

  afterEach(() => {
    fixture.destroy();
    root.remove();
  });

  it('asks for a dashboard when none is held or coming, and shows the loader until one arrives', async () => {
    create();
    expect(cache.fetchDashboard).toHaveBeenCalledTimes(1);
    expect(root.querySelector('wexo-loader')).not.toBeNull();
    dashboard.next(dashboardOf(3));
    await settle();
    expect(root.querySelector('wexo-loader')).toBeNull();
    expect(text('.count')).toBe('Showing 3 of 3 transactions');
  });

  it('shows the newest rows while the whole list loads, without a count or an export, then the whole list', async () => {
    dashboardLoading.next(true);
    create();
    firstRows.next(dashboardOf(2));
    await settle();
    expect(root.querySelector('wexo-loader')).toBeNull();
    expect(root.querySelectorAll('.tx-row').length).toBe(2);
    expect(text('.count')).toBe('Showing the newest transactions while the rest load…');
    const exportButton = [...root.querySelectorAll('button')].find((b) => b.textContent?.includes('Export CSV'));
    expect(exportButton?.disabled).toBeTrue();

    dashboard.next(dashboardOf(3));
    await settle();
    expect(root.querySelectorAll('.tx-row').length).toBe(3);
    expect(text('.count')).toBe('Showing 3 of 3 transactions');
    expect(exportButton?.disabled).toBeFalse();
    // Newest rows that come after the whole list change nothing.
    firstRows.next(dashboardOf(1));
    await settle();
    expect(text('.count')).toBe('Showing 3 of 3 transactions');
  });

  it('builds a long list in slices, its newest rows shown meanwhile, and a newer list wins over one still being built', async () => {
    dashboard.next(dashboardOf(40_000));
    create();
    // The first slice has run; the rest wait for later tasks.
    expect(page().allTransactions().length).toBe(FIRST_ROWS);
    expect(page().partial()).toBeTrue();
    expect(text('.count')).toBe('Showing the newest transactions while the rest load…');
    expect(root.querySelector('wexo-loader')).toBeNull();

    dashboard.next(dashboardOf(3_000));
    for (let i = 0; i < 200 && page().partial(); i++) await settle();
    expect(page().partial()).toBeFalse();
    expect(text('.count')).toBe('Showing 3000 of 3000 transactions');
    expect(page().categories()).toEqual(['Food', 'Travel']);
    // Long enough for the older build to have finished, had it not stopped.
    await new Promise((resolve) => setTimeout(resolve, 1_000));
    await settle();
    expect(page().allTransactions().length).toBe(3_000);
  });

  it('gives rows built in slices the merchants\' looks that came meanwhile', async () => {
    dashboard.next(dashboardOf(40_000));
    create();
    expect(page().partial()).toBeTrue();
    cache.analysis$.next({ merchant_profiles: { 'merchant 39999': { display_name: 'Late Look' } } });
    resolved = [];
    for (let i = 0; i < 200 && page().partial(); i++) await settle();
    expect(page().partial()).toBeFalse();
    // Every row's description was resolved again after the whole list was in, under the new profiles.
    expect(new Set(resolved).size).toBe(40_000);
  });

  it('gives a long list new looks in slices and shows them all at once, unless a newer list came meanwhile', async () => {
    dashboard.next(dashboardOf(40_000));
    create();
    for (let i = 0; i < 200 && page().partial(); i++) await settle();
    const built = page().allTransactions();
    expect(built.length).toBe(40_000);

    looks = (name) => `NEW ${name}`;
    cache.analysis$.next({ merchant_profiles: {} });
    expect(page().allTransactions()).withContext('not published before every row has its look').toBe(built);
    for (let i = 0; i < 200 && page().allTransactions() === built; i++) await settle();
    expect(page().allTransactions().every((row) => row.displayName.startsWith('NEW '))).toBeTrue();

    looks = (name) => `NEWER ${name}`;
    cache.analysis$.next({ merchant_profiles: {} });
    dashboard.next(dashboardOf(3_000));
    for (let i = 0; i < 200 && page().allTransactions().length !== 3_000; i++) await settle();
    await new Promise((resolve) => setTimeout(resolve, 1_000));
    await settle();
    expect(page().allTransactions().length).toBe(3_000);
  });

  it('resolves the rows\' look again once the icon manifest is in, unless they were built with it', async () => {
    for (const ready of [false, true]) {
      manifestReady = ready;
      resolved = [];
      dashboard.next(dashboardOf(3));
      create();
      await settle();
      const distinct = new Set(resolved).size;
      expect(distinct).toBeGreaterThan(0);
      expect(resolved.length).withContext(`manifest ready: ${ready}`).toBe(ready ? distinct : 2 * distinct);
      fixture.destroy();
      root.remove();
    }
  });

  it('does not ask again while a dashboard is held or being fetched', () => {
    dashboardLoading.next(true);
    create();
    expect(cache.fetchDashboard).not.toHaveBeenCalled();
    fixture.destroy();
    dashboardLoading.next(false);
    dashboard.next(dashboardOf(1));
    create();
    expect(cache.fetchDashboard).not.toHaveBeenCalled();
    expect(page().loading()).toBeFalse();
  });

  it('draws only the lines in view of a long list, and filters it', async () => {
    dashboard.next(dashboardOf(5000));
    create();
    await settle();
    const drawn = root.querySelectorAll('.tx-row').length;
    expect(drawn).toBeGreaterThan(0);
    expect(drawn).toBeLessThan(60);
    expect(text('.count')).toBe('Showing 5000 of 5000 transactions');
    page().setFilter('searchQuery', 'merchant 4999');
    await settle();
    expect(text('.count')).toBe('Showing 1 of 5000 transactions');
    expect(text('.tx-name')).toBe('MERCHANT 4999');
    expect(button('Clear')).toBeTruthy();
    page().setFilter('searchQuery', 'no such shop');
    await settle();
    expect(text('.empty')).toBe('No matching transactions');
    button('Clear').click();
    await settle();
    expect(text('.count')).toBe('Showing 5000 of 5000 transactions');
  });

  it('shows day headers with their totals, and the empty state of an empty dashboard', async () => {
    dashboard.next({ ...dashboardOf(0), transactions: [
      { id: 'a', account_id: 'chk', amount: '20', date: '2026-12-14', category: '', description: 'Refund', status: 'pending', counterparty_name: '' },
      { id: 'b', account_id: 'chk', amount: '-5', date: '2026-12-14', category: 'Food', description: 'Deli', status: 'posted', counterparty_name: '' },
    ] });
    create();
    await settle();
    expect(text('.day-header')).toBe('December 14, 2026 +$15.00');
    expect(root.querySelector('.day-total')?.classList).toContain('positive');
    const rows = [...root.querySelectorAll('.tx-row')].map((r) => parts(r, '.initials, .tx-name, .tx-category, .tx-account, .pending, .tx-amount'));
    expect(rows).toEqual([
      ['M', 'REFUND', 'Uncategorized', 'Chase (···1234)', 'P', '+$20.00'],
      ['M', 'DELI', 'Food', 'Chase (···1234)', '$5.00'],
    ]);
    dashboard.next(dashboardOf(0));
    await settle();
    expect(text('.empty')).toBe('No transactions yet');
    expect(root.querySelector('.count')).toBeNull();
  });

  it('saves the shown rows as CSV where the user chose, and does nothing when the dialog is cancelled', async () => {
    dashboard.next(dashboardOf(2));
    create();
    await settle();
    let chosen: string | null = '/home/me/tx.csv';
    desktop.invoke.and.callFake(((cmd: string) => {
      if (cmd === 'plugin:dialog|save') return Promise.resolve(chosen);
      if (cmd === 'export_file') return Promise.reject('disk full');
      return Promise.reject(new Error(cmd));
    }) as never);
    spyOn(console, 'error');
    await page().exportCsv();
    const [, saveArgs] = desktop.invoke.calls.argsFor(0) as unknown as [string, { options: { defaultPath: string; filters: unknown } }];
    expect(saveArgs.options.defaultPath).toMatch(/^Wexo_Transactions_\d{4}-\d{2}-\d{2}\.csv$/);
    expect(saveArgs.options.filters).toEqual([{ name: 'CSV', extensions: ['csv'] }]);
    expect(desktop.invoke.calls.argsFor(1)).toEqual([
      'export_file',
      {
        path: '/home/me/tx.csv',
        content:
          'Date,Merchant,Description,Category,Amount,Type,Account\n' +
          '2026-02-02,MERCHANT 1,Merchant 1,Food,-30.00,Expense,Chase (···1234)\n' +
          '2026-01-01,MERCHANT 0,Merchant 0,Travel,25.00,Income,Chase (···1234)',
      },
    ] as never);
    // The failed write says so, and the button is usable again.
    const toasts = TestBed.inject(ToastService);
    expect(console.error).toHaveBeenCalled();
    expect(toasts.toasts().map((t) => [t.kind, t.message])).toEqual([['error', 'Could not save tx.csv: disk full']]);
    expect(page().exporting()).toBeFalse();

    toasts.clear();
    desktop.invoke.and.callFake(((cmd: string) =>
      Promise.resolve(cmd === 'plugin:dialog|save' ? chosen : { path: chosen, shown_path: '~/tx.csv', status: 'saved' })) as never);
    await page().exportCsv();
    expect(toasts.toasts().map((t) => [t.kind, t.message])).toEqual([['success', 'Saved tx.csv to ~']]);

    toasts.clear();
    desktop.invoke.calls.reset();
    chosen = null;
    await page().exportCsv();
    expect(desktop.invoke.calls.allArgs().map((a) => a[0])).toEqual(['plugin:dialog|save']);
    expect(toasts.toasts()).toEqual([]);
    expect(page().exporting()).toBeFalse();
  });

  describe('the drawer', () => {
    beforeEach(async () => {
      dashboard.next(dashboardOf(2));
      create();
      await settle();
      (root.querySelector('.tx-row') as HTMLElement).click();
      await settle();
    });

    it('opens on a row with its note, tags and explanation, and closes on Escape', () => {
      expect(text('.drawer-head h2')).toBe('Transaction Details');
      expect(service.editStateGet).toHaveBeenCalledWith('t1');
      expect(desktop.invoke).toHaveBeenCalledWith('teller_explain_transaction', { description: 'Merchant 1', amount: '-30' } as never);
      expect((root.querySelector('textarea') as HTMLTextAreaElement).value).toBe('old note');
      expect(text('.chip')).toBe('Work ×');
      expect(text('.explanation')).toBe('A card payment at a merchant.');
      expect(page().drawerLoading()).toBeFalse();
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
      fixture.detectChanges();
      expect(root.querySelector('.drawer')).toBeNull();
    });

    it('saves the note and adds and removes tags', async () => {
      page().drawerNote.set('dinner with clients');
      button('Save Note').click();
      await settle();
      expect(service.noteSet).toHaveBeenCalledWith('t1', 'dinner with clients');
      expect(button('Add').disabled).toBeTrue();
      page().drawerNewTagId.set('tg-trip');
      fixture.detectChanges();
      button('Add').click();
      await settle();
      expect(service.tagsAdd).toHaveBeenCalledWith(['t1'], ['tg-trip']);
      expect([...root.querySelectorAll('.chip')].map((c) => c.textContent?.replace(/\s+/g, ' ').trim())).toEqual(['Work ×', 'Trip ×']);
      expect(page().drawerNewTagId()).toBe('');
      button('Remove tag Work').click();
      await settle();
      expect(service.tagsRemove).toHaveBeenCalledWith(['t1'], ['tg-work']);
      expect(text('.chips')).toBe('Trip ×');
    });

    it('keeps a refused split line and sends it again with the next one', async () => {
      spyOn(console, 'error');
      service.splitSet.and.callFake(async (_id, lines) => {
        const total = lines.reduce((sum, l) => sum + l.amount, 0);
        if (Math.abs(total - -30) > 0.01) throw 'Split total does not match parent amount';
        return { ok: true, tx_id: 't1', split_count: lines.length };
      });
      page().newSplitAmount.set(0);
      await page().addSplit();
      expect(service.splitSet).not.toHaveBeenCalled();
      page().newSplitCategory.set('Food');
      page().newSplitAmount.set(-10);
      await page().addSplit();
      expect(console.error).toHaveBeenCalledWith('[Tx] Split add failed:', 'Split total does not match parent amount');
      expect(page().newSplitAmount()).toBe(-10);
      page().newSplitCategory.set('Gifts');
      page().newSplitAmount.set(-20);
      await page().addSplit();
      expect(service.splitSet.calls.mostRecent().args).toEqual(['t1', [{ category: 'Food', amount: -10 }, { category: 'Gifts', amount: -20 }]]);
      expect(page().newSplitAmount()).toBe(0);
      await settle();
      expect([...root.querySelectorAll('.splits li')].map((l) => parts(l, 'span'))).toEqual([['Food', '$10.00'], ['Gifts', '$20.00']]);
      button('Clear Splits').click();
      await settle();
      expect(service.splitClear).toHaveBeenCalledWith('t1');
      expect(text('.drawer-section:last-child .muted')).toBe('No splits');
    });

    it('keeps its cleared state and stops loading when the edit state cannot be read', async () => {
      service.editStateGet.and.rejectWith('no such transaction');
      spyOn(console, 'warn');
      const rows = root.querySelectorAll('.tx-row');
      (rows[1] as HTMLElement).click();
      await settle();
      expect(page().drawerTx()?.id).toBe('t0');
      expect(page().drawerNote()).toBe('');
      expect(page().drawerTags()).toEqual([]);
      expect(page().drawerLoading()).toBeFalse();
      (root.querySelector('.backdrop') as HTMLElement).click();
      fixture.detectChanges();
      expect(page().drawerTx()).toBeNull();
    });
  });
});
