import { HEADER_HEIGHT, ROW_HEIGHT, flattenGroups, visibleRange } from './list-window';
import { TransactionDateGroup, TransactionRow } from './transaction-rows';

function groups(days: number, perDay: number): TransactionDateGroup[] {
  return Array.from({ length: days }, (_, d) => ({
    date: `d${d}`,
    label: '',
    dayTotal: 0,
    transactions: Array.from({ length: perDay }, (_, i) => ({ id: `${d}-${i}` }) as TransactionRow),
  }));
}

describe('list window', () => {
  it('flattens days into header and row lines with their offsets', () => {
    const flat = flattenGroups(groups(2, 2));
    expect(flat.lines.map((l) => l.key)).toEqual(['d:d0', 't:0-0', 't:0-1', 'd:d1', 't:1-0', 't:1-1']);
    expect(flat.tops).toEqual([0, 44, 108, 172, 216, 280, 344]);
    expect(HEADER_HEIGHT + 2 * ROW_HEIGHT).toBe(flat.tops[3]);
  });

  it('draws only the lines in view and a few around them', () => {
    const flat = flattenGroups(groups(1000, 100));
    expect(flat.lines.length).toBe(101_000);
    const top = visibleRange(flat, 0, 640);
    expect(top.start).toBe(0);
    expect(top.end).toBeLessThan(30);
    const middle = visibleRange(flat, flat.tops[50_000], 640);
    expect(middle.start).toBe(50_000 - 8);
    expect(middle.end - middle.start).toBeLessThan(40);
    const bottom = visibleRange(flat, flat.tops[flat.lines.length] - 640, 640);
    expect(bottom.end).toBe(flat.lines.length);
    expect(visibleRange(flattenGroups([]), 0, 640)).toEqual({ start: 0, end: 0 });
  });
});
