import { ChangeDetectionStrategy, Component, NgZone, OnDestroy, OnInit, computed, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { RouterLink } from '@angular/router';
import { Instance } from 'flatpickr/dist/types/instance';
import { Subscription, take } from 'rxjs';

import { BudgetCacheService, FIRST_ROWS } from '../../core/finance/budget-cache.service';
import { Dashboard } from '../../core/finance/finance-results';
import { TransactionService } from '../../core/finance/transaction.service';
import { LinkedTag, Tag } from '../../core/native/commands';
import { DesktopService } from '../../core/native/desktop.service';
import { mapInSlices } from '../../core/scheduling/slices';
import { CategoryStyleService } from '../../shared/category-style/category-style.service';
import { DateChange, DatePicker } from '../../shared/date-picker/date-picker';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Loader } from '../../shared/loader/loader';
import { MerchantIconService } from '../../shared/merchant-icon/merchant-icon.service';
import { ListWindow } from '../../shared/list-window/list-window';
import { MerchantProfiles } from '../../shared/merchant-icon/profile-match';
import { savedFileText, unsavedFileText } from '../../shared/toast/saved-file-text';
import { ToastService } from '../../shared/toast/toast.service';
import { failureText } from '../failure-text';
import { HEADER_HEIGHT, ROW_HEIGHT, dayLine, flattenGroups } from './day-lines';
import {
  AccountOption,
  NO_FILTERS,
  TransactionFilters,
  TransactionRow,
  accountOptions,
  buildRows,
  distinctCategories,
  filterAndGroup,
  fmtMoney,
  localDateKey,
  makeSearchTexts,
  rowMaker,
  rowRelooker,
} from './transaction-rows';
import { transactionsCsv, transactionsCsvFileName } from './transactions-csv';

/** How long after a list is drawn its search texts start to be made, and how long each slice of them may take. */
const SEARCH_TEXTS_DELAY_MS = 300;
const SEARCH_TEXTS_SLICE_MS = 8;
/** A list longer than this is built in slices of that many milliseconds, its newest rows shown meanwhile. */
const ROWS_BUILT_AT_ONCE = 2_000;
const ROWS_SLICE_MS = 8;

export const LOADING_MESSAGES = [
  'Pulling fresh transactions from your bank…',
  'Sorting them into categories…',
  'Crunching the numbers…',
  'Hang tight, almost there…',
];

/** One split line as the drawer lists it. */
export interface DrawerSplit {
  category: string;
  amount: number;
}

/**
 * Every dated transaction of the shared dashboard, grouped by day, with a
 * search, date, category and account filters, a sort toggle, a CSV export of
 * what is shown, and a drawer to read and edit one transaction. Only the
 * lines in view are drawn, so a long history scrolls without delay.
 */
@Component({
  selector: 'app-transactions-page',
  imports: [DatePicker, HugeiconsIconComponent, IconPipe, Loader, RouterLink],
  templateUrl: './transactions-page.html',
  styleUrls: ['../transaction-screens.css', './transactions-page.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown.escape)': 'onEscape()' },
})
export class TransactionsPage implements OnInit, OnDestroy {
  private readonly cache = inject(BudgetCacheService);
  private readonly transactionService = inject(TransactionService);
  private readonly desktop = inject(DesktopService);
  private readonly icons = inject(MerchantIconService);
  private readonly zone = inject(NgZone);
  private readonly toast = inject(ToastService);
  protected readonly categoryStyle = inject(CategoryStyleService);

  protected readonly loadingMessages = LOADING_MESSAGES;
  protected readonly headerHeight = HEADER_HEIGHT;
  protected readonly rowHeight = ROW_HEIGHT;
  protected readonly fmtMoney = fmtMoney;
  protected readonly abs = Math.abs;

  readonly loading = signal(true);
  /** True while the list holds only the newest stored rows and the whole list is on its way. */
  readonly partial = signal(false);
  readonly exporting = signal(false);
  readonly filters = signal<TransactionFilters>(NO_FILTERS);
  readonly allTransactions = signal<TransactionRow[]>([]);
  readonly accountOptions = signal<AccountOption[]>([]);
  /** The lists' categories, gathered when a list is built (a new look of its rows leaves them as they are). */
  readonly categories = signal<string[]>([]);
  private merchantProfiles: MerchantProfiles = {};

