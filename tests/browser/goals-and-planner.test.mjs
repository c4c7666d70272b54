// The goals screen and the budget planner against the real program over the
// imported sample and the fake bank linked: goals added through the wizard land in local storage, the
// planner budgets their contributions beside the month's categories, a goal
// saved elsewhere shows once the window has the focus again, and the month
// downloads as CSV. The page's clock is fixed in November 2026, the sample's
// last month.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { describe, it } from 'node:test';

import { fakeBankForSuite, linkBank } from './fake-bank.mjs';
import { importSample } from './sample-ledger.mjs';
import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer, settledTexts, settledValue, squash } from './suite.mjs';

const GRACE = { name: 'Grace Hopper', email: 'grace.goals@example.com', password: 'Compiler-Cobol-1959' };
const NOVEMBER = new Date(2026, 10, 20, 10, 0, 0);

const storedGoals = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('wexo_goals') ?? 'null'));
const whole = (value) => `${Math.round(value) < 0 ? '-' : ''}$${Math.abs(Math.round(value)).toLocaleString('en-US')}`;

/** The spending of a category in a month, as the bank's signs give it (a credit account's inverted). */
function monthSpending(dashboard, month, category) {
  const types = new Map(dashboard.accounts.map((account) => [account.id, String(account.type ?? '').toLowerCase()]));
  let sum = 0;
  for (const tx of dashboard.transactions) {
    if (tx.category !== category || !tx.date.startsWith(month)) continue;
    const signed = Number(tx.amount) * (types.get(tx.account_id)?.includes('credit') ? -1 : 1);
    if (signed < 0) sum -= signed;
  }
  return Math.round(sum * 100) / 100;
}

