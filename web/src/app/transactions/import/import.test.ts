import { ComponentFixture, TestBed } from '@angular/core/testing';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { TransactionService } from '../../core/finance/transaction.service';
import { ImportPreview, ImportProgress, ImportValidation } from '../../core/native/commands';
import { DesktopService } from '../../core/native/desktop.service';
import { Import, progressText } from './import';

const PREVIEW: ImportPreview = {
  job_id: 'job-7',
  detected_columns: {},
  headers: ['Posted', 'Memo', 'Amount', 'Kind'],
  sample_rows: [
    { Posted: '2026-01-02', Memo: 'Coffee', Amount: '-4.25', Kind: 'Food' },
    { Posted: '2026-01-03', Amount: '-12.00' },
  ],
  row_count: 2,
};

const VALIDATION: ImportValidation = {
  job_id: 'job-7',
  valid_count: 2,
  duplicate_count: 1,
  error_count: 1,
  errors: [{ row_no: 4, error: 'row 4: no amount' }],
};

type Service = jasmine.SpyObj<TransactionService>;

/** The texts of the elements, trimmed and joined by blanks. */
function words(elements: HTMLCollection): string {
  return [...elements].map((el) => el.textContent!.trim()).filter(Boolean).join(' ');
}

describe('app-import', () => {
  let service: Service;
  let desktop: jasmine.SpyObj<DesktopService>;
  let cache: jasmine.SpyObj<BudgetCacheService>;
  let fixture: ComponentFixture<Import>;
  let root: HTMLElement;
  let sendProgress: (progress: ImportProgress) => void;
  let unlistened: jasmine.Spy;

  beforeEach(() => {
    service = jasmine.createSpyObj<TransactionService>('TransactionService', [
      'importPreview',
      'importMap',
      'importValidate',
      'importCommit',
    ]);
    desktop = jasmine.createSpyObj<DesktopService>('DesktopService', ['pickFiles', 'listen']);
    unlistened = jasmine.createSpy('unlisten');
    desktop.listen.and.callFake(<T>(event: string, callback: (payload: T) => void) => {
      expect(event).toBe('import_progress');
      sendProgress = (progress) => callback(progress as T);
      return Promise.resolve(unlistened);
    });
    cache = jasmine.createSpyObj<BudgetCacheService>('BudgetCacheService', ['storeChanged']);
    cache.storeChanged.and.resolveTo();
    TestBed.configureTestingModule({
      providers: [
        { provide: TransactionService, useValue: service },
        { provide: DesktopService, useValue: desktop },
        { provide: BudgetCacheService, useValue: cache },
      ],
    });
    fixture = TestBed.createComponent(Import);
    root = fixture.nativeElement as HTMLElement;
    fixture.detectChanges();
  });

  async function settle(): Promise<void> {
    await fixture.whenStable();
    fixture.detectChanges();
  }

  function button(label: string): HTMLButtonElement {
    const found = [...root.querySelectorAll('button')].find((b) => b.textContent!.replace(/\s+/g, ' ').trim() === label);
    if (!found) throw new Error(`no button "${label}"`);
    return found;
  }

  function typePath(path: string): void {
    const field = root.querySelector<HTMLInputElement>('#import-file')!;
    field.value = path;
    field.dispatchEvent(new Event('input'));
    fixture.detectChanges();
  }

  function choose(selector: string, value: string): void {
    const select = root.querySelector<HTMLSelectElement>(selector)!;
    select.value = value;
    select.dispatchEvent(new Event('change'));
    fixture.detectChanges();
  }

  function heading(): string {
    return root.querySelector('.panel h2')!.textContent!.trim();
  }

  function errorText(): string | undefined {
    return root.querySelector('app-message-box')?.textContent?.trim();
  }

  function cards(): string[] {
    return [...root.querySelectorAll('.count-card')].map((card) => words(card.children));
  }

  function stripLooks(): string[] {
    return [...root.querySelectorAll('.step-strip li')].map((li) => {
      const marks = [li.classList.contains('reached') ? 'reached' : '', li.classList.contains('done') ? 'done' : ''];
      const circle = li.querySelector('.step-circle');
      const text = circle ? words(circle.children) || circle.textContent!.trim() : '';
      const label = li.querySelector('.step-label')?.textContent!.trim();
      return [label ? `${text} ${label}` : '—', marks.filter(Boolean).join(',')].join(' ').trim();
    });
  }

  async function toMapping(): Promise<void> {
    service.importPreview.and.resolveTo(PREVIEW);
    typePath('/home/u/bank.csv');
    button('Preview').click();
    await settle();
  }

  it('starts at the upload step with Preview disabled until a path is typed', () => {
    expect(heading()).toBe('Upload File');
    expect(root.querySelector<HTMLInputElement>('#import-file')!.placeholder).toBe('/path/to/transactions.csv');
    expect([...root.querySelectorAll('#import-source option')].map((o) => o.textContent!.trim())).toEqual([
      'Generic CSV',
      'Mint CSV',
    ]);
    expect(button('Preview').disabled).toBeTrue();
    typePath('/home/u/bank.csv');
    expect(button('Preview').disabled).toBeFalse();
    expect(stripLooks()).toEqual(['1 Upload reached', '—', '2 Map', '—', '3 Validate', '—', '4 Commit']);
  });

  it('fills the path from the open dialog', async () => {
    desktop.pickFiles.and.resolveTo(['/staging/my statement.csv']);
    button('Browse…').click();
    await settle();
    expect(desktop.pickFiles).toHaveBeenCalledWith({ title: 'Select a CSV file', filters: [{ name: 'CSV', extensions: ['csv'] }] });
    expect(root.querySelector<HTMLInputElement>('#import-file')!.value).toBe('/staging/my statement.csv');

    desktop.pickFiles.and.resolveTo([]);
    button('Browse…').click();
    await settle();
    expect(root.querySelector<HTMLInputElement>('#import-file')!.value).toBe('/staging/my statement.csv');
  });

  it('previews with the chosen format, guesses the columns and shows the samples', async () => {
    choose('#import-source', 'mint_csv');
    await toMapping();
    expect(service.importPreview).toHaveBeenCalledOnceWith('/home/u/bank.csv', 'mint_csv');
    expect(heading()).toBe('Map Columns');
    const chosen = ['date', 'amount', 'description', 'category', 'counterparty', 'transaction_type'].map(
      (key) => root.querySelector<HTMLSelectElement>(`#map-${key}`)!.value,
    );
    expect(chosen).toEqual(['', 'Amount', '', '', '', '']);
    expect([...root.querySelectorAll('#map-date option')].map((o) => o.textContent!.trim())).toEqual([
      '-- Unmapped --',
      'Posted',
      'Memo',
      'Amount',
      'Kind',
    ]);
    const sampleRows = [...root.querySelectorAll('.data-table tbody tr')].map((tr) =>
      [...tr.querySelectorAll('td')].map((td) => td.textContent!.trim()),
    );
    expect(sampleRows).toEqual([
      ['2026-01-02', 'Coffee', '-4.25', 'Food'],
      ['2026-01-03', '', '-12.00', ''],
    ]);
    expect(stripLooks()).toEqual(['Done: Upload reached,done', '— done', '2 Map reached', '—', '3 Validate', '—', '4 Commit']);
  });

  it('stays at the upload step with the host message when the preview fails', async () => {
    service.importPreview.and.rejectWith('CSV file is empty');
    typePath('/home/u/empty.csv');
    button('Preview').click();
    await settle();
    expect(heading()).toBe('Upload File');
    expect(errorText()).toBe('CSV file is empty');
    expect(fixture.componentInstance.loading()).toBeFalse();
    expect(button('Preview').disabled).toBeFalse();
  });

  it('refuses a mapping without date, sending nothing and leaving the buttons usable', async () => {
    await toMapping();
    button('Apply Mapping').click();
    await settle();
    expect(errorText()).toBe('Required fields not mapped: date');
    expect(service.importMap).not.toHaveBeenCalled();
    expect(fixture.componentInstance.loading()).toBeFalse();
    expect(button('Apply Mapping').disabled).toBeFalse();

    choose('#map-amount', '');
    button('Apply Mapping').click();
    await settle();
    expect(errorText()).toBe('Required fields not mapped: date, amount');
  });

  it('maps, validates, commits and starts over', async () => {
    await toMapping();
    choose('#map-date', 'Posted');
    choose('#map-description', 'Memo');
    service.importMap.and.resolveTo({ ok: true, job_id: 'job-7', mapped_count: 2, error_count: 0 });
    service.importValidate.and.resolveTo(VALIDATION);
    button('Apply Mapping').click();
    await settle();
    expect(service.importMap).toHaveBeenCalledOnceWith('job-7', { date_col: 0, amount_col: 2, description_col: 1 });
    expect(service.importValidate).toHaveBeenCalledOnceWith('job-7');
    expect(heading()).toBe('Validation Results');
    expect(cards()).toEqual(['Valid 2', 'Duplicates 1', 'Errors 1']);
    expect(root.querySelector('.panel h3')!.textContent!.trim()).toBe('1 Row with Errors, Not Imported');
    expect([...root.querySelectorAll('.row-errors li')].map((li) => li.textContent!.trim())).toEqual(['row 4: no amount']);

    service.importCommit.and.resolveTo({ ok: true, job_id: 'job-7', committed_count: 2, skipped_count: 1, failed_count: 0 });
    button('Commit 2 Transactions').click();
    await settle();
    expect(service.importCommit).toHaveBeenCalledOnceWith('job-7', {});
    expect(heading()).toBe('Import Complete');
    expect(cards()).toEqual(['Committed 2', 'Skipped 1']);
    expect(cache.storeChanged).toHaveBeenCalledTimes(1);
    expect(stripLooks().filter((look) => look.startsWith('Done:')).length).toBe(3);

    button('Done').click();
    fixture.detectChanges();
    const screen = fixture.componentInstance;
    expect(heading()).toBe('Upload File');
    expect(root.querySelector<HTMLInputElement>('#import-file')!.value).toBe('');
    expect(root.querySelector<HTMLSelectElement>('#import-source')!.value).toBe('csv_generic');
    expect([screen.jobId(), screen.detectedColumns(), screen.sampleRows(), screen.validationResult()]).toEqual(['', [], [], null]);
    expect(Object.values(screen.columnMapping()).every((column) => column === '')).toBeTrue();
  });

  it('keeps the mapping step when mapping or validation fails', async () => {
    const failures = [
      { name: 'mapping', arrange: () => service.importMap.and.rejectWith('Import job not found') },
      {
        name: 'validation',
        arrange: () => {
          service.importMap.and.resolveTo({ ok: true, job_id: 'job-7', mapped_count: 2, error_count: 0 });
          service.importValidate.and.rejectWith('Import job not found');
        },
      },
    ];
    await toMapping();
    choose('#map-date', 'Posted');
    for (const f of failures) {
      f.arrange();
      button('Apply Mapping').click();
      await settle();
      expect(heading()).withContext(f.name).toBe('Map Columns');
      expect(errorText()).withContext(f.name).toBe('Import job not found');
      expect(fixture.componentInstance.loading()).withContext(f.name).toBeFalse();
    }
  });

  it('offers no commit of a file with no valid rows, and reads left-out counts as 0', async () => {
    await toMapping();
    choose('#map-date', 'Posted');
    service.importMap.and.resolveTo({ ok: true, job_id: 'job-7', mapped_count: 2, error_count: 0 });
    service.importValidate.and.resolveTo({ job_id: 'job-7', duplicate_count: 2 } as ImportValidation);
    button('Apply Mapping').click();
    await settle();
    expect(cards()).toEqual(['Valid 0', 'Duplicates 2', 'Errors 0']);
    expect(button('Commit 0 Transactions').disabled).toBeTrue();
    expect(root.querySelector('.data-table')).toBeNull();
  });

  it('counts every row with an error and lists those the host sent', async () => {
    await toMapping();
    choose('#map-date', 'Posted');
    service.importMap.and.resolveTo({ ok: true, job_id: 'job-7', mapped_count: 0, error_count: 1200 });
    service.importValidate.and.resolveTo({
      job_id: 'job-7',
      valid_count: 5,
      duplicate_count: 0,
      error_count: 1200,
      errors: [
        { row_no: 1, error: 'row 1: no amount' },
        { row_no: 9, error: 'row 9: date "31/02/2025" is not a date' },
      ],
    });
    button('Apply Mapping').click();
    await settle();
    expect(root.querySelector('.panel h3')!.textContent!.trim()).toBe('1,200 Rows with Errors, Not Imported');
    expect(root.querySelectorAll('.row-errors li').length).toBe(2);
    expect(root.querySelector('.row-errors + .panel-lead')!.textContent!.trim()).toBe('and 1,198 more');
    expect(cards()).toEqual(['Valid 5', 'Duplicates 0', 'Errors 1200']);
  });

  it('shows how far a long step is, and only while it runs', async () => {
    let finish!: (preview: ImportPreview) => void;
    service.importPreview.and.returnValue(new Promise((resolve) => (finish = resolve)));
    typePath('/home/u/big.csv');
    sendProgress({ step: 'preview', done: 5, total: 10 });
    fixture.detectChanges();
    expect(root.querySelector('.progress-line')).toBeNull();
    button('Preview').click();
    sendProgress({ step: 'preview', done: 40000, total: 100001 });
    fixture.detectChanges();
    expect(root.querySelector('.progress-line')!.textContent!.trim()).toBe('Reading the file: 40,000 of 100,001 rows');
    finish(PREVIEW);
    await settle();
    expect(root.querySelector('.progress-line')).toBeNull();
    expect(progressText({ step: 'commit', done: 2048, total: 100000 })).toBe('Storing rows: 2,048 of 100,000 rows');
    fixture.destroy();
    expect(unlistened).toHaveBeenCalled();
  });

  it('shows a failed commit and stays on the validation step', async () => {
    await toMapping();
    choose('#map-date', 'Posted');
    service.importMap.and.resolveTo({ ok: true, job_id: 'job-7', mapped_count: 2, error_count: 0 });
    service.importValidate.and.resolveTo(VALIDATION);
    button('Apply Mapping').click();
    await settle();
    service.importCommit.and.rejectWith('database is locked');
    button('Commit 2 Transactions').click();
    await settle();
    expect(heading()).toBe('Validation Results');
    expect(errorText()).toBe('database is locked');
    expect(button('Commit 2 Transactions').disabled).toBeFalse();
    expect(cache.storeChanged).not.toHaveBeenCalled();
  });
});
