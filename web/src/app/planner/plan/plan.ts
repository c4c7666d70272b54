import { ChangeDetectionStrategy, Component, DestroyRef, InjectionToken, OnInit, computed, inject, signal } from '@angular/core';
import { NgTemplateOutlet } from '@angular/common';
import { RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { Subscription } from 'rxjs';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { Dashboard, FinancialPlan, SmartAnalysis } from '../../core/finance/finance-results';
import { readSessionEntry, writeSessionEntry } from '../../core/storage/session-storage';
import { readGoals } from '../../goals/goal-model';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Loader } from '../../shared/loader/loader';
import { offerDownload } from '../../transactions/text-download';
import { failureText, numberOf } from '../decision/decision-model';
import { PlannerService } from '../planner.service';
import { SimulatorActionsService } from '../simulator-actions.service';
import {
  EMPTY_RETIREMENT,
  PlanAccount,
  PlanCharge,
  PlanGoalInput,
  PlanIncome,
  PlanStep,
  RetirementInputs,
  RiskTolerance,
  StoredPlannerInputs,
  accountTypeLabel,
  analysisCharges,
  analysisIncomeSources,
  bankAccounts,
  counted,
  isPlanDebt,
  manualIncomeEntries,
  monthlyAverage,
  parseStoredInputs,
  planArguments,
  planCsvFileName,
  planFigures,
  planInputsCsv,
  resetManualIncomeQuestion,
  wholeDollars,
} from './plan-inputs';
import { PlanResult } from './plan-result';

/** The plan screen's clock; tests fix it. */
export const PLAN_CLOCK = new InjectionToken<() => Date>('PLAN_CLOCK', { factory: () => () => new Date() });

/** Where the inputs are kept for the session, and the older local key that is moved there once. */
export const PLANNER_INPUTS_SESSION_KEY = 'wexo.planner.inputs.session.v1';
export const PLANNER_INPUTS_LEGACY_KEY = 'wexo_planner_inputs';

/** Charges beyond this many are folded behind "Show all"; folded, the first five show. */
const CHARGES_FOLD_ABOVE = 6;
const CHARGES_FOLDED = 5;

export interface RiskChoice {
  value: Exclude<RiskTolerance, ''>;
  label: string;
  description: string;
  icon: string;
  background: string;
  colour: string;
}

export const RISK_CHOICES: readonly RiskChoice[] = [
  { value: 'conservative', label: 'Conservative', description: 'Safety first, cash savings, minimal risk', icon: 'shield', background: '#ecfdf5', colour: '#059669' },
  { value: 'moderate', label: 'Moderate', description: 'Balance growth with stability', icon: 'trending-up', background: '#eff6ff', colour: '#2563eb' },
  { value: 'aggressive', label: 'Aggressive', description: 'Maximize growth, comfortable with risk', icon: 'rocket', background: '#fef2f2', colour: '#dc2626' },
];

/** The manual account types the edit row offers. */
export const MANUAL_ACCOUNT_TYPES: readonly { value: string; label: string }[] = [
  { value: 'depository', label: 'Checking/Savings' },
  { value: 'investment', label: 'Investment' },
  { value: 'retirement', label: 'Retirement (401k/IRA)' },
];

/** The stored inputs: the session's, else the older local copy (moved to the session), else none. */
function readStoredInputs(): StoredPlannerInputs | null {
  const session = parseStoredInputs(readSessionEntry(PLANNER_INPUTS_SESSION_KEY));
  if (session) return session;
  let legacyText: string | null = null;
  try {
    legacyText = localStorage.getItem(PLANNER_INPUTS_LEGACY_KEY);
  } catch {
    return null;
  }
  const legacy = parseStoredInputs(legacyText);
  if (!legacy) return null;
  writeSessionEntry(PLANNER_INPUTS_SESSION_KEY, JSON.stringify(legacy));
  try {
    localStorage.removeItem(PLANNER_INPUTS_LEGACY_KEY);
  } catch {
    // Unusable storage: the older copy stays where it is.
  }
  return legacy;
}

function newSourceId(): string {
  return crypto.randomUUID();
}

/**
 * "My Plan": the user's financial picture gathered from the bank data and
 * the smart analysis, corrected and extended by hand, sent to the planner
 * for a personal financial plan; the picture also goes out as CSV.
 */
