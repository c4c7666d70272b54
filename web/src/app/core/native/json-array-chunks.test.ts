import { ArrayChunks, findArrayChunks, parseInChunks } from './json-array-chunks';

const bytesOf = (text: string) => new TextEncoder().encode(text);
const textOf = (bytes: Uint8Array, [start, end]: [number, number]) => new TextDecoder().decode(bytes.subarray(start, end));

/** Rows whose texts hold everything that could be taken for the array's structure. */
const TRICKY_ROWS = [
  { id: 'a', description: 'COMMA, AND "QUOTES"', note: 'ends in a backslash \\' },
  { id: 'b', description: '}]} closing ]', nested: { transactions: [1, 2, { deep: '[' }] } },
  { id: 'c', description: 'Café — 東京 🍣', amount: '-12.50' },
  { id: 'd', description: '\\"escaped\\" \u0001 control', tags: [] },
];

const DASHBOARD = {
  accounts: [{ id: 'acc', name: 'transactions', note: '"transactions":[' }],
  from_cache: true,
  transactions: TRICKY_ROWS,
  after: { transactions: 'not this one' },
};

describe('findArrayChunks', () => {
  it('cuts the member array between whole elements, whatever their texts hold', () => {
    for (const [label, text] of [
      ['compact', JSON.stringify(DASHBOARD)],
      ['indented', JSON.stringify(DASHBOARD, null, 2)],
      ['spaced', `  \n${JSON.stringify(DASHBOARD, null, '\t').replaceAll(':', ' : ')}\n`],
    ]) {
      const bytes = bytesOf(text);
      for (const chunkBytes of [1, 60, 1_000_000]) {
        const found = findArrayChunks(bytes, 'transactions', chunkBytes);
        expect(found).withContext(`${label}, ${chunkBytes}`).not.toBeNull();
        const { open, close, chunks } = found as ArrayChunks;
        expect(String.fromCharCode(bytes[open], bytes[close])).toBe('[]');
        const elements = chunks.flatMap((range) => JSON.parse(`[${textOf(bytes, range)}]`) as unknown[]);
        expect(elements).withContext(`${label}, ${chunkBytes}`).toEqual(TRICKY_ROWS);
        // A chunk ends only once it is at least as long as asked.
        const lengths = chunks.map(([start, end]) => end - start);
        expect(lengths.slice(0, -1).every((length) => length >= chunkBytes)).withContext(`${label}, ${chunkBytes}`).toBeTrue();
        if (chunkBytes === 1) expect(chunks.length).toBe(TRICKY_ROWS.length);
        if (chunkBytes === 1_000_000) expect(chunks.length).toBe(1);
      }
    }
  });

  it('gives no chunks for an empty array', () => {
    const found = findArrayChunks(bytesOf('{"transactions":[ ],"accounts":[]}'), 'transactions', 10);
    expect(found?.chunks).toEqual([]);
  });

  it('answers null where there is no such array to cut, so that the answer is parsed whole', () => {
    for (const text of [
      '{"accounts":[]}',
      '{"transactions":"none"}',
      '{"transactions":{"a":1}}',
      '[{"transactions":[1]}]',
      '"transactions"',
      '{"transactions":[1,2',
      '{"transactions":[1,2}',
      '',
    ]) {
      expect(findArrayChunks(bytesOf(text), 'transactions', 1)).withContext(text).toBeNull();
    }
  });
});

describe('parseInChunks', () => {
  it('gives what a parse of the whole answer gives, the array\'s elements in order', async () => {
    const rows = Array.from({ length: 500 }, (_, i) => ({ id: `t${i}`, description: `Row ${i}, "quoted" ]`, amount: `${i}.00` }));
    const text = JSON.stringify({ ...DASHBOARD, transactions: rows });
    const bytes = bytesOf(text);
    const found = findArrayChunks(bytes, 'transactions', 512) as ArrayChunks;
    expect(found.chunks.length).toBeGreaterThan(20);
    expect(await parseInChunks(bytes, found)).toEqual(JSON.parse(text));
  });

  it('fails as the parser does when a chunk is not JSON', async () => {
    const bytes = bytesOf('{"transactions":[{"id":1},{"id":oops},{"id":3}]}');
    const found = findArrayChunks(bytes, 'transactions', 1) as ArrayChunks;
    await expectAsync(parseInChunks(bytes, found)).toBeRejectedWithError(SyntaxError);
  });
});
