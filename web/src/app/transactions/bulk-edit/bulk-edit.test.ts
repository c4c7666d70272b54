import { ComponentFixture, TestBed } from '@angular/core/testing';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { TransactionService } from '../../core/finance/transaction.service';
import { QueriedTransaction } from '../../core/native/commands';
import { BulkEdit, NEW_TAG_COLOR } from './bulk-edit';

function row(id: string, amount: string, description: string, category = ''): QueriedTransaction {
  return {
    id,
    account_id: 'import',
    amount,
    date: '2026-11-30',
    description,
    category,
    counterparty: '',
    tx_type: 'debit',
    status: 'posted',
    excluded: false,
    merchant_override: '',
    intel_category: '',
    intel_subcategory: '',
  };
}

const ROWS = [
  row('imp_1', '-4.25', 'Daily Grind Coffee', 'Food & Dining'),
  row('imp_2', '4385.20', 'Northfield Logistics Payroll', 'Income'),
  row('imp_3', '-12.68', 'Parkside Deli'),
];

describe('app-bulk-edit', () => {
  let service: jasmine.SpyObj<TransactionService>;
  let cache: jasmine.SpyObj<BudgetCacheService>;
  let fixture: ComponentFixture<BulkEdit>;
  let root: HTMLElement;

  beforeEach(() => {
    service = jasmine.createSpyObj<TransactionService>('TransactionService', [
      'transactionQueryAdvanced',
      'tagsList',
      'tagsCreate',
      'bulkEdit',
    ]);
    service.transactionQueryAdvanced.and.resolveTo({ transactions: ROWS });
    service.tagsList.and.resolveTo({
      tags: [{ tag_id: 't-travel', name: 'Travel', color: '#000', kind: 'custom', created_at: '' }],
    });
    service.tagsCreate.and.callFake(async (name: string, color: string) => ({ tag: { id: `new-${name}`, name, color } }));
    service.bulkEdit.and.resolveTo({ ok: true, affected: 2 });
    cache = jasmine.createSpyObj<BudgetCacheService>('BudgetCacheService', ['storeChanged']);
    cache.storeChanged.and.resolveTo();
    TestBed.configureTestingModule({
      providers: [
        { provide: TransactionService, useValue: service },
        { provide: BudgetCacheService, useValue: cache },
      ],
    });
    fixture = TestBed.createComponent(BulkEdit);
    root = fixture.nativeElement as HTMLElement;
    document.body.appendChild(root);
    fixture.detectChanges();
  });

  afterEach(() => {
    fixture.destroy();
    root.remove();
  });

  async function settle(): Promise<void> {
    await fixture.whenStable();
    fixture.detectChanges();
  }

  function button(label: string): HTMLButtonElement | undefined {
    return [...root.querySelectorAll('button')].find((b) => b.textContent!.replace(/\s+/g, ' ').trim() === label);
  }

  async function press(label: string): Promise<void> {
    const found = button(label);
    if (!found) throw new Error(`no button "${label}"`);
    found.click();
    await settle();
  }

  function type(selector: string, text: string): void {
    const field = root.querySelector<HTMLInputElement>(selector)!;
    field.value = text;
    field.dispatchEvent(new Event('input'));
    fixture.detectChanges();
  }

  function tick(index: number): void {
    root.querySelectorAll<HTMLInputElement>('tbody input[type="checkbox"]')[index].click();
    fixture.detectChanges();
  }

  function messages(): string[] {
    return [...root.querySelectorAll('app-message-box')].map((box) => box.textContent!.trim());
  }

  function tableRows(): string[][] {
    return [...root.querySelectorAll('tbody tr')].map((tr) => [...tr.querySelectorAll('td')].slice(1).map((td) => td.textContent!.trim()));
  }

  function impact(): string[] | undefined {
    const box = root.querySelector('.impact');
    return box ? [...box.querySelectorAll('p, li')].map((el) => el.textContent!.trim()) : undefined;
  }

  it('searches with the filled filters, amounts as numbers, emptied ones left out', async () => {
    // A row recategorised earlier shows its classification, not the bank's category.
    const recategorised = { ...row('imp_4', '-9.99', 'Corner Market', 'Shopping'), intel_category: 'Groceries' };
    service.transactionQueryAdvanced.and.resolveTo({ transactions: [...ROWS, recategorised] });
    type('#bulk-merchant', 'Coffee');
    type('#bulk-min', '-50.5');
    type('#bulk-max', '10');
    type('#bulk-max', '');
    type('#bulk-account', 'import');
    type('#bulk-category', 'x');
    type('#bulk-category', '');
    await press('Search');
    expect(service.transactionQueryAdvanced).toHaveBeenCalledOnceWith({ merchant: 'Coffee', min_amount: -50.5, account_id: 'import' });
    expect(root.querySelector('.results h2')!.textContent!.replace(/\s+/g, ' ').trim()).toBe('Results 4');
    expect(tableRows()).toEqual([
      ['2026-11-30', 'Daily Grind Coffee', 'Food & Dining', '$4.25'],
      ['2026-11-30', 'Northfield Logistics Payroll', 'Income', '+$4,385.20'],
      ['2026-11-30', 'Parkside Deli', 'Uncategorized', '$12.68'],
      ['2026-11-30', 'Corner Market', 'Groceries', '$9.99'],
    ]);
    const amounts = [...root.querySelectorAll('td.amount')].map((td) => td.classList.contains('income'));
    expect(amounts).toEqual([false, true, false, false]);
  });

  it('says when nothing matches, and shows a failed search', async () => {
    service.transactionQueryAdvanced.and.resolveTo({ transactions: [] });
    await press('Search');
    expect(root.querySelector('.empty')!.textContent!.trim()).toBe('No transactions match your filters');

    service.transactionQueryAdvanced.and.rejectWith('no such table: transactions');
    await press('Search');
    expect(messages()).toEqual(['no such table: transactions']);
    expect(fixture.componentInstance.loading()).toBeFalse();
    expect(button('Search')!.disabled).toBeFalse();
  });

  it('picks rows one by one and all at once, showing the operations while any is picked', async () => {
    await press('Search');
    expect(root.querySelector('.selected-count')!.textContent!.trim()).toBe('0 selected');
    expect(button('Override Category')).toBeUndefined();
    expect(root.textContent).not.toContain('Operations');
    tick(2);
    tick(0);
    expect(fixture.componentInstance.selectedIds()).toEqual(['imp_3', 'imp_1']);
    expect(root.textContent).toContain('Choose what changes to apply to the selected 2 transaction(s)');
    await press('Select All');
    expect(fixture.componentInstance.selectedIds()).toEqual(['imp_1', 'imp_2', 'imp_3']);
    await press('Deselect All');
    expect(fixture.componentInstance.selectedIds()).toEqual([]);
    expect(root.textContent).not.toContain('Choose what changes');
  });

  it('asks for a change before previewing, then previews the exclusion alone', async () => {
    await press('Search');
    tick(0);
    await press('Preview Changes');
    expect(messages()).toEqual(['No operations specified. Set at least one field to change.']);
    expect(button('Apply Changes')!.disabled).toBeTrue();

    root.querySelector<HTMLInputElement>('.exclude input')!.click();
    fixture.detectChanges();
    await press('Preview Changes');
    expect(messages()).toEqual([]);
    expect(impact()).toEqual(['1 transaction(s) will be affected by these changes.', 'Transactions will be excluded from reports']);
    expect(button('Apply Changes')!.disabled).toBeFalse();
  });

  it('refuses a preview with nothing picked', () => {
    fixture.componentInstance.setOperation('category', 'Travel');
    fixture.componentInstance.preview();
    expect(fixture.componentInstance.error()).toBe('No transactions selected.');
    expect(fixture.componentInstance.previewResult()).toBeNull();
  });

  it('keeps the preview when the changes are edited, and drops it when the picking changes', async () => {
    await press('Search');
    tick(0);
    type('#bulk-set-category', 'Coffee');
    await press('Preview Changes');
    type('#bulk-set-category', 'Groceries');
    expect(impact()).toEqual(['1 transaction(s) will be affected by these changes.', 'Category will be changed to: Coffee']);
    tick(1);
    expect(impact()).toBeUndefined();
    expect(button('Apply Changes')!.disabled).toBeTrue();
  });

  it('applies exactly what the preview showed, creating missing tags to add and skipping unknown tags to remove', async () => {
    await press('Search');
    tick(0);
    tick(2);
    type('#bulk-set-category', 'Coffee');
    type('#bulk-tags-add', 'Travel, travel, , Work');
    type('#bulk-tags-remove', 'Nowhere, TRAVEL');
    await press('Preview Changes');
    expect(impact()).toEqual([
      '2 transaction(s) will be affected by these changes.',
      'Category will be changed to: Coffee',
      'Tags to add: Travel, travel, , Work',
      'Tags to remove: Nowhere, TRAVEL',
    ]);
    // Typed after the preview: not applied.
    type('#bulk-set-category', 'Groceries');
    root.querySelector<HTMLInputElement>('.exclude input')!.click();
    fixture.detectChanges();

    await press('Apply Changes');
    expect(service.tagsCreate).toHaveBeenCalledOnceWith('Work', NEW_TAG_COLOR);
    expect(service.bulkEdit).toHaveBeenCalledOnceWith({
      tx_ids: ['imp_1', 'imp_3'],
      operations: { category: 'Coffee', tags_add: ['t-travel', 'new-Work'], tags_remove: ['t-travel'] },
    });
    expect(messages()).toEqual(['Bulk edit applied successfully.']);
    expect(cache.storeChanged).toHaveBeenCalledTimes(1);
    expect(fixture.componentInstance.selectedIds()).toEqual([]);
    expect(impact()).toBeUndefined();
    // The fields are empty again; the table keeps the old rows until the next search.
    expect(fixture.componentInstance.operations()).toEqual({ category: '', tags_add: '', tags_remove: '', exclude: false });
    expect(tableRows()[0][2]).toBe('Food & Dining');
    expect(service.transactionQueryAdvanced).toHaveBeenCalledTimes(1);
    expect(fixture.componentInstance.loading()).toBeFalse();
  });

  const failures = [
    { name: 'the tag list', arrange: () => service.tagsList.and.rejectWith('database is locked') },
    { name: 'a tag creation', arrange: () => service.tagsCreate.and.rejectWith('database is locked') },
    { name: 'the bulk edit', arrange: () => service.bulkEdit.and.rejectWith('database is locked') },
    {
      name: 'a change the edit reports as failed',
      arrange: () => service.bulkEdit.and.resolveTo({ ok: false, affected: 1, errors: ['database is locked'] }),
    },
  ];
  for (const f of failures) {
    it(`keeps the picking, the changes and the preview when ${f.name} fails`, async () => {
      await press('Search');
      tick(1);
      type('#bulk-tags-add', 'Work');
      await press('Preview Changes');
      f.arrange();
      await press('Apply Changes');
      expect(messages()).toEqual(['database is locked']);
      expect(fixture.componentInstance.selectedIds()).toEqual(['imp_2']);
      expect(fixture.componentInstance.operations().tags_add).toBe('Work');
      expect(impact()).toBeDefined();
      expect(fixture.componentInstance.loading()).toBeFalse();
      expect(button('Apply Changes')!.disabled).toBeFalse();
      expect(cache.storeChanged).not.toHaveBeenCalled();
    });
  }
});
