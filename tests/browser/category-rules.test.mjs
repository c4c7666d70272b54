// The category rules screen against the real program over the imported
// household sample: a rule created on the screen, tested with its matches
// shown, and toggled, each step read back through `category_rules_list`; and
// a rule stored in another stage keeps that stage when the screen toggles it.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { importSample } from './sample-ledger.mjs';
import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer } from './suite.mjs';

const ALAN = { name: 'Alan Turing', email: 'alan@example.com', password: 'Bombe-Enigma-1940' };

const listRules = async (page) => (await answer(page, 'category_rules_list', {})).rules;

/** The texts of the elements, each with its white space folded. */
async function texts(locator) {
  return (await locator.allInnerTexts()).map((text) => text.replace(/\s+/g, ' ').trim());
}

describe('category rules screen', () => {
  const suite = signedInSuite(ALAN);

  it('creates, tests and toggles a rule over the imported sample, keeping a pre-stage rule in its stage', async () => {
    const { page } = await suite.signedIn();
    await importSample(page);

    await visit(page, suite.wexo.origin, '/wexo-budget/rules', 'app-budget-rules .empty');
    assert.equal(page.url(), `${suite.wexo.origin}/wexo-budget/rules`);
    assert.equal(await page.title(), 'Rules | Wexo App');
    assert.equal((await page.locator('app-budget-layout .topbar-title').innerText()).trim(), 'Rules');
    assert.match(await page.locator('app-budget-rules .empty').innerText(), /No rules configured yet/);
    await screenshotStates(page, 'rules-empty');

    // A new rule: description contains "Daily Grind" → Shopping / Coffee.
    await page.getByRole('button', { name: 'Add Rule' }).click();
    await page.getByRole('heading', { name: 'New Rule' }).waitFor();
    await page.getByLabel('Field', { exact: true }).selectOption('description');
    await page.getByLabel('Value', { exact: true }).fill('Daily Grind');
    await page.getByLabel('Category', { exact: true }).selectOption('Shopping');
    await page.getByLabel('Subcategory', { exact: true }).fill(' Coffee ');
    await screenshotStates(page, 'rules-new-form');
    await page.getByRole('button', { name: 'Save Rule' }).click();
    await page.locator('app-budget-rules tbody tr').waitFor();
    await page.locator('app-budget-rules .rule-form').waitFor({ state: 'detached' });

    const created = await listRules(page);
    assert.equal(created.length, 1);
    const [rule] = created;
    assert.deepEqual(rule.conditions, [{ field: 'description', op: 'contains', value: 'Daily Grind' }]);
    assert.deepEqual(rule.actions, [
      { field: 'category', value: 'Shopping' },
      { field: 'subcategory', value: 'Coffee' },
    ]);
    assert.equal(rule.enabled, true);
    assert.equal(rule.source, 'manual');
    assert.deepEqual(await texts(page.locator('app-budget-rules tbody .condition-line')), ['description contains "Daily Grind"']);

    // Test: the panel shows what the host matches, at most twenty rows.
    await page.getByRole('button', { name: 'Test rule' }).click();
    await page.locator('app-budget-rules .test-results li').first().waitFor();
    const tested = await answer(page, 'category_rules_test', { id: rule.id });
    assert.equal(tested.match_count, 20);
    assert.equal(
      (await page.locator('app-budget-rules .test-results h2').innerText()).trim(),
      'Test Results: 20 matching transactions',
    );
    const names = await texts(page.locator('app-budget-rules .test-results .match-name'));
    assert.deepEqual(
      names,
      tested.matches.map((match) => match.counterparty || match.description),
    );
    for (const name of names) assert.match(name, /daily grind/i);
    await screenshotStates(page, 'rules-test-results');
    await page.getByRole('button', { name: 'Close' }).click();
    await page.locator('app-budget-rules .test-results').waitFor({ state: 'detached' });

    // Toggle off: same conditions and actions, now disabled, shown faded.
    await page.getByRole('button', { name: 'Disable' }).click();
    await page.locator('app-budget-rules tbody tr.disabled').waitFor();
    const [toggled] = await listRules(page);
    assert.equal(toggled.enabled, false);
    assert.deepEqual(toggled.conditions, rule.conditions);
    assert.deepEqual(toggled.actions, rule.actions);
    assert.equal(toggled.stage, rule.stage);

    // A rule stored in the "pre" stage stays there when the screen toggles it.
    const pre = await answer(page, 'category_rules_create', {
      conditions_json: JSON.stringify([{ field: 'amount', op: 'gt', value: '1000' }]),
      actions_json: JSON.stringify([{ field: 'category', value: 'Income' }]),
      stage: 'pre',
    });
    await visit(page, suite.wexo.origin, '/wexo-budget/rules', 'app-budget-rules tbody tr >> nth=1');
    const preRow = page.locator('app-budget-rules tbody tr', { hasText: 'amount > "1000"' });
    await preRow.getByRole('button', { name: 'Disable' }).click();
    await preRow.and(page.locator('tr.disabled')).waitFor();
    const stored = (await listRules(page)).find((r) => r.id === pre.id);
    assert.equal(stored.stage, 'pre');
    assert.equal(stored.enabled, false);
    await screenshotStates(page, 'rules-list');

    // The frame's other tab (the tabs show on windows narrower than the side navigation needs): the
    // list over the stored dashboard, which holds the imported sample though the bank cannot be asked
    // without a linked bank; the loader ends.
    await page.setViewportSize({ width: 820, height: 1180 });
    await page.getByRole('link', { name: 'Transactions', exact: true }).and(page.locator('app-budget-layout a')).click();
    await page.locator('app-budget-transactions tbody tr').first().waitFor();
    assert.equal(page.url(), `${suite.wexo.origin}/wexo-budget/transactions`);
    assert.equal((await page.locator('app-budget-layout .topbar-title').innerText()).trim(), 'Transactions');
    const rows = (await answer(page, 'transaction_query_advanced', { filter_json: {} })).transactions.length;
    assert.equal((await page.locator('app-budget-transactions .count').innerText()).trim(), `Showing ${rows} of ${rows} transactions`);
    assert.equal(await page.locator('app-budget-transactions .empty').count(), 0, 'no error in place of the rows');
    assert.equal(await page.locator('app-budget-transactions wexo-loader').count(), 0, 'the loader ends');
    // A whole-page picture of all the sample's table rows takes too long: the pictures show the coffee rows.
    await page.getByPlaceholder('Search transactions...').fill('Daily Grind');
    await page.locator('app-budget-transactions .count', { hasText: new RegExp(`^Showing [1-9]\\d* of ${rows} transactions$`) }).waitFor();
    await screenshotStates(page, 'budget-transactions-list');
  });
});
