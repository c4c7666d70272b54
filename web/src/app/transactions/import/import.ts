import { NgTemplateOutlet } from '@angular/common';
import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { TransactionService } from '../../core/finance/transaction.service';
import { CommandResult, ImportPreview, ImportProgress, ImportValidation } from '../../core/native/commands';
import { DesktopService } from '../../core/native/desktop.service';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Label } from '../../shared/label/label';
import { PageBreadcrumb } from '../../shared/page-breadcrumb/page-breadcrumb';
import { failureText } from '../failure-text';
import { MessageBox } from '../message-box';
import { ColumnMapping, MAPPING_FIELDS, MappingKey, columnIndexes, emptyMapping, guessMapping, missingRequired } from './import-mapping';
import { IMPORT_STEPS, ImportStep, stepLook } from './import-steps';

export type SourceType = 'csv_generic' | 'mint_csv';

/** The source formats offered, in order. */
export const SOURCE_TYPES: readonly { value: SourceType; label: string }[] = [
  { value: 'csv_generic', label: 'Generic CSV' },
  { value: 'mint_csv', label: 'Mint CSV' },
];

/** One count card of the validation and commit steps; the tone colours its mark. */
interface CountCard {
  label: string;
  value: number;
  tone: 'success' | 'warning' | 'danger' | 'muted';
}

/** What a long step is doing, as its progress line names it. */
const STEP_WORDS: Record<ImportProgress['step'], string> = {
  preview: 'Reading the file',
  map: 'Mapping rows',
  commit: 'Storing rows',
};

/** "Mapping rows: 12,000 of 100,000 rows". */
export function progressText(progress: ImportProgress): string {
  const words = STEP_WORDS[progress.step] ?? 'Working';
  return `${words}: ${progress.done.toLocaleString('en-US')} of ${progress.total.toLocaleString('en-US')} rows`;
}

/** A count of the host's answer; one it left out reads 0. */
function count(value: number | undefined): number {
  return typeof value === 'number' ? value : 0;
}

/**
 * Brings a CSV file into the store in four steps: the file and its format,
 * its columns matched to transaction fields, the host's validation counts,
 * and the commit. The import job lives on the native side from the preview
 * on; "Done" starts over.
 */
