import { ComponentFixture, TestBed, fakeAsync, flushMicrotasks, tick } from '@angular/core/testing';
import { Instance } from 'flatpickr/dist/types/instance';

import { TransactionService } from '../../core/finance/transaction.service';
import { COPIED_MS, Export } from './export';

/** A CSV text of a header and `rows` lines, ending in a line feed as the host writes it. */
function csv(rows: number): string {
  return ['month,income,spending,net', ...Array.from({ length: rows }, (_, i) => `2026-${i},1,2,-1`)].join('\n') + '\n';
}

describe('app-export', () => {
  let service: jasmine.SpyObj<TransactionService>;
  let fixture: ComponentFixture<Export>;
  let root: HTMLElement;

  beforeEach(() => {
    service = jasmine.createSpyObj<TransactionService>('TransactionService', ['exportCsv']);
    TestBed.configureTestingModule({ providers: [{ provide: TransactionService, useValue: service }] });
    fixture = TestBed.createComponent(Export);
    root = fixture.nativeElement as HTMLElement;
    document.body.appendChild(root);
    fixture.detectChanges();
  });

  afterEach(() => {
    fixture.destroy();
    root.remove();
  });

  function button(label: string): HTMLButtonElement {
    const found = [...root.querySelectorAll('button')].find((b) => b.textContent!.replace(/\s+/g, ' ').trim() === label);
    if (!found) throw new Error(`no button "${label}"`);
    return found;
  }

  function type(selector: string, text: string): void {
    const field = root.querySelector<HTMLInputElement>(selector)!;
    field.value = text;
    field.dispatchEvent(new Event('input'));
    fixture.detectChanges();
  }

  function pickDate(selector: string, date: string): void {
    const field = root.querySelector(selector) as HTMLInputElement & { _flatpickr: Instance };
    field._flatpickr.setDate(date, true);
    fixture.detectChanges();
  }

  function layoutCard(title: string): HTMLButtonElement {
    const found = [...root.querySelectorAll<HTMLButtonElement>('.layout-card')].find(
      (card) => card.querySelector('.layout-title')!.textContent!.trim() === title,
    );
    if (!found) throw new Error(`no layout "${title}"`);
    return found;
  }

  function chosenLayouts(): string[] {
    return [...root.querySelectorAll('.layout-card[aria-pressed="true"] .layout-title')].map((el) => el.textContent!.trim());
  }

  async function exportNow(): Promise<void> {
    button('Export CSV').click();
    await fixture.whenStable();
    fixture.detectChanges();
  }

  it('sends the chosen layout with the filled filters and leaves emptied ones out', async () => {
    expect(chosenLayouts()).toEqual(['Transactions']);
    layoutCard('Monthly Summary').click();
    fixture.detectChanges();
    expect(chosenLayouts()).toEqual(['Monthly Summary']);

    type('#export-account', 'acc-1');
    type('#export-category', 'Food');
    type('#export-category', '');
    pickDate('#export-date-from', '2026-01-01');
    pickDate('#export-date-to', '2026-06-30');
    service.exportCsv.and.resolveTo({ ok: true, csv_data: csv(3), row_count: 3 });
    await exportNow();
    expect(service.exportCsv).toHaveBeenCalledOnceWith({
      export_type: 'monthly_summary',
      account_id: 'acc-1',
      date_from: '2026-01-01',
      date_to: '2026-06-30',
    });
    expect(root.querySelector('.result h2')!.textContent!.trim()).toBe('Export Ready');
    expect(root.querySelector('.result .panel-lead')!.textContent!.trim()).toBe('3 rows exported');
    const preview = root.querySelector<HTMLTextAreaElement>('#export-preview')!;
    expect(preview.value).toBe(csv(3));
    expect(preview.readOnly).toBeTrue();
    expect(preview.rows).toBe(12);
  });

  it('says when the export holds only the newest of the matching transactions', async () => {
    service.exportCsv.and.resolveTo({ ok: true, csv_data: csv(3), row_count: 10000, matched_count: 100000 });
    await exportNow();
    expect([...root.querySelectorAll('.result .panel-lead span')].map((p) => p.textContent!.trim())).toEqual([
      'The newest 10,000 of 100,000 transactions exported',
      'An export holds at most 10,000 transactions: choose dates to export the others.',
    ]);
  });

  it('previews 20 lines of a long export and says how many more there are', async () => {
    service.exportCsv.and.resolveTo({ ok: true, csv_data: csv(30), row_count: 30 });
    await exportNow();
    const shown = root.querySelector<HTMLTextAreaElement>('#export-preview')!.value.split('\n');
    expect(shown.length).toBe(21);
    expect(shown.slice(0, 20)).toEqual(csv(30).split('\n').slice(0, 20));
    expect(shown[20]).toBe('... (12 more lines)');
  });

  it('shows a failed export under the filters, and the next export clears it', async () => {
    service.exportCsv.and.rejectWith('Unknown export_type: nope');
    await exportNow();
    expect(root.querySelector('app-message-box')!.textContent!.trim()).toBe('Unknown export_type: nope');
    expect(root.querySelector('.result')).toBeNull();
    expect(button('Export CSV').disabled).toBeFalse();

    service.exportCsv.and.resolveTo({ ok: true, csv_data: csv(1), row_count: 1 });
    await exportNow();
    expect(root.querySelector('app-message-box')).toBeNull();
    expect(root.querySelector('.result')).not.toBeNull();
  });

  it('copies the whole text and says so for two seconds', fakeAsync(() => {
    const writes: string[] = [];
    spyOn(navigator.clipboard, 'writeText').and.callFake(async (text: string) => {
      writes.push(text);
    });
    service.exportCsv.and.resolveTo({ ok: true, csv_data: csv(30), row_count: 30 });
    button('Export CSV').click();
    flushMicrotasks();
    fixture.detectChanges();

    button('Copy to Clipboard').click();
    flushMicrotasks();
    fixture.detectChanges();
    expect(writes).toEqual([csv(30)]);
    expect(button('Copied')).toBeDefined();
    tick(COPIED_MS - 1);
    fixture.detectChanges();
    expect(button('Copied')).toBeDefined();
    tick(1);
    fixture.detectChanges();
    expect(button('Copy to Clipboard')).toBeDefined();
  }));

  it('says so when the clipboard refuses the text', async () => {
    spyOn(navigator.clipboard, 'writeText').and.rejectWith(new DOMException('denied', 'NotAllowedError'));
    service.exportCsv.and.resolveTo({ ok: true, csv_data: csv(1), row_count: 1 });
    await exportNow();
    button('Copy to Clipboard').click();
    await fixture.whenStable();
    fixture.detectChanges();
    expect(root.querySelector('app-message-box')!.textContent!.trim()).toBe('Failed to copy to clipboard');
    expect(button('Copy to Clipboard')).toBeDefined();
  });

  it('saves the text as a CSV download named after the layout', async () => {
    const blobs: Blob[] = [];
    spyOn(URL, 'createObjectURL').and.callFake((blob: Blob | MediaSource) => {
      blobs.push(blob as Blob);
      return 'blob:export';
    });
    const clicked: { href: string; download: string }[] = [];
    spyOn(HTMLAnchorElement.prototype, 'click').and.callFake(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.getAttribute('href')!, download: this.download });
    });
    layoutCard('Net Worth').click();
    const text = 'date,total_assets,total_liabilities,net_worth\n2026-11-30,"1,200.00",0.00,1200.00\n';
    service.exportCsv.and.resolveTo({ ok: true, csv_data: text, row_count: 1 });
    await exportNow();
    button('Save File').click();
    expect(clicked).toEqual([{ href: 'blob:export', download: 'wexo-networth_timeline-export.csv' }]);
    expect(blobs.length).toBe(1);
    expect(blobs[0].type).toBe('text/csv;charset=utf-8;');
    expect(await blobs[0].text()).toBe(text);
  });
});
