// The budget rollover screen against the real program: two months planned
// through the native budget commands, the carry-over previewed and applied on
// the screen, and the stored months read back. The page's clock is fixed in
// January, where the screen proposes December of the year before.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';

import { THREE_WINDOWS, screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer, squash, texts } from './suite.mjs';

const KATHERINE = { name: 'Katherine Johnson', email: 'katherine@example.com', password: 'Orbit-Trajectory-1962' };
/** Mid-January 2027 in the browser's time zone. */
const JANUARY = new Date(2027, 0, 14, 10, 0, 0);

const PLAN = [
  { category: 'Groceries', budgeted: 400, rollover_mode: 'carry_positive' },
  { category: 'Travel', budgeted: 250, rollover_mode: 'carry_full_signed' },
  { category: 'Gifts', budgeted: 50, rollover_mode: 'no_rollover' },
];

describe('budget rollover screen', () => {
  const suite = signedInSuite(KATHERINE);

  it('previews and applies the carry-over of a stored month into the next', async () => {
    const { page } = await suite.signedIn();
    for (const month of ['2026-12', '2027-01']) {
      const stored = await answer(page, 'budget_month_set', { month, categories_json: PLAN });
      assert.equal(stored.category_count, PLAN.length);
    }

    await page.clock.setFixedTime(JANUARY);
    await visit(page, suite.wexo.origin, '/wexo-budget/rollover', 'app-budget-rollover .state-card');
    assert.equal(await page.title(), 'Budget Rollover | Wexo App');
    const from = page.getByLabel('From Month');
    const to = page.getByLabel('To Month');
    assert.deepEqual([await from.inputValue(), await to.inputValue()], ['2026-12', '2027-01']);
    // The budget area's side navigation offers the screen; its tabs are the other three.
    const rolloverItem = page.locator('app-budget-nav .item', { hasText: 'Rollover' });
    assert.equal(await rolloverItem.getAttribute('aria-current'), 'page');
    assert.deepEqual((await page.locator('app-budget-layout .tab-strip .tab').allTextContents()).map(squash), ['Reports', 'Transactions', 'Rules']);
    // The top bar names the screen: "Budget / Rollover", not "Budget / Budget".
    assert.equal(squash(await page.locator('app-budget-layout .topbar-title').innerText()), 'Rollover');
    assert.equal(squash(await page.locator('app-budget-layout .breadcrumb').innerText()), 'Budget / Rollover');
    await screenshotStates(page, 'budget-rollover-idle', THREE_WINDOWS);

    // A month without a budget: the native text, and no preview.
    const preview = page.getByRole('button', { name: 'Preview Rollover' });
    await from.fill('2026-10');
    await preview.click();
    await page.locator('app-budget-rollover app-message-box', { hasText: 'Budget month 2026-10 not found' }).waitFor();
    assert.equal(await page.locator('app-budget-rollover .preview-panel').count(), 0);
    await to.fill('');
    assert.equal(await preview.isDisabled(), true);

    await from.fill('2026-12');
    await to.fill('2027-01');
    await preview.click();
    const panel = page.locator('app-budget-rollover .preview-panel');
    await panel.waitFor();
    assert.equal(await page.locator('app-budget-rollover app-message-box').count(), 0);
    assert.equal(squash(await panel.locator('.panel-lead').innerText()), '2026-12 → 2027-01');
    // The store lists the categories by name; the stored months carry no spending, so each
    // category's whole budget remains.
    assert.deepEqual(await texts(panel.locator('tbody tr')), [
      'Gifts $50.00 $0.00 $50.00 No rollover $0.00',
      'Groceries $400.00 $0.00 $400.00 Carry surplus $400.00',
      'Travel $250.00 $0.00 $250.00 Carry full $250.00',
    ]);
    const native = await answer(page, 'budget_rollover_preview', { from_month: '2026-12', to_month: '2027-01' });
    assert.equal(native.total_rollover, 650);
    assert.equal(squash(await panel.locator('.total-value').innerText()), '$650.00');
    await screenshotStates(page, 'budget-rollover-preview', THREE_WINDOWS);

    await panel.getByRole('button', { name: 'Apply Rollover' }).click();
    const done = page.locator('app-budget-rollover app-message-box', { hasText: 'Rollover applied' });
    await done.waitFor();
    assert.equal(squash(await done.innerText()), 'Rollover applied: $650.00 carried from 2026-12 to 2027-01.');
    assert.equal(await panel.count(), 0);
    await screenshotStates(page, 'budget-rollover-applied');

    // Both months hold the carried amounts and the rollover totals.
    const december = (await answer(page, 'budget_month_get', { month: '2026-12' })).data;
    const january = (await answer(page, 'budget_month_get', { month: '2027-01' })).data;
    const carried = (month) => Object.fromEntries(month.categories.map((row) => [row.category, row.rollover_amount]));
    assert.deepEqual(carried(december), { Groceries: 400, Travel: 250, Gifts: 0 });
    assert.deepEqual(carried(january), { Groceries: 400, Travel: 250, Gifts: 0 });
    assert.deepEqual([december.month_info.rollover_in, december.month_info.rollover_out], [0, 650]);
    assert.deepEqual([january.month_info.rollover_in, january.month_info.rollover_out], [650, 0]);

    // Previewing again clears the message.
    await preview.click();
    await panel.waitFor();
    assert.equal(await done.count(), 0);
  });
});
