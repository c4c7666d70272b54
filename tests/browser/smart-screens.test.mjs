// The smart scanner, the subscriptions, the smart insights and the scheduled
// tasks screens against the real program over the imported household
// sample: the scan's progress while the analysis is held back and its report
// once it answers, the sample's subscriptions with their yearly costs, the
// insights' provider gate, and a schedule made from a template that is
// paused, resumed and deleted, each change still there after a reload.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { importSample, previewAndMap } from './sample-ledger.mjs';
import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer, settledTexts, settledValue, squash, texts } from './suite.mjs';

const GRACE = { name: 'Grace Hopper', email: 'grace@example.com', password: 'Compiler-Cobol-1959' };

const magnitude = (value) => {
  const n = Number.parseFloat(String(value ?? '').replace(/[^0-9.-]/g, ''));
  return Number.isFinite(n) ? Math.abs(n) : 0;
};
const wholeDollars = (value) => `$${Math.round(value).toLocaleString('en-US')}`;
/** A sum in the money form of the screens: "$1,020.00", "-$4.50". */
const money = (value) => {
  const text = `$${Math.abs(value).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
  return value < 0 ? `-${text}` : text;
};
/** A detector's money text ("$1020.00", "-$4.5") as the screens show it. */
const moneyText = (text) => money((String(text).includes('-') ? -1 : 1) * magnitude(text));

/**
 * Fails when the page is wider than its window: nothing may need sideways
 * scrolling. A window just resized gets a moment to lay out and redraw its
 * charts at the new width first.
 */
async function fitsTheWindow(page) {
  await page
    .waitForFunction(() => document.documentElement.scrollWidth <= window.innerWidth, null, { timeout: 3_000 })
    .catch(() => {}); // the assertion below says how wide the page stayed
  const widths = await page.evaluate(() => ({
    page: document.documentElement.scrollWidth,
    window: window.innerWidth,
    tables: [...document.querySelectorAll('.table-scroll')].map((t) => t.scrollWidth - t.clientWidth),
  }));
  assert.ok(widths.page <= widths.window, `the page is ${widths.page} px wide in a window of ${widths.window}`);
  assert.ok(widths.tables.every((over) => over <= 0), `a table scrolls sideways by ${widths.tables}`);
}

/** Holds the program's answer to `cmd` until `release()` is called; counts the calls held. */
async function holdCommand(page, cmd) {
  let release;
  const released = new Promise((resolve) => (release = resolve));
  const held = { calls: 0, release: () => release() };
  await page.route('**/__ipc/invoke', async (route) => {
    if (route.request().postDataJSON()?.cmd === cmd) {
      held.calls += 1;
      await released;
    }
    await route.continue();
  });
  return held;
}

/** Resolves with the response to the page's next call of `cmd`. */
function nextReply(page, cmd) {
  return page.waitForResponse(
    (response) =>
      new URL(response.url()).pathname === '/__ipc/invoke' && JSON.parse(response.request().postData() ?? '{}').cmd === cmd,
  );
}

/** An RFC 3339 time as the page shows it in Los Angeles. */
const laTime = (value) =>
  new Intl.DateTimeFormat('en-US', {
    timeZone: 'America/Los_Angeles',
    month: '2-digit',
    day: '2-digit',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
    hour12: true,
  }).format(new Date(value));

/** Accepts or dismisses the next confirmation the page asks; resolves with its text. */
function answerNextQuestion(page, accept) {
  return new Promise((resolve) =>
    page.once('dialog', async (dialog) => {
      resolve(dialog.message());
      await (accept ? dialog.accept() : dialog.dismiss());
    }),
  );
}

describe('smart screens', () => {
  // The signed-in user with the sample imported, once for the whole suite.
  const suite = signedInSuite(GRACE, { checkPolicy: true, setUp: importSample });

  it('scans: the progress waits at 90% for the held analysis, then the report shows what it found', async () => {
    const { page } = await suite.signedIn({ timezoneId: 'America/Los_Angeles' });

    await visit(page, suite.wexo.origin, '/wexo-scanner', 'app-scanner .scan-button');
    assert.equal(await page.title(), 'Smart Scanner | Wexo App');
    assert.equal(squash(await page.locator('app-scanner h1').innerText()), 'Smart Analyzer');
    assert.deepEqual(await texts(page.locator('.feature h2')), [
      'Subscription Audit',
      'Price Hike Detection',
      'Habit Spending',
      'Fee Finder',
      'Duplicate Services',
      'Suspicious Activity',
    ]);
    // Signed in to the cloud, merchant profiles are exchanged: the claim that nothing leaves the device is not made.
    const privacy = squash(await page.locator('.privacy').innerText());
    assert.doesNotMatch(privacy, /No data leaves your device/);
    assert.match(privacy, /community/);
    await screenshotStates(page, 'scanner-start');

    const held = await holdCommand(page, 'teller_smart_analyze');
    await page.getByRole('button', { name: 'Start Scan' }).click();
    await page.locator('.percent', { hasText: '90%' }).waitFor();
    assert.equal(held.calls, 1, 'the scan asks the program once');
    assert.equal(squash(await page.locator('.step-text').innerText()), 'Flagging suspicious charges');
    assert.equal(squash(await page.locator('.progress-view h2').innerText()), 'Analyzing Transactions');
    await screenshotStates(page, 'scanner-progress');
    // Held back, it stays at 90%.
    await page.waitForTimeout(1_200);
    assert.equal(squash(await page.locator('.percent').textContent()), '90%');
    assert.deepEqual(
      await page.locator('.steps li').evaluateAll((items) => items.map((li) => li.className)),
      ['done', 'done', 'done', 'done', 'done', 'current'],
    );

    const answered = nextReply(page, 'teller_smart_analyze');
    held.release();
    // The report is the scan's own answer.
    const analysis = await (await answered).json();
    await page.locator('.step-text', { hasText: 'Complete!' }).waitFor();
    assert.equal(squash(await page.locator('.percent').textContent()), '100%');
    await page.locator('app-scanner h1', { hasText: 'Scan Complete' }).waitFor();

    const summary = analysis.summary;
    const cancellable = analysis.recurring.recurring_charges.filter((c) => c.cancellable !== false);
    assert.ok(cancellable.length > 0, 'the sample holds subscriptions');
    assert.equal(squash(await page.locator('.panel-lead').innerText()), `Analyzed ${summary.transaction_count} transactions`);
    const figures = await texts(page.locator('.stat-card .stat-value'));
    assert.equal(figures[0], moneyText(summary.potential_annual_savings));
    assert.match(figures[0], /^\$\d{1,3}(,\d{3})*\.\d{2}$/);
    assert.equal(figures[2], String(cancellable.length));
    assert.equal(figures[3], String(analysis.drip_spending?.drip_charges?.length ?? 0));
    const tabs = await texts(page.locator('.tab'));
    assert.equal(tabs[0], `Subscriptions ${cancellable.length}`);
    assert.deepEqual(
      await texts(page.locator('.finding-title')),
      cancellable.map((c) => c.merchant),
      'the subscriptions tab lists every cancellable charge',
    );
    const firstDetail = squash(await page.locator('.finding-detail').first().innerText());
    assert.ok(firstDetail.startsWith(`${cancellable[0].frequency} · `), firstDetail);
    assert.match(firstDetail, /\/yr · Last charged \d{2}\/\d{2}\/\d{4}$/);
    await screenshotStates(page, 'scanner-results');

    // Every other tab with findings opens with its rows.
    for (const tab of tabs.slice(1)) {
      await page.locator('.tab', { hasText: tab.replace(/ \d+$/, '') }).click();
      await page.locator('.finding-row, .cluster').first().waitFor();
      assert.ok((await page.locator('.finding-row, .cluster').count()) > 0, `${tab} shows rows`);
    }
  });

  it('lists the sample\'s subscriptions with their yearly costs', async () => {
    const { page } = await suite.signedIn({ timezoneId: 'America/Los_Angeles' });
    const analysis = await answer(page, 'teller_smart_analyze', {});
    const charges = analysis.recurring.recurring_charges;

    await visit(page, suite.wexo.origin, '/wexo-budget/subscriptions', 'app-budget-schedules .stat-card');
    assert.equal(await page.title(), 'Subscriptions | Wexo App');
    const yearly = (c) => magnitude(c.annual_cost) || magnitude(c.amount) * ({ weekly: 52, biweekly: 26, quarterly: 4, semiannual: 2, annual: 1 }[String(c.frequency).toLowerCase()] ?? 12);
    const kept = charges.filter((c) => !(yearly(c) === 0 && c.amount === '$0'));
    const subscriptions = kept.filter((c) => c.cancellable === true).sort((a, b) => yearly(b) - yearly(a));
    assert.ok(subscriptions.length > 0, 'the sample holds subscriptions');
    const total = kept.reduce((sum, c) => sum + yearly(c), 0);

    assert.deepEqual(await texts(page.locator('.stat-card .stat-value')), [String(kept.length), wholeDollars(total / 12), wholeDollars(total)]);
    const table = page.getByRole('table', { name: 'Subscriptions' });
    const rows = table.locator('tbody tr');
    assert.equal(await rows.count(), subscriptions.length);
    assert.equal(squash(await page.locator('#subscriptions-title + .count').innerText()), `${subscriptions.length} active`);
    const annuals = await texts(rows.locator('td:nth-child(5)'));
    assert.deepEqual(
      annuals,
      subscriptions.map((c) => `${typeof c.annual_cost === 'string' ? moneyText(c.annual_cost) : money(yearly(c))}/yr`),
    );
    assert.deepEqual(await texts(rows.locator('td:nth-child(4)')), subscriptions.map((c) => moneyText(c.amount)));
    // A next charge already past shows the next one from today on.
    const today = await page.evaluate(() => new Date().toLocaleDateString('en-CA'));
    const nextCharges = (await texts(rows.locator('td:nth-child(6)'))).filter((shown) => shown !== '--');
    assert.ok(nextCharges.length > 0, 'the subscriptions have next charges');
    for (const shown of nextCharges) {
      const [month, day, year] = shown.split('/');
      assert.ok(`${year}-${month}-${day}` >= today, `the next charge ${shown} is not before ${today}`);
    }
    await screenshotStates(page, 'subscriptions');
    await page.setViewportSize({ width: 390, height: 844 });
    await fitsTheWindow(page);
    await page.setViewportSize({ width: 1440, height: 900 });

    const others = kept.filter((c) => c.cancellable !== true);
    if (others.length > 0) {
      assert.equal(await page.getByRole('table', { name: 'Other Recurring Charges' }).locator('tbody tr').count(), others.length);
    }
    // A search that matches nothing empties the list.
    await page.getByPlaceholder('Search subscriptions...').fill('zzzz-no-such-merchant');
    await page.getByText('No matching subscriptions').waitFor();
  });

  it('asks for a language-model provider before showing insights', async () => {
    const { page } = await suite.signedIn();
    await visit(page, suite.wexo.origin, '/wexo-budget/insights', 'app-budget-insights .state-card');
    assert.equal(await page.title(), 'Smart Insights | Wexo App');
    assert.equal(squash(await page.locator('app-budget-insights h2').innerText()), 'AI provider required');
    await screenshotStates(page, 'insights-gate');
    await page.getByRole('link', { name: 'Configure LLM' }).click();
    await page.waitForURL(`${suite.wexo.origin}/wexo-settings/llm`);
  });

  it('creates a schedule from a template, pauses, resumes and deletes it, each change kept over a reload', async () => {
    const { page } = await suite.signedIn({ timezoneId: 'America/Los_Angeles' });
    const origin = suite.wexo.origin;
    await visit(page, origin, '/wexo-budget/scheduled', 'app-budget-scheduled-tasks .screen-head');
    assert.equal(await page.title(), 'Scheduled Tasks | Wexo App');
    await page.getByText('No scheduled tasks yet').waitFor();

    await page.getByRole('button', { name: 'New Schedule' }).click();
    await page.getByRole('button', { name: 'Create Schedule' }).click();
    await page.locator('.editor-error', { hasText: 'Name is required' }).waitFor();
    await page.getByRole('button', { name: /Morning Balance Check/ }).click();
    await settledValue(page.getByLabel('Name'), 'Morning Balance Check');
    await settledTexts(page.locator('.parsed'), ['Every day at 8:00 AM (0 8 * * *)']);
    await screenshotStates(page, 'scheduled-editor');
    await page.getByRole('button', { name: 'Create Schedule' }).click();

    const row = page.locator('.schedule-row', { hasText: 'Morning Balance Check' });
    await row.waitFor();
    assert.equal(await page.locator('.editor').count(), 0, 'the editor closes');
    const cells = async () => texts(row.locator('td'));
    let [, frequency, status, next] = await cells();
    assert.deepEqual([frequency, status], ['Every day at 8:00 AM', 'Active']);
    const stored = await answer(page, 'schedule_list', {});
    assert.deepEqual(stored.map((s) => [s.name, s.cron, s.schedule_label, s.enabled]), [['Morning Balance Check', '0 8 * * *', 'Every day at 8:00 AM', true]]);
    // The program computes the next run in its own time zone; the page shows it in the browser's.
    assert.equal(next, laTime(stored[0].next_run));
    await row.click();
    await page.getByText('No runs yet').waitFor();
    await screenshotStates(page, 'scheduled-list');

    await row.getByRole('button', { name: 'Pause' }).click();
    await row.locator('.pill', { hasText: 'Paused' }).waitFor();
    [, , status, next] = await cells();
    assert.equal(next, '—');
    await visit(page, origin, '/wexo-budget/scheduled', 'app-budget-scheduled-tasks .schedule-row');
    [, , status, next] = await texts(page.locator('.schedule-row').first().locator('td'));
    assert.deepEqual([status, next], ['Paused', '—'], 'paused after a reload');

    const reloaded = page.locator('.schedule-row', { hasText: 'Morning Balance Check' });
    await reloaded.getByRole('button', { name: 'Resume' }).click();
    await reloaded.locator('.pill', { hasText: 'Active' }).waitFor();
    await visit(page, origin, '/wexo-budget/scheduled', 'app-budget-scheduled-tasks .schedule-row');
    [, , status, next] = await texts(page.locator('.schedule-row').first().locator('td'));
    assert.equal(status, 'Active', 'active after a reload');
    const resumed = await answer(page, 'schedule_list', {});
    assert.ok(resumed[0].enabled && resumed[0].next_run, 'the program gives the resumed schedule a next run');
    assert.equal(next, laTime(resumed[0].next_run));

    // Cancelling the question keeps the schedule; accepting deletes it.
    const target = page.locator('.schedule-row', { hasText: 'Morning Balance Check' });
    let question = answerNextQuestion(page, false);
    await target.getByRole('button', { name: 'Delete' }).click();
    assert.equal(await question, 'Delete scheduled task "Morning Balance Check"?\n\nThis cannot be undone.');
    assert.equal(await target.count(), 1);
    question = answerNextQuestion(page, true);
    await target.getByRole('button', { name: 'Delete' }).click();
    await question;
    await page.getByText('Deleted "Morning Balance Check"').waitFor();
    await page.getByText('No scheduled tasks yet').waitFor();
    await visit(page, origin, '/wexo-budget/scheduled', 'app-budget-scheduled-tasks .screen-head');
    await page.getByText('No scheduled tasks yet').waitFor();
    assert.deepEqual(await answer(page, 'schedule_list', {}), []);
  });
});

/**
 * A history in the import's Mint layout with more suspicious charges than
 * the scanner lists: 300 small grocery charges that make large ones stand
 * out, 70 charges each made twice on one day (70 duplicate groups) and 60
 * large electronics charges three days apart (one group of 60).
 */
function crowdedHistory() {
  const day = (n) => {
    const d = new Date(Date.UTC(2026, 0, 1 + n));
    return `${String(d.getUTCMonth() + 1).padStart(2, '0')}/${String(d.getUTCDate()).padStart(2, '0')}/${d.getUTCFullYear()}`;
  };
  const lines = ['Date,Description,Original Description,Amount,Transaction Type,Category,Account Name,Labels,Notes'];
  const row = (n, name, amount, category) => lines.push(`${day(n)},${name},${name.toUpperCase()},${amount},debit,${category},Everyday Checking,,`);
  for (let n = 0; n < 300; n += 1) row(n, 'Corner Market', (8 + (n % 50) / 100).toFixed(2), 'Groceries');
  for (let n = 0; n < 70; n += 1) {
    row(n, `Gadget Shop ${n + 1}`, '25.00', 'Shopping');
    row(n, `Gadget Shop ${n + 1}`, '25.00', 'Shopping');
  }
  for (let n = 0; n < 60; n += 1) row(100 + 3 * n, `Electronics Hall ${n + 1}`, '400.00', 'Electronics');
  return `${lines.join('\n')}\n`;
}

/** Imports `csv` as the import screen does; resolves with the row count. */
async function importCsv(page, csv, name) {
  await page.waitForFunction(() => window.__wexoBridge !== undefined);
  const path = await page.evaluate(
    async ({ content, fileName }) => {
      const reply = await fetch('/__ipc/upload', {
        method: 'POST',
        credentials: 'same-origin',
        headers: { 'Content-Type': 'application/octet-stream', 'X-Wexo-File-Name': fileName },
        body: new TextEncoder().encode(content),
      });
      return (await reply.json()).path;
    },
    { content: csv, fileName: name },
  );
  const { jobId, rows } = await previewAndMap(page, path);
  await answer(page, 'transactions_import_validate', { job_id: jobId });
  const committed = await answer(page, 'transactions_import_commit', { job_id: jobId, options_json: {} });
  assert.equal(committed.committed_count, rows);
  return rows;
}

describe('a history with more suspicious charges than the scanner lists', () => {
  const suite = signedInSuite(GRACE, { setUp: (page) => importCsv(page, crowdedHistory(), 'crowded.csv') });

  it('shows the most suspicious groups and says how many more there are', async () => {
    const { page } = await suite.signedIn({ timezoneId: 'America/Los_Angeles' });
    await visit(page, suite.wexo.origin, '/wexo-scanner', 'app-scanner .scan-button');
    const answered = nextReply(page, 'teller_smart_analyze');
    await page.getByRole('button', { name: 'Start Scan' }).click();
    const suspicious = (await (await answered).json()).suspicious;
    await page.locator('app-scanner h1', { hasText: 'Scan Complete' }).waitFor();
    assert.equal(suspicious.cluster_count, 71, 'seventy duplicate groups and one run of large charges');
    assert.equal(suspicious.clusters.length, 50);
    assert.equal(suspicious.more_cluster_count, 21);

    await page.locator('.tab', { hasText: 'Suspicious' }).click();
    assert.equal(squash(await page.locator('.tab', { hasText: 'Suspicious' }).innerText()), 'Suspicious 71');
    await page.locator('.cluster').first().waitFor();
    assert.equal(await page.locator('.cluster').count(), 50);
    assert.deepEqual(await texts(page.locator('.tab-body > .more-line')), ['And 21 more groups']);

    // The dearest group comes first: sixty large charges, fifty of them listed.
    const first = page.locator('.cluster').first();
    assert.match(squash(await first.locator('.cluster-meta').innerText()), /^60 txns · \$24,000\.00 · /);
    await first.locator('.cluster-head').click();
    await first.locator('.cluster-rows .more-line').waitFor();
    assert.equal(await first.locator('.cluster-rows .finding-row').count(), 50);
    assert.deepEqual(await texts(first.locator('.cluster-rows .more-line')), ['And 10 more charges in this group']);
    await screenshotStates(page, 'scanner-suspicious-more');
  });
});
