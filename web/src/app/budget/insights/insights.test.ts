import { ComponentFixture, TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { BehaviorSubject } from 'rxjs';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { Insight, InsightsResult } from '../../core/finance/finance-results';
import { DesktopService } from '../../core/native/desktop.service';
import { BudgetInsights } from './insights';

const insight = (type: string, title: string, monthly: number, annual: number): Insight => ({
  type,
  title,
  detail: `${title} in detail`,
  action: `Act on ${title}`,
  amount_involved: 0,
  potential_savings_monthly: monthly,
  potential_savings_annual: annual,
  confidence: 'high',
});

describe('app-budget-insights', () => {
  let fixture: ComponentFixture<BudgetInsights>;
  let root: HTMLElement;
  let cache: {
    insights$: BehaviorSubject<InsightsResult | null>;
    insightsLoading$: BehaviorSubject<boolean>;
    insightsError$: BehaviorSubject<string>;
    fetchInsights: jasmine.Spy;
    refresh: jasmine.Spy;
  };
  let keys: Record<string, string>;

  const squash = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();

  async function open(): Promise<void> {
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: BudgetCacheService, useValue: cache },
        { provide: DesktopService, useValue: { invoke: () => Promise.resolve({ provider_keys: keys }) } },
      ],
    });
    fixture = TestBed.createComponent(BudgetInsights);
    root = fixture.nativeElement as HTMLElement;
    fixture.detectChanges();
    for (let i = 0; i < 3; i++) await new Promise((resolve) => setTimeout(resolve));
    fixture.detectChanges();
  }

  beforeEach(() => {
    cache = {
      insights$: new BehaviorSubject<InsightsResult | null>(null),
      insightsLoading$: new BehaviorSubject(false),
      insightsError$: new BehaviorSubject(''),
      fetchInsights: jasmine.createSpy('fetchInsights').and.resolveTo(),
      refresh: jasmine.createSpy('refresh').and.resolveTo(),
    };
    keys = { anthropic: 'sk-…abcd' };
  });

  it('shows only the provider card while no key is stored', async () => {
    keys = { anthropic: '', openai: '' };
    cache.insightsError$.next('No LLM configured. Set up an AI provider in Settings to get spending insights.');
    await open();
    expect(squash(root.querySelector('h2'))).toBe('AI provider required');
    expect(root.querySelector('a')?.getAttribute('href')).toBe('/wexo-settings/llm');
    expect(root.querySelector('table')).toBeNull();
  });

  it('lists the insights with their savings, sums all of them and searches by type label', async () => {
    cache.insights$.next({
      insights: [insight('dining_intelligence', 'Cook twice a week', 80.4, 964.8), insight('mystery', 'Round up', 10, 120)],
    });
    await open();
    expect(cache.fetchInsights).not.toHaveBeenCalled();
    expect([...root.querySelectorAll('.stat-value')].map(squash)).toEqual(['2', '$90', '$1,085']);
    const rows = () => [...root.querySelectorAll('.insight-row')].map((tr) => [...tr.querySelectorAll('td')].slice(0, 4).map(squash));
    expect(rows()).toEqual([
      ['Cook twice a week', 'Dining', '$80', '$965/yr'],
      ['Round up', 'Insight', '$10', '$120/yr'],
    ]);
    (root.querySelector('.insight-row') as HTMLElement).click();
    fixture.detectChanges();
    expect([...root.querySelectorAll('.insight-detail p')].map(squash)).toEqual(['Cook twice a week in detail', 'Next step: Act on Cook twice a week']);

    const search = root.querySelector<HTMLInputElement>('input[type=search]')!;
    search.value = 'dining';
    search.dispatchEvent(new Event('input'));
    fixture.detectChanges();
    expect(rows().map((r) => r[0])).toEqual(['Cook twice a week']);
    expect(squash(root.querySelector('.card-head .count'))).toBe('1 insight');
    expect([...root.querySelectorAll('.stat-value')].map(squash)).toEqual(['2', '$90', '$1,085']);
  });

  it('asks the cache for insights when it holds none, and keeps the list when a later load fails', async () => {
    await open();
    expect(cache.fetchInsights).toHaveBeenCalledTimes(1);
    cache.insights$.next({ insights: [insight('fee_waste', 'Avoid ATM fees', 5, 60)] });
    cache.insightsError$.next('LLM call failed: timeout');
    fixture.detectChanges();
    expect(squash(root.querySelector('.insights-error'))).toBe('LLM call failed: timeout');
    expect([...root.querySelectorAll('.insight-title')].map(squash)).toEqual(['Avoid ATM fees']);
  });
});
