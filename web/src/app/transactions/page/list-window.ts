import { TransactionDateGroup, TransactionRow } from './transaction-rows';

/** Heights in pixels of a day's header and of a transaction's line; the list's styles use the same. */
export const HEADER_HEIGHT = 44;
export const ROW_HEIGHT = 64;
/** Lines drawn above and below the visible part, so that a fast scroll shows no gap. */
const OVERSCAN = 8;

/** One line of the list: a day's header or a transaction. */
export type ListLine =
  | { kind: 'header'; key: string; group: TransactionDateGroup }
  | { kind: 'row'; key: string; row: TransactionRow };

/**
 * The groups as one list of fixed-height lines: each day's header, then its
 * rows. Only the groups' first line numbers are kept, so that a long list
 * costs one number per day rather than one object per line.
 */
export interface FlatList {
  groups: TransactionDateGroup[];
  /** `firstLine[g]` is the line number of group g's header; the last entry is the number of lines. */
  firstLine: number[];
  totalHeight: number;
}

export function flattenGroups(groups: TransactionDateGroup[]): FlatList {
  const firstLine = [0];
  for (const group of groups) firstLine.push(firstLine[firstLine.length - 1] + 1 + group.transactions.length);
  const lines = firstLine[firstLine.length - 1];
  return { groups, firstLine, totalHeight: groups.length * HEADER_HEIGHT + (lines - groups.length) * ROW_HEIGHT };
}

/** The offset of line `line` from the top of the list. */
export function lineTop(list: FlatList, line: number): number {
  const g = groupOf(list, line);
  const headersAbove = line === list.firstLine[g] ? g : g + 1;
  return headersAbove * HEADER_HEIGHT + (line - headersAbove) * ROW_HEIGHT;
}

/** The group holding line `line`: the last whose header is at or before it. */
function groupOf(list: FlatList, line: number): number {
  let low = 0;
  let high = list.groups.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (list.firstLine[mid] <= line) low = mid;
    else high = mid - 1;
  }
  return low;
}

/** The line at offset `y`: found by its group's header offset, then counted in rows. */
function lineAt(list: FlatList, y: number): number {
  let low = 0;
  let high = list.groups.length - 1;
  const headerTop = (g: number) => g * HEADER_HEIGHT + (list.firstLine[g] - g) * ROW_HEIGHT;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (headerTop(mid) <= y) low = mid;
    else high = mid - 1;
  }
  const below = y - headerTop(low) - HEADER_HEIGHT;
  if (below < 0) return list.firstLine[low];
  const rows = list.groups[low].transactions.length;
  return list.firstLine[low] + 1 + Math.min(rows - 1, Math.floor(below / ROW_HEIGHT));
}

/** The lines to draw for a viewport at `scrollTop` of `height` pixels: [start, end) with overscan. */
export function visibleRange(list: FlatList, scrollTop: number, height: number): { start: number; end: number } {
  const count = list.firstLine[list.firstLine.length - 1];
  if (count === 0) return { start: 0, end: 0 };
  const first = lineAt(list, Math.max(0, scrollTop));
  const last = lineAt(list, Math.max(0, scrollTop + height));
  return { start: Math.max(0, first - OVERSCAN), end: Math.min(count, last + 1 + OVERSCAN) };
}

/** Lines [start, end) as drawable lines. */
export function linesBetween(list: FlatList, start: number, end: number): ListLine[] {
  const lines: ListLine[] = [];
  if (start >= end) return lines;
  let g = groupOf(list, start);
  for (let line = start; line < end; line++) {
    while (line >= list.firstLine[g + 1]) g++;
    const group = list.groups[g];
    const k = line - list.firstLine[g];
    lines.push(k === 0 ? { kind: 'header', key: `d:${group.date}`, group } : { kind: 'row', key: `t:${group.transactions[k - 1].id}`, row: group.transactions[k - 1] });
  }
  return lines;
}
