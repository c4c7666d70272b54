import {
  CalendarEvent,
  arrowTarget,
  billAmount,
  billStatCards,
  calendarCells,
  cellLabel,
  dueLabel,
  eventsByDay,
  monthRange,
  shiftMonth,
  upcomingBills,
} from './bills-month';

function bill(id: string, due_date: string, status: string, expected_amount = 10): CalendarEvent {
  return { event_id: id, title: `Bill ${id}`, expected_amount, due_date, status };
}

describe('bills month', () => {
  it('lays out six weeks from Sunday with the neighbouring months around the month', () => {
    const cases = [
      // February 2026 begins on a Sunday: no leading cells, 28 days, then 14 of March.
      { year: 2026, month: 2, lead: [] as number[], days: 28, trail: 14 },
      // December 2026 begins on a Tuesday.
      { year: 2026, month: 12, lead: [29, 30], days: 31, trail: 9 },
      // January wraps back to the previous December.
      { year: 2027, month: 1, lead: [27, 28, 29, 30, 31], days: 31, trail: 6 },
    ];
    for (const c of cases) {
      const cells = calendarCells(c.year, c.month);
      const name = `${c.year}-${c.month}`;
      expect(cells.length).withContext(name).toBe(42);
      expect(cells.slice(0, c.lead.length)).withContext(name).toEqual(c.lead.map((day) => ({ day, inMonth: false })));
      expect(cells.filter((cell) => cell.inMonth).map((cell) => cell.day)).withContext(name).toEqual(Array.from({ length: c.days }, (_, i) => i + 1));
      expect(cells.slice(c.lead.length + c.days).map((cell) => cell.day)).withContext(name).toEqual(Array.from({ length: c.trail }, (_, i) => i + 1));
    }
  });

  it('names the month range and wraps the year both ways', () => {
    expect(monthRange(2026, 2)).toEqual({ start: '2026-02-01', end: '2026-02-28' });
    expect(monthRange(2028, 2)).toEqual({ start: '2028-02-01', end: '2028-02-29' });
    expect(shiftMonth(2026, 12, 1)).toEqual({ year: 2027, month: 1 });
    expect(shiftMonth(2026, 1, -1)).toEqual({ year: 2025, month: 12 });
  });

  it('keys the shown month events by their day and leaves other months out', () => {
    const byDay = eventsByDay([bill('a', '2026-12-05', 'paid'), bill('b', '2026-12-05', 'upcoming'), bill('c', '2027-01-05', 'upcoming')], 2026, 12);
    expect([...byDay.keys()]).toEqual([5]);
    expect(byDay.get(5)!.map((e) => e.event_id)).toEqual(['a', 'b']);
  });

  it('counts the bills, the amount still due, the paid and the overdue ones', () => {
    const events = [bill('a', '2026-12-01', 'paid', 40), bill('b', '2026-12-02', 'upcoming', 1200.5), bill('c', '2026-12-03', 'upcoming', 9.5), bill('d', '2026-12-04', 'overdue', 7)];
    expect(billStatCards(events, 12).map(({ label, value, sub, alert }) => [label, value, sub, alert])).toEqual([
      ['Bills This Month', '4', 'December', false],
      ['Amount Due', '$1,210.00', '2 upcoming', false],
      ['Paid', '1', 'this month', false],
      ['Overdue', '1', 'needs attention', true],
    ]);
    expect(billStatCards([], 12)[3].alert).toBeFalse();
    expect(billAmount(undefined)).toBe('$0.00');
    expect(billAmount(-12.5)).toBe('$12.50');
  });

  it('lists the five soonest unpaid bills from today on', () => {
    const events = [
      bill('late', '2026-12-30', 'upcoming'),
      bill('past', '2026-12-10', 'upcoming'),
      bill('paid', '2026-12-20', 'paid'),
      bill('skip', '2026-12-21', 'skipped'),
      bill('u5', '2026-12-19', 'upcoming'),
      bill('u1', '2026-12-15', 'upcoming'),
      bill('o2', '2026-12-16', 'overdue'),
      bill('u3', '2026-12-17', 'upcoming'),
      bill('u4', '2026-12-18', 'upcoming'),
    ];
    expect(upcomingBills(events, '2026-12-15').map((e) => e.event_id)).toEqual(['u1', 'o2', 'u3', 'u4', 'u5']);
  });

  it('writes due dates as today, tomorrow or the short date, by the local calendar', () => {
    const evening = new Date(2026, 11, 31, 23, 30);
    expect(dueLabel('2026-12-31', evening)).toBe('Due today');
    expect(dueLabel('2027-01-01', evening)).toBe('Tomorrow');
    expect(dueLabel('2027-01-02', evening)).toBe('Jan 2, 2027');
    expect(dueLabel('2026-12-24', evening)).toBe('Dec 24, 2026');
  });

  it('labels cells for assistive technology', () => {
    expect(cellLabel({ day: 5, inMonth: true }, 2026, 12, 0)).toBe('December 5, 2026, no bills');
    expect(cellLabel({ day: 5, inMonth: true }, 2026, 12, 1)).toBe('December 5, 2026, 1 bill');
    expect(cellLabel({ day: 5, inMonth: true }, 2026, 12, 3)).toBe('December 5, 2026, 3 bills');
    expect(cellLabel({ day: 30, inMonth: false }, 2026, 12, 0)).toBe('December 30, adjacent month');
  });

  it('moves the focus a cell sideways or a week up and down, never onto another month', () => {
    const cells = calendarCells(2026, 12); // day 1 at index 2, day 31 at index 32
    expect(arrowTarget(cells, 2, 'ArrowRight')).toBe(3);
    expect(arrowTarget(cells, 10, 'ArrowUp')).toBe(3);
    expect(arrowTarget(cells, 10, 'ArrowDown')).toBe(17);
    expect(arrowTarget(cells, 2, 'ArrowLeft')).toBeNull();
    expect(arrowTarget(cells, 30, 'ArrowDown')).toBeNull();
    expect(arrowTarget(cells, 10, 'Enter')).toBeNull();
  });
});
