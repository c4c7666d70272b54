// The dashboard against the real program over a stored ledger: the fake
// bank linked (one checking account with its balance) and the household
// sample imported, the page's clock fixed at the end of the sample's last
// month, in Los Angeles time. The headline cards show the ledger's figures,
// their month-over-month badges from the 10th on, the charts are drawn with
// the ledger's months, the range buttons change the net worth chart, and the
// charts follow the dark theme.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';

import { fakeBankForSuite, linkBank } from './fake-bank.mjs';
import { importSample } from './sample-ledger.mjs';
import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer, squash, texts, trackInvokes } from './suite.mjs';

const ADA = { name: 'Ada Lovelace', email: 'ada.dashboard@example.com', password: 'Analytical-Engine-1843' };
/** Noon on 30 November 2026, local time: the last day of the sample. */
const FIXED_NOW = new Date(2026, 10, 30, 12);
const THIS_MONTH = '2026-11';
const LAST_MONTH = '2026-10';
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** "$1,523.45", "-$20.00". */
function money(value) {
  const digits = Math.abs(value).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return `${value < -0.005 ? '-' : ''}$${digits}`;
}

/**
 * This month's and last month's income and expenses of a dashboard, by the
 * bank's sign on each account's kind, transfers and investments left out.
 */
function monthTotals(dashboard) {
  const types = new Map(dashboard.accounts.map((account) => [account.id, account.type]));
  const totals = new Map();
  for (const tx of dashboard.transactions) {
    if (['Transfers & Fees', 'Investments'].includes(tx.category)) continue;
    const month = tx.date.slice(0, 7);
    const amount = Number(tx.amount);
    const income = types.get(tx.account_id) === 'credit' ? amount < 0 : amount > 0;
    const entry = totals.get(month) ?? { income: 0, expenses: 0 };
    if (income) entry.income += Math.abs(amount);
    else entry.expenses += Math.abs(amount);
    totals.set(month, entry);
  }
  return totals;
}

/** The months the dashboard's transactions fall in, sorted. */
const monthsOf = (dashboard) => [...new Set(dashboard.transactions.map((tx) => tx.date.slice(0, 7)))].sort();
const monthLabel = (key) => `${MONTHS[Number(key.slice(5)) - 1]} ${key.slice(2, 4)}`;

