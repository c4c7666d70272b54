// The bank link end to end: the certificate zip uploaded as the page's file
// picker uploads it and imported, teller_start_connect opening the link
// server's connect page (the system opener is a stub that records the
// address), a stub connect script that reports success, the callback posted
// by the connect page, and "teller_enrollment_complete" reaching the page;
// then the dashboard, live from the bank and cached from the store.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { fakeBankForSuite, linkBank } from './fake-bank.mjs';
import { bridgeInvoke, wexoSuite } from './suite.mjs';

describe('bank link in a browser', () => {
  const bank = fakeBankForSuite();
  const suite = wexoSuite({ prepare: bank.prepare, portRanges: bank.portRanges });

  it('links a bank and tells the page', async () => {
    const { page } = await suite.open();
    const events = await linkBank(suite.browser, page, bank.state);
    assert.deepEqual(events, [{ enrollment_id: 'enr_browser', institution_name: 'Browser Bank', success: true }]);

    const listed = await bridgeInvoke(page, 'teller_list_enrollments');
    assert.equal(listed.resolved.enrollments.length, 1);
    assert.equal(listed.resolved.enrollments[0].enrollment_id, 'enr_browser');
    assert.equal(listed.resolved.enrollments[0].accounts[0].id, 'acc_browser');

    // The dashboard from the bank, then from the store alone.
    const live = await bridgeInvoke(page, 'teller_get_dashboard');
    assert.deepEqual(live.resolved?.accounts.map((account) => account.id), ['acc_browser'], JSON.stringify(live));
    assert.deepEqual(live.resolved.transactions.map((tx) => tx.id).sort(), ['br-0', 'br-1', 'br-2']);
    const cached = await bridgeInvoke(page, 'teller_get_dashboard_cached');
    assert.equal(cached.resolved?.from_cache, true, JSON.stringify(cached));
    assert.deepEqual(cached.resolved.accounts.map((account) => account.id), ['acc_browser']);
    assert.deepEqual(cached.resolved.transactions.map((tx) => tx.id).sort(), ['br-0', 'br-1', 'br-2']);
  });
});
