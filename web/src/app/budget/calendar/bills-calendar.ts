import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, computed, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { Subscription } from 'rxjs';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { TransactionService } from '../../core/finance/transaction.service';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Loader } from '../../shared/loader/loader';
import { MerchantIconService, ResolvedIcon } from '../../shared/merchant-icon/merchant-icon.service';
import { MerchantProfiles } from '../../shared/merchant-icon/profile-match';
import { localDateKey } from '../../transactions/page/transaction-rows';
import {
  CalendarCell,
  CalendarEvent,
  WEEKDAYS,
  arrowTarget,
  billAmount,
  billStatCards,
  calendarCells,
  cellLabel,
  dueLabel,
  eventsByDay,
  monthName,
  monthRange,
  shiftMonth,
  upcomingBills,
} from './bills-month';

export const LOADING_MESSAGES = [
  'Marking up the calendar…',
  'Pinning every upcoming bill…',
  'Checking which ones are due soon…',
  'Almost there…',
];
/** How long one month's request may take before the screen stops waiting for it. */
export const FETCH_TIMEOUT_MS = 12_000;
/** The loader goes away after this long whatever the request does. */
export const LOADER_LIMIT_MS = 15_000;

/** An upcoming bill with its merchant's look. */
export interface UpcomingBill extends ResolvedIcon {
  event: CalendarEvent;
}

/** The dot under the pointer and where its tip goes, relative to the grid. */
interface HoveredDot {
  event: CalendarEvent;
  x: number;
  y: number;
}

/**
 * One month of bills as a calendar: a dot per bill on its due day, four
 * counters, and the next five unpaid bills with their merchants' logos. It
 * only reads the calendar; nothing here changes a bill.
 */