describe('dashboard', () => {
  const bank = fakeBankForSuite();
  const suite = signedInSuite(ADA, { prepare: bank.prepare, portRanges: bank.portRanges });

  it('shows the stored ledger in its cards and charts, and the charts follow the theme', async () => {
    const { page } = await suite.signedIn({ timezoneId: 'America/Los_Angeles' });
    // Before any bank: the connect card.
    await visit(page, suite.wexo.origin, '/', 'app-dashboard .state-card');
    assert.equal(squash(await page.locator('app-dashboard .state-card h2').innerText()), 'No accounts connected');
    await screenshotStates(page, 'dashboard-connect');

    await linkBank(suite.browser, page, bank.state);
    const rows = await importSample(page);
    assert.ok(rows > 1000);

    await page.clock.setFixedTime(FIXED_NOW);
    const quiet = trackInvokes(page);
    const live = page.waitForResponse(
      (response) => new URL(response.url()).pathname === '/__ipc/invoke' && JSON.parse(response.request().postData() ?? '{}').cmd === 'teller_get_dashboard',
      { timeout: 120_000 },
    );
    await visit(page, suite.wexo.origin, '/', 'app-dashboard .stat-card');
    assert.equal(new URL(page.url()).pathname, '/wexo-dashboard', 'the signed-in area opens on the dashboard');
    assert.equal(await page.title(), 'Dashboard | Wexo App');
    const dashboard = await (await live).json();
    // The stored dashboard shows first; the live one, the analysis and the insights follow.
    await quiet.settled(3_000);

    // The bank's account holds the balance; the imported accounts have none.
    const balanced = dashboard.accounts.filter((account) => account.balance_available !== null || account.balance_ledger !== null);
    assert.deepEqual(balanced.map((account) => [account.id, account.balance_available]), [['acc_browser', '1523.45']]);
    const totals = monthTotals(dashboard);
    const now = totals.get(THIS_MONTH);
    const before = totals.get(LAST_MONTH);
    assert.ok(now.income > 0 && now.expenses > 0 && before.expenses > 0, JSON.stringify({ now, before }));
    const rate = Math.round(((now.income - now.expenses) / now.income) * 100);

    const cards = page.locator('app-dashboard .stat-card');
    assert.deepEqual(await texts(cards.locator('.stat-label')), ['Total Balance', 'Income', 'Expenses', 'Savings Rate']);
    assert.deepEqual(await texts(cards.locator('.stat-value')), ['$1,523.45', money(now.income), money(now.expenses), `${rate}%`]);
    // The month-over-month badges: none where the month equals the one before (the sample's payroll does).
    const badge = async (card) => ((await card.locator('.badge').count()) === 0 ? '' : squash(await card.locator('.badge').innerText()));
    const delta = (a, b) => (a === b ? '' : `${Math.abs(((a - b) / Math.abs(b)) * 100).toFixed(2)}%`);
    assert.equal(await badge(cards.nth(1)), delta(now.income, before.income));
    assert.equal(await badge(cards.nth(2)), delta(now.expenses, before.expenses));
    assert.equal(squash(await cards.nth(3).locator('.badge').innerText()), rate > 0 ? 'Saving' : 'Deficit');
    assert.deepEqual(await texts(page.locator('app-dashboard .forecast-card .line-list li').nth(3)), [`Spent this month -${money(now.expenses)}`]);
    assert.equal(squash(await page.locator('app-dashboard .spending-card .card-figure').innerText()), money(now.expenses));
    assert.equal(squash(await page.locator('app-dashboard .forecast-card .card-note').innerText()), 'Left to spend through Nov 30');

    // The net worth chart: the last six months with transactions, this month's point today's balance.
    const months = monthsOf(dashboard);
    assert.equal(months.at(-1), THIS_MONTH);
    const networth = page.locator('app-dashboard .networth-card apx-chart');
    await networth.locator('.apexcharts-series path').first().waitFor();
    const axisLabels = (chart) => chart.locator('.apexcharts-xaxis-label tspan').allTextContents();
    assert.deepEqual((await axisLabels(networth)).map(squash), months.slice(-6).map(monthLabel));
    await page.getByRole('button', { name: 'All', exact: true }).click();
    await page.waitForFunction((count) => document.querySelectorAll('app-dashboard .networth-card .apexcharts-xaxis-label').length === count, months.length);
    assert.deepEqual((await axisLabels(networth)).map(squash), months.map(monthLabel));
    await page.getByRole('button', { name: '6M', exact: true }).click();
    await page.waitForFunction(() => document.querySelectorAll('app-dashboard .networth-card .apexcharts-xaxis-label').length === 6);

    // The cash flow chart: two series of six months.
    const cashflow = page.locator('app-dashboard .cashflow-card apx-chart');
    await cashflow.locator('.apexcharts-bar-area').first().waitFor({ state: 'attached' });
    assert.equal(await cashflow.locator('.apexcharts-bar-area').count(), 12);
    assert.deepEqual((await axisLabels(cashflow)).map(squash), months.slice(-6).map((key) => MONTHS[Number(key.slice(5)) - 1]));

    // The bills card lists what the calendar holds from today on, five at most.
    const calendar = await answer(page, 'bills_calendar_get', { range_start: '2026-11-30', range_end: '2026-12-30' });
    const upcoming = calendar.events.filter((event) => ['upcoming', 'overdue'].includes(event.status) && event.due_date >= '2026-11-30');
    const shown = Math.min(upcoming.length, 5);
    await page.waitForFunction((count) => document.querySelectorAll('app-dashboard .bill-row').length === count || count === 0, shown);
    if (shown === 0) await page.locator('app-dashboard .bills-card .empty-text').waitFor();
    else assert.equal(await page.locator('app-dashboard .bill-row').count(), shown);

    await screenshotStates(page, 'dashboard');

    // A dark page from outside the theme switch: the grid lines follow it.
    // The charts draw one after another, each after a frame: the pictures' light theme back, they follow it.
    const gridStrokesAre = (stroke) =>
      page.waitForFunction((colour) => {
        const lines = [...document.querySelectorAll('app-dashboard .apexcharts-gridline')];
        return lines.length > 0 && lines.every((line) => line.getAttribute('stroke') === colour);
      }, stroke);
    await gridStrokesAre('#e5e7eb');
    await page.evaluate(() => document.documentElement.classList.add('dark'));
    await gridStrokesAre('#374151');
    await page.evaluate(() => document.documentElement.classList.remove('dark'));

    // Before the 10th a month has too few days to compare: no badges on the 9th, the month's own from the 10th.
    for (const [day, shown] of [[9, false], [10, true]]) {
      await page.clock.setFixedTime(new Date(2026, 10, day, 12));
      await visit(page, suite.wexo.origin, '/wexo-dashboard', 'app-dashboard .stat-card');
      await quiet.settled(3_000);
      const income = shown ? delta(now.income, before.income) : '';
      const expenses = shown ? delta(now.expenses, before.expenses) : '';
      assert.equal(await badge(cards.nth(1)), income, `income badge on November ${day}`);
      assert.equal(await badge(cards.nth(2)), expenses, `expenses badge on November ${day}`);
    }
  });
});