  private readonly shown = computed(() => filterAndGroup(this.allTransactions(), this.filters(), this.accountOptions()));
  readonly dateGroups = computed(() => this.shown().groups);
  readonly filteredCount = computed(() => this.shown().count);
  readonly hasFilters = computed(() => {
    const f = this.filters();
    return f.searchQuery !== '' || f.categoryFilter !== '' || f.accountFilter !== '' || f.dateFrom !== '' || f.dateTo !== '';
  });

  // ---- the drawn part of the list --------------------------------------------
  protected readonly list = new ListWindow(computed(() => flattenGroups(this.dateGroups())));
  protected readonly visibleLines = computed(() => this.list.places().map(dayLine));
  /** Logos found after an embedded image failed, by row id; an empty text means the initials show. */
  protected readonly iconOverrides = signal<ReadonlyMap<string, string>>(new Map());

  // ---- the drawer ------------------------------------------------------------
  readonly drawerTx = signal<TransactionRow | null>(null);
  readonly drawerLoading = signal(false);
  readonly txExplanation = signal<string | null>(null);
  readonly drawerNote = signal('');
  readonly drawerTags = signal<LinkedTag[]>([]);
  readonly drawerSplits = signal<DrawerSplit[]>([]);
  readonly allTags = signal<Tag[]>([]);
  readonly drawerNewTagId = signal('');
  readonly newSplitCategory = signal('');
  readonly newSplitAmount = signal<number | null>(0);

  private readonly subscriptions = new Subscription();
  private datePicker: Instance | undefined;
  private searchTextsTimer: ReturnType<typeof setTimeout> | undefined;
  /** Raised by each list given to the screen and by its end: a build of an older list stops there. */
  private rowsBuild = 0;
  /** The merchants' looks changed while a long list was being built, from looks resolved before. */
  private looksChanged = false;
  /** Raised by each new look of the rows: an older pass over a long list stops. */
  private looksPass = 0;

  ngOnInit(): void {
    // Rows built once the manifest is in already have their look; over a long history going over them
    // again costs as much as building them.
    let builtWithManifest = false;
    void this.icons.init().then(() => {
      if (!builtWithManifest) void this.reresolveIcons();
    });
    let held = false;
    const show = async (dashboard: Dashboard, whole: boolean) => {
      const build = ++this.rowsBuild;
      builtWithManifest = this.icons.manifestReady();
      this.accountOptions.set(accountOptions(dashboard));
      const transactions = dashboard.transactions ?? [];
      const resolve = (text: string) => this.icons.resolveIcon(text, this.merchantProfiles);
      if (transactions.length <= ROWS_BUILT_AT_ONCE) {
        const rows = buildRows(dashboard, resolve);
        this.setRows(rows, distinctCategories(rows));
      } else {
        // In one go, the rows of a long history would freeze the screen: the newest show while the rest are made.
        if (this.allTransactions().length === 0) {
          const newest = buildRows({ ...dashboard, transactions: transactions.slice(0, FIRST_ROWS) }, resolve);
          this.setRows(newest, distinctCategories(newest));
          this.partial.set(true);
          this.loading.set(false);
        }
        this.looksChanged = false;
        // The categories are gathered in the same slices.
        const categories = new Set<string>();
        const make = rowMaker(dashboard, resolve);
        const rows = await mapInSlices(
          transactions,
          (tx, position) => {
            const row = make(tx, position);
            if (row && row.category !== '') categories.add(row.category);
            return row;
          },
          ROWS_SLICE_MS,
          () => build !== this.rowsBuild,
        );
        if (!rows) return;
        this.setRows(rows, [...categories].sort());
      }
      this.partial.set(!whole);
      this.loading.set(false);
      if (!whole) return;
      if (this.looksChanged) void this.reresolveIcons();
      else this.makeSearchTextsAhead();
    };
    // The newest rows show first over a long history, until the whole list is in.
    this.subscriptions.add(
      this.cache.firstRows$.subscribe((newest) => {
        if (!newest || held) return;
        void show(newest, false);
      }),
    );
    this.subscriptions.add(
      this.cache.dashboard$.subscribe((dashboard) => {
        if (!dashboard) {
          this.rowsBuild++;
          return;
        }
        held = true;
        void show(dashboard, true);
      }),
    );
    this.subscriptions.add(
      this.cache.analysis$.subscribe((analysis) => {
        if (!analysis) return;
        this.merchantProfiles = (analysis['merchant_profiles'] as MerchantProfiles | undefined) ?? {};
        void this.reresolveIcons();
      }),
    );
    // The cache's streams answer at once with what they hold.
    let fetching = false;
    this.subscriptions.add(this.cache.dashboardLoading$.pipe(take(1)).subscribe((busy) => (fetching = busy)));
    if (!held && !fetching) void this.cache.fetchDashboard();
  }