@Component({
  selector: 'app-plan',
  imports: [HugeiconsIconComponent, IconPipe, Loader, NgTemplateOutlet, PlanResult, RouterLink],
  templateUrl: './plan.html',
  styleUrls: [
    '../../transactions/transaction-screens.css',
    '../../shared/finance-screen.css',
    '../../shared/finance-cards/finance-cards.css',
    '../../shared/icon-button.css',
    './plan.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Plan implements OnInit {
  private readonly cache = inject(BudgetCacheService);
  private readonly planner = inject(PlannerService);
  private readonly actions = inject(SimulatorActionsService);
  private readonly destroyRef = inject(DestroyRef);
  private readonly now = inject(PLAN_CLOCK);
  private readonly subscriptions = new Subscription();

  protected readonly loaderMessages = [
    'Pulling accounts and transactions…',
    'Crunching the numbers…',
    'Drafting your plan…',
    'Almost ready — give us a moment…',
  ];
  protected readonly riskChoices = RISK_CHOICES;
  protected readonly manualAccountTypes = MANUAL_ACCOUNT_TYPES;
  protected readonly typeLabel = accountTypeLabel;
  protected readonly dollars = wholeDollars;
  protected readonly counted = counted;
  protected readonly isDebt = isPlanDebt;
  protected readonly numberOf = numberOf;
  protected readonly Math = Math;

  private readonly stepValue = signal<PlanStep>('loading');
  readonly step = this.stepValue.asReadonly();
  readonly accounts = signal<PlanAccount[]>([]);
  readonly incomeSources = signal<PlanIncome[]>([]);
  readonly charges = signal<PlanCharge[]>([]);
  readonly goals = signal<PlanGoalInput[]>([]);
  readonly retirement = signal<RetirementInputs>({ ...EMPTY_RETIREMENT });
  readonly riskTolerance = signal<RiskTolerance>('');
  readonly additionalContext = signal('');
  readonly backendManualIncome = signal<PlanIncome[]>([]);
  readonly analysisLoaded = signal(false);
  readonly llmConfigured = signal(false);
  readonly editingAccount = signal(-1);
  readonly editingIncome = signal(-1);
  readonly editingCharge = signal(-1);
  readonly showAllCharges = signal(false);
  readonly netWorthExpanded = signal(true);
  readonly incomeExpanded = signal(true);
  readonly chargesExpanded = signal(true);
  readonly goalsExpanded = signal(true);
  readonly retirementExpanded = signal(true);
  readonly plan = signal<FinancialPlan | null>(null);
  readonly cachedPlan = signal<FinancialPlan | null>(null);
  readonly error = signal('');

  private storedManualCharges: PlanCharge[] = [];
  private readonly analysis = signal<SmartAnalysis | null>(null);
  private dashboard: Dashboard | null = null;

  readonly figures = computed(() => {
    const summaries = this.analysis()?.monthly_summaries;
    const month = this.cache.currentMonthKey();
    return planFigures(
      this.accounts(),
      this.charges(),
      this.goals(),
      monthlyAverage(summaries, month, 'income'),
      monthlyAverage(summaries, month, 'expenses'),
    );
  });
  readonly savingsAccounts = computed(() => this.accounts().filter((account) => !isPlanDebt(account)));
  readonly debtAccounts = computed(() => this.accounts().filter(isPlanDebt));
  readonly manualIncomeCount = computed(() => this.incomeSources().filter((entry) => entry.source === 'manual').length);
  readonly shownCharges = computed(() => {
    const charges = this.charges();
    return charges.length > CHARGES_FOLD_ABOVE && !this.showAllCharges() ? charges.slice(0, CHARGES_FOLDED) : charges;
  });
  readonly chargesFolded = computed(() => this.shownCharges().length < this.charges().length);

  ngOnInit(): void {
    void this.start();
    this.destroyRef.onDestroy(() => {
      this.subscriptions.unsubscribe();
      this.actions.canExport.set(false);
      this.actions.canRegenerate.set(false);
    });
  }

  private async start(): Promise<void> {
    const configured = this.planner.llmConfigured();
    this.goals.set(readGoals());
    const stored = readStoredInputs();
    if (stored) {
      this.retirement.set(stored.retirement);
      this.riskTolerance.set(stored.riskTolerance);
      this.additionalContext.set(stored.additionalContext);
      this.accounts.set(stored.manualAccounts);
      this.storedManualCharges = stored.manualCharges;
    }
    void this.readManualIncome();
    this.loadFinancialData();
    this.actions.canExport.set(true);
    this.subscriptions.add(this.actions.exportRequested$.subscribe(() => this.exportCsv()));
    this.subscriptions.add(this.actions.regenerateRequested$.subscribe(() => this.setStep('gather')));
    this.llmConfigured.set(await configured);
  }

  setStep(step: PlanStep): void {
    this.stepValue.set(step);
    this.actions.canRegenerate.set(step === 'result');
  }

  private leaveLoading(): void {
    if (this.stepValue() === 'loading') this.setStep('gather');
  }

  private loadFinancialData(): void {
    let dashboardLoading = false;
    this.subscriptions.add(
      this.cache.dashboard$.subscribe((dashboard) => {
        if (!dashboard) return;
        this.dashboard = dashboard;
        this.processDashboard(dashboard);
        this.leaveLoading();
      }),
    );
    this.subscriptions.add(
      this.cache.analysis$.subscribe((analysis) => {
        if (!analysis) return;
        this.analysis.set(analysis);
        if (!this.analysisLoaded()) this.processAnalysis(analysis);
      }),
    );
    this.subscriptions.add(
      this.cache.loaded$.subscribe((loaded) => {
        if (loaded) this.leaveLoading();
      }),
    );
    this.subscriptions.add(
      this.cache.dashboardLoading$.subscribe((loading) => {
        // A dashboard load that ends without a dashboard (a failure) leaves the loader too.
        if (dashboardLoading && !loading) this.leaveLoading();
        dashboardLoading = loading;
      }),
    );
    if (!this.dashboard && !dashboardLoading) void this.cache.fetchDashboard();
  }

  private processDashboard(dashboard: Dashboard): void {
    const manual = this.accounts().filter((account) => account.source === 'manual');
    this.accounts.set([...bankAccounts(dashboard), ...manual]);
    if (this.incomeSources().length === 0) this.incomeSources.set(this.backendManualIncome());
    if (this.charges().length === 0) this.charges.set(this.storedManualCharges);
  }

  private processAnalysis(analysis: SmartAnalysis): void {
    this.analysisLoaded.set(true);
    const { detected, manual } = analysisIncomeSources(analysis);
    this.incomeSources.set([...detected, ...(manual.length > 0 ? manual : this.backendManualIncome())]);
    this.charges.set([...analysisCharges(analysis), ...this.storedManualCharges]);
  }

  private async readManualIncome(): Promise<void> {
    try {
      const entries = manualIncomeEntries(await this.planner.manualIncomeList());
      this.backendManualIncome.set(entries);
      if (!this.analysisLoaded()) {
        this.incomeSources.set([...this.incomeSources().filter((entry) => entry.source === 'detected'), ...entries]);
      }
    } catch {
      // The list on screen stays as it is.
    }
  }

  // ---- editing ----------------------------------------------------------------

  toggle(section: 'netWorth' | 'income' | 'charges' | 'goals' | 'retirement'): void {
    const flags = {
      netWorth: this.netWorthExpanded,
      income: this.incomeExpanded,
      charges: this.chargesExpanded,
      goals: this.goalsExpanded,
      retirement: this.retirementExpanded,
    };
    flags[section].update((open) => !open);
  }

  addAccount(): void {
    this.accounts.update((accounts) => [...accounts, { name: '', type: 'depository', balance: 0, source: 'manual' }]);
    this.editingAccount.set(this.accounts().length - 1);
    this.netWorthExpanded.set(true);
  }

  updateAccount(index: number, patch: Partial<PlanAccount>): void {
    this.accounts.update((accounts) => accounts.map((account, i) => (i === index ? { ...account, ...patch } : account)));
  }

  removeAccount(index: number): void {
    this.accounts.update((accounts) => accounts.filter((_, i) => i !== index));
    this.editingAccount.set(-1);
  }

  /** The index of `account` in the whole list (the view shows savings and debts apart). */
  indexOfAccount(account: PlanAccount): number {
    return this.accounts().indexOf(account);
  }

  addIncome(): void {
    this.incomeSources.update((entries) => [
      ...entries,
      { name: '', amount: 0, source: 'manual', source_id: newSourceId(), frequency: 'monthly' },
    ]);
    this.editingIncome.set(this.incomeSources().length - 1);
    this.incomeExpanded.set(true);
  }

  updateIncome(index: number, patch: Partial<PlanIncome>): void {
    this.incomeSources.update((entries) => entries.map((entry, i) => (i === index ? { ...entry, ...patch } : entry)));
  }

  doneIncome(index: number): void {
    this.editingIncome.set(-1);
    const entry = this.incomeSources()[index];
    if (entry) void this.saveManualIncome(entry);
  }

  removeIncome(index: number): void {
    const entry = this.incomeSources()[index];
    this.incomeSources.update((entries) => entries.filter((_, i) => i !== index));
    this.editingIncome.set(-1);
    if (entry?.source === 'manual' && entry.source_id !== '') {
      this.planner.manualIncomeDelete(entry.source_id).catch(() => undefined);
    }
  }

  async resetManualIncome(): Promise<void> {
    if (!window.confirm(resetManualIncomeQuestion(this.manualIncomeCount()))) return;
    try {
      await this.planner.manualIncomeClearAll();
      this.backendManualIncome.set([]);
      this.incomeSources.update((entries) => entries.filter((entry) => entry.source !== 'manual'));
    } catch (err) {
      console.error('[plan] clearAllManualIncome failed:', err);
    }
  }

  private async saveManualIncome(original: PlanIncome): Promise<void> {
    if (original.source !== 'manual') return;
    let entry = original;
    if (entry.source_id === '') {
      entry = { ...original, source_id: newSourceId() };
      const saved = entry;
      this.incomeSources.update((entries) => entries.map((e) => (e === original ? saved : e)));
    }
    try {
      await this.planner.manualIncomeUpsert({
        source_id: entry.source_id,
        name: entry.name,
        amount: Math.abs(entry.amount),
        frequency: entry.frequency || 'monthly',
        category: 'Income',
        subcategory: '',
        normalized_token: '',
        notes: '',
      });
    } catch {
      // Saving is best effort: the entry stays on screen either way.
    }
  }

  addCharge(): void {
    this.charges.update((charges) => [...charges, { name: '', amount: 0, source: 'manual' }]);
    this.editingCharge.set(this.charges().length - 1);
    this.showAllCharges.set(true);
    this.chargesExpanded.set(true);
  }

  updateCharge(index: number, patch: Partial<PlanCharge>): void {
    this.charges.update((charges) => charges.map((charge, i) => (i === index ? { ...charge, ...patch } : charge)));
  }

  removeCharge(index: number): void {
    this.charges.update((charges) => charges.filter((_, i) => i !== index));
    this.editingCharge.set(-1);
  }

  setRetirement(field: keyof RetirementInputs, value: string): void {
    this.retirement.update((retirement) => ({ ...retirement, [field]: numberOf(value) }));
  }

  // ---- the plan ---------------------------------------------------------------

  async generate(): Promise<void> {
    this.setStep('generating');
    this.error.set('');
    this.saveInputs();
    try {
      const plan = await this.planner.generatePlan(
        planArguments(this.riskTolerance(), this.goals(), this.additionalContext(), this.retirement()),
      );
      this.plan.set(plan);
      this.cachedPlan.set(plan);
      this.setStep('result');
    } catch (err) {
      this.error.set(failureText(err));
      this.setStep('error');
    }
  }

  private saveInputs(): void {
    const inputs: StoredPlannerInputs = {
      retirement: this.retirement(),
      riskTolerance: this.riskTolerance(),
      additionalContext: this.additionalContext(),
      manualAccounts: this.accounts().filter((account) => account.source === 'manual'),
      manualCharges: this.charges().filter((charge) => charge.source === 'manual'),
    };
    writeSessionEntry(PLANNER_INPUTS_SESSION_KEY, JSON.stringify(inputs));
    for (const entry of this.incomeSources()) if (entry.source === 'manual') void this.saveManualIncome(entry);
  }

  viewLastPlan(): void {
    const plan = this.cachedPlan();
    if (!plan) return;
    this.plan.set(plan);
    this.setStep('result');
  }

  exportCsv(): void {
    const csv = planInputsCsv(this.accounts(), this.incomeSources(), this.charges(), this.goals(), this.figures());
    offerDownload(csv, 'text/csv;charset=utf-8', planCsvFileName(this.now()));
  }
}
