import { ComponentFixture, TestBed } from '@angular/core/testing';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { currentMonthKey, previousMonthKey } from '../../core/finance/finance-getters';
import { CommandResult, RolloverLine } from '../../core/native/commands';
import { BudgetRollover } from './budget-rollover';

type Preview = CommandResult<'budget_rollover_preview'>;
type Applied = CommandResult<'budget_rollover_apply'>;

function line(category: string, budgeted: number, spent: number, mode: string, rollover_amount: number): RolloverLine {
  return { category, budgeted, spent, remaining: budgeted - spent, mode, rollover_amount };
}

const ITEMS = [
  line('Groceries', 400, 250, 'carry_positive', 150),
  line('Dining', 100, 120, 'carry_positive', 0),
  line('Travel', 100, 120, 'carry_full_signed', -20),
  line('Gifts', 50, 0, 'no_rollover', 0),
  line('Fun', 10, 0, 'carry_later', 10),
];

function preview(from_month: string, to_month: string, total_rollover: number, items = ITEMS): Preview {
  return { ok: true, from_month, to_month, total_rollover, items, applied: false };
}

/** The carried total leaves out the categories that the target month lacks: here one of $10.00. */
function applied(from_month: string, to_month: string): Applied {
  const missing_targets = [{ category: 'Fun', rollover_amount: 10 }];
  return { ok: true, from_month, to_month, total_rollover: 130, items: [], missing_targets, applied: true };
}

