// The feedback board, the task analytics, the admin console and the
// workflows screen against the real program. The board lives in the page's
// local storage; the other three call commands that no native handler of
// this program answers, so each shows the refusal or its empty state, and
// none of them claims a change that did not happen.
import assert from 'node:assert/strict';
import { after, describe, it } from 'node:test';

import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { settledTexts, squash, texts } from './suite.mjs';

const ADA = { name: 'Ada Lovelace', email: 'ada@example.com', password: 'Analytical-Engine-1843' };

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('wexo_feedback') ?? 'null'));
/** The host's answer to the next call of `cmd`: its status and its body. */
const invoked = (page, cmd) =>
  page
    .waitForResponse((r) => new URL(r.url()).pathname === '/__ipc/invoke' && JSON.parse(r.request().postData() ?? '{}').cmd === cmd)
    .then(async (r) => ({ status: r.status(), body: await r.json() }));

describe('feedback board, analytics, admin console and workflows', () => {
  const suite = signedInSuite(ADA);
  const openAt = suite.openAt;

  it('seeds the feedback board with six samples, keeps votes and new items in local storage, and seeds again when it is gone', async () => {
    const { page } = await openAt('/wexo-feedback', 'app-feedback .item');
    assert.equal(new URL(page.url()).pathname, '/wexo-feedback/bugs');
    assert.equal(await page.title(), 'Bug Reports | Wexo App');
    const titles = page.locator('app-feedback .item-title');
    assert.deepEqual(await texts(titles), [
      'App hangs when running 3+ tasks simultaneously',
      'Desktop vision fails to find elements in VS Code',
      'Vault passphrase prompt reappears after unlock',
    ]);
    assert.deepEqual((await stored(page)).map((item) => item.id), ['b1', 'b2', 'b3', 'f1', 'f2', 'f3']);
    assert.deepEqual(await texts(page.locator('app-feedback .side-count')), ['3', '3']);
    await screenshotStates(page, 'feedback-bugs');

    // A vote counts at once and is stored; a second one takes it back.
    const b2 = page.locator('app-feedback .item', { hasText: 'VS Code' });
    await b2.getByRole('button', { name: /18/ }).click();
    await b2.getByRole('button', { name: '19' }).waitFor();
    assert.equal(await b2.locator('.vote').getAttribute('title'), 'Remove vote');
    const votedB2 = (await stored(page)).find((i) => i.id === 'b2');
    assert.deepEqual([votedB2.votes, votedB2.userVoted], [19, true]);
    await b2.getByRole('button', { name: '19' }).click();
    await b2.getByRole('button', { name: '18' }).waitFor();
    const unvotedB2 = (await stored(page)).find((i) => i.id === 'b2');
    assert.deepEqual([unvotedB2.votes, unvotedB2.userVoted], [18, false]);
    await b2.getByRole('button', { name: '18' }).click();
    await b2.getByRole('button', { name: '19' }).waitFor();

    // Searching in any letter case; sorting newest first.
    await page.getByLabel('Search').fill('vs CODE');
    await settledTexts(titles, ['Desktop vision fails to find elements in VS Code']);
    await page.getByLabel('Search').fill('');
    await page.getByRole('button', { name: 'Newest' }).click();
    await settledTexts(titles, ['Desktop visi', 'App hangs wh', 'Vault passph'], { map: (t) => t.slice(0, 12) });

    // Expanded, with its steps kept as written and a new comment.
    await page.locator('app-feedback .item-body', { hasText: 'App hangs' }).click();
    const b1 = page.locator('app-feedback .item.expanded');
    assert.equal(await b1.locator('.steps').innerText(), '1. Open Wexo\n2. Start task A (e.g. "check email")\n3. Immediately start task B\n4. Immediately start task C\n5. App freezes for 10-15s');
    await b1.getByPlaceholder('Add a comment…').fill('  Seen it too  ');
    await b1.getByPlaceholder('Add a comment…').press('Enter');
    await b1.getByText('Comments (3)').waitFor();

    // A new report goes first, expanded, with one own vote, and survives a reload.
    await page.getByRole('button', { name: 'Report Bug' }).first().click();
    const dialog = page.getByRole('dialog', { name: 'Report a Bug' });
    const submit = dialog.getByRole('button', { name: 'Submit Bug Report' });
    assert.equal(await submit.isDisabled(), true);
    await dialog.getByPlaceholder('Brief description of the bug…').fill('  Export button greyed out ');
    await dialog.getByPlaceholder('crash, performance, ui  (comma-separated)').fill('#crash, ui,, #perf ');
    await submit.click();
    await page.locator('app-feedback .item.expanded', { hasText: 'Export button greyed out' }).waitFor();
    const added = (await stored(page))[0];
    assert.deepEqual(
      { title: added.title, type: added.type, tags: added.tags, votes: added.votes, userVoted: added.userVoted, severity: added.severity, status: added.status },
      { title: 'Export button greyed out', type: 'bug', tags: ['crash', 'ui', 'perf'], votes: 1, userVoted: true, severity: 'medium', status: 'open' },
    );
    await page.reload();
    await page.locator('app-feedback .item-title', { hasText: 'Export button greyed out' }).waitFor();
    assert.equal((await stored(page)).length, 7);

    // The features section, its filter and its empty result.
    await page.getByRole('link', { name: /Features/ }).click();
    await page.waitForURL('**/wexo-feedback/features');
    assert.equal(await page.title(), 'Feature Requests | Wexo App');
    await settledTexts(titles, ['Voice input for agent commands', 'Global hotkey to open Wexo from anywhere', 'Dark mode toggle in sidebar']);
    await page.getByLabel('Search').fill('vs code');
    await settledTexts(page.locator('app-feedback .state-card p'), ['No feature requests found', 'Try adjusting your filters.']);
    await page.getByLabel('Search').fill('');
    await screenshotStates(page, 'feedback-features');

    // A board whose key is deleted is seeded again.
    await page.evaluate(() => localStorage.removeItem('wexo_feedback'));
    await page.reload();
    await page.locator('app-feedback .item').first().waitFor();
    assert.equal((await stored(page)).length, 6);
  });

  it('shows the task analytics empty state when every statistics command is refused', async () => {
    const { page } = await suite.open();
    await page.setViewportSize({ width: 1440, height: 900 });
    const refusals = ['analytics_summary', 'analytics_by_skill', 'analytics_by_date'].map((cmd) => invoked(page, cmd));
    await visit(page, suite.wexo.origin, '/wexo-analytics', 'app-wexo-analytics');
    for (const [i, cmd] of ['analytics_summary', 'analytics_by_skill', 'analytics_by_date'].entries()) {
      assert.deepEqual(await refusals[i], { status: 400, body: `Command ${cmd} not found` });
    }
    await page.getByText('No data yet').waitFor();
    assert.equal(new URL(page.url()).pathname, '/wexo-settings/analytics');
    assert.equal(await page.title(), 'Analytics | Wexo App');
    assert.deepEqual(await texts(page.locator('app-wexo-analytics .state-card').locator('p, a')), [
      'No data yet',
      'Run tasks from the Agent page to start tracking analytics.',
      'Go to Agent',
    ]);
    await screenshotStates(page, 'task-analytics-empty');
  });

  it('keeps the admin console from an account that is not an admin', async () => {
    const { page } = await suite.open();
    await visit(page, suite.wexo.origin, '/wexo-admin', 'app-wexo-chat');
    assert.equal(new URL(page.url()).pathname, '/wexo-chat');
  });

  it('shows the admin queue refusal and the placeholder analytics as zeros and empty lists', async () => {
    // The account server issues no roles: the test marks its signed-in account as an admin on the way to the page.
    const opened = await suite.open();
    const { page } = opened;
    await page.setViewportSize({ width: 1440, height: 900 });
    await opened.context.route('**/__ipc/invoke', async (route) => {
      if (JSON.parse(route.request().postData() ?? '{}').cmd !== 'cloud_account_status') return route.continue();
      const response = await route.fetch();
      const body = await response.json();
      return route.fulfill({ response, json: { ...body, account: { ...body.account, role: 'admin' } } });
    });
    await visit(page, suite.wexo.origin, '/wexo-admin', 'app-wexo-admin .key-card');
    assert.equal(await page.title(), 'Admin | Wexo App');
    assert.deepEqual(await texts(page.locator('app-wexo-admin .key-card').locator('h2, p')), [
      'Admin Access Required',
      'Enter your admin API key to access the skill review queue.',
    ]);
    await screenshotStates(page, 'admin-key');

    // A blank key leaves the card in place.
    await page.getByPlaceholder('Admin API Key').fill('   ');
    await page.getByRole('button', { name: 'Enter' }).click();
    assert.equal(await page.locator('app-wexo-admin .key-card').count(), 1);

    const queue = invoked(page, 'admin_list_submissions');
    const analytics = invoked(page, 'telemetry_fetch_analytics');
    await page.getByPlaceholder('Admin API Key').fill('operator-key');
    await page.getByPlaceholder('Admin API Key').press('Enter');
    assert.deepEqual(await queue, { status: 400, body: 'Command admin_list_submissions not found' });
    assert.deepEqual(await analytics, { status: 200, body: { events: [], total: 0 } });
    await page.locator('app-wexo-admin .error-note', { hasText: 'Command admin_list_submissions not found' }).waitFor();
    assert.deepEqual(await texts(page.locator('app-wexo-admin .state-card p')), ['No pending_review submissions', 'All caught up!']);
    assert.equal(squash(await page.locator('app-wexo-admin .count').innerText()), '0 submissions');
    await screenshotStates(page, 'admin-queue-refused');

    const approved = invoked(page, 'admin_list_submissions');
    await page.getByRole('button', { name: 'Approved' }).click();
    assert.equal((await approved).body, 'Command admin_list_submissions not found');
    await page.getByText('No approved submissions').waitFor();

    await page.getByRole('tab', { name: 'Analytics' }).click();
    await page.getByText('Total Installs').waitFor();
    await settledTexts(page.locator('app-wexo-admin .stat-value'), ['0', '0', '—', '—']);
    assert.deepEqual(await texts(page.locator('app-wexo-admin .stat-sub')), ['+0 this week']);
    assert.equal(await page.locator('app-wexo-admin .bar-panels .muted', { hasText: 'No data yet' }).count(), 5);
    assert.equal(await page.getByText('Daily Active Users — Last 7 Days').count(), 0);
    // The error bar goes after five seconds.
    await page.locator('app-wexo-admin .error-note').waitFor({ state: 'detached', timeout: 8_000 });
    await screenshotStates(page, 'admin-analytics');
  });

  it('shows the workflow refusals and the empty list, and keeps a refused creation on screen', async () => {
    const { page } = await suite.open();
    await page.setViewportSize({ width: 1440, height: 900 });
    const list = invoked(page, 'workflow_list');
    await visit(page, suite.wexo.origin, '/wexo-workflows', 'app-wexo-workflows');
    assert.deepEqual(await list, { status: 400, body: 'Command workflow_list not found' });
    assert.equal(await page.title(), 'Workflows | Wexo App');
    await page.locator('app-wexo-workflows .error-banner', { hasText: 'Command workflow_list not found' }).waitFor();
    assert.deepEqual(await texts(page.locator('app-wexo-workflows .state-card p')), ['No workflows yet', 'Describe a workflow above, or build one step by step.']);
    await screenshotStates(page, 'workflows-empty');

    // A sentence that names no skill.
    const input = page.getByPlaceholder('Triage email then summarize flagged docs then send digest');
    await input.fill('water the plants');
    await input.press('Enter');
    await page.getByText('No skills recognized. Try phrases like "triage email", "summarize docs", or "send email".').waitFor();

    // A recognised sentence: the preview, then a refused creation that keeps it.
    await input.fill('Every weekday at 9am triage email then summarize docs');
    await input.press('Enter');
    await page.getByText("Here's the workflow I'll create:").waitFor();
    assert.equal(await page.getByLabel('Workflow name').inputValue(), 'Email Triage → Doc Summarizer');
    const create = invoked(page, 'workflow_create');
    await page.getByRole('button', { name: 'Looks good, create it' }).click();
    assert.deepEqual(await create, { status: 400, body: 'Command workflow_create not found' });
    await page.locator('app-wexo-workflows .error-banner', { hasText: 'Command workflow_create not found' }).waitFor();
    assert.equal(await page.getByText("Here's the workflow I'll create:").count(), 1);
    await screenshotStates(page, 'workflows-preview-refused');

    // The builder, with a step, and its refused creation that keeps it open.
    await page.getByRole('button', { name: 'Or build manually' }).click();
    await page.getByPlaceholder('Name your workflow...').fill('Inbox sweep');
    await page.getByRole('button', { name: 'Add your first step' }).click();
    await page.getByRole('button', { name: 'Email Triage' }).click();
    await page.getByPlaceholder('e.g., Triage my inbox and flag anything urgent').fill('flag anything urgent');
    await page.getByRole('button', { name: 'Scheduled' }).click();
    const built = page.waitForRequest((r) => new URL(r.url()).pathname === '/__ipc/invoke' && JSON.parse(r.postData() ?? '{}').cmd === 'workflow_create');
    await page.getByRole('button', { name: 'Create Workflow' }).click();
    assert.deepEqual(JSON.parse((await built).postData()).args, {
      name: 'Inbox sweep',
      steps: [{ id: 'step_1', skill: 'email_triage', input: { instruction: 'flag anything urgent' }, output_key: 'step_1', approval_gate: false }],
      trigger: { type: 'cron', cron: '0 9 * * 1-5' },
      on_error: 'stop',
    });
    await page.getByRole('button', { name: 'Create Workflow' }).waitFor();
    await screenshotStates(page, 'workflows-builder');
  });
});
