import {
  PeriodKey,
  dateRangeText,
  daySpan,
  inPeriod,
  inPreviousPeriod,
  monthSpan,
  reportPeriods,
  utcDateKey,
  weekdayIndex,
} from './report-periods';

/** Local noon of 2026-03-15: three months back from March reach January, six reach October. */
const NOW = new Date(2026, 2, 15, 12, 0, 0);

const DATES = [
  '2025-02-28',
  '2025-03-01',
  '2025-09-30',
  '2025-10-01',
  '2025-12-31',
  '2026-01-01',
  '2026-02-01',
  '2026-02-28',
  '2026-03-01',
  '2026-03-31',
];
const rows = DATES.map((date) => ({ date }));
const datesOf = (list: { date: string }[] | null) => (list === null ? null : list.map((r) => r.date));

describe('report periods', () => {
  it('lists the fixed periods, each year with transactions newest first, then All Time', () => {
    expect(reportPeriods(rows).map((p) => [p.key, p.label])).toEqual([
      ['this-month', 'This Month'],
      ['last-month', 'Last Month'],
      ['last-3', 'Last 3 Months'],
      ['last-6', 'Last 6 Months'],
      ['year-2026', '2026'],
      ['year-2025', '2025'],
      ['all', 'All Time'],
    ]);
  });

  const cases: { key: PeriodKey; now: string[]; previous: string[] | null }[] = [
    { key: 'this-month', now: ['2026-03-01', '2026-03-31'], previous: ['2026-02-01', '2026-02-28'] },
    { key: 'last-month', now: ['2026-02-01', '2026-02-28'], previous: ['2026-01-01'] },
    { key: 'last-3', now: ['2026-01-01', '2026-02-01', '2026-02-28', '2026-03-01', '2026-03-31'], previous: ['2025-10-01', '2025-12-31'] },
    {
      key: 'last-6',
      now: ['2025-10-01', '2025-12-31', '2026-01-01', '2026-02-01', '2026-02-28', '2026-03-01', '2026-03-31'],
      previous: ['2025-09-30'],
    },
    { key: 'year-2025', now: ['2025-02-28', '2025-03-01', '2025-09-30', '2025-10-01', '2025-12-31'], previous: [] },
    { key: 'all', now: DATES, previous: null },
  ];
  for (const c of cases) {
    it(`holds the dates of ${c.key} and of the period before it`, () => {
      expect(datesOf(inPeriod(rows, c.key, NOW))).withContext(c.key).toEqual(c.now);
      expect(datesOf(inPreviousPeriod(rows, c.key, NOW))).withContext(c.key).toEqual(c.previous);
    });
  }

  it('reaches back over the turn of the year', () => {
    const january = new Date(2026, 0, 10);
    expect(datesOf(inPeriod(rows, 'last-month', january))).toEqual(['2025-12-31']);
    expect(datesOf(inPreviousPeriod(rows, 'this-month', january))).toEqual(['2025-12-31']);
  });

  it('spans every month from the first to the last, gaps included', () => {
    expect(monthSpan([{ date: '2025-11-03' }, { date: '2026-02-10' }])).toEqual(['2025-11', '2025-12', '2026-01', '2026-02']);
    expect(monthSpan([])).toEqual([]);
  });

  it('writes the date range, the days it spans and the weekday as the local calendar has them', () => {
    expect(dateRangeText([{ date: '2025-04-30' }, { date: '2025-03-05' }])).toBe('Mar 5, 2025 – Apr 30, 2025');
    expect(dateRangeText([])).toBe('—');
    // Across the spring clock change: still whole days.
    expect(daySpan([{ date: '2026-03-01' }, { date: '2026-03-31' }])).toBe(31);
    expect(daySpan([{ date: '2026-03-01' }])).toBe(1);
    expect(weekdayIndex('2026-03-16')).toBe(0); // a Monday
    expect(weekdayIndex('2026-03-22')).toBe(6); // a Sunday
  });

  it('names the downloaded file by the UTC day', () => {
    // 23:30 on Dec 31 in Los Angeles is already Jan 1 in UTC.
    expect(utcDateKey(new Date(Date.UTC(2027, 0, 1, 7, 30)))).toBe('2027-01-01');
  });
});
