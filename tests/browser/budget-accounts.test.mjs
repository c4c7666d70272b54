// The budget area's side navigation and the accounts screen against the real
// program over the linked fake bank: the bank's account with its balance in
// the navigation, its link filtering the budget list, the collapse, and the
// accounts screen's totals, class group and connection removal.
import assert from 'node:assert/strict';
import { after, describe, it } from 'node:test';

import { fakeBankForSuite, linkBank } from './fake-bank.mjs';
import { THREE_WINDOWS, screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer, squash, trackInvokes } from './suite.mjs';

const GRACE = { name: 'Grace Hopper', email: 'grace@example.com', password: 'Cobol-Compiler-1959' };

const textOf = async (locator) => squash(await locator.innerText());

/** "$1,523.45" from a balance text, as the screens write money. */
function money(text) {
  const value = Number(text);
  const digits = Math.abs(value).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return `${value < 0 ? '-' : ''}$${digits}`;
}

/** Waits until the navigation's width has settled at `width` pixels (it widens and narrows with a transition). */
function navWidth(page, width) {
  return page.waitForFunction(
    (width) => Math.round(document.querySelector('app-budget-nav .budget-nav').getBoundingClientRect().width) === width,
    width,
    { timeout: 2_000 },
  );
}

describe('budget navigation and accounts screen', () => {
  const bank = fakeBankForSuite();
  const suite = signedInSuite(GRACE, { prepare: bank.prepare, portRanges: bank.portRanges });

  it('lists the linked account with its balance in the budget navigation, and its link filters the list', async () => {
    const { page } = await suite.signedIn();
    const quiet = trackInvokes(page);
    await linkBank(suite.browser, page, bank.state);
    const dashboard = await answer(page, 'teller_get_dashboard', {});
    // The dashboard that the page opens on reloads everything for the new bank: the host is let finish first.
    await quiet.settled(2_000);
    const [linked] = dashboard.accounts;
    assert.equal(linked.id, 'acc_browser');
    assert.equal(linked.balance_available, '1523.45');

    // An account the bank does not have: the list is empty until the navigation's link chooses the bank's.
    await visit(page, suite.wexo.origin, '/wexo-budget/transactions?account=nope', 'app-budget-nav .account');
    await page.locator('app-budget-transactions .count', { hasText: 'Showing 0 of 3 transactions' }).waitFor();
    const nav = page.locator('app-budget-nav');
    const row = nav.locator('.account');
    assert.equal(await row.count(), 1);
    assert.equal(await textOf(row.locator('.account-label')), 'Brow ···1234');
    assert.equal(await textOf(row.locator('.balance')), money(linked.balance_available));
    assert.equal(await textOf(nav.locator('.total-balance')), money(linked.balance_available));
    assert.equal(await textOf(nav.locator('.heading')), 'Budget');
    // Only screens that exist are offered: the tab strip gives way to the navigation on a wide window.
    assert.equal(await page.locator('app-budget-layout .tab-strip').isVisible(), false);
    await screenshotStates(page, 'budget-nav', THREE_WINDOWS);

    await row.click();
    await page.waitForURL(/\/wexo-budget\/transactions\?account=acc_browser$/);
    await page.locator('app-budget-transactions .count', { hasText: 'Showing 3 of 3 transactions' }).waitFor();
    assert.equal(await page.getByRole('combobox', { name: 'Account' }).inputValue(), 'acc_browser');

    await page.getByRole('button', { name: 'Collapse budget nav' }).click();
    await page.getByRole('button', { name: 'Expand budget nav' }).waitFor();
    assert.equal(await nav.locator('.accounts').count(), 0);
    await navWidth(page, 56);
    await screenshotStates(page, 'budget-nav-collapsed');
    await page.getByRole('button', { name: 'Expand budget nav' }).click();
    await navWidth(page, 240);

    // A small window shows the tabs instead.
    await page.setViewportSize({ width: 820, height: 1180 });
    assert.equal(await nav.isVisible(), false);
    assert.deepEqual(await page.locator('app-budget-layout .tab').allInnerTexts(), ['Reports', 'Transactions', 'Rules']);
  });

  it('shows the account under Cash with the totals, and removes the connection', async () => {
    const { page } = await suite.signedIn();
    await visit(page, suite.wexo.origin, '/wexo-budget/accounts', 'app-budget-accounts .group');
    assert.equal(page.url(), `${suite.wexo.origin}/wexo-accounts`);
    assert.equal(await page.title(), 'Accounts | Wexo App');

    const cards = page.locator('app-budget-accounts .stat-card');
    assert.deepEqual((await cards.locator('.stat-label').allInnerTexts()).map(squash), ['Net Worth', 'Total Assets', 'Total Liabilities']);
    assert.deepEqual((await cards.locator('.stat-value').allInnerTexts()).map(squash), ['$1,523.45', '$1,523.45', '$0.00']);
    assert.deepEqual((await cards.locator('.stat-sub').allInnerTexts()).map(squash), ['Assets - Liabilities', '1 accounts', '0 accounts']);

    const group = page.locator('app-budget-accounts .group');
    assert.equal(await group.count(), 1);
    assert.equal(await textOf(group.locator('.group-label')), 'Cash');
    assert.equal(await textOf(group.locator('.group-count')), '1 institution');
    assert.equal(await textOf(group.locator('.group-total')), '$1,523.45');
    const cells = (await group.locator('tbody tr').first().locator('td').allInnerTexts()).map(squash);
    assert.deepEqual(cells.slice(0, 3), ['Browser Bank - 1234', 'Checking', '$1,523.45']);

    // The stored months and this month, each a point; this month's is today's net worth.
    const { timeline } = await answer(page, 'teller_networth_timeline', { months_back: 13 });
    const thisMonth = await page.evaluate(() => {
      const now = new Date();
      return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}`;
    });
    const months = [...new Set([...timeline.slice(-6).map((point) => point.month), thisMonth])].sort();
    assert.ok(months.length >= 2, JSON.stringify(timeline));
    const chart = page.locator('app-budget-accounts apx-chart');
    await chart.locator('.apexcharts-series path').first().waitFor();
    const names = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
    const labels = months.map((month) => `${names[Number(month.slice(5)) - 1]} ${month.slice(2, 4)}`);
    assert.deepEqual((await chart.locator('.apexcharts-xaxis-label tspan').allTextContents()).map(squash), labels);
    const first = months[0] === thisMonth ? 1523.45 : timeline.find((point) => point.month === months[0]).net_worth;
    const change = 1523.45 - first;
    const badge = page.locator('app-budget-accounts .badge');
    if (change === 0 || first === 0) assert.equal(await badge.count(), 0);
    else assert.equal(await textOf(badge), `${((Math.abs(change) / Math.abs(first)) * 100).toFixed(1)}%`);
    // The chart redraws at a new width a moment after the window changes: one window at a time.
    for (const [size, window] of Object.entries(THREE_WINDOWS)) {
      await page.setViewportSize(window);
      await page.waitForTimeout(600);
      await screenshotStates(page, 'accounts', { [size]: window });
    }
    await page.setViewportSize({ width: 1440, height: 900 });

    await page.locator('app-budget-accounts .summary-panel').getByRole('button', { name: '%' }).click();
    // The shares are drawn at the screen's next change detection, not within the click.
    await page.locator('app-budget-accounts .side-head').first().filter({ hasText: '%' }).waitFor();
    assert.equal(await textOf(page.locator('app-budget-accounts .side-head').first()), 'Assets 100.0%');

    await group.getByRole('button', { name: 'Remove connection' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'Remove Connection' }).waitFor();
    await screenshotStates(page, 'accounts-remove-dialog');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal((await answer(page, 'teller_list_enrollments', {})).enrollments.length, 1);

    await group.getByRole('button', { name: 'Remove connection' }).click();
    await dialog.getByRole('button', { name: 'Remove' }).click();
    await page.locator('app-budget-accounts .state-card', { hasText: 'No accounts connected' }).waitFor();
    assert.deepEqual((await answer(page, 'teller_list_enrollments', {})).enrollments, []);
    await screenshotStates(page, 'accounts-empty');
  });
});
