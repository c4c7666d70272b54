import { ComponentFixture, TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { BehaviorSubject } from 'rxjs';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { dashboardAccount } from '../../core/finance/dashboard-fixtures';
import { Dashboard, SmartAnalysis } from '../../core/finance/finance-results';
import { PlannerService } from '../planner.service';
import { SimulatorActionsService } from '../simulator-actions.service';
import { PLANNER_INPUTS_SESSION_KEY, Plan } from './plan';

const DASHBOARD: Dashboard = {
  accounts: [
    dashboardAccount({ id: 'a1', balance_available: '1523.45' }),
    dashboardAccount({ id: 'c1', type: 'credit', subtype: 'credit_card', institution: 'Amex', last_four: '9', balance_ledger: '500', balance_available: '4500' }),
  ],
  transactions: [],
  failed_accounts: [],
};

const charge = (merchant: string, amount: number) => ({ merchant, amount, is_active: true });
const ANALYSIS: SmartAnalysis = {
  planner: {
    income_sources: [{ name: 'Payroll', amount: 4000 }],
    recurring_charges: [],
  },
  recurring: {
    recurring_charges: [charge('A', 10), charge('B', 40), charge('C', 25), charge('D', 5), charge('E', 7), charge('F', 8), charge('G', 9)],
  },
};

describe('app-plan', () => {
  let fixture: ComponentFixture<Plan>;
  let root: HTMLElement;
  let planner: jasmine.SpyObj<PlannerService>;
  let dashboard$: BehaviorSubject<Dashboard | null>;
  let analysis$: BehaviorSubject<SmartAnalysis | null>;
  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const all = (selector: string) => [...root.querySelectorAll(selector)];
  const button = (label: string) => all('button').find((b) => text(b) === label) as HTMLButtonElement | undefined;

  async function settle(): Promise<void> {
    fixture.detectChanges();
    for (let i = 0; i < 4; i++) await new Promise((resolve) => setTimeout(resolve));
    fixture.detectChanges();
  }

  beforeEach(async () => {
    sessionStorage.removeItem(PLANNER_INPUTS_SESSION_KEY);
    localStorage.removeItem('wexo_goals');
    dashboard$ = new BehaviorSubject<Dashboard | null>(null);
    analysis$ = new BehaviorSubject<SmartAnalysis | null>(null);
    planner = jasmine.createSpyObj<PlannerService>('PlannerService', [
      'llmConfigured',
      'manualIncomeList',
      'manualIncomeUpsert',
      'manualIncomeDelete',
      'manualIncomeClearAll',
      'generatePlan',
    ]);
    planner.llmConfigured.and.resolveTo(true);
    planner.manualIncomeList.and.resolveTo({ ok: true, sources: [{ source_id: 'm1', name: 'Tutoring', amount: 200, frequency: 'monthly' }] });
    planner.manualIncomeClearAll.and.resolveTo({ ok: true, removed: 1 });
    planner.manualIncomeUpsert.and.resolveTo({ ok: true, source_id: 'm1' });
    const cache = {
      dashboard$,
      analysis$,
      loaded$: new BehaviorSubject(false),
      dashboardLoading$: new BehaviorSubject(false),
      fetchDashboard: jasmine.createSpy('fetchDashboard').and.callFake(async () => dashboard$.next(DASHBOARD)),
      currentMonthKey: () => '2026-11',
    };
    TestBed.configureTestingModule({
      imports: [Plan],
      providers: [provideRouter([]), { provide: BudgetCacheService, useValue: cache }, { provide: PlannerService, useValue: planner }],
    });
    fixture = TestBed.createComponent(Plan);
    root = fixture.nativeElement;
    await settle();
  });

  it('loads the dashboard, takes the analysis once and folds seven charges to five', async () => {
    expect(fixture.componentInstance.step()).toBe('gather');
    expect(all('[data-section="net-worth"] .entry-name').map(text)).toEqual(['Chase - 1234', 'Amex - 9']);
    expect(text(root.querySelector('[data-section="net-worth"] .fold-figure'))).toBe('Net $1,023');
    analysis$.next(ANALYSIS);
    await settle();
    expect(all('[data-section="income"] .entry-name').map(text)).toEqual(['Payroll', 'Tutoring']);
    expect(all('[data-section="expenses"] .entry-name').map(text)).toEqual(['B', 'C', 'A', 'G', 'F']);
    button('Show all 7 charges')!.click();
    await settle();
    expect(all('[data-section="expenses"] .entry-name').length).toBe(7);
    // A later analysis does not overwrite what is on screen.
    analysis$.next({ planner: { income_sources: [{ name: 'Other', amount: 1 }] } });
    await settle();
    expect(all('[data-section="income"] .entry-name').map(text)).toEqual(['Payroll', 'Tutoring']);
  });

  it('sends goals_json empty without goals, shows a failure, and hands the frame its buttons', async () => {
    const actions = TestBed.inject(SimulatorActionsService);
    expect(actions.canExport()).toBeTrue();
    expect(button('Generate My Financial Plan')!.disabled).toBeTrue();
    all('.risk-choice')[1].dispatchEvent(new Event('click'));
    await settle();
    planner.generatePlan.and.rejectWith('No classified transaction snapshot available. Run Teller sync first.');
    button('Generate My Financial Plan')!.click();
    await settle();
    expect(planner.generatePlan.calls.mostRecent().args[0].goals_json).toBe('');
    expect(planner.generatePlan.calls.mostRecent().args[0].risk_tolerance).toBe('moderate');
    expect(text(root.querySelector('.error-card h2'))).toBe('Could not generate plan');
    expect(text(root.querySelector('.plan-error'))).toBe('No classified transaction snapshot available. Run Teller sync first.');
    expect(actions.canRegenerate()).toBeFalse();
    expect(JSON.parse(sessionStorage.getItem(PLANNER_INPUTS_SESSION_KEY)!).riskTolerance).toBe('moderate');
    fixture.destroy();
    expect([actions.canExport(), actions.canRegenerate()]).toEqual([false, false]);
  });

  it('asks about one manual income entry in the singular before clearing', async () => {
    const confirm = spyOn(window, 'confirm').and.returnValue(true);
    const reset = root.querySelector<HTMLButtonElement>('.reset-button')!;
    expect(reset.title).toBe('Reset 1 manual entries');
    reset.click();
    await settle();
    expect(confirm).toHaveBeenCalledWith('Reset 1 manual income entry?\n\nDetected income from your bank deposits will not be affected.');
    expect(planner.manualIncomeClearAll).toHaveBeenCalled();
    expect(all('[data-section="income"] .entry-name')).toEqual([]);
  });
});
