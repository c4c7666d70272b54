import { ComponentFixture, TestBed } from '@angular/core/testing';
import { BehaviorSubject } from 'rxjs';

import { BudgetCacheService } from '../core/finance/budget-cache.service';
import { currentMonthKey } from '../core/finance/finance-getters';
import { Dashboard } from '../core/finance/finance-results';
import { GOALS_STORAGE_KEY } from '../goals/goal-model';
import { BudgetPlanner } from './budget-planner';
import { BUDGET_AMOUNTS_KEY } from './planner-storage';

describe('app-budget-planner', () => {
  let dashboard: BehaviorSubject<Dashboard | null>;
  let loaded: BehaviorSubject<boolean>;
  let loadingFlag: BehaviorSubject<boolean>;
  let fetchDashboard: jasmine.Spy;
  let fixture: ComponentFixture<BudgetPlanner>;

  const root = () => fixture.nativeElement as HTMLElement;
  const rowIds = () => [...root().querySelectorAll('tr[data-row]')].map((r) => r.getAttribute('data-row'));
  const month = currentMonthKey();

  function start(): void {
    TestBed.configureTestingModule({
      providers: [{ provide: BudgetCacheService, useValue: { dashboard$: dashboard, loaded$: loaded, dashboardLoading$: loadingFlag, fetchDashboard } }],
    });
    fixture = TestBed.createComponent(BudgetPlanner);
    fixture.detectChanges();
  }

  beforeEach(() => {
    dashboard = new BehaviorSubject<Dashboard | null>(null);
    loaded = new BehaviorSubject(false);
    loadingFlag = new BehaviorSubject(false);
    fetchDashboard = jasmine.createSpy('fetchDashboard').and.callFake(() => loadingFlag.next(true));
  });
  afterEach(() => {
    for (const key of [GOALS_STORAGE_KEY, BUDGET_AMOUNTS_KEY]) localStorage.removeItem(key);
  });

  it('asks for the dashboard and shows the loader until it arrives', () => {
    start();
    expect(fetchDashboard).toHaveBeenCalledTimes(1);
    expect(root().querySelector('wexo-loader')).not.toBeNull();
    dashboard.next({ accounts: [], transactions: [{ id: 't', account_id: 'a', amount: '-42', date: `${month}-01`, category: 'Pets', description: 'Vet' }], failed_accounts: [] } as unknown as Dashboard);
    loadingFlag.next(false);
    fixture.detectChanges();
    expect(root().querySelector('wexo-loader')).toBeNull();
    expect(rowIds()).toEqual(['flexible:Pets']);
  });

  it('ends the wait when the fetch fails without a dashboard', () => {
    start();
    loadingFlag.next(false);
    fixture.detectChanges();
    expect(root().querySelector('wexo-loader')).toBeNull();
    expect(root().textContent).toContain('No expenses this month');
  });

  it('shows a goal saved elsewhere once the window gets the focus back', () => {
    loaded.next(true);
    dashboard.next({ accounts: [], transactions: [], failed_accounts: [] } as unknown as Dashboard);
    start();
    expect(fetchDashboard).not.toHaveBeenCalled();
    expect(rowIds()).toEqual([]);
    localStorage.setItem(GOALS_STORAGE_KEY, JSON.stringify([{ id: 'g9', name: 'Boat', monthlyContribution: 99.6 }]));
    window.dispatchEvent(new Event('focus'));
    fixture.detectChanges();
    expect(rowIds()).toEqual(['goal:g9']);
    const field = root().querySelector<HTMLInputElement>('tr[data-row="goal:g9"] .budget-field')!;
    expect(field.value).toBe('$100');
    field.value = '$1,250.7';
    field.dispatchEvent(new Event('blur'));
    expect(JSON.parse(localStorage.getItem(BUDGET_AMOUNTS_KEY)!)).toEqual({ [month]: { 'goal:g9': 1251 } });
  });
});
