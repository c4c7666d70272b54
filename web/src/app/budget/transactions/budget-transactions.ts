import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject, signal } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { ActivatedRoute, Router } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { combineLatest, take } from 'rxjs';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { Dashboard } from '../../core/finance/finance-results';
import { DesktopService } from '../../core/native/desktop.service';
import { CategoryStyleService } from '../../shared/category-style/category-style.service';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { ListWindow, flattenSections } from '../../shared/list-window/list-window';
import { Loader } from '../../shared/loader/loader';
import {
  AccountOption,
  ListedTransaction,
  accountOptions,
  displayAmount,
  displayDate,
  distinctCategories,
  filterTransactions,
  isIncoming,
  listedTransactions,
} from './transaction-list';

export const EXPLAIN_FAILED = 'Could not explain this transaction.';

/** Heights in pixels of the table's head, of a row and of an explanation under it; the styles fit them. */
export const TABLE_HEAD_HEIGHT = 40;
export const ROW_HEIGHT = 48;
export const EXPLANATION_HEIGHT = 76;

/**
 * The budget area's plain list of the dashboard's transactions, with search,
 * filters and explanations. Only the rows in view are drawn (an explanation is
 * a line of its own under its row), so a long history scrolls without delay.
 */
@Component({
  selector: 'app-budget-transactions',
  imports: [HugeiconsIconComponent, IconPipe, Loader],
  templateUrl: './budget-transactions.html',
  styleUrls: ['../../transactions/transaction-screens.css', './budget-transactions.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BudgetTransactions {
  private readonly cache = inject(BudgetCacheService);
  private readonly desktop = inject(DesktopService);
  private readonly router = inject(Router);
  private readonly route = inject(ActivatedRoute);
  protected readonly styles = inject(CategoryStyleService);

  protected readonly loaderMessages = [
    'Pulling fresh transactions…',
    'Sorting them by category…',
    'Crunching the numbers…',
    'Hang tight, almost there…',
  ];
  protected readonly displayDate = displayDate;
  protected readonly displayAmount = displayAmount;
  protected readonly isIncoming = isIncoming;
  protected readonly tableHeadHeight = TABLE_HEAD_HEIGHT;
  protected readonly rowHeight = ROW_HEIGHT;
  protected readonly explanationHeight = EXPLANATION_HEIGHT;

  readonly allTransactions = signal<ListedTransaction[]>([]);
  readonly searchQuery = signal('');
  readonly categoryFilter = signal('');
  readonly accountFilter = signal('');
  readonly categories = signal<string[]>([]);
  readonly accountOptions = signal<AccountOption[]>([]);
  readonly loading = signal(true);
  /** True while the list holds only the newest stored rows and the whole list is on its way. */
  readonly partial = signal(false);
  readonly error = signal('');

  readonly filteredTransactions = computed(() =>
    filterTransactions(this.allTransactions(), {
      search: this.searchQuery(),
      category: this.categoryFilter(),
      account: this.accountFilter(),
    }),
  );

  protected readonly list = new ListWindow(
    computed(() =>
      flattenSections(this.filteredTransactions(), (row) => (row._explanation === undefined ? 0 : 1), {
        head: ROW_HEIGHT,
        item: EXPLANATION_HEIGHT,
      }),
    ),
    { above: TABLE_HEAD_HEIGHT },
  );

  constructor() {
    const destroyRef = inject(DestroyRef);
    this.route.queryParamMap
      .pipe(takeUntilDestroyed(destroyRef))
      .subscribe((params) => this.accountFilter.set(params.get('account') ?? ''));
    let held = false;
    // The newest rows show first over a long history, until the whole list is in.
    this.cache.firstRows$.pipe(takeUntilDestroyed(destroyRef)).subscribe((newest) => {
      if (!newest || held) return;
      this.build(newest);
      this.partial.set(true);
    });
    this.cache.dashboard$.pipe(takeUntilDestroyed(destroyRef)).subscribe((dashboard) => {
      held = dashboard !== null;
      if (!dashboard) return;
      this.build(dashboard);
      this.partial.set(false);
    });
    // A failed refresh leaves a dashboard already held on the screen, as the cache keeps it (the stored one, with
    // the imported rows, when the bank cannot be asked), and so the newest stored rows while the rest are coming.
    this.cache.dashboardError$.pipe(takeUntilDestroyed(destroyRef)).subscribe((error) => {
      if (!error || held || this.partial()) return;
      this.error.set(error);
      this.allTransactions.set([]);
      this.loading.set(false);
    });
    combineLatest([this.cache.dashboard$, this.cache.dashboardLoading$])
      .pipe(take(1))
      .subscribe(([dashboard, loading]) => {
        if (!dashboard && !loading) void this.cache.fetchDashboard();
      });
  }

  private build(dashboard: Dashboard): void {
    const rows = listedTransactions(dashboard);
    this.error.set('');
    this.accountOptions.set(accountOptions(dashboard.accounts));
    this.allTransactions.set(rows);
    this.categories.set(distinctCategories(rows));
    this.loading.set(false);
  }

  /** The account selector rewrites the address; the query then sets the filter. */
  chooseAccount(id: string): void {
    void this.router.navigate([], { relativeTo: this.route, queryParams: id ? { account: id } : {} });
  }

  /** Shows the row's explanation, hides a shown one, and asks the host once per row. */
  async explain(row: ListedTransaction): Promise<void> {
    if (row._explaining) return;
    if (row._explanation !== undefined) {
      this.patch(row.id, { _explanation: undefined });
      return;
    }
    this.patch(row.id, { _explaining: true });
    let explanation = EXPLAIN_FAILED;
    try {
      const answer = await this.desktop.invoke('teller_explain_transaction', {
        description: row.description,
        amount: row.amount,
      });
      explanation = answer.explanation;
    } catch {
      // the row says it could not be explained
    }
    this.patch(row.id, { _explaining: false, _explanation: explanation });
  }

  /** The row with that id, changed; a row that a rebuild replaced is left alone. */
  private patch(id: string, change: Partial<ListedTransaction>): void {
    this.allTransactions.update((rows) => rows.map((row) => (row.id === id ? { ...row, ...change } : row)));
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement | HTMLSelectElement).value;
  }
}
