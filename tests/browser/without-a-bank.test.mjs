// A person without a bank link: signs up on the account server, finds the
// import from the dashboard's connect card and the Transactions screen,
// imports the household sample (written to end yesterday, so that "last
// month", the planner's three months and the bills from today on all fall in
// it whatever the day) through the four steps, adds a manual account, and then
// meets the file's own money on every screen: the dashboard's cards with the
// invitation to link a bank, the Accounts screen without an error, the
// reports' last month and the planner's income to the figures computed here
// from the file, a verdict of "Can I Afford It?", the mortgage and the
// subscriptions on the bills calendar, the file's categories kept, and a
// category rule on the counterparty matching imported rows.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { before, describe, it } from 'node:test';

import { localDay, writeRecentSample } from './sample-ledger.mjs';
import { screenshotStates } from './screenshots.mjs';
import { LOAD_WAIT_MS, signedInSuite, visit } from './signed-in.mjs';
import { answer, squash, texts } from './suite.mjs';

const MARY = { name: 'Mary Jackson', email: 'mary@example.com', password: 'Wind-Tunnel-1958' };
const money = (value) => `$${Math.abs(value).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
const wholeDollars = (value) => `$${Math.abs(value).toLocaleString('en-US', { maximumFractionDigits: 0 })}`;
const cents = (value) => Math.round(value * 100) / 100;

/** The cells of one CSV line: commas split, double quotes group and "" is a quote. */
function csvCells(line) {
  const cells = [''];
  let quoted = false;
  for (let i = 0; i < line.length; i += 1) {
    const c = line[i];
    if (quoted && c === '"' && line[i + 1] === '"') {
      cells[cells.length - 1] += '"';
      i += 1;
    } else if (c === '"') {
      quoted = !quoted;
    } else if (c === ',' && !quoted) {
      cells.push('');
    } else {
      cells[cells.length - 1] += c;
    }
  }
  return cells;
}

/** The rows of the sample as the file states them: month "YYYY-MM", positive amount, debit or credit, category, account. */
async function fileRows(path) {
  const [, ...lines] = (await readFile(path, 'utf8')).split('\n').filter((line) => line !== '');
  return lines.map((line) => {
    const [date, description, , amount, type, category, account] = csvCells(line);
    const [m, d, y] = date.split('/').map(Number);
    const day = `${y}-${String(m).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
    return { day, month: day.slice(0, 7), description, amount: Number(amount), debit: type === 'debit', category, account };
  });
}

/** The file's income (its "Income" rows) and spending (debits that are no transfer or fee) of `month`. */
function fileMonth(rows, month) {
  let income = 0;
  let spending = 0;
  for (const row of rows.filter((r) => r.month === month)) {
    if (row.category === 'Income') income += row.amount;
    if (row.debit && row.category !== 'Transfers & Fees') spending += row.amount;
  }
  return { income: cents(income), spending: cents(spending) };
}

/** The month `count` months from this one, "YYYY-MM". */
function monthFromNow(count) {
  const now = new Date();
  const at = new Date(now.getFullYear(), now.getMonth() + count, 1);
  return `${at.getFullYear()}-${String(at.getMonth() + 1).padStart(2, '0')}`;
}

