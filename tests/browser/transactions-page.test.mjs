// The transactions screen against the real program over the transactions
// that the fake bank's link stored: the list grouped by day, a search, and
// a note, tags and split lines set in the details drawer that are there
// again when the drawer is opened anew, and in the store.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { fakeBankForSuite, linkBank } from './fake-bank.mjs';
import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer } from './suite.mjs';

const ADA = { name: 'Ada Lovelace', email: 'ada@example.com', password: 'Analytical-Engine-1843' };

/** Resolves once the page's next call of `cmd` has been answered. */
function nextReply(page, cmd) {
  return page.waitForResponse(
    (response) =>
      new URL(response.url()).pathname === '/__ipc/invoke' && JSON.parse(response.request().postData() ?? '{}').cmd === cmd,
  );
}

describe('transactions screen', () => {
  const bank = fakeBankForSuite();
  const suite = signedInSuite(ADA, { prepare: bank.prepare, portRanges: bank.portRanges });

  it('lists the stored transactions and keeps a note, tags and split lines set in the drawer', async () => {
    const { page } = await suite.signedIn();
    await linkBank(suite.browser, page, bank.state);
    const errands = await answer(page, 'tags_create', { name: 'Errands', color: '#3b82f6' });
    await answer(page, 'tags_create', { name: 'Shared', color: '#10b981' });

    await visit(page, suite.wexo.origin, '/wexo-transactions', 'app-transactions-page .tx-row');
    assert.equal(await page.title(), 'Transactions | Wexo App');
    assert.equal((await page.locator('app-transactions-page .count').innerText()).trim(), 'Showing 3 of 3 transactions');
    assert.ok((await page.locator('.day-header').count()) >= 1);
    await screenshotStates(page, 'transactions-list');

    await page.getByPlaceholder('Search...').fill('  shop 2 ');
    await page.locator('.count', { hasText: 'Showing 1 of 3 transactions' }).waitFor();
    await page.getByPlaceholder('Search...').fill('');
    await page.locator('.count', { hasText: 'Showing 3 of 3 transactions' }).waitFor();

    // Newest first: the top row is the latest day's, SHOP 2 of -3.25.
    const row = page.locator('.tx-row').first();
    assert.equal((await row.locator('.tx-amount').innerText()).trim(), '$3.25');
    const opened = nextReply(page, 'transaction_edit_state_get');
    await row.click();
    await opened;
    const drawer = page.locator('app-transactions-page .drawer');
    await drawer.getByRole('heading', { name: 'Transaction Details' }).waitFor();

    await drawer.getByPlaceholder('Add a note...').fill('weekly shop with Sam');
    const noted = nextReply(page, 'transaction_note_set');
    await drawer.getByRole('button', { name: 'Save Note' }).click();
    await noted;

    await drawer.getByRole('combobox', { name: 'Tag' }).selectOption(errands.tag.id);
    await drawer.getByRole('button', { name: 'Add', exact: true }).first().click();
    await drawer.locator('.chip', { hasText: 'Errands' }).waitFor();

    // The store refuses the first line alone (-2 of -3.25) and takes both together.
    for (const [category, amount] of [['Groceries', '-2'], ['Household', '-1.25']]) {
      await drawer.getByPlaceholder('Category').fill(category);
      await drawer.getByPlaceholder('0.00').fill(amount);
      const split = nextReply(page, 'transaction_split_set');
      await drawer.getByRole('button', { name: 'Add', exact: true }).last().click();
      await split;
    }
    await drawer.locator('.splits li').nth(1).waitFor();
    await screenshotStates(page, 'transactions-drawer');

    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'detached' });
    const reopened = nextReply(page, 'transaction_edit_state_get');
    await row.click();
    await reopened;
    await drawer.locator('.chip', { hasText: 'Errands' }).waitFor();
    assert.equal(await drawer.getByPlaceholder('Add a note...').inputValue(), 'weekly shop with Sam');
    assert.deepEqual(
      (await drawer.locator('.chip').allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim()),
      ['Errands ×'],
    );
    assert.deepEqual(
      (await drawer.locator('.splits li').allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim()),
      ['Groceries $2.00', 'Household $1.25'],
    );

    const state = await answer(page, 'transaction_edit_state_get', { tx_id: 'br-2' });
    assert.equal(state.note, 'weekly shop with Sam');
    assert.deepEqual(state.tags.map((tag) => tag.name), ['Errands']);
    assert.deepEqual(state.splits.map((line) => [line.amount, line.category]), [[-2, 'Groceries'], [-1.25, 'Household']]);
  });
});
