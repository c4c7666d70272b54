import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { TransactionService } from '../../core/finance/transaction.service';
import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { QueriedTransaction, TransactionFilter } from '../../core/native/commands';
import { DateChange, DatePicker } from '../../shared/date-picker/date-picker';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Label } from '../../shared/label/label';
import { PageBreadcrumb } from '../../shared/page-breadcrumb/page-breadcrumb';
import { failureText } from '../failure-text';
import { withFilterKey } from '../filter-keys';
import { MessageBox } from '../message-box';
import {
  BulkOperations,
  BulkPreview,
  ListedTag,
  TagCatalogue,
  amountOf,
  bulkEditRequest,
  emptyOperations,
  hasOperations,
  resolveTagIds,
  resultAmount,
  splitTagNames,
} from './bulk-edit-ops';

/** The colour of the tags this screen creates. */
export const NEW_TAG_COLOR = '#6B7280';

export const APPLIED_MESSAGE = 'Bulk edit applied successfully.';

type FilterText = 'date_from' | 'date_to' | 'account_id' | 'merchant' | 'category';
type FilterNumber = 'min_amount' | 'max_amount';

/** The list under `key` of a command's answer, or the answer itself when it is a list. */
function listIn<T>(answer: unknown, key: string): T[] {
  if (Array.isArray(answer)) return answer as T[];
  const inner = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>)[key] : undefined;
  return Array.isArray(inner) ? (inner as T[]) : [];
}

/**
 * Finds stored transactions with a filter, lets the user pick some or all,
 * previews one set of changes, and applies exactly what the preview showed
 * to the picked transactions in one request.
 */
@Component({
  selector: 'app-bulk-edit',
  imports: [DatePicker, HugeiconsIconComponent, IconPipe, Label, MessageBox, PageBreadcrumb],
  templateUrl: './bulk-edit.html',
  styleUrls: ['../transaction-screens.css', './bulk-edit.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BulkEdit {
  private readonly transactions = inject(TransactionService);
  private readonly cache = inject(BudgetCacheService);

  protected readonly appliedMessage = APPLIED_MESSAGE;

  readonly filter = signal<TransactionFilter>({});
  readonly results = signal<QueriedTransaction[]>([]);
  readonly selectedIds = signal<string[]>([]);
  readonly operations = signal<BulkOperations>(emptyOperations());
  readonly previewResult = signal<BulkPreview | null>(null);
  readonly loading = signal(false);
  readonly applied = signal(false);
  readonly searched = signal(false);
  readonly error = signal('');

  /** For the rows' checkboxes: a lookup that stays fast with thousands of rows. */
  readonly selectedSet = computed(() => new Set(this.selectedIds()));
  readonly allSelected = computed(() => {
    const rows = this.results();
    return rows.length > 0 && rows.every((row) => this.selectedSet().has(row.id));
  });

  private readonly catalogue: TagCatalogue = {
    list: async () => listIn<ListedTag>(await this.transactions.tagsList(), 'tags'),
    create: async (name) => (await this.transactions.tagsCreate(name, NEW_TAG_COLOR)).tag.id,
  };

  /**
   * The category the search filters on and the edit sets (the row's
   * classification), else the bank's own: an edited row shows its new one.
   */
  protected categoryText(row: QueriedTransaction): string {
    return row.intel_category || row.category || 'Uncategorized';
  }

  protected amountText(row: QueriedTransaction): string {
    return resultAmount(amountOf(row.amount));
  }

  protected isIncome(row: QueriedTransaction): boolean {
    return amountOf(row.amount) > 0;
  }

  /** A filled field sets its key; an emptied one takes it out again. */
  setFilterText(key: FilterText, value: string): void {
    this.filter.update((filter) => withFilterKey(filter, key, value));
  }

  /** Amounts go as numbers; a field that holds none takes its key out. */
  setFilterNumber(key: FilterNumber, text: string): void {
    const value = text.trim() === '' ? NaN : Number(text);
    this.filter.update((filter) => withFilterKey(filter, key, value));
  }

  protected dateChosen(key: 'date_from' | 'date_to', change: DateChange): void {
    this.setFilterText(key, change.dateStr);
  }

  async search(): Promise<void> {
    if (this.loading()) return;
    this.loading.set(true);
    this.error.set('');
    this.applied.set(false);
    this.selectedIds.set([]);
    this.previewResult.set(null);
    try {
      const answer = await this.transactions.transactionQueryAdvanced(this.filter());
      this.results.set(listIn<QueriedTransaction>(answer, 'transactions'));
      this.searched.set(true);
    } catch (err) {
      this.error.set(failureText(err));
    } finally {
      this.loading.set(false);
    }
  }

  toggle(id: string): void {
    this.selectedIds.update((ids) => (ids.includes(id) ? ids.filter((picked) => picked !== id) : [...ids, id]));
    this.previewResult.set(null);
  }

  toggleAll(): void {
    this.selectedIds.set(this.allSelected() ? [] : this.results().map((row) => row.id));
    this.previewResult.set(null);
  }

  setOperation<K extends keyof BulkOperations>(key: K, value: BulkOperations[K]): void {
    this.operations.update((operations) => ({ ...operations, [key]: value }));
  }

  /** Shows what applying would do; nothing is sent. */
  preview(): void {
    const operations = this.operations();
    if (!hasOperations(operations)) {
      this.error.set('No operations specified. Set at least one field to change.');
      return;
    }
    const ids = this.selectedIds();
    if (ids.length === 0) {
      this.error.set('No transactions selected.');
      return;
    }
    this.error.set('');
    this.previewResult.set({ affected_count: ids.length, operations: { ...operations }, tx_ids: [...ids] });
  }

  /**
   * Resolves the previewed tag names (creating missing tags to add, skipping
   * unknown tags to remove) and sends the one bulk edit.
   */
  async apply(): Promise<void> {
    const preview = this.previewResult();
    if (!preview || this.loading()) return;
    this.loading.set(true);
    this.error.set('');
    this.applied.set(false);
    try {
      const addNames = splitTagNames(preview.operations.tags_add);
      const removeNames = splitTagNames(preview.operations.tags_remove);
      const tagsAdd = addNames.length > 0 ? await resolveTagIds(addNames, this.catalogue, true) : [];
      const tagsRemove = removeNames.length > 0 ? await resolveTagIds(removeNames, this.catalogue, false) : [];
      const answer = await this.transactions.bulkEdit(
        bulkEditRequest(preview.tx_ids, preview.operations, tagsAdd, tagsRemove),
      );
      // The edit answers rather than fails when one of its changes failed.
      if (answer?.ok === false) {
        this.error.set((answer.errors ?? []).join('; ') || 'Bulk edit failed');
        return;
      }
      this.applied.set(true);
      // The screens that list transactions show the edited rows as stored.
      void this.cache.storeChanged();
      this.previewResult.set(null);
      this.selectedIds.set([]);
      this.operations.set(emptyOperations());
    } catch (err) {
      this.error.set(failureText(err));
    } finally {
      this.loading.set(false);
    }
  }
}
