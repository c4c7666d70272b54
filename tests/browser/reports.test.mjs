// The reports screen against the real program over the imported household
// sample, with the page's clock fixed in Los Angeles: the periods, the cards
// against the analysis's month summaries, the three charts drawn, the
// analyses opened, and the period's workbook exported and read back.
import assert from 'node:assert/strict';
import { access } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import XLSX from 'xlsx';

import { importSample } from './sample-ledger.mjs';
import { screenshotStates } from './screenshots.mjs';
import { LOAD_WAIT_MS, signedInSuite, visit } from './signed-in.mjs';
import { answer, squash, texts } from './suite.mjs';

const KATHERINE = { name: 'Katherine Johnson', email: 'katherine@example.com', password: 'Orbit-Trajectory-1962' };
/** Mid-November 2026 in Los Angeles, the sample's last month; already the 21st in UTC. */
const NOW = new Date('2026-11-20T20:30:00-08:00');
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** The texts of a chart's axis labels, which are SVG text (no inner text). */
const axisLabels = async (chart) => (await chart.locator('.apexcharts-xaxis-label tspan').allTextContents()).map(squash);
const money = (value) => `$${Math.abs(value).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

/** Resolves once `check()` resolves true, or fails with `what` after `ms`. */
async function until(check, what, ms = 10_000) {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

/** Resolves once the chart's axis shows `labels`. */
async function axisShows(chart, labels) {
  let shown = [];
  try {
    await until(async () => (shown = await axisLabels(chart)).join() === labels.join(), `the axis labels ${labels.join(' ')}`);
  } catch (err) {
    err.message += ` (shown: ${shown.join(' ')})`;
    throw err;
  }
}

/** Resolves once `path` exists, or fails after `ms`. */
async function fileAppears(path, ms = 10_000) {
  const until = Date.now() + ms;
  for (;;) {
    try {
      return await access(path);
    } catch (err) {
      if (Date.now() > until) throw err;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

describe('reports screen', () => {
  const suite = signedInSuite(KATHERINE, { checkPolicy: true });

  it('reports the imported months by period, draws the charts and exports the workbook', async () => {
    const { page } = await suite.signedIn({ timezoneId: 'America/Los_Angeles' });
    await page.clock.setFixedTime(NOW);
    await importSample(page);
    const analysis = await answer(page, 'teller_smart_analyze', {});
    const november = analysis.monthly_summaries['2026-11'];
    const october = analysis.monthly_summaries['2026-10'];
    assert.ok(november?.expenses > 0 && october?.expenses > 0, 'the sample fills October and November');

    // The budget area opens on the reports; the cards follow the analysis's summary of this month.
    await visit(page, suite.wexo.origin, '/wexo-budget', 'app-budget-reports .stat-card');
    assert.equal(page.url(), `${suite.wexo.origin}/wexo-budget/reports`);
    assert.equal(await page.title(), 'Reports | Wexo App');
    const screen = page.locator('app-budget-reports');
    const values = screen.locator('.stat-value');
    // Until the analysis has come the cards count the transactions themselves.
    await page.waitForFunction(
      (expected) => [...document.querySelectorAll('app-budget-reports .stat-value')].slice(0, 2).map((e) => e.textContent.trim()).join() === expected,
      [money(november.income), money(november.expenses)].join(),
      { timeout: LOAD_WAIT_MS },
    );
    const net = november.income - november.expenses;
    const rate = november.income === 0 ? 0 : (net / november.income) * 100;
    assert.deepEqual(await texts(values), [money(november.income), money(november.expenses), `${net < 0 ? '-' : ''}${money(net)}`, `${rate.toFixed(1)}%`]);
    assert.deepEqual(await texts(screen.locator('.stat-sub')), Array(4).fill('This Month'));
    // The expenses against October's, whole percent, signed.
    const change = Math.round(((november.expenses - october.expenses) / october.expenses) * 100);
    const expensesCard = screen.locator('.stat-card', { hasText: 'Expenses' });
    assert.equal(squash(await expensesCard.locator('.badge').innerText()), `${change > 0 ? '+' : ''}${change}%`);

    const select = screen.getByRole('combobox', { name: 'Report period' });
    assert.deepEqual(await texts(select.locator('option')), ['This Month', 'Last Month', 'Last 3 Months', 'Last 6 Months', '2026', '2025', 'All Time']);
    assert.equal(await textOfRow(screen, 'Date range'), 'Nov 1, 2026 – Nov 30, 2026');

    // One summarised month: weekday bars, income and expenses, each day drawn.
    const income = screen.locator('apx-chart.income-chart');
    await income.locator('.apexcharts-bar-area').first().waitFor();
    await axisShows(income, ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']);
    assert.deepEqual(await texts(income.locator('.apexcharts-legend-text')), ['Income', 'Expenses']);
    const tiles = screen.locator('apx-chart.category-chart .apexcharts-treemap-rect');
    await tiles.first().waitFor();
    const tileCount = await tiles.count();
    assert.ok(tileCount > 1 && tileCount <= 15, `${tileCount} tiles: the largest categories, 15 at the most`);
    const weekdayBars = screen.locator('apx-chart.weekday-chart .apexcharts-bar-area');
    await weekdayBars.first().waitFor();
    assert.equal(await weekdayBars.count(), 7);
    assert.equal(await screen.locator('.merchant').count(), 10, 'ten top merchants');
    for (const [size, window] of Object.entries({ wide: { width: 1440, height: 900 }, narrow: { width: 390, height: 844 } })) {
      await page.setViewportSize(window);
      await page.waitForTimeout(600); // the charts redraw at the new width
      await screenshotStates(page, 'reports-this-month', { [size]: window });
    }
    await page.setViewportSize({ width: 1440, height: 900 });

    // Six months: one bar pair per month, June to November.
    await select.selectOption('last-6');
    await page.waitForFunction(() => document.querySelector('app-budget-reports .stat-sub')?.textContent.trim() === 'Last 6 Months');
    await axisShows(income, MONTHS.slice(5, 11));
    const shown = Number(await textOfRow(screen, 'Transactions'));
    assert.ok(shown > 300, `${shown} transactions in six months`);
    assert.equal(await textOfRow(screen, 'Date range'), 'Jun 1, 2026 – Nov 30, 2026');

    // Analyses open on their header and stay open across periods.
    for (const title of ['Tax Prep Summary', 'Budget Variance', 'Financial Health Scorecard', 'Spending Forecast']) {
      await screen.getByRole('button', { name: title }).click();
    }
    const tax = screen.locator('[data-section=tax] tbody tr');
    assert.ok((await texts(tax.locator('td:first-child'))).includes('Medical'), 'the pharmacy counts as medical');
    assert.deepEqual(await texts(screen.locator('[data-section=budget] .none')), ['No budget set for current month']);
    assert.deepEqual(await texts(screen.locator('[data-section=health] .grade-name')).then((names) => names.slice(0, 1)), ['Savings Rate']);
    assert.ok((await screen.locator('[data-section=forecast] tbody tr').count()) > 0);
    await screenshotStates(page, 'reports-analyses');
    // The pictures resized the window: the charts redrew the six months, not an earlier period.
    await axisShows(income, MONTHS.slice(5, 11));

    // The workbook of the period, written where the save dialog answered.
    await screen.getByRole('button', { name: 'Export' }).click();
    const saved = join(suite.wexo.home, 'Downloads', 'Wexo_Report_last-6_2026-11-21.xlsx');
    await fileAppears(saved);
    // The person is told where the workbook went.
    await page.locator('app-toast-host .toast .message', { hasText: 'Saved Wexo_Report_last-6_2026-11-21.xlsx to ~/Downloads' }).waitFor();
    await page.waitForFunction(() => !document.querySelector('app-budget-reports .head-actions button').disabled);
    const book = XLSX.readFile(saved);
    assert.deepEqual(book.SheetNames, ['Summary', 'Transactions']);
    const rows = (name) => XLSX.utils.sheet_to_json(book.Sheets[name], { header: 1, blankrows: true, defval: '' });
    const summary = rows('Summary');
    assert.deepEqual(summary.slice(0, 3).map((row) => row[0]), ['Wexo Budget Report', 'Jun 1, 2026 – Nov 30, 2026', '']);
    assert.deepEqual(summary[3], ['Transactions', String(shown)]);
    const transactions = rows('Transactions');
    assert.deepEqual(transactions[0], ['Date', 'Description', 'Category', 'Amount', 'Account']);
    assert.equal(transactions.length - 1, shown);
    assert.ok(transactions.slice(1).every(([date, , , amount]) => date >= '2026-06-01' && date <= '2026-11-30' && typeof amount === 'number'));

    // All Time: no period before it, so no change badges.
    await select.selectOption('all');
    await page.waitForFunction(() => document.querySelector('app-budget-reports .stat-sub')?.textContent.trim() === 'All Time');
    assert.equal(await screen.locator('.stat-card .badge').count(), 0);
    assert.equal(await screen.locator('[data-section=tax] .analysis-body').count(), 1, 'still open');
  });

  it('says when a period holds nothing, also on its own address', async () => {
    const { page } = await suite.open({ timezoneId: 'America/Los_Angeles' });
    // A year after the sample's last month: this month has no transactions.
    await page.clock.setFixedTime(new Date('2027-12-05T09:00:00-08:00'));
    await page.setViewportSize({ width: 1440, height: 900 });
    // The live dashboard fails (no bank is linked) while the stored one loads: the stored one is shown.
    await visit(page, suite.wexo.origin, '/wexo-reports', 'app-budget-reports .state-card:has-text("No transactions in this period")');
    assert.equal(await page.title(), 'Reports | Wexo App');
    assert.deepEqual(await texts(page.locator('app-budget-reports .state-card h2')), ['No transactions in this period']);
    assert.deepEqual(await texts(page.locator('app-budget-reports .state-card .state-text')), ['Try a different time frame']);
    await screenshotStates(page, 'reports-empty-period');
  });
});

describe('reports over a history longer than the rows the page asks for first', () => {
  const suite = signedInSuite({ name: 'Mary Jackson', email: 'mary@example.com', password: 'Wind-Tunnel-1958' });
  /** More rows than the first request holds (5,000), six a day over about three years that end today. */
  const ROWS = 6_600;

  /** A CSV in the sample's "mint" layout: ROWS rows, newest first, the days counted back from `today`. */
  function longCsv(today) {
    const lines = ['Date,Description,Original Description,Amount,Transaction Type,Category,Account Name,Labels,Notes'];
    for (let i = 0; i < ROWS; i += 1) {
      const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() - Math.floor(i / 6));
      const date = `${String(day.getMonth() + 1).padStart(2, '0')}/${String(day.getDate()).padStart(2, '0')}/${day.getFullYear()}`;
      const [name, category, type, amount] = i % 6 === 0 ? ['Northfield Payroll', 'Income', 'credit', 400 + (i % 37)] : [`Fresh Market #${i % 13}`, 'Groceries', 'debit', 5 + (i % 41)];
      lines.push(`${date},${name},${name.toUpperCase()} ${i},${amount.toFixed(2)},${type},${category},Everyday Checking,,`);
    }
    return { text: `${lines.join('\n')}\n`, years: [...new Set(lines.slice(1).map((line) => line.slice(6, 10)))] };
  }

  it('shows this month and every stored year from the newest rows, and brings every row for All Time', async () => {
    const { page } = await suite.signedIn();
    const csv = longCsv(new Date());
    const uploaded = await page.request.post(`${suite.wexo.origin}/__ipc/upload`, {
      headers: { 'Content-Type': 'application/octet-stream', 'X-Wexo-File-Name': 'long.csv', Origin: suite.wexo.origin },
      data: Buffer.from(csv.text),
    });
    assert.ok(uploaded.ok(), await uploaded.text());
    const preview = await answer(page, 'transactions_import_preview', { file_path: (await uploaded.json()).path, source_type: 'mint' });
    await answer(page, 'transactions_import_map', { job_id: preview.job_id, mapping_json: preview.detected_columns });
    const committed = await answer(page, 'transactions_import_commit', { job_id: preview.job_id, options_json: {} });
    assert.equal(committed.committed_count, ROWS);

    // Every stored dashboard the page asks for, by whether it is the whole list.
    const asked = [];
    page.on('request', (request) => {
      if (new URL(request.url()).pathname !== '/__ipc/invoke') return;
      const { cmd, args } = request.postDataJSON() ?? {};
      if (cmd === 'teller_get_dashboard_cached') asked.push(args?.newest === undefined ? 'whole' : 'newest');
    });
    await visit(page, suite.wexo.origin, '/wexo-budget/reports', 'app-budget-reports .stat-card');
    const screen = page.locator('app-budget-reports');
    const select = screen.getByRole('combobox', { name: 'Report period' });
    const periods = ['This Month', 'Last Month', 'Last 3 Months', 'Last 6 Months', ...csv.years, 'All Time'];
    assert.deepEqual(await texts(select.locator('option')), periods);
    assert.ok(Number(await textOfRow(screen, 'Transactions')) > 0);
    await page.waitForTimeout(1_000);
    assert.deepEqual(asked, ['newest'], 'this month needs only the newest rows');

    await select.selectOption('all');
    await page.waitForFunction(() => document.querySelector('app-budget-reports .stat-sub')?.textContent.trim() === 'All Time', null, { timeout: LOAD_WAIT_MS });
    assert.equal(await textOfRow(screen, 'Transactions'), String(ROWS));
    assert.deepEqual(asked, ['newest', 'whole']);
    assert.deepEqual(await texts(select.locator('option')), periods);
  });
});

/** The value of the summary line `label`. */
async function textOfRow(screen, label) {
  return squash(await screen.locator('.summary-row', { has: screen.page().locator('dt', { hasText: label }) }).locator('dd').innerText());
}
