import { ComponentFixture, TestBed } from '@angular/core/testing';

import { DecisionResult } from '../../core/finance/finance-results';
import { PlannerService } from '../planner.service';
import { DECISION_CLOCK, Decision } from './decision';

function result(fields: Partial<DecisionResult>): DecisionResult {
  const point = { date: '2026-12-20', balance: 100 };
  return {
    verdict: 'Comfortable',
    current_balance: 1523.45,
    balance_after_purchase: 1273.45,
    lowest_balance_before: point as never,
    lowest_balance_after: point as never,
    days_of_runway_before: 90,
    days_of_runway_after: 60,
    forecast_without: [],
    forecast_with: [],
    suggestion: 'Go ahead.',
    better_date: null,
    better_date_balance: null,
    ...fields,
  };
}

describe('app-decision', () => {
  let decide: jasmine.Spy;
  let fixture: ComponentFixture<Decision>;
  let root: HTMLElement;
  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const checkButton = () => root.querySelector<HTMLButtonElement>('.check-button')!;

  async function settle(): Promise<void> {
    fixture.detectChanges();
    for (let i = 0; i < 3; i++) await new Promise((resolve) => setTimeout(resolve));
    fixture.detectChanges();
  }

  function typeAmount(value: string): void {
    const input = root.querySelector<HTMLInputElement>('#decision-amount')!;
    input.value = value;
    input.dispatchEvent(new Event('input'));
    fixture.detectChanges();
  }

  beforeEach(async () => {
    decide = jasmine.createSpy('decide');
    TestBed.configureTestingModule({
      imports: [Decision],
      providers: [
        { provide: PlannerService, useValue: { decide } },
        // 21:30 local on 17 December: already the 18th in UTC west of Greenwich.
        { provide: DECISION_CLOCK, useValue: () => new Date(2026, 11, 17, 21, 30) },
      ],
    });
    fixture = TestBed.createComponent(Decision);
    root = fixture.nativeElement;
    await settle();
  });

  it('keeps the button disabled for an amount of 0 or a cleared field', () => {
    expect(checkButton().disabled).toBeTrue();
    typeAmount('0');
    expect(checkButton().disabled).toBeTrue();
    typeAmount('12.5');
    expect(checkButton().disabled).toBeFalse();
    typeAmount('');
    expect(checkButton().disabled).toBeTrue();
  });

  it('starts at the local today and ends "Analyzing..." when the date is refused', async () => {
    expect(fixture.componentInstance.date()).toBe('2026-12-17');
    expect(fixture.componentInstance.maxDate).toBe('2028-12-31');
    typeAmount('100');
    fixture.componentInstance.date.set('12/20/2026');
    checkButton().click();
    await settle();
    expect(decide).not.toHaveBeenCalled();
    expect(text(root.querySelector('.decision-error'))).toBe('Please enter a valid date.');
    expect(fixture.componentInstance.loading()).toBeFalse();
    expect(text(checkButton())).toBe('Check Affordability');
  });

  it('shows a refusal under the form and keeps the inputs', async () => {
    decide.and.rejectWith('No cached transactions. Connect a bank account first.');
    typeAmount('100');
    checkButton().click();
    await settle();
    expect(decide).toHaveBeenCalledWith({ amount: 100, date: '2026-12-17' });
    expect(text(root.querySelector('.decision-error'))).toBe('No cached transactions. Connect a bank account first.');
    expect(root.querySelector<HTMLInputElement>('#decision-amount')!.value).toBe('100');
  });

  const cases: { name: string; result: DecisionResult; title: string; tone: string; red: string[] }[] = [
    { name: 'a bare "Comfortable"', result: result({}), title: 'You can afford this', tone: 'tone-green', red: [] },
    {
      name: 'CantAfford with a negative balance and 29 days',
      result: result({ verdict: { CantAfford: { negative_date: '2026-12-24', shortfall: 120.4 } }, balance_after_purchase: -120.4, days_of_runway_after: 29 }),
      title: "Can't afford this right now",
      tone: 'tone-red',
      red: ['-$120', '29'],
    },
    {
      name: 'Tight with 30 days',
      result: result({ verdict: { Tight: { tight_dates: ['2026-12-24'] } }, days_of_runway_after: 30, better_date: '2027-01-05', better_date_balance: 2400 }),
      title: 'Tight, but possible',
      tone: 'tone-amber',
      red: [],
    },
  ];
  for (const c of cases) {
    it(`renders ${c.name}`, async () => {
      decide.and.resolveTo(c.result);
      typeAmount('250');
      checkButton().click();
      await settle();
      const card = root.querySelector('.verdict-card')!;
      expect(text(card.querySelector('.verdict-title'))).toBe(c.title);
      expect(card.classList).toContain(c.tone);
      expect([...root.querySelectorAll('.stat-value.negative')].map(text)).toEqual(c.red);
      if (c.result.better_date) {
        expect(text(root.querySelector('.better-date'))).toBe('Better timing: wait until Jan 5, 2027 when your balance will be $2,400.');
      }
      (root.querySelector('.decision-result > button') as HTMLButtonElement).click();
      await settle();
      expect(root.querySelector<HTMLInputElement>('#decision-amount')!.value).toBe('250');
    });
  }
});
