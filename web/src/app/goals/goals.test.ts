import { ComponentFixture, TestBed } from '@angular/core/testing';
import { BehaviorSubject } from 'rxjs';

import { BudgetCacheService } from '../core/finance/budget-cache.service';
import { Dashboard } from '../core/finance/finance-results';
import { GOALS_STORAGE_KEY } from './goal-model';
import { Goals } from './goals';

describe('app-goals', () => {
  let fixture: ComponentFixture<Goals>;
  const root = () => fixture.nativeElement as HTMLElement;
  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const button = (label: string) => [...root().querySelectorAll('button')].find((b) => text(b) === label) as HTMLButtonElement;
  const click = (label: string) => {
    button(label).click();
    fixture.detectChanges();
  };
  const type = (selector: string, value: string) => {
    const input = root().querySelector<HTMLInputElement>(selector)!;
    input.value = value;
    input.dispatchEvent(new Event('input'));
    fixture.detectChanges();
  };
  const stored = () => JSON.parse(localStorage.getItem(GOALS_STORAGE_KEY) ?? 'null');

  beforeEach(() => {
    const dashboard = new BehaviorSubject<Dashboard | null>({
      accounts: [{ id: 'c1', name: 'Visa', type: 'credit', subtype: 'credit_card', institution: 'Acme', last_four: '1', balance_ledger: '-500', balance_available: null }],
      transactions: [],
      failed_accounts: [],
    } as unknown as Dashboard);
    TestBed.configureTestingModule({ providers: [{ provide: BudgetCacheService, useValue: { accountsDashboard$: dashboard } }] });
    fixture = TestBed.createComponent(Goals);
    fixture.detectChanges();
  });
  afterEach(() => localStorage.removeItem(GOALS_STORAGE_KEY));

  it('adds a goal through the five steps and stores it', () => {
    click('Add goals');
    expect(button('Continue').disabled).toBeTrue();
    expect(text(root().querySelector('.block-reason'))).toBe('Pick at least one goal to continue');
    click('Vacation');
    click('Continue');
    type('#goal-target', '1200');
    click('Continue');
    click('Continue');
    expect(root().querySelector<HTMLInputElement>('#goal-monthly-0')!.value).toBe('100');
    click('Continue');
    click('View goals');
    const goals = stored();
    expect(goals.length).toBe(1);
    expect(goals[0]).toEqual(jasmine.objectContaining({ name: 'Vacation', type: 'save-up', targetAmount: 1200, savedAmount: 0, monthlyContribution: 100, targetDate: '' }));
    expect(goals[0].id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(text(root().querySelector('.goal-rows'))).toContain('Vacation');
  });

  it('funds a goal beyond its target to 100 % and Completed', () => {
    localStorage.setItem(GOALS_STORAGE_KEY, JSON.stringify([{ id: 'a', name: 'Car', icon: 'car', color: '#f59e0b', type: 'save-up', targetAmount: 100, savedAmount: 0, monthlyContribution: 0, targetDate: '', createdAt: '' }]));
    fixture = TestBed.createComponent(Goals);
    fixture.detectChanges();
    click('Add funds');
    const select = root().querySelector<HTMLSelectElement>('#allocate-goal')!;
    select.value = 'a';
    select.dispatchEvent(new Event('change'));
    type('#allocate-amount', '150');
    root().querySelector<HTMLButtonElement>('.dialog .primary')!.click();
    fixture.detectChanges();
    expect(stored()[0].savedAmount).toBe(150);
    expect(text(root().querySelector('.status-chip'))).toBe('Completed');
    expect(text(root().querySelector('.goal-rows'))).toContain('100% of $100.00');
  });

  it('adds a detected credit account once, as a pay-down goal', () => {
    click('Pay down');
    click('Add');
    expect(stored().map((g: { name: string; type: string; targetAmount: number }) => [g.name, g.type, g.targetAmount])).toEqual([['Visa', 'pay-down', 500]]);
  });
});