@Component({
  selector: 'app-import',
  imports: [HugeiconsIconComponent, IconPipe, Label, MessageBox, NgTemplateOutlet, PageBreadcrumb],
  templateUrl: './import.html',
  styleUrls: ['../transaction-screens.css', './import.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Import {
  private readonly transactions = inject(TransactionService);
  private readonly desktop = inject(DesktopService);
  private readonly cache = inject(BudgetCacheService);

  protected readonly steps = IMPORT_STEPS;
  protected readonly fields = MAPPING_FIELDS;
  protected readonly sourceTypes = SOURCE_TYPES;

  readonly step = signal<ImportStep>(1);
  readonly jobId = signal('');
  readonly sourceType = signal<SourceType>('csv_generic');
  readonly filePath = signal('');
  readonly previewData = signal<ImportPreview | null>(null);
  readonly mappingResult = signal<CommandResult<'transactions_import_map'> | null>(null);
  readonly validationResult = signal<ImportValidation | null>(null);
  readonly commitResult = signal<CommandResult<'transactions_import_commit'> | null>(null);
  readonly loading = signal(false);
  readonly error = signal('');
  readonly detectedColumns = signal<string[]>([]);
  readonly sampleRows = signal<Record<string, string>[]>([]);
  readonly columnMapping = signal<ColumnMapping>(emptyMapping());
  /** The host's last word on the step that runs, while one runs. */
  readonly progress = signal<ImportProgress | null>(null);
  readonly progressLine = computed(() => {
    const progress = this.progress();
    return progress ? progressText(progress) : '';
  });

  readonly validCount = computed(() => count(this.validationResult()?.valid_count));
  readonly duplicateCount = computed(() => count(this.validationResult()?.duplicate_count));
  readonly errorCount = computed(() => count(this.validationResult()?.error_count));
  readonly rowErrors = computed(() => this.validationResult()?.errors ?? []);
  /** Rows with errors that the host counted but did not list. */
  readonly unlistedErrors = computed(() => Math.max(0, this.errorCount() - this.rowErrors().length));
  readonly committedCount = computed(() => count(this.commitResult()?.committed_count));
  readonly skippedCount = computed(() => count(this.commitResult()?.skipped_count));

  readonly validationCards = computed<CountCard[]>(() => [
    { label: 'Valid', value: this.validCount(), tone: 'success' },
    { label: 'Duplicates', value: this.duplicateCount(), tone: 'warning' },
    { label: 'Errors', value: this.errorCount(), tone: 'danger' },
  ]);
  readonly commitCards = computed<CountCard[]>(() => [
    { label: 'Committed', value: this.committedCount(), tone: 'success' },
    { label: 'Skipped', value: this.skippedCount(), tone: 'muted' },
  ]);

  constructor() {
    // The steps report as they go; only the running step's reports count.
    let unlisten: (() => void) | undefined;
    let destroyed = false;
    this.desktop
      .listen<ImportProgress>('import_progress', (progress) => {
        if (this.loading()) this.progress.set(progress);
      })
      .then(
        (stop) => {
          unlisten = stop;
          if (destroyed) stop();
        },
        () => undefined, // without events the steps still answer; only the count is missing
      );
    inject(DestroyRef).onDestroy(() => {
      destroyed = true;
      unlisten?.();
    });
  }

  /** Marks a step as running until `work` settles. */
  private async running(work: () => Promise<void>): Promise<void> {
    this.loading.set(true);
    this.progress.set(null);
    this.error.set('');
    try {
      await work();
    } catch (err) {
      this.error.set(failureText(err));
    } finally {
      this.loading.set(false);
      this.progress.set(null);
    }
  }

  protected lookOf(step: ImportStep) {
    return stepLook(step, this.step());
  }

  protected setSourceType(value: string): void {
    this.sourceType.set(value === 'mint_csv' ? 'mint_csv' : 'csv_generic');
  }

  protected setColumn(key: MappingKey, column: string): void {
    this.columnMapping.update((mapping) => ({ ...mapping, [key]: column }));
  }

  /** Lets the user choose the file in the open dialog instead of typing its path. */
  async browse(): Promise<void> {
    this.error.set('');
    try {
      const [path] = await this.desktop.pickFiles({
        title: 'Select a CSV file',
        filters: [{ name: 'CSV', extensions: ['csv'] }],
      });
      if (path) this.filePath.set(path);
    } catch (err) {
      this.error.set(failureText(err));
    }
  }

  async preview(): Promise<void> {
    if (this.loading() || this.filePath() === '') return;
    await this.running(async () => {
      const result = await this.transactions.importPreview(this.filePath(), this.sourceType());
      this.previewData.set(result);
      this.jobId.set(result?.job_id ?? '');
      const headers = result?.headers ?? [];
      this.detectedColumns.set(headers);
      this.sampleRows.set(result?.sample_rows ?? []);
      this.columnMapping.set(guessMapping(headers, this.columnMapping()));
      this.step.set(2);
    });
  }

  /** Sends the mapping and, straight after, asks for the validation. */
  async applyMapping(): Promise<void> {
    if (this.loading()) return;
    await this.running(async () => {
      const missing = missingRequired(this.columnMapping());
      if (missing.length > 0) {
        this.error.set('Required fields not mapped: ' + missing.join(', '));
        return;
      }
      const mapping = columnIndexes(this.columnMapping(), this.detectedColumns());
      this.mappingResult.set(await this.transactions.importMap(this.jobId(), mapping));
      this.validationResult.set(await this.transactions.importValidate(this.jobId()));
      this.step.set(3);
    });
  }

  /** Commits with the host's defaults, which skip duplicates. */
  async commit(): Promise<void> {
    if (this.loading() || this.validCount() === 0) return;
    await this.running(async () => {
      const committed = await this.transactions.importCommit(this.jobId(), {});
      this.commitResult.set(committed);
      this.step.set(4);
      // The screens that list transactions show the new rows, and then their categories.
      if (count(committed?.committed_count) > 0) void this.cache.storeChanged();
    });
  }

  /** Back to an empty first step; the next preview starts a new job. */
  done(): void {
    this.step.set(1);
    this.jobId.set('');
    this.filePath.set('');
    this.sourceType.set('csv_generic');
    this.previewData.set(null);
    this.mappingResult.set(null);
    this.validationResult.set(null);
    this.commitResult.set(null);
    this.error.set('');
    this.detectedColumns.set([]);
    this.sampleRows.set([]);
    this.columnMapping.set(emptyMapping());
  }
}
