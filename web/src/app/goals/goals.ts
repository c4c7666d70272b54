import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject, signal } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { BudgetCacheService } from '../core/finance/budget-cache.service';
import { DatePicker, DateChange } from '../shared/date-picker/date-picker';
import { IconPipe } from '../shared/icon/icon.pipe';
import { Label } from '../shared/label/label';
import { Loader } from '../shared/loader/loader';
import { GOAL_PRESETS, Goal, GoalPreset, GoalType, readGoals, writeGoals } from './goal-model';
import {
  DetectedDebt,
  contributionHint,
  detectedDebts,
  estimatedCompletion,
  goalMoney,
  goalProgress,
  goalStatus,
  goalTotals,
  shortMonthYear,
  shownGoals,
  withDebtGoal,
} from './goal-progress';
import {
  WIZARD_STEP_LABELS,
  WizardEntry,
  WizardStep,
  entryOfPreset,
  goalsOfEntries,
  wizardBarPercent,
  wizardBlock,
  withEstimatedContributions,
} from './goal-wizard';

interface PresetChoice extends GoalPreset {
  selected: boolean;
}

const newId = () => crypto.randomUUID();

/**
 * The user's savings and pay-down goals, kept in local storage: a wizard
 * adds goals from presets, each goal can be edited, funded or deleted, and
 * the dashboard's credit accounts can become pay-down goals.
 */
