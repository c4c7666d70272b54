// The CSV import, CSV export and bulk edit screens against the real program:
// the household sample taken through the four import steps with its counts,
// then again with every row a duplicate; exports downloaded and compared
// byte for byte with what the host builds; and a bulk tag edit over the
// imported rows, read back through the bridge. One program serves the file,
// so the tests run in order over one store.
import assert from 'node:assert/strict';
import { mkdtemp, readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';

import { samplePath } from './sample-ledger.mjs';
import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer } from './suite.mjs';

const GRACE = { name: 'Grace Hopper', email: 'grace@example.com', password: 'Compiler-A0-1952' };

/** The texts of the elements, each with its white space folded. */
async function texts(locator) {
  return (await locator.allInnerTexts()).map((text) => text.replace(/\s+/g, ' ').trim());
}

/** The counts of the cards on the screen, by label. */
async function countCards(page) {
  const cards = page.locator('app-import .count-card');
  const shown = {};
  for (let i = 0; i < (await cards.count()); i += 1) {
    const card = cards.nth(i);
    shown[(await card.locator('.count-label').innerText()).trim()] = Number(await card.locator('.count-value').innerText());
  }
  return shown;
}

async function panelTitle(page) {
  return (await page.locator('.panel h2').first().innerText()).trim();
}

/** Chooses the sample in the open dialog, which the page answers with an upload. */
async function browseForSample(page) {
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Browse…' }).click();
  await (await chooser).setFiles(samplePath);
  // The host keeps each upload under a new name: "household-18-months (1).csv" the second time.
  await page.waitForFunction(() =>
    /\/household-18-months( \(\d+\))?\.csv$/.test(document.querySelector('#import-file')?.value ?? ''),
  );
}

/**
 * Resolves with the arguments of the page's next export and the host's answer. The store
 * keeps changing under the test (the categoriser classifies the imported
 * rows in the background), so a second export of ours could differ.
 */
function nextExportReply(page) {
  return page
    .waitForResponse((response) => {
      const request = response.request();
      return new URL(response.url()).pathname === '/__ipc/invoke' && JSON.parse(request.postData() ?? '{}').cmd === 'transactions_export_csv';
    })
    .then(async (response) => ({ sent: JSON.parse(response.request().postData()).args, answer: await response.json() }));
}

/** Clicks the save button and resolves with the download's name and bytes. */
async function saveDownload(page) {
  const started = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Save File' }).click();
  const download = await started;
  return { name: download.suggestedFilename(), bytes: await readFile(await download.path()) };
}

/**
 * Opens `path` through the side navigation, as a person does: the page is not
 * loaded again, so what the screen shows is what the page holds after the
 * change that came before. Fails when the page was loaded again meanwhile.
 */
async function goInApp(page, path, selector) {
  await page.evaluate(() => (window.__sameLoad = true));
  await page.locator(`app-sidebar a[href="${path}"]`).first().click();
  await page.waitForSelector(selector);
  assert.equal(await page.evaluate(() => window.__sameLoad), true, 'the page was not loaded again');
}

/** The categories of the transaction rows drawn on the transactions screen. */
const shownCategories = (page) => texts(page.locator('app-transactions-page .tx-row .tx-category'));

/** The texts of the toasts on screen. */
const toastTexts = (page) => texts(page.locator('app-toast-host .toast .message'));