describe('a person without a bank link', () => {
  const suite = signedInSuite(MARY);
  let samplePath;
  let rows;

  before(async () => {
    samplePath = await writeRecentSample();
    rows = await fileRows(samplePath);
  });

  it('imports the sample through the screens and sees its money on every screen', async () => {
    const { page } = await suite.signedIn();

    // ---- before any data: the connect card leads to a bank and to the import ----
    await visit(page, suite.wexo.origin, '/', 'app-dashboard .state-card');
    assert.equal(squash(await page.locator('app-dashboard .state-card h2').innerText()), 'No accounts connected');
    assert.deepEqual(await texts(page.locator('app-dashboard .state-card .button-link')), ['Connect Bank', 'Import CSV']);
    await screenshotStates(page, 'no-bank-dashboard-empty');

    // ---- the import, found on the Transactions screen ----
    await visit(page, suite.wexo.origin, '/wexo-transactions', 'app-transactions-page .filter-bar');
    await page.locator('app-transactions-page').getByRole('link', { name: 'Import CSV' }).click();
    await page.getByRole('heading', { name: 'Upload File' }).waitFor();
    assert.equal(new URL(page.url()).pathname, '/wexo-transactions/import');
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Browse…' }).click();
    await (await chooser).setFiles(samplePath);
    await page.waitForFunction(() => /household-18-months( \(\d+\))?\.csv$/.test(document.querySelector('#import-file')?.value ?? ''));
    await page.getByRole('button', { name: 'Preview', exact: true }).click();
    await page.getByRole('heading', { name: 'Map Columns' }).waitFor();
    assert.equal(await page.locator('#map-account').inputValue(), 'Account Name');
    assert.equal(await page.locator('#map-category').inputValue(), 'Category');
    await screenshotStates(page, 'no-bank-import-map');
    await page.getByRole('button', { name: 'Apply Mapping' }).click();
    await page.getByRole('heading', { name: 'Validation Results' }).waitFor();
    await page.getByRole('button', { name: `Commit ${rows.length} Transactions` }).click();
    await page.getByRole('heading', { name: 'Import Complete' }).waitFor();

    // ---- a manual account ----
    await visit(page, suite.wexo.origin, '/wexo-accounts/manual', 'app-manual-accounts .state-card');
    await page.getByRole('button', { name: 'Add Account' }).first().click();
    await page.getByLabel('Name').fill('Savings Jar');
    await page.getByLabel('Type').selectOption('asset_cash');
    await page.getByLabel('Current Value ($)').fill('18500');
    await page.getByRole('button', { name: 'Create' }).click();
    await page.locator('app-manual-accounts .account-card', { hasText: 'Savings Jar' }).waitFor();

    // ---- the dashboard over the imported accounts, the invitation a card of the grid ----
    await visit(page, suite.wexo.origin, '/', 'app-dashboard .stat-card');
    assert.equal(await page.locator('app-dashboard .state-card').count(), 0);
    assert.equal(squash(await page.locator('app-dashboard .connect-card h2').innerText()), 'Link a bank');
    assert.deepEqual(await texts(page.locator('app-dashboard .connect-card .button-link')), ['Connect Bank', 'Import CSV']);
    const thisMonth = monthFromNow(0);
    let monthIn = 0;
    for (const row of rows.filter((r) => r.month === thisMonth && !['Transfers & Fees', 'Investments'].includes(r.category))) {
      if (!row.debit) monthIn += row.amount;
    }
    const cards = page.locator('app-dashboard .stat-card');
    assert.deepEqual(await texts(cards.locator('.stat-label')), ['Total Balance', 'Income', 'Expenses', 'Savings Rate']);
    await page.waitForFunction(
      (expected) => document.querySelectorAll('app-dashboard .stat-card .stat-value')[1]?.textContent.trim() === expected,
      money(monthIn),
      { timeout: LOAD_WAIT_MS },
    );
    // The manual account's value is the balance Wexo has; a file of transactions gives none.
    assert.equal(squash(await cards.locator('.stat-value').first().innerText()), '$18,500.00');
    await screenshotStates(page, 'no-bank-dashboard');

    // ---- the Accounts screen: the imported and manual accounts, no error ----
    await visit(page, suite.wexo.origin, '/wexo-accounts', 'app-budget-accounts .stat-card');
    await page.locator('app-budget-accounts .account-name', { hasText: 'Savings Jar' }).waitFor();
    assert.equal(await page.locator('app-budget-accounts .error-banner, app-budget-accounts .error-card').count(), 0);
    assert.match(squash(await page.locator('app-budget-accounts .invite-banner').innerText()), /No bank is linked/);
    assert.deepEqual(
      (await texts(page.locator('app-budget-accounts .account-name'))).sort(),
      ['Everyday Checking', 'Household Visa', 'Savings Jar'],
    );
    assert.equal(squash(await page.locator('app-budget-accounts .stat-value').first().innerText()), '$18,500.00');
    await screenshotStates(page, 'no-bank-accounts');

    // ---- the reports: last month to the cent, as the file adds it up ----
    const lastMonth = fileMonth(rows, monthFromNow(-1));
    assert.ok(lastMonth.income > 0 && lastMonth.spending > 0, JSON.stringify(lastMonth));
    await visit(page, suite.wexo.origin, '/wexo-budget/reports', 'app-budget-reports .report-head');
    await page.locator('app-budget-reports .period-select').selectOption('last-month');
    await page.waitForFunction(
      (expected) => [...document.querySelectorAll('app-budget-reports .stat-value')].slice(0, 2).map((e) => e.textContent.trim()).join() === expected,
      [money(lastMonth.income), money(lastMonth.spending)].join(),
      { timeout: LOAD_WAIT_MS },
    );
    await screenshotStates(page, 'no-bank-reports');

    // ---- the planner: Monthly Income is the average of the file's last three months ----
    const threeMonths = [-3, -2, -1].map((n) => fileMonth(rows, monthFromNow(n)).income);
    const average = threeMonths.reduce((sum, value) => sum + value, 0) / 3;
    await visit(page, suite.wexo.origin, '/wexo-simulator/plan', 'app-plan .plan-figures');
    const income = page.locator('app-plan .plan-figures .stat-card', { hasText: 'Monthly Income' }).locator('.stat-value');
    await page.waitForFunction(
      ([expected]) =>
        [...document.querySelectorAll('app-plan .plan-figures .stat-card')]
          .find((card) => card.textContent.includes('Monthly Income'))
          ?.querySelector('.stat-value')
          ?.textContent.trim() === expected,
      [wholeDollars(average)],
      { timeout: LOAD_WAIT_MS },
    );
    assert.equal(squash(await income.innerText()), wholeDollars(average));
    await screenshotStates(page, 'no-bank-planner');

    // ---- "Can I Afford It?" on the manual account's cash ----
    await page.locator('app-simulator .planner-tab', { hasText: 'Can I Afford It?' }).click();
    await page.locator('#decision-amount').fill('500');
    await page.getByRole('button', { name: 'Check Affordability' }).click();
    await page.locator('app-decision .verdict-card').waitFor({ timeout: LOAD_WAIT_MS });
    assert.equal(await page.locator('app-decision .decision-error').count(), 0);
    assert.ok(
      ['You can afford this', 'Tight, but possible', 'Risky', "Can't afford this right now"].includes(
        squash(await page.locator('app-decision .verdict-title').innerText()),
      ),
    );
    await screenshotStates(page, 'no-bank-decision');

    // ---- the bills calendar: the mortgage and the subscriptions from today on, today marked ----
    await visit(page, suite.wexo.origin, '/wexo-budget/calendar', 'app-bills-calendar .stat-card');
    const range = { range_start: localDay(0), range_end: localDay(62) };
    const events = (await answer(page, 'bills_calendar_get', range)).events;
    // The mortgage and the subscriptions, each found by its merchant; the titles are the merchant table's names.
    const billOf = (key) => events.find((event) => event.merchant_key === key);
    const bills = ['HARBORLINE HOME LOANS MORTGAGE', 'SPOTIFY', 'TIDAL', 'LUMENET FIBER'].map(billOf);
    assert.ok(bills.every(Boolean), `the mortgage and the subscriptions among ${events.map((e) => e.merchant_key).join(', ')}`);
    assert.equal(await page.locator('app-bills-calendar .day.today[aria-current="date"]').count(), 1);
    const shown = [];
    for (let month = 0; month < 3; month += 1) {
      shown.push(...(await page.locator('app-bills-calendar .day:not(.outside) .dot').evaluateAll((dots) => dots.map((d) => d.getAttribute('aria-label')))));
      if (month === 0) await screenshotStates(page, 'no-bank-bills-calendar');
      await page.getByRole('button', { name: 'Next month' }).click();
    }
    for (const bill of bills) {
      assert.ok(shown.includes(`${bill.title} upcoming`), `${bill.title} on the calendar among ${shown.join(', ')}`);
    }

    // ---- the file's categories are kept, now that the analyses have run ----
    const stored = (await answer(page, 'transaction_query_advanced', { filter_json: {} })).transactions;
    assert.equal(stored.length, rows.length);
    const fileCategory = new Map();
    for (const row of rows) fileCategory.set(`${row.day}|${row.description}|${row.amount.toFixed(2)}`, row.category);
    const other = stored.filter(
      (tx) => fileCategory.get(`${tx.date}|${tx.description}|${Math.abs(Number(tx.amount)).toFixed(2)}`) !== (tx.intel_category || 'Uncategorized'),
    );
    assert.ok(other.length <= rows.length * 0.02, `${other.length} of ${rows.length} rows show another category than the file's`);

    // ---- a rule on the counterparty, the rule form's own field, matches imported rows ----
    await answer(page, 'category_rules_create', {
      conditions_json: JSON.stringify([{ field: 'counterparty', op: 'is', value: 'Harborline Home Loans Mortgage' }]),
      actions_json: JSON.stringify([{ field: 'category', value: 'Housing' }]),
    });
    await visit(page, suite.wexo.origin, '/wexo-budget/rules', 'app-budget-rules tbody tr');
    await page.getByRole('button', { name: 'Test rule' }).click();
    const mortgages = rows.filter((row) => row.description === 'Harborline Home Loans Mortgage').length;
    await page
      .locator('app-budget-rules .test-results h2', { hasText: `Test Results: ${Math.min(mortgages, 20)} matching transactions` })
      .waitFor();
  });
});
