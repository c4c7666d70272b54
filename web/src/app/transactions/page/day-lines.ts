import { FlatList, LineHeights, LinePlace, flattenSections, placesBetween } from '../../shared/list-window/list-window';
import { TransactionDateGroup, TransactionRow } from './transaction-rows';

/** Heights in pixels of a day's header and of a transaction's line; the list's styles use the same. */
export const HEADER_HEIGHT = 44;
export const ROW_HEIGHT = 64;
const DAY_LINES: LineHeights = { head: HEADER_HEIGHT, item: ROW_HEIGHT };

/** One line of the list: a day's header or a transaction. */
export type ListLine =
  | { kind: 'header'; key: string; group: TransactionDateGroup }
  | { kind: 'row'; key: string; row: TransactionRow };

/** The day groups as fixed-height lines: each day's header, then its rows. */
export function flattenGroups(groups: TransactionDateGroup[]): FlatList<TransactionDateGroup> {
  return flattenSections(groups, (group) => group.transactions.length, DAY_LINES);
}

/** A drawn place of the list as its header or row. */
export function dayLine({ section: group, index }: LinePlace<TransactionDateGroup>): ListLine {
  if (index === 0) return { kind: 'header', key: `d:${group.date}`, group };
  const row = group.transactions[index - 1];
  return { kind: 'row', key: `t:${row.id}`, row };
}

/** Lines [start, end) as drawable lines. */
export function linesBetween(list: FlatList<TransactionDateGroup>, start: number, end: number): ListLine[] {
  return placesBetween(list, start, end).map(dayLine);
}
