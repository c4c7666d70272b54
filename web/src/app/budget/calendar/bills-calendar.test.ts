import { ComponentFixture, TestBed, fakeAsync, flushMicrotasks, tick } from '@angular/core/testing';
import { BehaviorSubject } from 'rxjs';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { SmartAnalysis } from '../../core/finance/finance-results';
import { TransactionService } from '../../core/finance/transaction.service';
import { BillEvent } from '../../core/native/commands';
import { MerchantIconService } from '../../shared/merchant-icon/merchant-icon.service';
import { localDateKey } from '../../transactions/page/transaction-rows';
import { BillsCalendar, FETCH_TIMEOUT_MS, LOADER_LIMIT_MS } from './bills-calendar';

type Answer = { ok: true; range_start: string; range_end: string; events: BillEvent[]; count: number };

function event(id: string, due_date: string, status: BillEvent['status'], title = `Bill ${id}`, expected_amount = 25): BillEvent {
  return { event_id: id, merchant_key: id, title, expected_amount, due_date, confidence: 1, source: 'manual', status };
}

function answer(events: BillEvent[]): Answer {
  return { ok: true, range_start: '', range_end: '', events, count: events.length };
}

/** "YYYY-MM-DD" of the local day `days` after today. */
function dayFromToday(days: number): string {
  const now = new Date();
  return localDateKey(new Date(now.getFullYear(), now.getMonth(), now.getDate() + days));
}