describe('transaction import, export and bulk edit screens', () => {
  const suite = signedInSuite(GRACE);
  const openAt = suite.openAt;

  const sampleRows = async () => (await readFile(samplePath, 'utf8')).split('\n').filter((line) => line !== '').length - 1;

  it('imports the sample through the four steps, then finds every row a duplicate', async () => {
    const rows = await sampleRows();
    const { page } = await openAt('/wexo-transactions/import', 'app-import .panel h2');
    assert.equal(await page.title(), 'Import Transactions | Wexo App');
    assert.equal(await panelTitle(page), 'Upload File');
    assert.equal(await page.getByRole('button', { name: 'Preview', exact: true }).isDisabled(), true);
    await screenshotStates(page, 'import-1-upload');

    // A path that names no file fails at the preview with the host's message and stays.
    await page.locator('#import-file').fill('/no/such/statement.csv');
    await page.getByRole('button', { name: 'Preview', exact: true }).click();
    await page.locator('app-import app-message-box').waitFor();
    assert.match(await page.locator('app-import app-message-box').innerText(), /\S/);
    assert.equal(await panelTitle(page), 'Upload File');
    await screenshotStates(page, 'import-1-error');

    await browseForSample(page);
    await page.getByRole('button', { name: 'Preview', exact: true }).click();
    await page.getByRole('heading', { name: 'Map Columns' }).waitFor();
    assert.equal(await page.locator('app-import app-message-box').count(), 0, 'the earlier error is gone');
    const guessed = {};
    for (const key of ['date', 'amount', 'description', 'category', 'counterparty', 'transaction_type', 'account']) {
      guessed[key] = await page.locator(`#map-${key}`).inputValue();
    }
    assert.deepEqual(guessed, {
      date: 'Date',
      amount: 'Amount',
      description: 'Description',
      category: 'Category',
      counterparty: '',
      transaction_type: 'Transaction Type',
      account: 'Account Name',
    });
    assert.equal(await page.locator('app-import .data-table tbody tr').count(), 10, 'ten sample rows');
    assert.deepEqual(
      (await texts(page.locator('app-import .data-table tbody tr').first().locator('td'))).slice(0, 4),
      ['11/30/2026', 'Northfield Logistics Payroll', 'NORTHFIELD LOGISTICS DIR DEP PPD ID 4410', '4385.20'],
    );
    await screenshotStates(page, 'import-2-map');

    await page.getByRole('button', { name: 'Apply Mapping' }).click();
    await page.getByRole('heading', { name: 'Validation Results' }).waitFor();
    assert.deepEqual(await countCards(page), { Valid: rows, Duplicates: 0, Errors: 0 });
    assert.equal(await page.getByText('Rows with Errors').count(), 0);
    await screenshotStates(page, 'import-3-validate');

    await page.getByRole('button', { name: `Commit ${rows} Transactions` }).click();
    await page.getByRole('heading', { name: 'Import Complete' }).waitFor();
    assert.deepEqual(await countCards(page), { Committed: rows, Skipped: 0 });
    assert.deepEqual(await texts(page.locator('.step-strip .step.done .step-label')), ['Upload', 'Map', 'Validate']);
    await screenshotStates(page, 'import-4-commit');
    const stored = await answer(page, 'transaction_query_advanced', { filter_json: {} });
    assert.equal(stored.transactions.length, rows);
    assert.ok(stored.transactions.every((tx) => tx.id.startsWith('imp_')));

    await page.getByRole('button', { name: 'Done' }).click();
    await page.getByRole('heading', { name: 'Upload File' }).waitFor();
    assert.equal(await page.locator('#import-file').inputValue(), '');

    // The same file again: every row is already stored.
    await browseForSample(page);
    await page.getByRole('button', { name: 'Preview', exact: true }).click();
    await page.getByRole('button', { name: 'Apply Mapping' }).click();
    await page.getByRole('heading', { name: 'Validation Results' }).waitFor();
    assert.deepEqual(await countCards(page), { Valid: 0, Duplicates: rows, Errors: 0 });
    assert.equal(await page.getByRole('button', { name: 'Commit 0 Transactions' }).isDisabled(), true);
    await screenshotStates(page, 'import-3-duplicates');
    assert.equal((await answer(page, 'transaction_query_advanced', { filter_json: {} })).transactions.length, rows);

    // A statement with separate debit and credit columns and a few broken rows: each row that
    // cannot be stored is named with its number and reason, and none is stored as 0.00.
    const broken = join(await mkdtemp(join(tmpdir(), 'wexo-import-')), 'broken-statement.csv');
    await writeFile(
      broken,
      'Date,Description,Debit,Credit\n2026-12-01,Salary,,2000.00\n2026-12-02,Corner Cafe,4.50,\n' +
        '31/02/2026,Rent,900.00,\n2026-12-04,Bookshop,n/a,\n2026-12-05,Grocer,"1.234,56",\n',
    );
    await page.goto(`${suite.wexo.origin}/wexo-transactions/import`);
    await page.locator('app-import .panel h2').waitFor();
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Browse…' }).click();
    await (await chooser).setFiles(broken);
    await page.waitForFunction(() => /broken-statement( \(\d+\))?\.csv$/.test(document.querySelector('#import-file')?.value ?? ''));
    await page.getByRole('button', { name: 'Preview', exact: true }).click();
    await page.getByRole('heading', { name: 'Map Columns' }).waitFor();
    await page.locator('#map-amount').selectOption('Debit');
    await page.getByRole('button', { name: 'Apply Mapping' }).click();
    await page.getByRole('heading', { name: 'Validation Results' }).waitFor();
    assert.deepEqual(await countCards(page), { Valid: 2, Duplicates: 0, Errors: 3 });
    assert.equal((await page.locator('app-import .panel h3').innerText()).trim(), '3 Rows with Errors, Not Imported');
    assert.deepEqual(await texts(page.locator('app-import .row-errors li')), [
      'row 1: no amount',
      'row 3: date "31/02/2026" is not a date',
      'row 4: amount "n/a" is not a number',
    ]);
    await screenshotStates(page, 'import-3-row-errors');

    // The transactions screen shows the committed rows, and their categories once stored, without a reload.
    await goInApp(page, '/wexo-transactions', 'app-transactions-page .tx-row');
    await page.locator('app-transactions-page .count', { hasText: `Showing ${rows} of ${rows} transactions` }).waitFor();
    await page.waitForFunction(
      () => [...document.querySelectorAll('app-transactions-page .tx-row .tx-category')].some((c) => c.textContent.trim() !== 'Uncategorized'),
      null,
      { timeout: 60_000 },
    );
    await screenshotStates(page, 'transactions-after-commit');
  });

  it('lists the imported sample on the transactions screen and in the budget list', async () => {
    const rows = await sampleRows();
    const { page } = await openAt('/wexo-transactions', 'app-transactions-page .tx-row');
    const stored = await answer(page, 'transaction_query_advanced', { filter_json: {} });
    assert.equal((await page.locator('app-transactions-page .count').innerText()).trim(), `Showing ${rows} of ${rows} transactions`);
    assert.deepEqual(await texts(page.locator('app-transactions-page select[aria-label="Account"] option')), [
      'All Accounts',
      'Everyday Checking',
      'Household Visa',
    ]);
    // The newest day of the sample comes first, its rows under the imported account.
    const newest = stored.transactions.map((tx) => tx.date).sort().at(-1);
    const [year, month, day] = newest.split('-').map(Number);
    const newestLabel = new Date(year, month - 1, day).toLocaleDateString('en-US', { month: 'long', day: 'numeric', year: 'numeric' });
    assert.equal((await page.locator('app-transactions-page .day-label').first().innerText()).trim(), newestLabel);
    assert.ok(
      ['Everyday Checking', 'Household Visa'].includes((await page.locator('app-transactions-page .tx-account').first().innerText()).trim()),
      'each row under the account its file names',
    );
    await page.getByLabel('Search transactions').fill('Daily Grind');
    await page.locator('.count', { hasText: new RegExp(`^Showing [1-9]\\d* of ${rows} transactions$`) }).waitFor();
    const found = Number((await page.locator('.count').innerText()).match(/^Showing (\d+)/)[1]);
    assert.ok(found < rows, `the search keeps the coffee rows only: ${found}`);
    await page.getByLabel('Search transactions').fill('');
    await page.locator('.count', { hasText: `Showing ${rows} of ${rows} transactions` }).waitFor();
    await screenshotStates(page, 'transactions-imported');

    // "Export CSV" says where the file went.
    await page.getByRole('button', { name: 'Export CSV' }).click();
    await page.locator('app-toast-host .toast', { hasText: 'Saved ' }).waitFor();
    const [saved] = await toastTexts(page);
    assert.match(saved, /^Saved Wexo_Transactions_\d{4}-\d{2}-\d{2}( \(\d+\))?\.csv to ~\/Downloads/);
    await screenshotStates(page, 'transactions-exported');

    await visit(page, suite.wexo.origin, '/wexo-budget/transactions', 'app-budget-transactions tbody tr.tx');
    assert.equal((await page.locator('app-budget-transactions .count').innerText()).trim(), `Showing ${rows} of ${rows} transactions`);
    // Only the rows in view and a few around them are drawn, each at the place that the list's height counts.
    const drawn = await page.locator('app-budget-transactions tbody tr.tx').count();
    assert.ok(drawn > 5 && drawn < 60, `a window of the ${rows} rows is drawn: ${drawn}`);
    const layout = await page.evaluate(() => {
      const viewport = document.querySelector('app-budget-transactions .list-viewport');
      const rowsShown = [...viewport.querySelectorAll('tbody tr.tx')];
      const heights = rowsShown.map((tr) => tr.getBoundingClientRect().height);
      const firstTop = rowsShown[0].getBoundingClientRect().top - viewport.getBoundingClientRect().top;
      viewport.scrollTop = viewport.scrollHeight;
      return { heights, firstTop };
    });
    assert.deepEqual([...new Set(layout.heights)], [48], 'every row is as high as the window counts it');
    assert.equal(layout.firstTop, 40, 'the first row starts under the table head');
    // At the end of the scroll the last row is drawn, with no room left under it.
    await page.locator('app-budget-transactions tbody tr.tx:last-child').waitFor();
    assert.equal(await page.locator('app-budget-transactions tbody tr.spacer').count(), 1, 'only the room above the window');
    await page.evaluate(() => (document.querySelector('app-budget-transactions .list-viewport').scrollTop = 0));
    assert.deepEqual(await texts(page.locator('app-budget-transactions select[aria-label="Account"] option')), [
      'All Accounts',
      'Everyday Checking',
      'Household Visa',
    ]);
    const checkingRows = (await readFile(samplePath, 'utf8')).split('\n').filter((line) => line.includes(',Everyday Checking,')).length;
    await page.locator('app-budget-transactions select[aria-label="Account"]').selectOption('import:Everyday Checking');
    await page.locator('app-budget-transactions .count', { hasText: `Showing ${checkingRows} of ${rows} transactions` }).waitFor();
    assert.equal(new URLSearchParams(new URL(page.url()).search).get('account'), 'import:Everyday Checking');
    // A whole-page picture of all the sample's table rows takes too long: the pictures show the coffee rows.
    await page.getByPlaceholder('Search transactions...').fill('Daily Grind');
    await page.locator('app-budget-transactions .count', { hasText: new RegExp(`^Showing [1-9]\\d* of ${rows} transactions$`) }).waitFor();
    await screenshotStates(page, 'budget-transactions-imported');
  });

  it('exports the layouts, previews their first lines and downloads their exact bytes', async () => {
    const rows = await sampleRows();
    const opened = await openAt('/wexo-transactions/export', 'app-export .layout-card');
    const { page } = opened;
    assert.equal(await page.title(), 'Export Transactions | Wexo App');
    assert.deepEqual(await texts(page.locator('.layout-card .layout-title')), [
      'Transactions',
      'Monthly Summary',
      'Budget vs Actual',
      'Bills Calendar',
      'Net Worth',
    ]);
    assert.deepEqual(await texts(page.locator('.layout-card[aria-pressed="true"] .layout-title')), ['Transactions']);
    await screenshotStates(page, 'export-1-layouts');

    const replied = nextExportReply(page);
    await page.getByRole('button', { name: 'Export CSV' }).click();
    await page.getByRole('heading', { name: 'Export Ready' }).waitFor();
    const { sent, answer: expected } = await replied;
    assert.deepEqual(sent, { scope_json: { export_type: 'transactions' } });
    assert.equal(expected.row_count, rows);
    assert.equal((await page.locator('.result .panel-lead').innerText()).trim(), `${rows} rows exported`);
    const lines = expected.csv_data.split('\n');
    assert.equal(
      await page.locator('#export-preview').inputValue(),
      `${lines.slice(0, 20).join('\n')}\n... (${lines.length - 20} more lines)`,
    );
    await screenshotStates(page, 'export-2-ready');

    const saved = await saveDownload(page);
    assert.equal(saved.name, 'wexo-transactions-export.csv');
    assert.ok(saved.bytes.equals(Buffer.from(expected.csv_data, 'utf8')), 'the file holds the export byte for byte');
    const savedLines = saved.bytes.toString('utf8').split('\n');
    assert.match(savedLines[0], /^export_version,id,.*,has_splits$/);
    assert.equal(savedLines.length, rows + 2, 'a header, one line per row, and a final line feed');
    assert.equal(savedLines.at(-1), '');

    await opened.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: suite.wexo.origin });
    await page.getByRole('button', { name: 'Copy to Clipboard' }).click();
    await page.getByRole('button', { name: 'Copied' }).waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected.csv_data);
    await page.getByRole('button', { name: 'Copy to Clipboard' }).waitFor({ timeout: 5_000 });

    // A second layout over a date range: the scope carries the chosen date.
    await page.locator('.layout-card', { hasText: 'Monthly Summary' }).click();
    await page.evaluate(() => document.querySelector('#export-date-from')._flatpickr.setDate('2026-01-01', true));
    const monthlyReplied = nextExportReply(page);
    await page.getByRole('button', { name: 'Export CSV' }).click();
    const { sent: monthlySent, answer: monthly } = await monthlyReplied;
    assert.deepEqual(monthlySent, { scope_json: { export_type: 'monthly_summary', date_from: '2026-01-01' } });
    await page.waitForFunction(
      (text) => document.querySelector('#export-preview')?.value === text,
      monthly.csv_data,
    );
    assert.equal(monthly.csv_data.split('\n')[0], 'month,income,spending,net');
    const months = monthly.csv_data.trim().split('\n').slice(1).map((line) => line.split(',')[0]);
    assert.ok(months.length > 0 && months.length <= 12, `months of 2026: ${months}`);
    assert.ok(months.every((month) => month >= '2026-01'), `no month before the range: ${months}`);
    assert.equal((await page.locator('.result .panel-lead').innerText()).trim(), `${monthly.row_count} rows exported`);
    const savedMonthly = await saveDownload(page);
    assert.equal(savedMonthly.name, 'wexo-monthly_summary-export.csv');
    assert.ok(savedMonthly.bytes.equals(Buffer.from(monthly.csv_data, 'utf8')));
    await screenshotStates(page, 'export-3-monthly');
  });

  it('tags, recategorises and untags the imported coffee purchases in bulk', async () => {
    const { page } = await openAt('/wexo-transactions/bulk-edit', 'app-bulk-edit .panel h2');
    assert.equal(await page.title(), 'Bulk Edit | Wexo App');
    await screenshotStates(page, 'bulk-edit-1-filters');

    await page.locator('#bulk-merchant').fill('zz no such merchant');
    await page.getByRole('button', { name: 'Search' }).click();
    await page.getByText('No transactions match your filters').waitFor();
    await screenshotStates(page, 'bulk-edit-2-no-match');

    await page.locator('#bulk-merchant').fill('Daily Grind');
    await page.getByRole('button', { name: 'Search' }).click();
    await page.locator('app-bulk-edit .results').waitFor();
    const found = await answer(page, 'transaction_query_advanced', { filter_json: { merchant: 'Daily Grind' } });
    const ids = found.transactions.map((tx) => tx.id);
    assert.ok(ids.length > 10, `the sample buys coffee often: ${ids.length}`);
    assert.equal(await page.locator('app-bulk-edit tbody tr').count(), ids.length);
    assert.equal((await page.locator('.result-count').innerText()).trim(), String(ids.length));

    await page.getByRole('button', { name: 'Select All' }).click();
    await page.locator('.selected-count', { hasText: new RegExp(`^${ids.length} selected$`) }).waitFor();
    await page.locator('#bulk-set-category').fill('Coffee Shops');
    await page.locator('#bulk-tags-add').fill('Coffee, coffee, , Morning');
    await page.locator('#bulk-tags-remove').fill('Never Made');
    await page.getByRole('button', { name: 'Preview Changes' }).click();
    await page.locator('.impact').waitFor();
    assert.deepEqual(await texts(page.locator('.impact p, .impact li')), [
      `${ids.length} transaction(s) will be affected by these changes.`,
      'Category will be changed to: Coffee Shops',
      'Tags to add: Coffee, coffee, , Morning',
      'Tags to remove: Never Made',
    ]);
    await screenshotStates(page, 'bulk-edit-3-preview');

    await page.getByRole('button', { name: 'Apply Changes' }).click();
    await page.getByText('Bulk edit applied successfully.').waitFor();
    assert.equal(await page.locator('#bulk-tags-add').count(), 0, 'the operations close with the picking cleared');
    await screenshotStates(page, 'bulk-edit-4-applied');

    const tags = await answer(page, 'tags_list', {});
    assert.deepEqual(tags.tags.map((tag) => tag.name).sort(), ['Coffee', 'Morning'], 'no tag made for the remove list');
    const tagNames = (states) => states.map((state) => state.tags.map((tag) => tag.name).sort().join(','));
    const editStates = () =>
      page.evaluate((txIds) => Promise.all(txIds.map((id) => window.__wexoBridge.invoke('transaction_edit_state_get', { tx_id: id }))), ids);
    assert.deepEqual(new Set(tagNames(await editStates())), new Set(['Coffee,Morning']));
    const recategorised = await answer(page, 'transaction_query_advanced', { filter_json: { category: 'Coffee Shops' } });
    assert.deepEqual(recategorised.transactions.map((tx) => tx.id).sort(), [...ids].sort());

    // Now take one tag off again, named in another case. The page draws
    // once a frame: the success box goes when the search starts, and the
    // button is usable again when it has ended.
    await page.getByRole('button', { name: 'Search' }).click();
    await page.getByText('Bulk edit applied successfully.').waitFor({ state: 'detached' });
    await page.waitForFunction(() => [...document.querySelectorAll('app-bulk-edit button')].some((b) => b.textContent.trim() === 'Search' && !b.disabled));
    await page.getByRole('button', { name: 'Select All' }).click();
    await page.locator('.selected-count', { hasText: new RegExp(`^${ids.length} selected$`) }).waitFor();
    await page.locator('#bulk-tags-remove').fill('morning');
    await page.getByRole('button', { name: 'Preview Changes' }).click();
    await page.getByRole('button', { name: 'Apply Changes' }).click();
    await page.getByText('Bulk edit applied successfully.').waitFor();
    assert.deepEqual(new Set(tagNames(await editStates())), new Set(['Coffee']));
    const others = await answer(page, 'transaction_query_advanced', { filter_json: { merchant: 'Parkside Deli' } });
    const untouched = await answer(page, 'transaction_edit_state_get', { tx_id: others.transactions[0].id });
    assert.deepEqual(untouched.tags, [], 'rows not picked keep no tags');

    // The transactions screen shows the new category at once, without a reload.
    await goInApp(page, '/wexo-transactions', 'app-transactions-page .tx-row');
    await page.getByLabel('Search transactions').fill('Daily Grind');
    await page.locator('.count', { hasText: new RegExp(`^Showing ${ids.length} of \\d+ transactions$`) }).waitFor();
    assert.deepEqual(new Set(await shownCategories(page)), new Set(['Coffee Shops']));
    await screenshotStates(page, 'transactions-after-bulk-edit');
  });
});