@Component({
  selector: 'app-goals',
  imports: [HugeiconsIconComponent, IconPipe, Label, Loader, DatePicker],
  templateUrl: './goals.html',
  styleUrls: [
    '../transactions/transaction-screens.css',
    '../shared/finance-screen.css',
    '../shared/icon-button.css',
    '../shared/planning-screens.css',
    './goals.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Goals {
  private readonly destroyRef = inject(DestroyRef);

  protected readonly money = goalMoney;
  protected readonly progressOf = goalProgress;
  protected readonly shortMonthYear = shortMonthYear;
  protected readonly stepLabels = WIZARD_STEP_LABELS;
  protected readonly hintOf = (entry: WizardEntry) => contributionHint(entry);
  protected readonly completionOf = (entry: WizardEntry) => estimatedCompletion(entry);
  protected readonly statusOf = (goal: Goal) => goalStatus(goal);

  readonly loading = signal(true);
  readonly goals = signal<Goal[]>([]);
  readonly activeTab = signal<GoalType>('save-up');
  readonly searchQuery = signal('');

  readonly wizardOpen = signal(false);
  readonly wizardStep = signal<WizardStep>(1);
  readonly wizardActiveIdx = signal(0);
  readonly presets = signal<PresetChoice[]>([]);
  readonly wizardDrafts = signal<WizardEntry[]>([]);

  readonly editingGoal = signal<Goal | null>(null);

  readonly showAllocateModal = signal(false);
  readonly allocateTo = signal('');
  readonly allocateAmount = signal<number | null>(null);

  readonly loanAccounts = signal<DetectedDebt[]>([]);

  readonly shown = computed(() => shownGoals(this.goals(), this.activeTab(), this.searchQuery()));
  readonly totals = computed(() => goalTotals(this.shown()));
  readonly tabLabel = computed(() => (this.activeTab() === 'save-up' ? 'Save up' : 'Pay down'));
  readonly selectedCount = computed(() => this.presets().filter((p) => p.selected).length);
  readonly blockReason = computed(() => wizardBlock(this.wizardStep(), this.selectedCount(), this.wizardDrafts()));
  readonly activeDraft = computed(() => this.wizardDrafts()[this.wizardActiveIdx()] ?? null);
  readonly monthlySum = computed(() => this.wizardDrafts().reduce((sum, e) => sum + (e.monthlyContribution ?? 0), 0));
  readonly barPercent = computed(() => wizardBarPercent(this.wizardStep()));
  readonly canAllocate = computed(() => this.allocateTo() !== '' && (this.allocateAmount() ?? 0) !== 0);

  constructor() {
    this.goals.set(readGoals());
    this.loading.set(false);
    inject(BudgetCacheService)
      .accountsDashboard$.pipe(takeUntilDestroyed(this.destroyRef))
      .subscribe((dashboard) => this.loanAccounts.set(detectedDebts(dashboard?.accounts ?? [])));
  }

  private save(goals: Goal[]): void {
    this.goals.set(goals);
    writeGoals(goals);
  }

  // ---- the wizard ----------------------------------------------------------

  openWizard(): void {
    this.presets.set(GOAL_PRESETS.map((p) => ({ ...p, selected: false })));
    this.wizardDrafts.set([]);
    this.wizardActiveIdx.set(0);
    this.wizardStep.set(1);
    this.wizardOpen.set(true);
  }

  closeWizard(): void {
    this.wizardOpen.set(false);
  }

  togglePreset(index: number): void {
    this.presets.update((list) => list.map((p, i) => (i === index ? { ...p, selected: !p.selected } : p)));
  }

  next(): void {
    if (this.blockReason()) return;
    const step = this.wizardStep();
    if (step === 1) {
      this.wizardDrafts.set(this.presets().filter((p) => p.selected).map(entryOfPreset));
      this.wizardActiveIdx.set(0);
    }
    if (step === 3) this.wizardDrafts.update((entries) => withEstimatedContributions(entries));
    if (step < 5) this.wizardStep.set((step + 1) as WizardStep);
  }

  /** "Skip" of step 3: on to the contributions without checking the saved amounts. */
  skipSaved(): void {
    this.wizardDrafts.update((entries) => withEstimatedContributions(entries));
    this.wizardStep.set(4);
  }

  back(): void {
    const step = this.wizardStep();
    if (step === 1) this.closeWizard();
    else this.wizardStep.set((step - 1) as WizardStep);
  }

  finishWizard(): void {
    this.save([...this.goals(), ...goalsOfEntries(this.wizardDrafts(), this.activeTab(), newId)]);
    this.closeWizard();
  }

  updateDraft(index: number, change: Partial<WizardEntry>): void {
    this.wizardDrafts.update((entries) => entries.map((e, i) => (i === index ? { ...e, ...change } : e)));
  }

  // ---- editing, deleting, funding -------------------------------------------

  editGoal(goal: Goal): void {
    this.editingGoal.set({ ...goal });
  }

  updateEditing(change: Partial<Goal>): void {
    this.editingGoal.update((goal) => (goal ? { ...goal, ...change } : goal));
  }

  saveEdit(): void {
    const edited = this.editingGoal();
    if (!edited) return;
    this.save(this.goals().map((g) => (g.id === edited.id ? edited : g)));
    this.editingGoal.set(null);
  }

  cancelEdit(): void {
    this.editingGoal.set(null);
  }

  deleteGoal(goal: Goal, event: Event): void {
    event.stopPropagation();
    this.save(this.goals().filter((g) => g.id !== goal.id));
  }

  openAllocate(): void {
    this.allocateTo.set('');
    this.allocateAmount.set(null);
    this.showAllocateModal.set(true);
  }

  closeAllocate(): void {
    this.showAllocateModal.set(false);
  }

  allocate(): void {
    if (!this.canAllocate()) return;
    const id = this.allocateTo();
    const add = this.allocateAmount() ?? 0;
    this.save(this.goals().map((g) => (g.id === id ? { ...g, savedAmount: (Number(g.savedAmount) || 0) + add } : g)));
    this.showAllocateModal.set(false);
  }

  addDebt(debt: DetectedDebt): void {
    this.save(withDebtGoal(this.goals(), debt, newId(), new Date()));
  }

  // ---- field readings --------------------------------------------------------

  protected textOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }

  /** A number field's value; null when it is empty or no number. */
  protected numberOf(event: Event): number | null {
    const text = (event.target as HTMLInputElement).value;
    if (text.trim() === '') return null;
    const value = Number(text);
    return Number.isFinite(value) ? value : null;
  }

  protected dateOf(change: DateChange): string {
    return change.dateStr;
  }
}