/** A promise with its resolve and reject at hand. */
function pending<T>(): { promise: Promise<T>; resolve: (value: T) => void; reject: (reason: unknown) => void } {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

describe('app-budget-rollover', () => {
  let cache: { currentMonthKey: () => string; previousMonthKey: () => string; budgetRolloverPreview: jasmine.Spy; budgetRolloverApply: jasmine.Spy };
  let fixture: ComponentFixture<BudgetRollover>;
  let root: HTMLElement;

  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const all = (selector: string) => [...root.querySelectorAll(selector)];
  const button = (label: string) => all('button').find((b) => text(b) === label) as HTMLButtonElement | undefined;
  const previewButton = () => root.querySelector<HTMLButtonElement>('.preview-button')!;

  async function settle(): Promise<void> {
    fixture.detectChanges();
    for (let i = 0; i < 3; i++) await new Promise((resolve) => setTimeout(resolve));
    fixture.detectChanges();
  }

  function setMonth(id: string, value: string): void {
    const input = root.querySelector<HTMLInputElement>(id)!;
    input.value = value;
    input.dispatchEvent(new Event('input'));
    fixture.detectChanges();
  }

  function create(): void {
    fixture = TestBed.createComponent(BudgetRollover);
    root = fixture.nativeElement as HTMLElement;
    fixture.detectChanges();
  }

  beforeEach(() => {
    cache = {
      currentMonthKey: () => currentMonthKey(),
      previousMonthKey: () => previousMonthKey(),
      budgetRolloverPreview: jasmine.createSpy('budgetRolloverPreview'),
      budgetRolloverApply: jasmine.createSpy('budgetRolloverApply'),
    };
    TestBed.configureTestingModule({ providers: [{ provide: BudgetCacheService, useValue: cache }] });
  });

  afterEach(() => fixture?.destroy());

  it('proposes the month before to the current month, December to January in January', () => {
    const cases = [
      { now: new Date(2027, 0, 15, 23, 30), from: '2026-12', to: '2027-01' },
      { now: new Date(2026, 11, 1, 0, 5), from: '2026-11', to: '2026-12' },
    ];
    for (const c of cases) {
      jasmine.clock().install();
      jasmine.clock().mockDate(c.now);
      try {
        create();
      } finally {
        jasmine.clock().uninstall();
      }
      expect(root.querySelector<HTMLInputElement>('#rollover-from')!.value).withContext(String(c.now)).toBe(c.from);
      expect(root.querySelector<HTMLInputElement>('#rollover-to')!.value).withContext(String(c.now)).toBe(c.to);
      fixture.destroy();
    }
  });

  it('shows the idle text and disables the preview while a month is empty', () => {
    create();
    expect(text(root.querySelector('h1'))).toBe('Budget Rollover');
    expect(all('.state-card h2, .state-card p').map(text)).toEqual([
      'Select months and preview to see rollover details',
      "Unspent budget can be carried forward based on each category's rollover mode",
    ]);
    expect(previewButton().disabled).toBeFalse();
    setMonth('#rollover-to', '');
    expect(previewButton().disabled).toBeTrue();
    previewButton().click();
    expect(cache.budgetRolloverPreview).not.toHaveBeenCalled();
    setMonth('#rollover-to', '2026-12');
    setMonth('#rollover-from', '');
    expect(previewButton().disabled).toBeTrue();
  });

  it('previews each category with its mode and colours, then applies and shows the preview total', async () => {
    create();
    setMonth('#rollover-from', '2026-11');
    setMonth('#rollover-to', '2026-12');
    const asked = pending<Preview>();
    cache.budgetRolloverPreview.and.returnValue(asked.promise);
    previewButton().click();
    fixture.detectChanges();
    expect(cache.budgetRolloverPreview).toHaveBeenCalledOnceWith('2026-11', '2026-12');
    expect(text(previewButton())).toBe('Loading...');
    expect(previewButton().querySelector('.spinner')).not.toBeNull();
    expect(previewButton().disabled).toBeTrue();
    asked.resolve(preview('2026-11', '2026-12', 140));
    await settle();

    expect(root.querySelector('.state-card')).toBeNull();
    expect(text(root.querySelector('.preview-panel h2'))).toBe('Rollover Preview');
    expect(text(root.querySelector('.preview-panel .panel-lead'))).toBe('2026-11 → 2026-12');
    expect(text(root.querySelector('.total-value'))).toBe('$140.00');
    expect(root.querySelector('.total-value')!.classList).toContain('up');
    expect(all('thead th').map(text)).toEqual(['Category', 'Budgeted', 'Spent', 'Remaining', 'Mode', 'Rollover']);
    const rows = all('tbody tr').map((tr) => [...tr.querySelectorAll('td')].map(text));
    expect(rows).toEqual([
      ['Groceries', '$400.00', '$250.00', '$150.00', 'Carry surplus', '$150.00'],
      ['Dining', '$100.00', '$120.00', '-$20.00', 'Carry surplus', '$0.00'],
      ['Travel', '$100.00', '$120.00', '-$20.00', 'Carry full', '-$20.00'],
      ['Gifts', '$50.00', '$0.00', '$50.00', 'No rollover', '$0.00'],
      ['Fun', '$10.00', '$0.00', '$10.00', 'carry_later', '$10.00'],
    ]);
    const tones = (selector: string) => all(selector).map((cell) => ['up', 'down', 'flat'].find((tone) => cell.classList.contains(tone)));
    expect(tones('td.remaining')).toEqual(['up', 'down', 'down', 'up', 'up']);
    expect(tones('td.carried')).toEqual(['up', 'flat', 'down', 'flat', 'up']);

    const applying = pending<Applied>();
    cache.budgetRolloverApply.and.returnValue(applying.promise);
    button('Apply Rollover')!.click();
    fixture.detectChanges();
    expect(cache.budgetRolloverApply).toHaveBeenCalledOnceWith('2026-11', '2026-12');
    const busy = button('Applying...')!;
    expect(busy.disabled).toBeTrue();
    expect(busy.querySelector('.spinner')).not.toBeNull();
    // The message names the preview's total, not the apply's own.
    applying.resolve(applied('2026-11', '2026-12'));
    await settle();
    expect(root.querySelector('.preview-panel')).toBeNull();
    expect(text(root.querySelector('app-message-box'))).toBe('Rollover applied: $140.00 carried from 2026-11 to 2026-12.');
    expect(root.querySelector('app-message-box [role="status"]')).not.toBeNull();
    expect(root.querySelector('.state-card')).toBeNull();

    // Previewing again clears the message.
    cache.budgetRolloverPreview.and.resolveTo(preview('2026-11', '2026-12', 140));
    previewButton().click();
    fixture.detectChanges();
    expect(root.querySelector('app-message-box')).toBeNull();
    await settle();
    expect(root.querySelector('.preview-panel')).not.toBeNull();
  });

  it('colours a negative total red, and Cancel drops the preview', async () => {
    create();
    cache.budgetRolloverPreview.and.resolveTo(preview('2026-11', '2026-12', -20, [ITEMS[2]]));
    previewButton().click();
    await settle();
    expect(text(root.querySelector('.total-value'))).toBe('-$20.00');
    expect(root.querySelector('.total-value')!.classList).toContain('down');
    button('Cancel')!.click();
    fixture.detectChanges();
    expect(root.querySelector('.preview-panel')).toBeNull();
    expect(root.querySelector('.state-card')).not.toBeNull();
    expect(cache.budgetRolloverApply).not.toHaveBeenCalled();
  });

  it('applies the months that were previewed, also after a month field changed', async () => {
    create();
    setMonth('#rollover-from', '2026-10');
    setMonth('#rollover-to', '2026-11');
    cache.budgetRolloverPreview.and.resolveTo(preview('2026-10', '2026-11', 140));
    cache.budgetRolloverApply.and.resolveTo(applied('2026-10', '2026-11'));
    previewButton().click();
    await settle();
    setMonth('#rollover-from', '2026-05');
    button('Apply Rollover')!.click();
    await settle();
    expect(cache.budgetRolloverApply).toHaveBeenCalledOnceWith('2026-10', '2026-11');
    expect(text(root.querySelector('app-message-box'))).toBe('Rollover applied: $140.00 carried from 2026-10 to 2026-11.');
  });

  it('shows the native failure: a failed preview leaves no preview, a failed apply keeps it', async () => {
    create();
    setMonth('#rollover-from', '2026-10');
    cache.budgetRolloverPreview.and.rejectWith('Budget month 2026-10 not found');
    previewButton().click();
    await settle();
    expect(text(root.querySelector('app-message-box'))).toBe('Budget month 2026-10 not found');
    expect(root.querySelector('app-message-box [role="alert"]')).not.toBeNull();
    expect(root.querySelector('.preview-panel')).toBeNull();
    expect(root.querySelector('.state-card')).toBeNull();
    expect(previewButton().disabled).toBeFalse();

    cache.budgetRolloverPreview.and.resolveTo(preview('2026-10', '2026-11', 140));
    previewButton().click();
    await settle();
    expect(root.querySelector('app-message-box')).toBeNull();
    cache.budgetRolloverApply.and.rejectWith(new Error('database is locked'));
    button('Apply Rollover')!.click();
    await settle();
    expect(text(root.querySelector('app-message-box'))).toBe('database is locked');
    expect(root.querySelector('.preview-panel')).not.toBeNull();
    expect(button('Apply Rollover')!.disabled).toBeFalse();
  });
});
