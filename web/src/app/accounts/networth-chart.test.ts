import { axisMoney, changeBadge, dayLabel, monthLabel, netWorthPoints, timelineMap } from './networth-chart';

// 15 March 2026, noon local time.
const NOW = new Date(2026, 2, 15, 12);

function history(monthly: [string, number][], daily: [string, number][] = []) {
  return { monthly: new Map(monthly), daily: new Map(daily) };
}

describe('net-worth chart points', () => {
  it('shows days when only the current month is stored and three days are', () => {
    const h = history([['2026-03', 900]], [['2026-03-12', 800], ['2026-03-13', 850], ['2026-03-14', 875]]);
    const points = netWorthPoints(h, 6, 1000.4, NOW);
    expect(points.mode).toBe('daily');
    expect(points.labels).toEqual(['Mar 12', 'Mar 13', 'Mar 14', 'Mar 15']);
    expect(points.values).toEqual([800, 850, 875, 1000]);
  });

  it('shows two monthly points with one earlier stored month', () => {
    const points = netWorthPoints(history([['2026-02', 700.6]], [['2026-03-14', 1]]), 6, 1000, NOW);
    expect(points.mode).toBe('monthly');
    expect(points.labels).toEqual(['Feb 26', 'Mar 26']);
    expect(points.values).toEqual([701, 1000]);
  });

  it('has one point, the starting line, without history', () => {
    const points = netWorthPoints(history([], [['2026-03-15', 1000]]), 6, 1000, NOW);
    expect(points.values).toEqual([1000]);
  });

  it('cuts months to the range, and "All" shows every stored month', () => {
    const months: [string, number][] = [];
    for (let m = 1; m <= 12; m++) months.push([`2025-${String(m).padStart(2, '0')}`, m * 100]);
    expect(netWorthPoints(history(months), 6, 5, NOW).keys).toEqual(['2025-07', '2025-08', '2025-09', '2025-10', '2025-11', '2025-12', '2026-03']);
    expect(netWorthPoints(history(months), 0, 5, NOW).keys.length).toBe(13);
  });

  it('badges the change from the first point, recomputed with the range', () => {
    const months: [string, number][] = [['2025-01', 500], ['2025-12', 800]];
    for (let m = 7; m <= 11; m++) months.push([`2025-${String(m).padStart(2, '0')}`, 900]);
    const h = history(months);
    const six = netWorthPoints(h, 6, 1000, NOW);
    expect(changeBadge(six, h, 1000, NOW)).toEqual({ text: '11.1%', up: true });
    const all = netWorthPoints(h, 0, 1000, NOW);
    expect(changeBadge(all, h, 1000, NOW)).toEqual({ text: '100.0%', up: true });
    expect(changeBadge(all, h, 250, NOW)).toEqual({ text: '50.0%', up: false });
  });

  it('gives no badge for one point, no change or a first value of 0', () => {
    const one = history([]);
    expect(changeBadge(netWorthPoints(one, 6, 10, NOW), one, 10, NOW)).toBeNull();
    const same = history([['2026-02', 10]]);
    expect(changeBadge(netWorthPoints(same, 6, 10, NOW), same, 10, NOW)).toBeNull();
    const zero = history([['2026-02', 0]]);
    expect(changeBadge(netWorthPoints(zero, 6, 10, NOW), zero, 10, NOW)).toBeNull();
  });
});

describe('net-worth chart texts', () => {
  it('labels months and days from the key text', () => {
    expect(monthLabel('2025-03')).toBe('Mar 25');
    expect(dayLabel('2025-03-05')).toBe('Mar 5');
  });

  it('writes the value axis in whole dollars and thousands', () => {
    const cases: [number, string][] = [
      [0, '$0'],
      [999.4, '$999'],
      [12000, '$12k'],
      [-12000, '-$12k'],
      [-40.2, '-$40'],
    ];
    for (const [value, text] of cases) expect(axisMoney(value)).withContext(String(value)).toBe(text);
  });

  it('reads the timeline rows, skipping broken ones', () => {
    const rows = [{ month: '2026-01', net_worth: 5 }, { month: 7, net_worth: 1 }, { month: '2026-02', net_worth: 'x' }, null];
    expect([...timelineMap(rows, 'month')]).toEqual([['2026-01', 5]]);
    expect(timelineMap(undefined, 'date').size).toBe(0);
  });
});
