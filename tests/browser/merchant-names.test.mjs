// Merchant names on the transactions screen over the household sample: the
// household's employers and local shops are shown by their own names, never
// by a brand whose name theirs only comes near; the brands that the sample
// does name keep theirs.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { importSample } from './sample-ledger.mjs';
import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';

const GRACE = { name: 'Grace Hopper', email: 'grace@example.com', password: 'Compiler-Pioneer-1952' };

const names = (page) => page.locator('app-transactions-page .tx-row .tx-name').allInnerTexts();
const trimmed = (list) => [...new Set(list.map((text) => text.replace(/\s+/g, ' ').trim()))].sort();

describe('merchant names on the transactions screen', () => {
  const suite = signedInSuite(GRACE, { setUp: importSample });

  it('shows each payroll, café and shop of the sample by its own name', async () => {
    const { page } = await suite.signedIn({ timezoneId: 'America/Los_Angeles' });
    await visit(page, suite.wexo.origin, '/wexo-transactions', 'app-transactions-page .tx-row');

    const search = page.getByPlaceholder('Search...');
    const shown = async (text) => {
      await search.fill(text);
      await page.locator('app-transactions-page .count', { hasText: /^Showing \d+ of/ }).waitFor();
      await page.waitForFunction(
        (text) => [...document.querySelectorAll('app-transactions-page .tx-row')].every((row) => row.textContent.toLowerCase().includes(text)),
        text.toLowerCase(),
      );
      return trimmed(await names(page));
    };
    assert.deepEqual(await shown('payroll'), ['Cedar Valley Clinic Payroll', 'Northfield Logistics Payroll']);
    await screenshotStates(page, 'transactions-payroll-names');
    assert.deepEqual(await shown('daily grind'), ['Daily Grind Coffee']);
    assert.deepEqual(await shown('parkside'), ['Parkside Deli']);
    assert.deepEqual(await shown('spotify'), ['Spotify']);

    await search.fill('');
    await page.locator('app-transactions-page .count', { hasText: /^Showing \d+ of 1501/ }).waitFor();
    await screenshotStates(page, 'transactions-sample-names');
  });
});
