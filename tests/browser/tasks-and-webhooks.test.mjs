// The tasks area (runs, scheduled jobs, a job's detail) and the webhooks
// screen against the real program, whose native side keeps no agent tasks,
// jobs or webhooks: the run history answers an empty list, and every job,
// webhook and run-record command is refused by the host. Each screen shows
// its empty state or the refusal's text, and never a change that the host
// refused to make.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer, bridgeInvoke, settledValue, squash } from './suite.mjs';

const ALAN = { name: 'Alan Turing', email: 'alan@example.com', password: 'Bombe-Enigma-1940' };

/** The host's reply to the page's next call of `cmd`. */
const invoked = (page, cmd) =>
  page.waitForResponse((r) => new URL(r.url()).pathname === '/__ipc/invoke' && JSON.parse(r.request().postData() ?? '{}').cmd === cmd);

/** The arguments of every command the page sends, by name. */
function watchCommands(page) {
  const sent = [];
  page.on('request', (request) => {
    if (new URL(request.url()).pathname !== '/__ipc/invoke') return;
    sent.push(JSON.parse(request.postData() ?? '{}'));
  });
  return (cmd) => sent.filter((body) => body.cmd === cmd).map((body) => body.args);
}

describe('tasks area and webhooks', () => {
  const suite = signedInSuite(ALAN);
  async function open(path, selector) {
    const opened = await suite.signedIn();
    const sent = watchCommands(opened.page);
    await visit(opened.page, suite.wexo.origin, path, selector);
    return { ...opened, sent };
  }

  it('shows the empty run history, under each filter', async () => {
    const { page, sent } = await open('/wexo-tasks', 'app-tasks-history .empty-state');
    assert.equal(page.url(), `${suite.wexo.origin}/wexo-tasks/history`);
    assert.equal(await page.title(), 'Runs | Wexo App');
    assert.deepEqual(await answer(page, 'get_task_history', {}), { tasks: [], total: 0 });
    // The suspended list is refused, which counts as no suspended task.
    assert.ok(sent('get_suspended_tasks').length >= 1);
    const empty = page.locator('app-tasks-history .empty-state');
    assert.equal(
      squash(await empty.innerText()),
      'No runs yet Tasks you run from Ask Wexo will appear here. Go to Agent',
    );
    assert.equal(squash(await page.locator('app-tasks-layout .topbar-title').innerText()), 'Runs');
    // With no rows there is nothing to clear or stop.
    assert.equal(await page.getByRole('button', { name: 'Clear All' }).count(), 0);
    assert.equal(await page.getByRole('button', { name: /Stop All/ }).count(), 0);
    await screenshotStates(page, 'tasks-runs-empty');

    await page.getByRole('button', { name: 'Failed', exact: true }).click();
    await empty.locator('h2', { hasText: 'No failed runs' }).waitFor();
    await page.getByRole('link', { name: 'Go to Agent' }).click();
    await page.waitForURL(`${suite.wexo.origin}/wexo-chat`);
  });

  it('shows the refused job list, keeps a refused sentence, and shows a refused job detail', async () => {
    const { page, sent } = await open('/wexo-schedules', 'app-tasks-jobs .error-bar');
    assert.equal(page.url(), `${suite.wexo.origin}/wexo-tasks/jobs`);
    assert.equal(await page.title(), 'Scheduled | Wexo App');
    const errorBar = page.locator('app-tasks-jobs .error-bar');
    assert.equal(squash(await errorBar.innerText()), 'Command job_list not found');
    assert.equal(
      squash(await page.locator('app-tasks-jobs .empty-state').innerText()),
      "No jobs yet Type what you'd like Wexo to do, or try a sample above.",
    );
    assert.equal(squash(await page.locator('app-tasks-layout .topbar-title').innerText()), 'Scheduled');
    await screenshotStates(page, 'tasks-jobs-refused');

    // A sentence with its schedule and a title; the refusal keeps the sentence typed.
    const input = page.getByPlaceholder('What should Wexo do? e.g., Check my email every morning at 9am');
    await input.fill('Check my email every morning at 9am');
    await input.press('Enter');
    await errorBar.getByText('Command job_create not found').waitFor();
    const [created] = sent('job_create');
    assert.equal(created.instruction, 'Check my email every morning at 9am');
    assert.equal(created.cron, '0 9 * * *');
    assert.equal(typeof created.name, 'string');
    assert.ok(created.name.length > 0);
    assert.equal(await input.inputValue(), 'Check my email every morning at 9am');

    // "Every minute" goes without a schedule or a name.
    await input.fill('Ping the status page every minute');
    const refused = invoked(page, 'job_create');
    await page.getByRole('button', { name: 'Create job' }).click();
    assert.equal((await refused).status(), 400);
    assert.deepEqual(sent('job_create').at(-1), { instruction: 'Ping the status page every minute' });

    // A sample fills the input.
    await page.getByRole('button', { name: /Weekly/ }).click();
    await settledValue(
      input,
      'Every Friday at 5pm: Summarize all completed tasks this week, create a brief report, and email it to my team',
    );

    await visit(page, suite.wexo.origin, '/wexo-tasks/jobs/job-42', 'app-job-detail app-message-box');
    assert.equal(await page.title(), 'Job Detail | Wexo App');
    assert.equal(squash(await page.locator('app-job-detail app-message-box').innerText()), 'Command job_get not found');
    assert.deepEqual(sent('job_get').at(-1), { id: 'job-42' });
    // No job: nothing to pause, rename or delete.
    assert.equal(await page.getByRole('button', { name: 'Delete' }).count(), 0);
    assert.equal(await page.getByRole('button', { name: 'Pause' }).count(), 0);
    await screenshotStates(page, 'tasks-job-detail-refused');
    await page.getByRole('link', { name: 'Back to Jobs' }).click();
    await page.waitForURL(`${suite.wexo.origin}/wexo-tasks/jobs`);
  });

  it('shows the refused webhook list, previews a sentence and keeps it when the creation is refused', async () => {
    const { page, sent } = await open('/wexo-webhooks', 'app-wexo-webhooks .error-bar');
    assert.equal(await page.title(), 'Webhooks | Wexo App');
    assert.equal(squash(await page.locator('app-wexo-webhooks app-page-breadcrumb h1').innerText()), 'Webhooks');
    const errorBar = page.locator('app-wexo-webhooks .error-bar');
    assert.equal(squash(await errorBar.innerText()), 'Command webhook_list not found');
    assert.equal(
      squash(await page.locator('app-wexo-webhooks .empty-state').innerText()),
      'No webhooks configured Describe what your webhook should do in the input above.',
    );
    await screenshotStates(page, 'webhooks-refused');

    // The bar's close button clears it.
    await page.getByRole('button', { name: 'Dismiss error' }).click();
    await errorBar.waitFor({ state: 'detached' });
    assert.equal(await errorBar.count(), 0);

    // A sentence that names no skill.
    const input = page.getByPlaceholder('What should happen when this webhook fires?');
    await input.fill('Order a pizza');
    await input.press('Enter');
    await page
      .getByText(
        'Could not detect a skill. Try mentioning a skill like "email triage", "summarize docs", or "fill form". Or use the manual form below.',
      )
      .waitFor();

    await page.getByRole('button', { name: '"Summarize incoming docs"' }).click();
    const preview = page.locator('app-wexo-webhooks .preview-card');
    await preview.waitFor();
    assert.match(squash(await preview.innerText()), /^Here's what I'll create: Doc Summarizer Webhook Triggers: Doc Summarizer/);
    await screenshotStates(page, 'webhooks-preview');
    const refusedCreate = invoked(page, 'webhook_create');
    await page.getByRole('button', { name: 'Create webhook' }).click();
    assert.equal((await refusedCreate).status(), 400);
    await page.waitForTimeout(100);
    assert.deepEqual(sent('webhook_create').at(-1), {
      name: 'Doc Summarizer Webhook',
      skill_id: 'doc_summarizer',
      instruction_template: sent('webhook_create').at(-1).instruction_template,
    });
    // Refused: the preview stays, with no message.
    assert.equal(await preview.count(), 1);

    // The manual form asks for a name and a skill.
    await page.getByRole('button', { name: 'Cancel' }).click();
    await page.getByRole('button', { name: 'Or configure manually' }).click();
    const create = page.getByRole('button', { name: 'Create Webhook', exact: true });
    assert.equal(await create.isDisabled(), true);
    await page.getByLabel('Name').fill('GitHub Push Handler');
    await page.getByLabel('Skill').selectOption('email_triage');
    await page.getByLabel(/Signing Secret/).fill('s3cret');
    assert.equal(await create.isDisabled(), false);
    await screenshotStates(page, 'webhooks-manual');
    const refusedManual = invoked(page, 'webhook_create');
    await create.click();
    assert.equal((await refusedManual).status(), 400);
    await page.waitForTimeout(100);
    assert.deepEqual(sent('webhook_create').at(-1), {
      name: 'GitHub Push Handler',
      skill_id: 'email_triage',
      instruction_template: '',
      secret: 's3cret',
    });
    // Refused: the form stays open with what was typed.
    assert.equal(await page.getByLabel('Name').inputValue(), 'GitHub Push Handler');
  });

  it('has no native handler for the run-record, job and webhook commands', async () => {
    const { page } = await open('/wexo-tasks/history', 'app-tasks-history .empty-state');
    for (const cmd of ['get_task_detail', 'delete_task_history', 'clear_task_history', 'job_toggle', 'job_delete', 'webhook_update', 'webhook_delete']) {
      const settled = await bridgeInvoke(page, cmd, {});
      assert.deepEqual(settled, { rejected: `Command ${cmd} not found`, kind: 'string' }, cmd);
    }
  });
});