  ngOnDestroy(): void {
    this.subscriptions.unsubscribe();
    this.rowsBuild++;
    clearTimeout(this.searchTextsTimer);
  }

  private setRows(rows: TransactionRow[], categories: string[]): void {
    this.allTransactions.set(rows);
    this.categories.set(categories);
  }

  /** Gives the rows their looks again, a long list in slices; the list is published once all have theirs. */
  private async reresolveIcons(): Promise<void> {
    this.looksChanged = true;
    const rows = this.allTransactions();
    if (rows.length === 0) return;
    const pass = ++this.looksPass;
    const relook = rowRelooker((text) => this.icons.resolveIcon(text, this.merchantProfiles));
    const relooked =
      rows.length <= ROWS_BUILT_AT_ONCE
        ? rows.map(relook)
        : await mapInSlices(rows, relook, ROWS_SLICE_MS, () => pass !== this.looksPass || this.allTransactions() !== rows);
    if (!relooked) return;
    this.allTransactions.set(relooked);
    this.iconOverrides.set(new Map());
    this.makeSearchTextsAhead(0);
  }

  /**
   * Makes the search texts of the listed rows in short slices once the list
   * is drawn (`delayMs` on: a list given new looks is drawn already), so that
   * neither the first rows nor the first search wait for a pass over a long
   * history. Outside Angular: the slices change nothing shown.
   */
  private makeSearchTextsAhead(delayMs = SEARCH_TEXTS_DELAY_MS): void {
    clearTimeout(this.searchTextsTimer);
    const rows = this.allTransactions();
    const slice = (from: number) => {
      if (this.allTransactions() !== rows || from >= rows.length) return;
      const next = makeSearchTexts(rows, from, SEARCH_TEXTS_SLICE_MS);
      this.searchTextsTimer = setTimeout(() => slice(next));
    };
    this.zone.runOutsideAngular(() => (this.searchTextsTimer = setTimeout(() => slice(0), delayMs)));
  }

  // ---- filters ---------------------------------------------------------------

  setFilter(key: 'searchQuery' | 'categoryFilter' | 'accountFilter', value: string): void {
    this.filters.update((f) => ({ ...f, [key]: value }));
  }

  toggleSort(): void {
    this.filters.update((f) => ({ ...f, sortAsc: !f.sortAsc }));
  }

  /** One date filters to that day, two to the range between them, none to every day. */
  dateChosen(change: DateChange): void {
    this.datePicker = change.instance;
    const [from, to] = change.selectedDates;
    const dateFrom = from ? localDateKey(from) : '';
    const dateTo = to ? localDateKey(to) : dateFrom;
    this.filters.update((f) => ({ ...f, dateFrom, dateTo }));
  }

  clearFilters(): void {
    this.filters.update((f) => ({ ...NO_FILTERS, sortAsc: f.sortAsc }));
    this.datePicker?.clear(false);
  }

  // ---- images ----------------------------------------------------------------

  protected iconOf(row: TransactionRow): string {
    const override = this.iconOverrides().get(row.id);
    return override ?? row.iconUrl;
  }

  /** A broken merchant image: try the domain's logo once, else show the initials. */
  protected async imageFailed(row: TransactionRow | null, image: HTMLImageElement): Promise<void> {
    if (!row) {
      image.src = this.icons.defaultIcon;
      return;
    }
    let url = '';
    if (row.domain && !row.brandFetchAttempted) {
      row.brandFetchAttempted = true;
      url = await this.icons.fetchLogo(row.domain);
    }
    this.iconOverrides.update((map) => new Map(map).set(row.id, url));
  }

  // ---- export ----------------------------------------------------------------

