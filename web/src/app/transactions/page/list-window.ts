import { TransactionDateGroup, TransactionRow } from './transaction-rows';

/** Heights in pixels of a day's header and of a transaction's line; the list's styles use the same. */
export const HEADER_HEIGHT = 44;
export const ROW_HEIGHT = 64;
/** Lines drawn above and below the visible part, so that a fast scroll shows no gap. */
const OVERSCAN = 8;

/** One line of the flattened list: a day's header or a transaction. */
export type ListLine =
  | { kind: 'header'; key: string; group: TransactionDateGroup }
  | { kind: 'row'; key: string; row: TransactionRow };

/** The groups as one list of fixed-height lines, with the top offset of each line. */
export interface FlatList {
  lines: ListLine[];
  /** `tops[i]` is line i's offset; the last entry is the total height. */
  tops: number[];
}

export function flattenGroups(groups: TransactionDateGroup[]): FlatList {
  const lines: ListLine[] = [];
  const tops: number[] = [0];
  for (const group of groups) {
    lines.push({ kind: 'header', key: `d:${group.date}`, group });
    tops.push(tops[tops.length - 1] + HEADER_HEIGHT);
    for (const row of group.transactions) {
      lines.push({ kind: 'row', key: `t:${row.id}`, row });
      tops.push(tops[tops.length - 1] + ROW_HEIGHT);
    }
  }
  return { lines, tops };
}

/** The index of the line at offset `y` (the last line whose top is at or above it). */
function lineAt(tops: number[], y: number): number {
  let low = 0;
  let high = tops.length - 2;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (tops[mid] <= y) low = mid;
    else high = mid - 1;
  }
  return Math.max(0, low);
}

/** The lines to draw for a viewport at `scrollTop` of `height` pixels: [start, end) with overscan. */
export function visibleRange(list: FlatList, scrollTop: number, height: number): { start: number; end: number } {
  if (list.lines.length === 0) return { start: 0, end: 0 };
  const first = lineAt(list.tops, Math.max(0, scrollTop));
  const last = lineAt(list.tops, Math.max(0, scrollTop + height));
  return { start: Math.max(0, first - OVERSCAN), end: Math.min(list.lines.length, last + 1 + OVERSCAN) };
}
