import { lineTop, visibleRange } from '../../shared/list-window/list-window';
import { HEADER_HEIGHT, ROW_HEIGHT, flattenGroups, linesBetween } from './day-lines';
import { TransactionDateGroup, TransactionRow } from './transaction-rows';

function groups(days: number, perDay: number): TransactionDateGroup[] {
  return Array.from({ length: days }, (_, d) => ({
    date: `d${d}`,
    label: '',
    dayTotal: 0,
    transactions: Array.from({ length: perDay }, (_, i) => ({ id: `${d}-${i}` }) as TransactionRow),
  }));
}

describe('day lines', () => {
  it('numbers days as a header line followed by their rows, with each line at its offset', () => {
    const flat = flattenGroups(groups(2, 2));
    expect(linesBetween(flat, 0, 6).map((l) => l.key)).toEqual(['d:d0', 't:0-0', 't:0-1', 'd:d1', 't:1-0', 't:1-1']);
    expect([0, 1, 2, 3, 4, 5].map((line) => lineTop(flat, line))).toEqual([0, 44, 108, 172, 216, 280]);
    expect(flat.totalHeight).toBe(2 * HEADER_HEIGHT + 4 * ROW_HEIGHT);
    expect(linesBetween(flat, 2, 4).map((l) => l.key)).toEqual(['t:0-1', 'd:d1']);
  });

  it('draws only the lines in view and a few around them', () => {
    const flat = flattenGroups(groups(1000, 100));
    expect(flat.firstLine[1000]).toBe(101_000);
    const top = visibleRange(flat, 0, 640);
    expect(top.start).toBe(0);
    expect(top.end).toBeLessThan(30);
    const middle = visibleRange(flat, lineTop(flat, 50_000), 640);
    expect(middle.start).toBe(50_000 - 8);
    expect(middle.end - middle.start).toBeLessThan(40);
    // A scroll into a day's header shows that header first.
    const header = visibleRange(flat, lineTop(flat, 505) + 10, 640);
    expect(header.start).toBe(505 - 8);
    const bottom = visibleRange(flat, flat.totalHeight - 640, 640);
    expect(bottom.end).toBe(101_000);
    expect(visibleRange(flattenGroups([]), 0, 640)).toEqual({ start: 0, end: 0 });
  });
});