describe('goals and the budget planner', () => {
  const bank = fakeBankForSuite();
  const suite = signedInSuite(GRACE, { prepare: bank.prepare, portRanges: bank.portRanges });

  it('adds goals in the wizard and budgets them in the planner beside the month of the sample', async () => {
    const { page } = await suite.signedIn({ timezoneId: 'America/Los_Angeles' });
    await linkBank(suite.browser, page, bank.state);
    await importSample(page);
    await page.clock.setFixedTime(NOVEMBER);

    // ---- goals: the empty screen, then the wizard -------------------------------
    await visit(page, suite.wexo.origin, '/wexo-goals', 'app-goals .empty-panel');
    assert.equal(await page.title(), 'Goals | Wexo App');
    assert.equal(squash(await page.locator('app-goals .empty-panel h2').innerText()), 'Plan for your future');
    await screenshotStates(page, 'goals-empty');

    const wizard = page.locator('app-goals .wizard');
    const reason = wizard.locator('.block-reason');
    const proceed = wizard.getByRole('button', { name: 'Continue' });
    await page.getByRole('button', { name: 'Add goals' }).click();
    assert.equal(await proceed.isDisabled(), true);
    await settledTexts(reason, ['Pick at least one goal to continue']);
    await wizard.getByRole('button', { name: 'Emergency Fund' }).click();
    await wizard.getByRole('button', { name: 'Vacation' }).click();
    await screenshotStates(page, 'goals-wizard-select');
    await proceed.click();

    // Targets: the first entry a target without a date, the second a date only until its target is set.
    await wizard.getByLabel('Target amount').fill('1200');
    await wizard.locator('.entry', { hasText: 'Vacation' }).click();
    await wizard.getByLabel('Target date (optional)').click();
    const calendar = wizard.locator('.flatpickr-calendar.open');
    for (let i = 0; i < 5; i++) await calendar.locator('.flatpickr-next-month').click();
    await calendar.locator('.flatpickr-day[aria-label="April 15, 2027"]').click();
    await settledValue(wizard.getByLabel('Target date (optional)'), 'April 15, 2027');
    await settledTexts(reason, ['Add a target amount for "Vacation" or clear its date']);
    await wizard.getByLabel('Target amount').fill('2000');
    await settledTexts(reason, ['']);
    await proceed.click();

    await wizard.getByLabel('Vacation · Amount already saved').fill('2500');
    await settledTexts(reason, ['"Vacation" already exceeds its target']);
    await wizard.getByLabel('Vacation · Amount already saved').fill('400');
    await proceed.click();

    // Contributions: 1,200 over twelve months; 1,600 over the five months to April.
    assert.deepEqual(
      [await wizard.locator('#goal-monthly-0').inputValue(), await wizard.locator('#goal-monthly-1').inputValue()],
      ['100', '320'],
    );
    assert.deepEqual((await wizard.locator('.hint').allInnerTexts()).map(squash), ['$100.00/mo. needed · ~12 months at this rate', '$320.00/mo. needed · ~5 months at this rate']);
    await screenshotStates(page, 'goals-wizard-contributions');
    await proceed.click();
    await wizard.getByRole('button', { name: 'View goals' }).click();

    const goals = await storedGoals(page);
    assert.deepEqual(
      goals.map((g) => [g.name, g.type, g.icon, g.color, g.targetAmount, g.savedAmount, g.monthlyContribution, g.targetDate]),
      [
        ['Emergency Fund', 'save-up', 'shield', '#ef4444', 1200, 0, 100, ''],
        ['Vacation', 'save-up', 'globe', '#06b6d4', 2000, 400, 320, '2027-04-15'],
      ],
    );
    assert.equal(new Set(goals.map((g) => g.id)).size, 2);
    assert.deepEqual((await page.locator('app-goals .goal-row .status-chip').allInnerTexts()).map(squash), ['On track', 'On track']);
    assert.deepEqual((await page.locator('app-goals .stat-value').allInnerTexts()).map(squash), ['2', '$400.00', '$3,200.00']);
    await screenshotStates(page, 'goals-list');

    // ---- the planner ------------------------------------------------------------------
    await visit(page, suite.wexo.origin, '/wexo-budget-new', 'app-budget-planner');
    // The live dashboard asks the fake bank first, which takes a while.
    await page.locator('app-budget-planner .section-panel').first().waitFor({ timeout: 120_000 });
    assert.equal(await page.title(), 'Budget Planner | Wexo App');
    assert.equal(squash(await page.locator('app-budget-planner .month-title').innerText()), 'November 2026');
    const row = (key) => page.locator(`app-budget-planner tr[data-row=${JSON.stringify(key)}]`);
    const budgetOf = (key) => row(key).locator('.budget-field').inputValue();
    for (const goal of goals) await row(`goal:${goal.id}`).waitFor();
    assert.deepEqual([await budgetOf(`goal:${goals[0].id}`), await budgetOf(`goal:${goals[1].id}`)], ['$100', '$320']);

    const dashboard = await answer(page, 'teller_get_dashboard', {});
    const dining = monthSpending(dashboard, '2026-11', 'Food & Dining');
    assert.ok(dining > 0);
    assert.equal(squash(await row('flexible:Food & Dining').locator('td').nth(2).innerText()), whole(dining));
    await screenshotStates(page, 'budget-planner');
    // On a phone every row shows its budget, actual and remaining within the window.
    await page.setViewportSize({ width: 390, height: 844 });
    const cells = await row('flexible:Food & Dining').locator('td.amount').evaluateAll((tds) =>
      tds.map((td) => ({ label: getComputedStyle(td, '::before').content, right: td.getBoundingClientRect().right })),
    );
    assert.deepEqual(cells.map((c) => c.label), ['"Budget"', '"Actual"', '"Remaining"']);
    assert.ok(cells.every((c) => c.right <= 390), `the sums end within the window: ${cells.map((c) => c.right)}`);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'no sideways scrolling');
    await page.setViewportSize({ width: 1440, height: 900 });

    // A goal saved by another screen: nothing changes until the window has the focus again.
    await page.evaluate(() => {
      const list = JSON.parse(localStorage.getItem('wexo_goals'));
      list.push({ ...list[0], id: 'focus-goal', name: 'Boat', monthlyContribution: 99.6 });
      localStorage.setItem('wexo_goals', JSON.stringify(list));
    });
    assert.equal(await row('goal:focus-goal').count(), 0);
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await row('goal:focus-goal').waitFor();
    assert.equal(await budgetOf('goal:focus-goal'), '$100');

    // A category of the user's own, with a comma and quotes in its name, and a typed budget.
    const flexible = page.locator('app-budget-planner .section-panel[data-section="flexible"]');
    await flexible.getByRole('button', { name: 'Add category' }).click();
    await flexible.getByPlaceholder('Category name (e.g. Groceries)').fill('Gifts, "big"');
    await flexible.getByPlaceholder('$0').fill('$1,250.7');
    await flexible.getByRole('button', { name: 'Add', exact: true }).click();
    await row('flexible:Gifts, "big"').waitFor();
    assert.equal(await budgetOf('flexible:Gifts, "big"'), '$1,251');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('wexo_budget_amounts_v2')));
    assert.equal(stored['2026-11']['flexible:Gifts, "big"'], 1251);

    // ---- the CSV of the month -------------------------------------------------------------
    const started = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Export CSV' }).click();
    const download = await started;
    assert.equal(download.suggestedFilename(), 'wexo-budget-2026-11.csv');
    const csv = (await readFile(await download.path())).toString('utf8');
    assert.doesNotMatch(csv, /[^\r]\n/, 'every line ends in CR LF');
    const lines = csv.split('\r\n');
    assert.equal(lines[0], 'Section,Category,Budget,Actual,Remaining,Suggested (3-mo median)');
    assert.ok(lines.includes('Flexible,"Gifts, ""big""",1251.00,0.00,1251.00,0.00'), csv);
    assert.ok(lines.includes('Savings & Goals,Boat,100.00,0.00,100.00,100.00'), csv);
    assert.ok(lines.some((l) => l.startsWith(`Flexible,Food & Dining,0.00,${dining.toFixed(2)},${(-dining).toFixed(2)},`)), csv);
    assert.equal(lines.at(-6), '');
    assert.deepEqual(lines.slice(-5).map((l) => l.split(',').slice(0, 2).join(',')), [
      'Summary,Income (actual)',
      'Summary,Expenses (budget)',
      'Summary,Expenses (actual)',
      'Summary,Left to Spend',
      'Summary,Net (Income \u2212 Expenses)',
    ]);
  });
});
