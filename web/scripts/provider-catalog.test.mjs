// The provider catalogue generator: the committed outputs are what the table
// gives, and the table's own rules are enforced.
//
//   node --test scripts/
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, it } from 'node:test';

import { DATA_FILE, JSON_FILE, buildCatalog, dataModule } from './provider-catalog.mjs';

describe('provider catalogue generator', () => {
  it('matches the committed module and page file', () => {
    const records = buildCatalog();
    assert.equal(readFileSync(DATA_FILE, 'utf8'), dataModule(records), 'run node scripts/provider-catalog.mjs');
    assert.deepEqual(JSON.parse(readFileSync(JSON_FILE, 'utf8')), records);
  });

  it('refuses tables that break the record rules', () => {
    const line = (id, description = 'A tool.') => `${id} | Name | npm:pkg | a,b | ${description}`;
    const cases = [
      ['duplicate id', `# x\n${line('github')}\n${line('github')}`, /duplicate providerId/],
      ['upper case id', `# x\n${line('GitHub')}`, /lower case with hyphens/],
      ['long description', `# x\n${line('github', 'x'.repeat(100))}`, /longer than 99/],
      ['unknown source', '# x\ngithub | GitHub | brew:gh | a | A tool.', /unknown source/],
      ['missing column', '# x\ngithub | GitHub | npm:gh | A tool.', /malformed line/],
    ];
    for (const [name, table, error] of cases) assert.throws(() => buildCatalog(table), error, name);
  });
});