describe('app-bills-calendar', () => {
  let service: jasmine.SpyObj<TransactionService>;
  let analysis: BehaviorSubject<SmartAnalysis | null>;
  let fixture: ComponentFixture<BillsCalendar>;
  let root: HTMLElement;
  let logo: jasmine.Spy;

  const screen = () => fixture.componentInstance;
  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const all = (selector: string) => [...root.querySelectorAll(selector)];
  const button = (label: string) =>
    all('button').find((b) => text(b) === label || b.getAttribute('aria-label') === label) as HTMLButtonElement;

  beforeEach(() => {
    service = jasmine.createSpyObj<TransactionService>('TransactionService', ['billsCalendarGet']);
    analysis = new BehaviorSubject<SmartAnalysis | null>(null);
    logo = jasmine.createSpy('fetchLogo').and.resolveTo('');
    const icons = {
      init: () => Promise.resolve(),
      resolveIcon: (name: string, profiles?: Record<string, unknown>) => ({
        displayName: profiles?.[name] ? `${name} (known)` : name,
        iconUrl: name.startsWith('Netflix') ? '/merchant-icons/netflix.png' : '',
        domain: name.startsWith('Netflix') ? 'netflix.com' : '',
        initials: name.slice(0, 1),
        color: '#334155',
      }),
      fetchLogo: logo,
      defaultIcon: '/merchant-icons/default.svg',
    };
    TestBed.configureTestingModule({
      providers: [
        { provide: TransactionService, useValue: service },
        { provide: BudgetCacheService, useValue: { analysis$: analysis } },
        { provide: MerchantIconService, useValue: icons },
      ],
    });
  });

  afterEach(() => fixture?.destroy());

  function create(): void {
    fixture = TestBed.createComponent(BillsCalendar);
    root = fixture.nativeElement as HTMLElement;
    document.body.appendChild(root);
    fixture.detectChanges();
  }

  async function settle(): Promise<void> {
    for (let i = 0; i < 4; i++) await new Promise((resolve) => setTimeout(resolve, 0));
    fixture.detectChanges();
  }

  it('asks for the current month and shows its counters, dots and the next unpaid bills', async () => {
    const now = new Date();
    const thisMonth = localDateKey(now).slice(0, 8);
    // A paid bill on a day that is neither today nor tomorrow.
    const paidDay = now.getDate() > 2 ? 1 : 28;
    service.billsCalendarGet.and.resolveTo(
      answer([
        event('p', `${thisMonth}${String(paidDay).padStart(2, '0')}`, 'paid', 'Rent', 1500),
        event('t', dayFromToday(0), 'upcoming', 'Netflix', 15.49),
        event('m', dayFromToday(1), 'upcoming', 'Power Co', 82),
      ]),
    );
    create();
    await settle();
    const { start, end } = { start: `${thisMonth}01`, end: localDateKey(new Date(now.getFullYear(), now.getMonth() + 1, 0)) };
    expect(service.billsCalendarGet).toHaveBeenCalledOnceWith(start, end);
    expect(root.querySelector('wexo-loader')).toBeNull();
    const monthName = now.toLocaleDateString('en-US', { month: 'long' });
    expect(text(root.querySelector('h1'))).toBe(`${monthName} ${now.getFullYear()}`);
    expect(all('.stat-card').map((card) => [text(card.querySelector('.stat-label')), text(card.querySelector('.stat-value')), text(card.querySelector('.stat-sub'))])).toEqual([
      ['Bills This Month', '3', monthName],
      ['Amount Due', '$97.49', '2 upcoming'],
      ['Paid', '1', 'this month'],
      ['Overdue', '0', 'needs attention'],
    ]);
    expect(root.querySelector('[role="grid"]')!.getAttribute('aria-label')).toBe(`Bills calendar for ${monthName} ${now.getFullYear()}`);
    expect(all('.day').length).toBe(42);
    // Dots only on the month's own days, coloured by status; the upcoming list names today and tomorrow.
    const paidCell = all('.day:not(.outside)')[paidDay - 1];
    expect(paidCell.querySelector('.dot')!.classList).toContain('status-paid');
    expect(paidCell.getAttribute('aria-label')).toBe(`${monthName} ${paidDay}, ${now.getFullYear()}, 1 bill`);
    expect(all('.outside .dot').length).toBe(0);
    const rows = all('.upcoming-panel tbody tr').map((tr) => ['.merchant-name', '.due', '.amount'].map((cell) => text(tr.querySelector(cell))));
    expect(rows).toEqual([
      ['Netflix', 'Due today', '$15.49'],
      ['Power Co', 'Tomorrow', '$82.00'],
    ]);
  });

  it('resolves the upcoming names again when the analysis brings merchant profiles, and falls back to initials', async () => {
    service.billsCalendarGet.and.resolveTo(answer([event('n', dayFromToday(0), 'upcoming', 'Netflix')]));
    create();
    await settle();
    expect(text(root.querySelector('.merchant-name'))).toBe('Netflix');
    analysis.next({ merchant_profiles: { Netflix: {} } } as unknown as SmartAnalysis);
    fixture.detectChanges();
    expect(text(root.querySelector('.merchant-name'))).toBe('Netflix (known)');
    // A broken image asks for the domain's logo once; with none the initials show.
    root.querySelector('.merchant img')!.dispatchEvent(new Event('error'));
    await settle();
    expect(logo).toHaveBeenCalledOnceWith('netflix.com');
    expect(root.querySelector('.merchant img')).toBeNull();
    expect(text(root.querySelector('.merchant .initials'))).toBe('N');
  });

  it('steps through the months, wrapping the year, and comes back with "Today"', async () => {
    service.billsCalendarGet.and.resolveTo(answer([]));
    create();
    await settle();
    screen().year.set(2026);
    screen().month.set(1);
    button('Previous month').click();
    await settle();
    expect(service.billsCalendarGet.calls.mostRecent().args).toEqual(['2025-12-01', '2025-12-31']);
    expect(text(root.querySelector('h1'))).toBe('December 2025');
    button('Next month').click();
    await settle();
    button('Next month').click();
    await settle();
    expect(service.billsCalendarGet.calls.mostRecent().args).toEqual(['2026-02-01', '2026-02-28']);
    expect(text(root.querySelector('.upcoming-panel'))).toContain('No upcoming bills');
    button('Today').click();
    await settle();
    expect(service.billsCalendarGet.calls.mostRecent().args[0]).toBe(`${localDateKey(new Date()).slice(0, 8)}01`);
  });

  it('keeps the shown events when a later month fails, and drops a slow earlier answer', async () => {
    spyOn(console, 'error');
    const shown = [event('a', '2026-03-04', 'upcoming')];
    service.billsCalendarGet.and.resolveTo(answer(shown));
    create();
    await settle();
    screen().year.set(2026);
    screen().month.set(3);
    await screen().fetch();
    fixture.detectChanges();
    expect(all('.dot').length).toBe(1);

    service.billsCalendarGet.and.rejectWith('database is locked');
    button('Next month').click();
    await settle();
    expect(console.error).toHaveBeenCalledWith('[BillsCalendar] Failed to load:', 'database is locked');
    expect(screen().events()).toEqual(shown);

    let slow!: (value: Answer) => void;
    service.billsCalendarGet.and.returnValue(new Promise((resolve) => (slow = resolve)));
    button('Previous month').click();
    service.billsCalendarGet.and.resolveTo(answer([event('newer', '2026-04-09', 'upcoming')]));
    button('Next month').click();
    await settle();
    expect(screen().loading()).toBeFalse();
    expect(screen().events().map((e) => e.event_id)).toEqual(['newer']);
    slow(answer([event('late', '2026-03-09', 'paid')]));
    await settle();
    // March's answer came after April's request: April's events stay.
    expect(screen().events().map((e) => e.event_id)).toEqual(['newer']);
    expect(all('.dot').length).toBe(1);
    expect(screen().loading()).toBeFalse();
  });

  it('stops waiting after twelve seconds and shows the screen again', fakeAsync(() => {
    spyOn(console, 'error');
    service.billsCalendarGet.and.returnValue(new Promise(() => undefined));
    create();
    flushMicrotasks();
    fixture.detectChanges();
    expect(root.querySelector('wexo-loader')).not.toBeNull();
    tick(FETCH_TIMEOUT_MS);
    fixture.detectChanges();
    expect(console.error).toHaveBeenCalledWith('[BillsCalendar] Failed to load:', new Error('bills_calendar_get timeout'));
    expect(root.querySelector('wexo-loader')).toBeNull();
    expect(all('.day').length).toBe(42);
    tick(LOADER_LIMIT_MS);
    fixture.destroy();
  }));

  it('shows a tip over a hovered dot and moves the focus with the arrow keys', async () => {
    service.billsCalendarGet.and.resolveTo(answer([event('w', '2031-04-08', 'upcoming', 'Water Works', 1234.5)]));
    create();
    await settle();
    screen().year.set(2031);
    screen().month.set(4);
    await screen().fetch();
    fixture.detectChanges();
    const dot = root.querySelector('.dot')!;
    expect(dot.getAttribute('aria-label')).toBe('Water Works upcoming');
    dot.dispatchEvent(new Event('mouseenter'));
    fixture.detectChanges();
    expect([...root.querySelectorAll('.tip span')].map(text)).toEqual(['Water Works', '$1,234.50', 'upcoming']);
    dot.dispatchEvent(new Event('mouseleave'));
    fixture.detectChanges();
    expect(root.querySelector('.tip')).toBeNull();

    const cells = all('[role="gridcell"]') as HTMLElement[];
    // April 2031 begins on a Tuesday: day 1 is the third cell, the tab stop, and the neighbours cannot be focused.
    expect(cells.map((c) => c.getAttribute('tabindex')).filter((t) => t === '0').length).toBe(1);
    expect(cells[2].getAttribute('tabindex')).toBe('0');
    expect(cells[0].hasAttribute('tabindex')).toBeFalse();
    cells[2].focus();
    cells[2].dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown' }));
    fixture.detectChanges();
    expect(document.activeElement).toBe(cells[9]);
    cells[9].dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft' }));
    fixture.detectChanges();
    expect(document.activeElement).toBe(cells[8]);
    expect(cells[8].getAttribute('tabindex')).toBe('0');
  });
});
