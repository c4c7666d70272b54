import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject, signal } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { BudgetCacheService } from '../core/finance/budget-cache.service';
import { currentMonthKey } from '../core/finance/finance-getters';
import { Dashboard } from '../core/finance/finance-results';
import { GOALS_STORAGE_KEY, parseGoals, readGoalsText } from '../goals/goal-model';
import { IconPipe } from '../shared/icon/icon.pipe';
import { Loader } from '../shared/loader/loader';
import { offerDownload } from '../transactions/text-download';
import { plannerCsv, plannerCsvFileName } from './planner-csv';
import {
  PlannerRow,
  PlannerSection,
  SectionKey,
  StoredBudgets,
  buildMonth,
  isOverspent,
  parseBudget,
  plannerMoney,
  plannerTotals,
  sectionTotals,
  shiftMonth,
  watchList,
} from './planner-month';
import {
  readBudgets,
  readCustomKeys,
  readSectionState,
  writeBudgets,
  writeCustomKeys,
  writeSectionState,
} from './planner-storage';

const SECTION_ICONS: Readonly<Record<SectionKey, string>> = {
  income: 'money-receive-01',
  fixed: 'landmark',
  savings: 'piggy-bank',
  flexible: 'shopping-bag',
};

const ITEM_DATE = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric' });

/**
 * A month-by-month envelope budget kept in the page: what was received and
 * spent per category (from the shared dashboard), a suggestion per category
 * from the three months before, the categories running above their
 * six-month average, and rows for savings accounts and goals. The budgets
 * the user sets live in local storage.
 */
