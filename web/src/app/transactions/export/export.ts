import { ChangeDetectionStrategy, Component, OnDestroy, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { TransactionService } from '../../core/finance/transaction.service';
import { ExportScope, ExportType } from '../../core/native/commands';
import { DateChange, DatePicker } from '../../shared/date-picker/date-picker';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Label } from '../../shared/label/label';
import { PageBreadcrumb } from '../../shared/page-breadcrumb/page-breadcrumb';
import { failureText } from '../failure-text';
import { withFilterKey } from '../filter-keys';
import { MessageBox } from '../message-box';
import { offerDownload } from '../text-download';
import { EXPORT_LAYOUTS, csvPreview, exportFileName } from './export-layouts';

/** How long "Copied" shows after a copy. */
export const COPIED_MS = 2_000;

/** The filter keys that the screen's text and date fields fill. */
type ScopeText = 'date_from' | 'date_to' | 'account_id' | 'category';

/**
 * Builds one of the CSV report layouts on the native side, shows its first
 * lines, and lets the user copy the whole text or save it as a file.
 */
@Component({
  selector: 'app-export',
  imports: [DatePicker, HugeiconsIconComponent, IconPipe, Label, MessageBox, PageBreadcrumb],
  templateUrl: './export.html',
  styleUrls: ['../transaction-screens.css', './export.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Export implements OnDestroy {
  private readonly transactions = inject(TransactionService);

  protected readonly layouts = EXPORT_LAYOUTS;

  readonly scope = signal<ExportScope>({ export_type: 'transactions' });
  readonly csvData = signal('');
  readonly csvPreview = signal('');
  readonly rowCount = signal(0);
  /** How many transactions matched when the export holds only the newest of them; 0 when it holds them all. */
  readonly matchedCount = signal(0);
  protected readonly count = (n: number) => n.toLocaleString('en-US');
  readonly loading = signal(false);
  readonly exported = signal(false);
  readonly copied = signal(false);
  readonly error = signal('');

  private copiedTimer: ReturnType<typeof setTimeout> | undefined;

  ngOnDestroy(): void {
    clearTimeout(this.copiedTimer);
  }

  chooseLayout(layout: ExportType): void {
    this.scope.update((scope) => ({ ...scope, export_type: layout }));
  }

  /** A filled field sets its key; an emptied one takes it out again, so that it filters nothing. */
  setScopeText(key: ScopeText, value: string): void {
    this.scope.update((scope) => withFilterKey(scope, key, value));
  }

  protected dateChosen(key: 'date_from' | 'date_to', change: DateChange): void {
    this.setScopeText(key, change.dateStr);
  }

  async exportCsv(): Promise<void> {
    if (this.loading()) return;
    this.loading.set(true);
    this.error.set('');
    this.exported.set(false);
    this.copied.set(false);
    try {
      const result = await this.transactions.exportCsv(this.scope());
      const text = result?.csv_data ?? '';
      this.csvData.set(text);
      this.rowCount.set(result?.row_count ?? 0);
      this.matchedCount.set(result?.matched_count ?? 0);
      this.csvPreview.set(csvPreview(text));
      this.exported.set(true);
    } catch (err) {
      this.error.set(failureText(err));
    } finally {
      this.loading.set(false);
    }
  }

  async copyToClipboard(): Promise<void> {
    try {
      await navigator.clipboard.writeText(this.csvData());
    } catch {
      this.error.set('Failed to copy to clipboard');
      return;
    }
    this.copied.set(true);
    clearTimeout(this.copiedTimer);
    this.copiedTimer = setTimeout(() => this.copied.set(false), COPIED_MS);
  }

  saveFile(): void {
    offerDownload(this.csvData(), 'text/csv;charset=utf-8;', exportFileName(this.scope().export_type));
  }
}