  /** Saves the shown rows as CSV where the user chooses; a toast says where the file went, or that it failed. */
  async exportCsv(): Promise<void> {
    if (this.filteredCount() === 0 || this.exporting() || this.partial()) return;
    this.exporting.set(true);
    const fileName = transactionsCsvFileName(new Date());
    let path: string | null = null;
    try {
      path = await this.desktop.invoke('plugin:dialog|save', {
        options: { defaultPath: fileName, filters: [{ name: 'CSV', extensions: ['csv'] }] },
      });
      if (!path) return;
      const saved = await this.desktop.invoke('export_file', { path, content: transactionsCsv(this.dateGroups()) });
      this.toast.success(savedFileText(saved?.shown_path || path));
    } catch (err) {
      console.error('[Tx] Export failed:', err);
      this.toast.error(unsavedFileText(path || fileName, failureText(err)));
    } finally {
      this.exporting.set(false);
    }
  }

  // ---- drawer ----------------------------------------------------------------

  async openDrawer(row: TransactionRow): Promise<void> {
    this.drawerTx.set(row);
    this.txExplanation.set(null);
    this.drawerNote.set('');
    this.drawerTags.set([]);
    this.drawerSplits.set([]);
    this.drawerNewTagId.set('');
    this.newSplitCategory.set('');
    this.newSplitAmount.set(0);
    this.drawerLoading.set(true);
    const explanation = this.desktop
      .invoke('teller_explain_transaction', { description: row.description, amount: String(row.amount) })
      .catch(() => null);
    try {
      const [tags, state, explained] = await Promise.all([
        this.transactionService.tagsList(),
        this.transactionService.editStateGet(row.id),
        explanation,
      ]);
      // A drawer opened on another row meanwhile keeps its own answers.
      if (this.drawerTx() !== row) return;
      this.allTags.set(tags?.tags ?? []);
      this.drawerNote.set(state?.note ?? '');
      this.drawerTags.set(state?.tags ?? []);
      this.drawerSplits.set(
        (state?.splits ?? []).map((line) => ({ category: line.category ?? '', amount: Number(line.amount) || 0 })),
      );
      this.txExplanation.set(explained?.explanation || null);
    } catch (err) {
      console.warn('[Tx] Edit state load failed:', err);
    } finally {
      if (this.drawerTx() === row) this.drawerLoading.set(false);
    }
  }

  closeDrawer(): void {
    this.drawerTx.set(null);
    this.txExplanation.set(null);
    this.drawerLoading.set(false);
  }

  protected onEscape(): void {
    if (this.drawerTx()) this.closeDrawer();
  }

  async saveNote(): Promise<void> {
    const row = this.drawerTx();
    if (!row) return;
    try {
      await this.transactionService.noteSet(row.id, this.drawerNote());
    } catch (err) {
      console.error('[Tx] Note save failed:', err);
    }
  }

  async addTag(): Promise<void> {
    const row = this.drawerTx();
    const tagId = this.drawerNewTagId();
    if (!row || !tagId) return;
    try {
      await this.transactionService.tagsAdd([row.id], [tagId]);
      const tag = this.allTags().find((t) => t.tag_id === tagId);
      if (tag) this.drawerTags.update((tags) => [...tags, { tag_id: tag.tag_id, name: tag.name, color: tag.color, kind: tag.kind }]);
      this.drawerNewTagId.set('');
    } catch (err) {
      console.error('[Tx] Tag add failed:', err);
    }
  }

  async removeTag(tagId: string): Promise<void> {
    const row = this.drawerTx();
    if (!row) return;
    try {
      await this.transactionService.tagsRemove([row.id], [tagId]);
      this.drawerTags.update((tags) => tags.filter((t) => t.tag_id !== tagId));
    } catch (err) {
      console.error('[Tx] Tag remove failed:', err);
    }
  }

  /**
   * Appends the line and sends every line. The store keeps lines only once
   * they add up to the amount, so a refused line stays listed and goes again
   * with the next one.
   */
  async addSplit(): Promise<void> {
    const row = this.drawerTx();
    const amount = Number(this.newSplitAmount());
    if (!row || !amount) return;
    this.drawerSplits.update((lines) => [...lines, { category: this.newSplitCategory(), amount }]);
    try {
      await this.transactionService.splitSet(row.id, this.drawerSplits());
      this.newSplitCategory.set('');
      this.newSplitAmount.set(0);
    } catch (err) {
      console.error('[Tx] Split add failed:', err);
    }
  }

  async clearSplits(): Promise<void> {
    const row = this.drawerTx();
    if (!row) return;
    try {
      await this.transactionService.splitClear(row.id);
      this.drawerSplits.set([]);
    } catch (err) {
      console.error('[Tx] Split clear failed:', err);
    }
  }
}