@Component({
  selector: 'app-bills-calendar',
  imports: [HugeiconsIconComponent, IconPipe, Loader],
  templateUrl: './bills-calendar.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../../shared/finance-screen.css', './bills-calendar.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BillsCalendar implements OnInit, OnDestroy {
  private readonly transactions = inject(TransactionService);
  private readonly cache = inject(BudgetCacheService);
  private readonly icons = inject(MerchantIconService);

  protected readonly loadingMessages = LOADING_MESSAGES;
  protected readonly weekdays = WEEKDAYS;
  protected readonly billAmount = billAmount;

  readonly year = signal(new Date().getFullYear());
  readonly month = signal(new Date().getMonth() + 1);
  readonly events = signal<CalendarEvent[]>([]);
  readonly loading = signal(false);
  private readonly merchantProfiles = signal<MerchantProfiles>({});
  /** Logos found after an image failed, by event id; an empty text means the initials show. */
  private readonly iconOverrides = signal<ReadonlyMap<string, string>>(new Map());
  readonly hovered = signal<HoveredDot | null>(null);
  /** The cell that takes the focus when the grid is tabbed into. */
  protected readonly focusIndex = signal(-1);

  readonly title = computed(() => `${monthName(this.month())} ${this.year()}`);
  readonly calendarCells = computed(() => calendarCells(this.year(), this.month()));
  readonly dayEventsMap = computed(() => eventsByDay(this.events(), this.year(), this.month()));
  readonly statCards = computed(() => billStatCards(this.events(), this.month()));
  readonly upcomingBills = computed<UpcomingBill[]>(() => {
    const profiles = this.merchantProfiles();
    const overrides = this.iconOverrides();
    return upcomingBills(this.events(), localDateKey(new Date())).map((event) => {
      const look = this.icons.resolveIcon(event.title, profiles);
      return { ...look, iconUrl: overrides.get(event.event_id) ?? look.iconUrl, event };
    });
  });
  /** The cell of today when the shown month holds it, else -1. */
  protected readonly todayIndex = computed(() => {
    const now = new Date();
    if (now.getFullYear() !== this.year() || now.getMonth() + 1 !== this.month()) return -1;
    return this.calendarCells().findIndex((cell) => cell.inMonth && cell.day === now.getDate());
  });
  /** The tab stop of the grid: the chosen cell, else today in the shown month, else day 1. */
  protected readonly tabIndex = computed(() => {
    const cells = this.calendarCells();
    const chosen = this.focusIndex();
    if (chosen >= 0 && cells[chosen]?.inMonth) return chosen;
    const today = this.todayIndex();
    return today >= 0 ? today : cells.findIndex((cell) => cell.inMonth && cell.day === 1);
  });

  private readonly logoTried = new Set<string>();
  private fetches = 0;
  private readonly subscriptions = new Subscription();

  ngOnInit(): void {
    this.subscriptions.add(
      this.cache.analysis$.subscribe((analysis) => {
        if (analysis) this.merchantProfiles.set((analysis['merchant_profiles'] as MerchantProfiles | undefined) ?? {});
      }),
    );
    void this.icons.init().then(() => this.fetch());
  }

  ngOnDestroy(): void {
    this.subscriptions.unsubscribe();
  }

  // ---- navigation ------------------------------------------------------------

  previousMonth(): void {
    this.show(shiftMonth(this.year(), this.month(), -1));
  }

  nextMonth(): void {
    this.show(shiftMonth(this.year(), this.month(), 1));
  }

  today(): void {
    const now = new Date();
    this.show({ year: now.getFullYear(), month: now.getMonth() + 1 });
  }

  private show(at: { year: number; month: number }): void {
    this.year.set(at.year);
    this.month.set(at.month);
    this.focusIndex.set(-1);
    this.hovered.set(null);
    void this.fetch();
  }

  // ---- the month's events ----------------------------------------------------

  /**
   * Asks for the shown month's events. Only the latest request's answer
   * replaces the events and ends the loader: an earlier request that answers
   * after it (the user moved on meanwhile) is dropped. A failed or timed-out
   * answer keeps what was shown.
   */
  async fetch(): Promise<void> {
    const fetch = ++this.fetches;
    this.loading.set(true);
    const safety = setTimeout(() => {
      if (fetch === this.fetches) this.loading.set(false);
    }, LOADER_LIMIT_MS);
    let timer: ReturnType<typeof setTimeout> | undefined;
    try {
      const { start, end } = monthRange(this.year(), this.month());
      const late = new Promise<never>((_, reject) => {
        timer = setTimeout(() => reject(new Error('bills_calendar_get timeout')), FETCH_TIMEOUT_MS);
      });
      const answer = await Promise.race([this.transactions.billsCalendarGet(start, end), late]);
      if (fetch === this.fetches) this.events.set(answer?.events ?? []);
    } catch (err) {
      // The events shown stay (none: the month stays empty).
      if (fetch === this.fetches) console.error('[BillsCalendar] Failed to load:', err);
    } finally {
      clearTimeout(timer);
      clearTimeout(safety);
      if (fetch === this.fetches) this.loading.set(false);
    }
  }

  // ---- the grid --------------------------------------------------------------

  protected eventsOf(cell: CalendarCell): CalendarEvent[] {
    return cell.inMonth ? (this.dayEventsMap().get(cell.day) ?? []) : [];
  }

  protected cellLabel(cell: CalendarCell): string {
    return cellLabel(cell, this.year(), this.month(), this.eventsOf(cell).length);
  }

  protected onGridKey(event: KeyboardEvent, index: number, grid: HTMLElement): void {
    const target = arrowTarget(this.calendarCells(), index, event.key);
    if (target === null) return;
    event.preventDefault();
    this.focusIndex.set(target);
    grid.querySelectorAll<HTMLElement>('[role="gridcell"]')[target]?.focus();
  }

  protected showTip(event: CalendarEvent, dot: HTMLElement, grid: HTMLElement): void {
    const at = dot.getBoundingClientRect();
    const frame = grid.getBoundingClientRect();
    this.hovered.set({ event, x: at.left + at.width / 2 - frame.left, y: at.top - frame.top });
  }

  protected hideTip(): void {
    this.hovered.set(null);
  }

  // ---- the upcoming list -----------------------------------------------------

  protected dueLabel(dueDate: string): string {
    return dueLabel(dueDate, new Date());
  }

  /** A broken merchant image: try the domain's logo once, else show the initials. */
  protected async imageFailed(bill: UpcomingBill): Promise<void> {
    let url = '';
    if (bill.domain && !this.logoTried.has(bill.event.event_id)) {
      this.logoTried.add(bill.event.event_id);
      url = await this.icons.fetchLogo(bill.domain);
    }
    this.iconOverrides.update((map) => new Map(map).set(bill.event.event_id, url));
  }
}