@Component({
  selector: 'app-budget-planner',
  imports: [HugeiconsIconComponent, IconPipe, Loader],
  templateUrl: './budget-planner.html',
  styleUrls: [
    '../transactions/transaction-screens.css',
    '../shared/finance-screen.css',
    '../shared/finance-cards/finance-cards.css',
    '../shared/icon-button.css',
    '../shared/planning-screens.css',
    './budget-planner.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BudgetPlanner {
  private readonly cache = inject(BudgetCacheService);
  private readonly destroyRef = inject(DestroyRef);

  protected readonly money = plannerMoney;
  protected readonly sectionIcons = SECTION_ICONS;
  protected readonly totalsOf = sectionTotals;
  protected readonly isOverspent = isOverspent;
  protected readonly loaderMessages = [
    'Tallying every category…',
    'Mapping each dollar to a job…',
    'Balancing the envelopes…',
    'Almost ready — hang tight…',
  ];

  readonly loading = signal(true);
  /** "YYYY-MM" of the month shown. */
  readonly month = signal(currentMonthKey());
  readonly sections = signal<PlannerSection[]>([]);

  private dashboard: Dashboard | null = null;
  private budgets: StoredBudgets = readBudgets();
  private customKeys: string[] = readCustomKeys();
  private sectionState: Record<string, boolean> = readSectionState();
  private goalsText = readGoalsText() ?? '';

  readonly totals = computed(() => plannerTotals(this.sections()));
  readonly watch = computed(() => watchList(this.sections()));
  readonly expenseSections = computed(() => this.sections().filter((s) => s.key !== 'income'));
  readonly hasExpenseRows = computed(() => this.expenseSections().some((s) => s.categories.length > 0));
  readonly monthTitle = computed(() => this.monthDate().toLocaleDateString(undefined, { month: 'long', year: 'numeric' }));
  readonly shortMonth = computed(() => this.monthDate().toLocaleDateString('en-US', { month: 'short' }));

  constructor() {
    const reloadGoals = () => this.reloadGoals();
    const onStorage = (event: StorageEvent) => {
      if (event.key === GOALS_STORAGE_KEY) this.reloadGoals();
    };
    window.addEventListener('focus', reloadGoals);
    window.addEventListener('storage', onStorage);
    this.destroyRef.onDestroy(() => {
      window.removeEventListener('focus', reloadGoals);
      window.removeEventListener('storage', onStorage);
    });

    let loaded = false;
    let fetching = false;
    this.cache.loaded$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((value) => (loaded = value));
    this.cache.dashboardLoading$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((running) => {
      const ended = fetching && !running;
      fetching = running;
      // A fetch that ends without a dashboard (a failure) still ends the wait:
      // the month shows what the page holds without transactions.
      if (ended && this.dashboard === null && this.loading()) {
        this.rebuild();
        this.loading.set(false);
      }
    });
    this.cache.dashboard$.pipe(takeUntilDestroyed(this.destroyRef)).subscribe((dashboard) => {
      if (!dashboard) return;
      this.dashboard = dashboard;
      this.rebuild();
      this.loading.set(false);
    });
    if (!loaded && !fetching) void this.cache.fetchDashboard();
  }

  private monthDate(): Date {
    const [year, month] = this.month().split('-').map(Number);
    return new Date(year, month - 1, 1);
  }

  private rebuild(): void {
    this.sections.set(
      buildMonth({
        dashboard: this.dashboard,
        month: this.month(),
        budgets: this.budgets,
        customKeys: this.customKeys,
        goals: parseGoals(this.goalsText),
        previous: this.sections(),
        storedSectionState: this.sectionState,
      }),
    );
  }

  /** Rebuilds when the stored goals changed since they were last read. */
  private reloadGoals(): void {
    const text = readGoalsText() ?? '';
    if (text === this.goalsText) return;
    this.goalsText = text;
    this.rebuild();
  }

  // ---- the month ------------------------------------------------------------

  previousMonth(): void {
    this.month.update((m) => shiftMonth(m, -1));
    this.rebuild();
  }

  nextMonth(): void {
    this.month.update((m) => shiftMonth(m, 1));
    this.rebuild();
  }

  today(): void {
    this.month.set(currentMonthKey());
    this.rebuild();
  }

  // ---- budgets ----------------------------------------------------------------

  private storeBudgets(changes: Record<string, number>): void {
    const month = this.month();
    this.budgets = { ...this.budgets, [month]: { ...(this.budgets[month] ?? {}), ...changes } };
    writeBudgets(this.budgets);
    this.rebuild();
  }

  /** The budget field lost focus: its text becomes the row's whole-dollar budget. */
  budgetEdited(row: PlannerRow, event: Event): void {
    const field = event.target as HTMLInputElement;
    const value = parseBudget(field.value);
    field.value = plannerMoney(value);
    this.storeBudgets({ [row.id]: value });
  }

  applySuggestion(row: PlannerRow): void {
    this.storeBudgets({ [row.id]: row.suggested });
  }

  autoBudget(): void {
    const changes: Record<string, number> = {};
    for (const row of this.sections().flatMap((s) => s.categories)) {
      if (row.budget === 0 && row.suggested > 0) changes[row.id] = row.suggested;
    }
    this.storeBudgets(changes);
  }

  copyLastMonth(): void {
    const last = this.budgets[shiftMonth(this.month(), -1)];
    if (!last || Object.keys(last).length === 0) return;
    this.storeBudgets(last);
  }

  // ---- sections and rows ----------------------------------------------------------

  private updateSection(key: SectionKey, change: Partial<PlannerSection>): void {
    this.sections.update((list) => list.map((s) => (s.key === key ? { ...s, ...change } : s)));
  }

  toggleSection(section: PlannerSection): void {
    this.updateSection(section.key, { expanded: !section.expanded });
    this.sectionState = { ...this.sectionState, [section.key]: !section.expanded };
    writeSectionState(this.sectionState);
  }

  toggleRow(row: PlannerRow): void {
    this.sections.update((list) =>
      list.map((s) => ({ ...s, categories: s.categories.map((r) => (r.id === row.id ? { ...r, expanded: !r.expanded } : r)) })),
    );
  }

  openAdd(section: PlannerSection): void {
    this.updateSection(section.key, { addingNew: true, expanded: true, newName: '', newBudget: '' });
  }

  cancelAdd(section: PlannerSection): void {
    this.updateSection(section.key, { addingNew: false, newName: '', newBudget: '' });
  }

  setNewName(section: PlannerSection, event: Event): void {
    this.updateSection(section.key, { newName: (event.target as HTMLInputElement).value });
  }

  setNewBudget(section: PlannerSection, event: Event): void {
    this.updateSection(section.key, { newBudget: (event.target as HTMLInputElement).value });
  }

  addCategory(section: PlannerSection): void {
    const current = this.sections().find((s) => s.key === section.key) ?? section;
    const name = current.newName.trim();
    if (name === '') return;
    const key = `${section.key}:${name}`;
    if (!this.customKeys.includes(key)) {
      this.customKeys = [...this.customKeys, key];
      writeCustomKeys(this.customKeys);
    }
    this.updateSection(section.key, { addingNew: false, newName: '', newBudget: '' });
    this.storeBudgets({ [key]: parseBudget(current.newBudget) });
  }

  removeRow(row: PlannerRow): void {
    this.customKeys = this.customKeys.filter((k) => k !== row.id);
    writeCustomKeys(this.customKeys);
    this.budgets = Object.fromEntries(
      Object.entries(this.budgets).map(([month, rows]) => [month, Object.fromEntries(Object.entries(rows).filter(([k]) => k !== row.id))]),
    );
    writeBudgets(this.budgets);
    this.rebuild();
  }

  exportCsv(): void {
    offerDownload(plannerCsv(this.sections()), 'text/csv;charset=utf-8;', plannerCsvFileName(this.month()));
  }

  // ---- what the rows show ------------------------------------------------------------

  /** The budget bar's width (full at 100 %) and tone. */
  protected barOf(row: PlannerRow): { width: number; tone: 'good' | 'warn' | 'over' } {
    const percent = row.budget > 0 ? (row.actual / row.budget) * 100 : 0;
    return { width: Math.min(100, percent), tone: percent > 100 ? 'over' : percent >= 80 ? 'warn' : 'good' };
  }

  protected sectionBarTone(percent: number): 'good' | 'warn' | 'over' {
    return percent > 100 ? 'over' : percent >= 80 ? 'warn' : 'good';
  }

  protected itemDate(date: string): string {
    const [year, month, day] = date.split('-').map(Number);
    return ITEM_DATE.format(new Date(year, month - 1, day));
  }

  protected countText(section: PlannerSection): string {
    const n = section.categories.length;
    return `${n} ${n === 1 ? 'category' : 'categories'}`;
  }
}
