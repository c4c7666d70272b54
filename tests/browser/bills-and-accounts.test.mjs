// The bills calendar, the notification rules and the manual accounts screens
// against the real program over the imported household sample: the month's
// bills from the recurring charges and one entered by hand, counted and
// listed as the store holds them, and February 2026 under a fixed clock;
// rules saved, read back and tested; and manual accounts created, valued,
// edited and deleted, their totals shown.
// One program serves the file, so the tests run in order over one store.
import assert from 'node:assert/strict';
import { after, describe, it } from 'node:test';

import { importSample } from './sample-ledger.mjs';
import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer, squash, texts } from './suite.mjs';

const KATHERINE = { name: 'Katherine Johnson', email: 'katherine@example.com', password: 'Orbit-Trajectory-1962' };

const pad = (n) => String(n).padStart(2, '0');
/** "YYYY-MM-DD" of the local day `days` after today (the browser runs in the test's time zone). */
function localDay(days = 0) {
  const now = new Date();
  const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() + days);
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
}
const money = (value) => `$${Math.abs(value).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

describe('bills calendar, notification rules and manual accounts screens', () => {
  // The first page signs up and imports the sample.
  const suite = signedInSuite(KATHERINE, { setUp: importSample });
  const { openAt } = suite;

  it('shows the month of bills from the recurring charges and one entered by hand', async () => {
    const { page } = await openAt('/wexo-budget/calendar', 'app-bills-calendar .stat-card');
    const refreshed = await answer(page, 'bills_calendar_refresh_auto_events', {});
    assert.ok(refreshed.generated_count > 0, 'the sample recurring charges give bills');
    const today = localDay();
    const created = await answer(page, 'bills_calendar_create_event', {
      merchant_key: 'streamly',
      title: 'Streamly',
      expected_amount: 15.99,
      due_date: today,
      frequency_days: 0,
      confidence: 1,
    });
    const [year, month] = today.split('-').map(Number);
    const last = new Date(year, month, 0).getDate();
    const range = { range_start: `${year}-${pad(month)}-01`, range_end: `${year}-${pad(month)}-${pad(last)}` };

    await visit(page, suite.wexo.origin, '/wexo-budget/calendar', 'app-bills-calendar .stat-card');
    assert.equal(await page.title(), 'Bills Calendar | Wexo App');
    const stored = (await answer(page, 'bills_calendar_get', range)).events;
    assert.ok(stored.some((e) => e.event_id === created.event.event_id));
    const upcoming = stored.filter((e) => e.status === 'upcoming');
    const monthName = new Date(year, month - 1, 1).toLocaleDateString('en-US', { month: 'long' });
    assert.equal(squash(await page.locator('app-bills-calendar h1').innerText()), `${monthName} ${year}`);
    const cards = await texts(page.locator('app-bills-calendar .stat-card'));
    assert.deepEqual(cards, [
      `Bills This Month ${stored.length} ${monthName}`,
      `Amount Due ${money(upcoming.reduce((sum, e) => sum + e.expected_amount, 0))} ${upcoming.length} upcoming`,
      `Paid ${stored.filter((e) => e.status === 'paid').length} this month`,
      'Overdue 0 needs attention',
    ]);
    // One dot per stored bill on its day; the one due today leads the upcoming list.
    assert.equal(await page.locator('app-bills-calendar .day:not(.outside) .dot').count(), stored.length);
    const todayCell = page.locator('app-bills-calendar .day:not(.outside)').nth(Number(today.slice(8)) - 1);
    assert.match((await todayCell.getAttribute('aria-label')) ?? '', new RegExp(`^${monthName} ${Number(today.slice(8))}, ${year}, \\d+ bills?$`));
    const firstRow = page.locator('app-bills-calendar .upcoming-panel tbody tr').first();
    assert.deepEqual(await texts(firstRow.locator('td.due, td.amount')), ['Due today', '$15.99']);
    assert.ok((await page.locator('app-bills-calendar .upcoming-panel tbody tr').count()) <= 5);
    await todayCell.locator('.dot', { has: page.locator('xpath=self::*[@aria-label="Streamly upcoming"]') }).hover();
    assert.deepEqual(await texts(page.locator('app-bills-calendar .tip span')), ['Streamly', '$15.99', 'upcoming']);
    await screenshotStates(page, 'bills-calendar');

    // The next month asks the store for its own range, and "Today" comes back.
    await page.getByRole('button', { name: 'Next month' }).click();
    const next = new Date(year, month, 1);
    await page.locator('app-bills-calendar h1', { hasText: next.toLocaleDateString('en-US', { month: 'long', year: 'numeric' }) }).waitFor();
    await page.getByRole('button', { name: 'Today' }).click();
    await page.locator('app-bills-calendar h1', { hasText: `${monthName} ${year}` }).waitFor();

    // Paid bills leave the upcoming list and count as paid.
    await answer(page, 'bills_calendar_mark_paid', { event_id: created.event.event_id, paid_tx_id: '' });
    await page.getByRole('button', { name: 'Next month' }).click();
    await page.getByRole('button', { name: 'Previous month' }).click();
    const paid = page.locator('app-bills-calendar .stat-card', { has: page.locator('.stat-label', { hasText: /^Paid$/ }) });
    await paid.locator('.stat-value', { hasText: new RegExp(`^${stored.filter((e) => e.status === 'paid').length + 1}$`) }).waitFor();
    assert.equal(await page.locator('app-bills-calendar .upcoming-panel td.due', { hasText: 'Due today' }).count(), 0);
  });

  it('shows February 2026 as 28 days from the first cell and 14 cells of March', async () => {
    const { page } = await openAt('/wexo-budget/calendar', 'app-bills-calendar .stat-card');
    const asked = page.waitForRequest((request) => new URL(request.url()).pathname === '/__ipc/invoke' && JSON.parse(request.postData() ?? '{}').cmd === 'bills_calendar_get');
    await page.clock.setFixedTime(new Date(2026, 1, 10, 9, 30));
    await visit(page, suite.wexo.origin, '/wexo-budget/calendar', 'app-bills-calendar .stat-card');
    assert.deepEqual(JSON.parse((await asked).postData()).args, { range_start: '2026-02-01', range_end: '2026-02-28' });
    assert.equal(squash(await page.locator('app-bills-calendar h1').innerText()), 'February 2026');
    assert.equal(await page.getByRole('grid').getAttribute('aria-label'), 'Bills calendar for February 2026');
    // The month begins on a Sunday: no leading cells.
    const cells = page.locator('app-bills-calendar .day');
    assert.equal(await cells.count(), 42);
    const numbers = (await cells.locator('.day-number').allInnerTexts()).map(Number);
    const outside = await cells.evaluateAll((all) => all.map((cell) => cell.classList.contains('outside')));
    assert.deepEqual(numbers.slice(0, 28), Array.from({ length: 28 }, (_, i) => i + 1));
    assert.deepEqual(outside.slice(0, 28), Array(28).fill(false));
    assert.deepEqual(numbers.slice(28), Array.from({ length: 14 }, (_, i) => i + 1));
    assert.deepEqual(outside.slice(28), Array(14).fill(true));
    assert.equal(await cells.nth(0).getAttribute('aria-label'), 'February 1, 2026, no bills');
    assert.equal(await cells.nth(28).getAttribute('aria-label'), 'February 1, adjacent month');
    assert.equal(await page.locator('app-bills-calendar .day.outside .dot').count(), 0);
    await screenshotStates(page, 'bills-calendar-february-2026');
  });

  it('saves the notification rules, reads them back and sends a test', async () => {
    const { page } = await openAt('/wexo-settings/notifications', 'app-notification-rules .rule-card');
    assert.equal(await page.title(), 'Notifications | Wexo App');
    assert.deepEqual(await texts(page.locator('app-notification-rules .rule-card h2')), ['Large Transaction Alert', 'Bill Due Reminder', 'Quiet Hours']);
    assert.equal(await page.getByLabel('Threshold ($)').inputValue(), '500');
    assert.equal(await page.getByLabel('Start').inputValue(), '22:00');
    await screenshotStates(page, 'notification-rules-defaults');

    await page.getByLabel('Threshold ($)').fill('750');
    await page.getByLabel('Enable Bill Due Reminder').uncheck();
    await page.getByLabel('Start').fill('23:30');
    await page.getByRole('button', { name: 'Save Rules' }).click();
    await page.locator('app-notification-rules .message', { hasText: 'Rules saved successfully' }).waitFor();
    const saved = (await answer(page, 'notification_rules_get', {})).rules;
    assert.deepEqual(
      saved.map(({ rule_type, enabled, threshold_amount, days_before_due, quiet_hours, channel }) => ({ rule_type, enabled, threshold_amount, days_before_due, quiet_hours, channel })),
      [
        { rule_type: 'large_txn', enabled: true, threshold_amount: 750, days_before_due: 3, quiet_hours: { start: '23:30', end: '07:00' }, channel: 'desktop' },
        { rule_type: 'bill_due', enabled: false, threshold_amount: 0, days_before_due: 3, quiet_hours: { start: '23:30', end: '07:00' }, channel: 'desktop' },
      ],
    );

    // A new visit shows what is stored; the test sends the one enabled rule.
    await visit(page, suite.wexo.origin, '/wexo-settings/notifications', 'app-notification-rules .rule-card');
    assert.equal(await page.getByLabel('Threshold ($)').inputValue(), '750');
    assert.equal(await page.getByLabel('Start').inputValue(), '23:30');
    assert.equal(await page.getByLabel('Enable Bill Due Reminder').isChecked(), false);
    await page.getByRole('button', { name: 'Test Notification' }).click();
    await page.locator('app-notification-rules .message', { hasText: 'Test notification sent for: large_txn' }).waitFor();
    await screenshotStates(page, 'notification-rules-tested');
    await page.locator('app-notification-rules .message').waitFor({ state: 'detached', timeout: 5_000 });
  });

  it('keeps manual accounts with valuations, and shows their net worth', async () => {
    const { page } = await openAt('/wexo-accounts/manual', 'app-manual-accounts .state-card');
    assert.equal(await page.title(), 'Manual Accounts | Wexo App');
    assert.equal(squash(await page.locator('app-manual-accounts .state-card h2').innerText()), 'No manual accounts yet');
    await screenshotStates(page, 'manual-accounts-empty');

    const toast = (text) => page.locator('app-toast-host .toast', { hasText: text }).first().waitFor();
    const create = async (name, kind, value) => {
      await page.getByRole('button', { name: 'Add Account' }).first().click();
      await page.getByLabel('Name').fill(name);
      await page.getByLabel('Type').selectOption(kind);
      await page.getByLabel('Current Value ($)').fill(String(value));
      await page.getByRole('button', { name: 'Create' }).click();
    };
    // 1,000 of cash and a loan of 1,500: a net worth of -$500.00.
    await create('Rainy Day Fund', 'asset_cash', 1000);
    await toast('Account added');
    await create('Car Loan', 'liability_loan', 1500);
    await page.locator('app-manual-accounts .account-card', { hasText: 'Car Loan' }).waitFor();
    assert.deepEqual(await texts(page.locator('app-manual-accounts .stat-card')), [
      'Net Worth -$500.00 2 accounts',
      'Total Assets $1,000.00 1 accounts',
      'Total Liabilities $1,500.00 1 accounts',
    ]);
    const loanKind = page.locator('app-manual-accounts .account-card', { hasText: 'Car Loan' }).locator('.kind-label');
    assert.equal(squash(await loanKind.innerText()), 'Loan (Liability)');

    const fund = page.locator('app-manual-accounts .account-card', { hasText: 'Rainy Day Fund' });
    await fund.getByRole('button', { name: 'History' }).click();
    await fund.getByRole('button', { name: '+ Add Valuation' }).click();
    assert.equal(await fund.getByLabel('Date').inputValue(), localDay());
    await fund.getByLabel('Value').fill('1200');
    await fund.getByRole('button', { name: 'Add', exact: true }).click();
    await toast('Valuation added');
    await fund.locator('.value', { hasText: '$1,200.00' }).waitFor();
    assert.deepEqual(await texts(fund.locator('.history tbody tr').first().locator('td')), [localDay(), '$1,200.00']);
    const listed = (await answer(page, 'manual_accounts_list', {})).accounts;
    assert.deepEqual(listed.map((entry) => [entry.account.name, entry.account.current_value]), [['Car Loan', 1500], ['Rainy Day Fund', 1200]]);
    await page.locator('app-manual-accounts .stat-card .stat-value', { hasText: '-$300.00' }).waitFor();

    await page.locator('app-manual-accounts .account-card', { hasText: 'Car Loan' }).getByRole('button', { name: 'Edit' }).click();
    await page.getByLabel('Current Value ($)').fill('1000');
    await screenshotStates(page, 'manual-accounts-editing');
    await page.getByRole('button', { name: 'Update' }).click();
    await toast('Account updated');
    await page.locator('app-manual-accounts .stat-card .stat-value', { hasText: /^\$200\.00$/ }).waitFor();
    await screenshotStates(page, 'manual-accounts-list');

    await page.locator('app-manual-accounts .account-card', { hasText: 'Car Loan' }).getByRole('button', { name: 'Delete' }).click();
    const dialog = page.getByRole('dialog');
    assert.equal(squash(await dialog.locator('p').innerText()), 'Are you sure you want to delete "Car Loan"? This cannot be undone.');
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await toast('Deleted Car Loan');
    assert.deepEqual((await answer(page, 'manual_accounts_list', {})).accounts.map((entry) => entry.account.name), ['Rainy Day Fund']);
  });
});
