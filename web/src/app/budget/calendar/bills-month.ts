import { moneyText } from '../../core/finance/money-text';
import { BillEvent } from '../../core/native/commands';
import { localDateKey } from '../../transactions/page/transaction-rows';

/** What the calendar reads of a bill event; the native list sends "upcoming" and "paid", the others are shown too. */
export type BillStatus = 'upcoming' | 'paid' | 'overdue' | 'skipped';
export type CalendarEvent = Pick<BillEvent, 'event_id' | 'title' | 'expected_amount' | 'due_date'> & { status: BillStatus | string };

/** One cell of the six-week grid: a day number and whether it belongs to the shown month. */
export interface CalendarCell {
  day: number;
  inMonth: boolean;
}

/** A counter above the grid. */
export interface BillStatCard {
  label: string;
  value: string;
  sub: string;
  icon: string;
  /** Shown in red (overdue bills). */
  alert: boolean;
}

export const WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const CELLS = 42;
const UPCOMING_SHOWN = 5;

const MONTH_NAME = new Intl.DateTimeFormat('en-US', { month: 'long' });
const SHORT_DATE = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric' });

/** "December" for month 12 (months count from 1). */
export function monthName(month: number): string {
  return MONTH_NAME.format(new Date(2000, month - 1, 1));
}

function daysIn(year: number, month: number): number {
  return new Date(year, month, 0).getDate();
}

/** "YYYY-MM-DD" of the first and the last day of the month. */
export function monthRange(year: number, month: number): { start: string; end: string } {
  return { start: localDateKey(new Date(year, month - 1, 1)), end: localDateKey(new Date(year, month - 1, daysIn(year, month))) };
}

/** The month `step` months after (or before) the given one, wrapping the year. */
export function shiftMonth(year: number, month: number, step: number): { year: number; month: number } {
  const date = new Date(year, month - 1 + step, 1);
  return { year: date.getFullYear(), month: date.getMonth() + 1 };
}

/**
 * Six weeks beginning on Sunday: the previous month's last days so that day 1
 * falls under its weekday, the month's days, then the next month's first days.
 */
export function calendarCells(year: number, month: number): CalendarCell[] {
  const lead = new Date(year, month - 1, 1).getDay();
  const previous = daysIn(year, month - 1 === 0 ? 12 : month - 1);
  const days = daysIn(year, month);
  const cells: CalendarCell[] = [];
  for (let i = lead - 1; i >= 0; i--) cells.push({ day: previous - i, inMonth: false });
  for (let day = 1; day <= days; day++) cells.push({ day, inMonth: true });
  for (let day = 1; cells.length < CELLS; day++) cells.push({ day, inMonth: false });
  return cells;
}

/** The shown month's events by day of the month, in the order received. */
export function eventsByDay<E extends CalendarEvent>(events: readonly E[], year: number, month: number): Map<number, E[]> {
  const prefix = `${year}-${String(month).padStart(2, '0')}-`;
  const byDay = new Map<number, E[]>();
  for (const event of events) {
    if (!event.due_date?.startsWith(prefix)) continue;
    const day = Number(event.due_date.slice(prefix.length, prefix.length + 2));
    const list = byDay.get(day);
    if (list) list.push(event);
    else byDay.set(day, [event]);
  }
  return byDay;
}

/** "$1,234.50" of the magnitude; "$0.00" for a missing amount. */
export function billAmount(amount: number | null | undefined): string {
  const value = Number(amount);
  return moneyText(Number.isFinite(value) ? Math.abs(value) : 0);
}

/** The four counters: bills, the amount still due, paid and overdue. */
export function billStatCards(events: readonly CalendarEvent[], month: number): BillStatCard[] {
  const upcoming = events.filter((e) => e.status === 'upcoming');
  const due = upcoming.reduce((sum, e) => sum + (Number(e.expected_amount) || 0), 0);
  const overdue = events.filter((e) => e.status === 'overdue').length;
  return [
    { label: 'Bills This Month', value: String(events.length), sub: monthName(month), icon: 'calendar', alert: false },
    { label: 'Amount Due', value: billAmount(due), sub: `${upcoming.length} upcoming`, icon: 'dollar-sign', alert: false },
    { label: 'Paid', value: String(events.filter((e) => e.status === 'paid').length), sub: 'this month', icon: 'check-circle', alert: false },
    { label: 'Overdue', value: String(overdue), sub: 'needs attention', icon: 'alert-triangle', alert: overdue > 0 },
  ];
}

/** Unpaid bills due today or later, soonest first, at most five. */
export function upcomingBills<E extends CalendarEvent>(events: readonly E[], today: string): E[] {
  return events
    .filter((e) => (e.status === 'upcoming' || e.status === 'overdue') && e.due_date >= today)
    .sort((a, b) => (a.due_date < b.due_date ? -1 : a.due_date > b.due_date ? 1 : 0))
    .slice(0, UPCOMING_SHOWN);
}

/** "Due today", "Tomorrow", else "Dec 24, 2026"; the due date is read as that local calendar day. */
export function dueLabel(dueDate: string, now: Date): string {
  const [year, month, day] = dueDate.split('-').map(Number);
  const due = new Date(year, month - 1, day);
  if (Number.isNaN(due.getTime())) return dueDate;
  const today = localDateKey(now);
  if (dueDate === today) return 'Due today';
  if (dueDate === localDateKey(new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1))) return 'Tomorrow';
  return SHORT_DATE.format(due);
}

/** What assistive technology reads for a cell. */
export function cellLabel(cell: CalendarCell, year: number, month: number, bills: number): string {
  const name = monthName(month);
  if (!cell.inMonth) return `${name} ${cell.day}, adjacent month`;
  const count = bills === 0 ? ', no bills' : `, ${bills} bill${bills === 1 ? '' : 's'}`;
  return `${name} ${cell.day}, ${year}${count}`;
}

/** Where the focus goes from cell `index` on an arrow key: one cell sideways, a week up or down; null to stay. */
export function arrowTarget(cells: readonly CalendarCell[], index: number, key: string): number | null {
  const step = ({ ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 } as Record<string, number>)[key];
  if (step === undefined) return null;
  const target = index + step;
  return target >= 0 && target < cells.length && cells[target].inMonth ? target : null;
}
