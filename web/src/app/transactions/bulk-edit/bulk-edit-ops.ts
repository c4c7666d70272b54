import { BulkEditOperations, BulkEditRequest, Tag } from '../../core/native/commands';

/** The changes as the user types them: tag names are comma-separated text. */
export interface BulkOperations {
  category: string;
  tags_add: string;
  tags_remove: string;
  exclude: boolean;
}

export function emptyOperations(): BulkOperations {
  return { category: '', tags_add: '', tags_remove: '', exclude: false };
}

/** What the preview showed; applying sends exactly this. */
export interface BulkPreview {
  affected_count: number;
  operations: BulkOperations;
  /** The picked transactions at the time of the preview. */
  tx_ids: string[];
}

/** Whether any change is set at all. */
export function hasOperations(operations: BulkOperations): boolean {
  return (
    operations.category !== '' || operations.tags_add !== '' || operations.tags_remove !== '' || operations.exclude
  );
}

/** The tag names of a comma-separated text: each piece trimmed, empty pieces dropped. */
export function splitTagNames(text: string): string[] {
  return text
    .split(',')
    .map((name) => name.trim())
    .filter((name) => name !== '');
}

/** A tag of the catalogue as the list answers it; older answers name the id `id`. */
export type ListedTag = Pick<Tag, 'name'> & { tag_id?: string; id?: string };

/** What tag resolution needs of the host. */
export interface TagCatalogue {
  list(): Promise<ListedTag[]>;
  /** Creates a tag of that name; resolves with its id. */
  create(name: string): Promise<string>;
}

/**
 * The ids of the named tags, in the order of the names and each once. A
 * name matches the first tag with that name regardless of case. With
 * `createMissing`, a name that matches none is created (and a later
 * mention of it finds the new tag); without, it is skipped. Rejects with
 * the first failure of the catalogue; tags created before it stay.
 */
export async function resolveTagIds(
  names: readonly string[],
  catalogue: TagCatalogue,
  createMissing: boolean,
): Promise<string[]> {
  const known = [...(await catalogue.list())];
  const ids: string[] = [];
  for (const name of names) {
    const wanted = name.toLowerCase();
    const found = known.find((tag) => tag.name.toLowerCase() === wanted);
    let id = found?.tag_id ?? found?.id;
    if (id === undefined && createMissing) {
      id = await catalogue.create(name);
      known.push({ name, tag_id: id });
    }
    if (id !== undefined && !ids.includes(id)) ids.push(id);
  }
  return ids;
}

/** The request of a bulk edit: only the changes that are set, and `excluded` only ever as true. */
export function bulkEditRequest(
  txIds: readonly string[],
  operations: BulkOperations,
  tagsAdd: readonly string[],
  tagsRemove: readonly string[],
): BulkEditRequest {
  const changes: BulkEditOperations = {};
  if (operations.category !== '') changes.category = operations.category;
  if (tagsAdd.length > 0) changes.tags_add = [...tagsAdd];
  if (tagsRemove.length > 0) changes.tags_remove = [...tagsRemove];
  if (operations.exclude) changes.excluded = true;
  return { tx_ids: [...txIds], operations: changes };
}

const MONEY = new Intl.NumberFormat('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** A stored amount text as a number; 0 when it does not read. */
export function amountOf(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
}

/** An amount as the results show it: "+$1,234.50" above 0, "$12.00" otherwise (no minus sign). */
export function resultAmount(value: number): string {
  return (value > 0 ? '+' : '') + '$' + MONEY.format(Math.abs(value));
}
