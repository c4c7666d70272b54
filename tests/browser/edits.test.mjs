// The person's own corrections through the running program, over the
// transactions that the fake bank's link stored: a category override, a
// note, tags and a split come back in the edit state; a category rule
// created and tested matches the stored transaction it names; and a manual
// account moves the net worth by its value.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';

import { fakeBankForSuite, linkBank } from './fake-bank.mjs';
import { answer, bridgeInvoke, wexoSuite } from './suite.mjs';

describe('transaction edits, rules and net worth in a browser', () => {
  const bank = fakeBankForSuite();
  const suite = wexoSuite({ prepare: bank.prepare, portRanges: bank.portRanges });

  before(async () => {
    const { page } = await suite.open();
    await linkBank(suite.browser, page, bank.state);
    await suite.opened.close();
    suite.opened = undefined;
  });

  it('keeps an override, a note, tags and a split on a stored transaction', async () => {
    const { page } = await suite.open();
    await page.waitForFunction(() => window.__wexoBridge !== undefined);

    const overridden = await answer(page, 'transaction_category_override', {
      tx_ids_json: ['br-2'],
      category: 'Groceries',
      subcategory: 'Market',
    });
    assert.equal(overridden.tx_count, 1);
    await answer(page, 'transaction_note_set', { tx_id: 'br-2', note: 'weekly shop with Sam' });
    const errands = await answer(page, 'tags_create', { name: 'Errands', color: '#3b82f6' });
    const shared = await answer(page, 'tags_create', { name: 'Shared', color: '#10b981' });
    const tagged = await answer(page, 'transaction_tags_add', {
      tx_ids_json: ['br-2'],
      tag_ids_json: [errands.tag.id, shared.tag.id],
    });
    assert.equal(tagged.tag_count, 2);
    await answer(page, 'transaction_split_set', {
      tx_id: 'br-2',
      split_lines_json: [
        { amount: -2, category: 'Groceries' },
        { amount: -1.25, category: 'Household', memo: 'soap' },
      ],
    });
    const badSplit = await bridgeInvoke(page, 'transaction_split_set', {
      tx_id: 'br-2',
      split_lines_json: [{ amount: -1 }],
    });
    assert.equal(badSplit.rejected, 'Split total (-1.00) does not match parent amount (-3.25)');

    const state = await answer(page, 'transaction_edit_state_get', { tx_id: 'br-2' });
    assert.equal(state.tx_id, 'br-2');
    assert.equal(state.note, 'weekly shop with Sam');
    assert.deepEqual(state.tags.map((tag) => tag.name).sort(), ['Errands', 'Shared']);
    assert.deepEqual(
      state.splits.map((line) => [line.amount, line.category]),
      [[-2, 'Groceries'], [-1.25, 'Household']],
    );

    const stored = await answer(page, 'transaction_query_advanced', { filter_json: { category: 'Groceries' } });
    assert.deepEqual(
      stored.transactions.map((tx) => [tx.id, tx.intel_category, tx.intel_subcategory]),
      [['br-2', 'Groceries', 'Market']],
    );
  });

  it('creates a rule whose test finds the stored transaction it names', async () => {
    const { page } = await suite.open();
    await page.waitForFunction(() => window.__wexoBridge !== undefined);

    const created = await answer(page, 'category_rules_create', {
      conditions_json: JSON.stringify([{ field: 'description', op: 'contains', value: 'shop 1' }]),
      actions_json: JSON.stringify([{ field: 'category', value: 'Hobbies' }]),
    });
    const tested = await answer(page, 'category_rules_test', { id: created.id });
    assert.equal(tested.rule_id, created.id);
    assert.deepEqual(
      tested.matches.map((tx) => [tx.id, tx.description]),
      [['br-1', 'SHOP 1']],
    );
    const listed = await answer(page, 'category_rules_list');
    assert.ok(listed.rules.some((rule) => rule.id === created.id));
  });

  it('moves the net worth by the manual accounts saved', async () => {
    const { page } = await suite.open();
    await page.waitForFunction(() => window.__wexoBridge !== undefined);

    const before = await answer(page, 'networth_snapshot_get', { range_json: { months_back: 3 } });
    await answer(page, 'manual_accounts_upsert', {
      account_json: { name: 'Flat', account_kind: 'asset_property', current_value: 250000 },
    });
    await answer(page, 'manual_accounts_upsert', {
      account_json: { name: 'Car loan', account_kind: 'liability_loan', current_value: 9000 },
    });
    const after = await answer(page, 'networth_snapshot_get', { range_json: { months_back: 3 } });
    assert.equal(after.manual_total, 241000);
    assert.equal(after.net_worth - before.net_worth, 241000);

    const listed = await answer(page, 'manual_accounts_list');
    assert.deepEqual(listed.accounts.map((entry) => entry.account.name).sort(), ['Car loan', 'Flat']);
  });
});
