/** The category list and the filter that the skills and templates screens share. */

export interface CategoryEntry {
  id: string;
  label: string;
  icon: string;
  count: number;
}

/**
 * "all" with the count of every record, then each category in the order the
 * records first use it, with its label, icon and count.
 */
export function categoryEntries<T extends { category: string }>(
  records: readonly T[],
  allLabel: string,
  describe: (id: string) => { label: string; icon: string },
): CategoryEntry[] {
  const counts = new Map<string, number>();
  for (const record of records) counts.set(record.category, (counts.get(record.category) ?? 0) + 1);
  return [
    { id: 'all', label: allLabel, icon: 'sparkles', count: records.length },
    ...[...counts].map(([id, count]) => ({ id, ...describe(id), count })),
  ];
}

/** The records of `category` ("all" for every one) whose searched texts contain the search text. */
export function filterRecords<T extends { category: string }>(
  records: readonly T[],
  category: string,
  search: string,
  searched: (record: T) => readonly string[],
): T[] {
  const needle = search.trim().toLowerCase();
  return records.filter(
    (record) =>
      (category === 'all' || record.category === category) &&
      (!needle || searched(record).some((text) => text.toLowerCase().includes(needle))),
  );
}

/** "N skill" / "N skills". */
export function countText(count: number, noun: string): string {
  return `${count} ${noun}${count === 1 ? '' : 's'}`;
}
