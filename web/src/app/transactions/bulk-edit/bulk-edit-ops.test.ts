import {
  ListedTag,
  TagCatalogue,
  bulkEditRequest,
  emptyOperations,
  hasOperations,
  resolveTagIds,
  resultAmount,
  splitTagNames,
} from './bulk-edit-ops';

/** A catalogue over a list, counting its calls; a name in `refuse` fails to be created. */
function catalogue(tags: ListedTag[], refuse: string[] = []) {
  const made: string[] = [];
  let lists = 0;
  const api: TagCatalogue = {
    list: async () => {
      lists += 1;
      return tags.map((tag) => ({ ...tag }));
    },
    create: async (name) => {
      if (refuse.includes(name)) throw 'Failed to create tag: UNIQUE constraint failed: tags.name';
      made.push(name);
      return `new-${name}`;
    },
  };
  return { api, made, lists: () => lists };
}

const STORED: ListedTag[] = [
  { tag_id: 't-travel', name: 'Travel' },
  { tag_id: 't-work', name: 'Work' },
  { id: 't-old', name: 'Old Style' },
];

describe('bulk edit operations', () => {
  it('knows when no change is set', () => {
    const cases = [
      { name: 'nothing', ops: {}, set: false },
      { name: 'a category', ops: { category: 'Travel' }, set: true },
      { name: 'tags to add', ops: { tags_add: 'a' }, set: true },
      { name: 'tags to remove', ops: { tags_remove: 'a' }, set: true },
      { name: 'the exclusion alone', ops: { exclude: true }, set: true },
    ];
    for (const c of cases) expect(hasOperations({ ...emptyOperations(), ...c.ops })).withContext(c.name).toBe(c.set);
  });

  it('splits tag names at commas, trimmed, without empty pieces', () => {
    expect(splitTagNames('Travel, travel, ,Work ,')).toEqual(['Travel', 'travel', 'Work']);
    expect(splitTagNames(' , ')).toEqual([]);
    expect(splitTagNames('Dining out')).toEqual(['Dining out']);
  });

  it('resolves names regardless of case, each once, and creates a missing tag to add once', async () => {
    const host = catalogue([{ tag_id: 't-travel', name: 'Travel' }]);
    const ids = await resolveTagIds(['Travel', 'travel', 'Work', 'WORK'], host.api, true);
    expect(ids).toEqual(['t-travel', 'new-Work']);
    expect(host.made).toEqual(['Work']);
    expect(host.lists()).toBe(1);
  });

  it('reads the id of a tag listed under "id"', async () => {
    expect(await resolveTagIds(['old style'], catalogue(STORED).api, true)).toEqual(['t-old']);
  });

  it('skips names to remove that are no tag, creating nothing', async () => {
    const host = catalogue(STORED);
    expect(await resolveTagIds(['work', 'Nowhere', 'Travel'], host.api, false)).toEqual(['t-work', 't-travel']);
    expect(host.made).toEqual([]);
  });

  it('stops at a failed creation, keeping the tags made before it', async () => {
    const host = catalogue([], ['Beta']);
    await expectAsync(resolveTagIds(['Alpha', 'Beta', 'Gamma'], host.api, true)).toBeRejectedWith(
      'Failed to create tag: UNIQUE constraint failed: tags.name',
    );
    expect(host.made).toEqual(['Alpha']);
  });

  it('sends only the changes that are set, and the exclusion only as true', () => {
    const ops = emptyOperations();
    expect(bulkEditRequest(['a'], ops, [], [])).toEqual({ tx_ids: ['a'], operations: {} });
    expect(bulkEditRequest(['a', 'b'], { ...ops, exclude: true }, [], [])).toEqual({
      tx_ids: ['a', 'b'],
      operations: { excluded: true },
    });
    expect(
      bulkEditRequest(['b', 'a'], { category: 'Travel', tags_add: 'x', tags_remove: 'y', exclude: false }, ['t1'], ['t2']),
    ).toEqual({ tx_ids: ['b', 'a'], operations: { category: 'Travel', tags_add: ['t1'], tags_remove: ['t2'] } });
    // Names that resolved to no tag send no list.
    expect(bulkEditRequest(['a'], { ...ops, tags_remove: 'Nowhere' }, [], [])).toEqual({ tx_ids: ['a'], operations: {} });
  });

  it('writes amounts with "+" above 0 and no sign otherwise', () => {
    const cases: [number, string][] = [
      [1234.5, '+$1,234.50'],
      [-12, '$12.00'],
      [0, '$0.00'],
      [-1000000.456, '$1,000,000.46'],
    ];
    for (const [value, shown] of cases) expect(resultAmount(value)).withContext(String(value)).toBe(shown);
  });
});
