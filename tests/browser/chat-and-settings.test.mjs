// The chat and the settings against the real program and a fake provider:
// the empty chat asks for a provider; the LLM settings test the connection
// against the fake, refuse a save without a key, send the expected settings
// and then show only masked keys; the chat's bank question is answered by
// `teller_chat` over the imported sample; the theme choice outlives a reload.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startFakeProvider } from './fake-provider.mjs';
import { importSample } from './sample-ledger.mjs';
import { THREE_WINDOWS, screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer, settledValue, squash, texts } from './suite.mjs';

const ADA = { name: 'Ada Lovelace', email: 'ada@example.com', password: 'Analytical-Engine-1843' };
const KEY = 'sk-test-4c9e1a7b7890';
const MASKED = 'sk-t••••7890';

/** The `config` of every `save_llm_config` the page sends. */
function watchSaves(page) {
  const configs = [];
  page.on('request', (request) => {
    if (new URL(request.url()).pathname !== '/__ipc/invoke') return;
    const body = JSON.parse(request.postData() ?? '{}');
    if (body.cmd === 'save_llm_config') configs.push(body.args.config);
  });
  return configs;
}

describe('chat and settings', () => {
  const outside = { provider: undefined };
  before(async () => {
    outside.provider = await startFakeProvider({ acceptedKey: KEY, reply: 'Hi' });
  });
  after(async () => {
    await outside.provider?.stop();
  });
  const suite = signedInSuite(ADA, {
    // The program trusts the fake's certificate authority and sends OpenAI requests to it.
    prepare: async (home) => {
      await mkdir(join(home, '.wexo'), { recursive: true, mode: 0o700 });
      await writeFile(
        join(home, '.wexo', 'settings.json'),
        JSON.stringify({ 'tls.ca_file': outside.provider.caFile, 'llm.openai_origin': outside.provider.origin }),
      );
      return {};
    },
  });

  it('configures a provider, tests it, saves masked keys and answers a bank question in the chat', async () => {
    const { page } = await suite.signedIn();
    const saves = watchSaves(page);

    // Nothing is set up yet: the empty chat asks for a provider.
    await visit(page, suite.wexo.origin, '/wexo-chat', 'app-wexo-chat .provider-card');
    assert.equal(await page.title(), 'Wexo Agent | Wexo App');
    assert.match(squash(await page.locator('.provider-card').innerText()), /^AI provider required Set up an LLM API key/);
    await screenshotStates(page, 'chat-empty', THREE_WINDOWS);

    await visit(page, suite.wexo.origin, '/wexo-settings/llm', 'app-llm-section .tier-card');
    assert.equal(await page.title(), 'LLM Providers | Wexo App');
    await page.locator('#provider-power').selectOption('openai');
    await settledValue(page.locator('#model-power'), 'gpt-4.1');
    await page.locator('#key-power').fill('sk-wrong-key-000000');
    await page.getByRole('button', { name: 'Test connection' }).click();
    await page.locator('.test-result.fail', { hasText: 'Incorrect API key provided.' }).waitFor();

    await page.locator('#key-power').fill(KEY);
    await page.getByRole('button', { name: 'Test connection' }).click();
    await page.locator('.test-result.ok', { hasText: 'Connected' }).waitFor();
    const tested = outside.provider.requests.at(-1);
    assert.deepEqual([tested.path, tested.authorization, tested.body.model], ['/v1/chat/completions', `Bearer ${KEY}`, 'gpt-4.1']);

    // The balanced tier still names a provider without a key: nothing is sent.
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.locator('app-message-box', { hasText: 'API key required for anthropic. Enter it in any anthropic tier.' }).waitFor();
    assert.equal(saves.length, 0);

    await page.locator('#provider-balanced').selectOption('openai');
    await page.locator('#model-balanced').selectOption('gpt-4o-mini');
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.locator('app-message-box', { hasText: 'LLM configuration saved.' }).waitFor();
    assert.deepEqual(saves, [
      {
        provider: 'openai',
        model: 'gpt-4.1',
        base_url: '',
        tiers: { power: { provider: 'openai', model: 'gpt-4.1' }, balanced: { provider: 'openai', model: 'gpt-4o-mini' } },
        provider_keys: { openai: KEY },
      },
    ]);
    assert.equal(await page.locator('[data-testid="masked-power"]').innerText(), MASKED);

    // After a reload the page holds the masked keys only: the clear key is nowhere in it.
    await visit(page, suite.wexo.origin, '/wexo-settings/llm', '[data-testid="masked-balanced"]');
    assert.equal(await page.locator('[data-testid="masked-power"]').innerText(), MASKED);
    assert.equal(await page.locator('[data-testid="masked-balanced"]').innerText(), MASKED);
    assert.equal((await page.content()).includes(KEY), false);
    const stored = await answer(page, 'load_llm_config', {});
    assert.deepEqual(stored.tiers.balanced, { provider: 'openai', model: 'gpt-4o-mini' });
    // A stored key is fetched from the vault to test it.
    await page.getByRole('button', { name: 'Test connection' }).first().click();
    await page.locator('.test-result.ok').first().waitFor();
    await screenshotStates(page, 'settings-llm', THREE_WINDOWS);

    // The chat: a question about the imported ledger goes to `teller_chat` and renders as Markdown.
    await importSample(page);
    // An all-time report, so that the answer does not depend on today's date.
    const question = 'Show my largest transactions of all time';
    const expected = await answer(page, 'teller_chat', { query: question });
    await visit(page, suite.wexo.origin, '/wexo-chat', 'app-wexo-chat .composer textarea:not([disabled])');
    assert.equal(await page.locator('.provider-card').count(), 0, 'a configured provider takes the card away');
    await page.locator('.composer textarea').fill(question);
    await page.keyboard.press('Enter');
    const card = page.locator('.answer-card');
    await card.waitFor();
    assert.equal(squash(await page.locator('.user-bubble').innerText()), question);
    const firstLine = expected.answer.split('\n').find((line) => line.replace(/[#*|\-\s]/g, '') !== '');
    const words = firstLine.replace(/[#*|]/g, ' ').trim().split(/\s+/).slice(0, 3).join(' ');
    assert.ok(squash(await card.innerText()).includes(words), `the answer card shows "${words}"`);
    assert.equal((await card.innerText()).includes('**'), false, 'the answer is rendered, not shown as Markdown source');
    assert.match(expected.answer, /\*\*|^#|^\|/m, 'the report is Markdown');
    // Each kind of Markdown the report uses becomes its element.
    const marks = [
      { source: /\*\*[^*]+\*\*/, element: 'strong' },
      { source: /^#{1,6} /m, element: 'h1, h2, h3, h4, h5, h6' },
      { source: /^\s*[-*] /m, element: 'li' },
      { source: /^\|.*\|\s*$/m, element: 'table' },
    ];
    for (const mark of marks) {
      if (mark.source.test(expected.answer)) {
        assert.ok((await card.locator(mark.element).count()) > 0, `${mark.element} for ${JSON.stringify(expected.answer)}`);
      }
    }
    await screenshotStates(page, 'chat-answer', THREE_WINDOWS);
  });

  it('keeps the chosen theme across a reload', async () => {
    const { page } = await suite.signedIn();
    await visit(page, suite.wexo.origin, '/wexo-settings/appearance', 'app-theme-tiles');
    await page.getByRole('radio', { name: 'Dark' }).click();
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
    await page.reload();
    await page.waitForSelector('app-theme-tiles');
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
    assert.equal(await page.getByRole('radio', { name: 'Dark' }).getAttribute('aria-checked'), 'true');
    assert.equal(await page.evaluate(() => localStorage.getItem('wexo_theme_mode')), 'dark');
    await page.getByRole('radio', { name: 'Light' }).click();
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), false);
  });

  it('shows the other settings, account, identity, skills and templates screens', async () => {
    const { page } = await suite.signedIn();
    const screens = [
      { path: '/wexo-settings/appearance', ready: 'app-appearance-section', name: 'settings-appearance' },
      { path: '/wexo-settings/security', ready: 'app-security-section input', name: 'settings-security' },
      { path: '/wexo-settings/relay', ready: 'app-relay-section', name: 'settings-relay' },
      { path: '/wexo-settings/firewall', ready: 'app-firewall-section app-message-box', name: 'settings-firewall' },
      { path: '/wexo-settings/help', ready: 'app-help-section .log-dir', name: 'settings-help' },
      { path: '/wexo-settings/account', ready: 'app-wexo-account .who-name', name: 'account' },
      { path: '/wexo-settings/my-info', ready: 'app-my-info .form-grid', name: 'my-info' },
      { path: '/wexo-skills', ready: 'app-skills-catalog .row', name: 'skills' },
      { path: '/wexo-use-cases', ready: 'app-use-cases .card', name: 'templates' },
    ];
    for (const screen of screens) {
      await visit(page, suite.wexo.origin, screen.path, screen.ready);
      await screenshotStates(page, screen.name, THREE_WINDOWS);
    }
    // The logs folder as a person reads it, the home folder as "~".
    await visit(page, suite.wexo.origin, '/wexo-settings/help', 'app-help-section .log-dir');
    assert.equal(squash(await page.locator('app-help-section .log-dir').innerText()), '~/.wexo/logs');

    // A phone's window shows the settings' sections as a row of tabs, and each opens.
    await page.setViewportSize({ width: 390, height: 844 });
    const tabs = page.locator('app-settings-nav a.entry');
    assert.deepEqual(await texts(tabs), ['Account', 'LLM Providers', 'Device Pairing']);
    assert.ok(await tabs.first().isVisible(), 'the sections can be reached below 900 px');
    await page.locator('app-settings-nav a.entry', { hasText: 'Device Pairing' }).click();
    await page.waitForSelector('app-relay-section');
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'no sideways scrolling');
    await page.setViewportSize({ width: 1440, height: 900 });

    // The firewall has no native side here: its load is refused and said so.
    await visit(page, suite.wexo.origin, '/wexo-settings/firewall', 'app-firewall-section app-message-box');
    assert.equal(squash(await page.locator('app-firewall-section app-message-box').innerText()), 'Failed to load firewall config.');

    // The account screen shows the signed-in account.
    await visit(page, suite.wexo.origin, '/wexo-settings/account', 'app-wexo-account .who-name');
    assert.equal(squash(await page.locator('.who-email').innerText()), ADA.email);

    // Identity & Data: a saved profile comes back from the vault, read-only.
    await visit(page, suite.wexo.origin, '/wexo-settings/my-info', 'app-my-info .form-grid');
    await page.locator('#profile-first_name').fill('ada');
    await page.locator('#profile-phone').fill('555.123.4567');
    await page.getByRole('button', { name: 'Save Profile' }).click();
    await page.locator('app-my-info app-message-box', { hasText: 'Profile saved and encrypted in vault.' }).waitFor();
    const stored = await answer(page, 'vault_get', { field_path: 'user_profile' });
    assert.deepEqual(JSON.parse(stored.value), { first_name: 'Ada', phone: '(555) 123-4567' });
    await visit(page, suite.wexo.origin, '/wexo-settings/my-info', 'app-my-info .facts');
    assert.match(squash(await page.locator('.facts').innerText()), /Name Ada Phone \(555\) 123-4567/);
    await page.getByRole('button', { name: 'Add Information' }).click();
    await page.locator('#info-type').selectOption('card');
    await screenshotStates(page, 'my-info-dialog', THREE_WINDOWS);

    // Skills and templates lead into the chat with their request.
    await visit(page, suite.wexo.origin, '/wexo-skills?q=email', 'app-skills-catalog .row');
    assert.equal(squash(await page.locator('.count-line').innerText()), '2 skills');
    await page.locator('.row', { hasText: 'Email Triage' }).click();
    await screenshotStates(page, 'skills-detail', THREE_WINDOWS);
    await visit(page, suite.wexo.origin, '/wexo-use-cases', 'app-use-cases .card');
    await page.locator('.card', { hasText: 'Weekend Spending' }).getByRole('button', { name: 'Use' }).click();
    await page.waitForURL(/\/wexo-chat\?prompt=/);
    await page.waitForFunction(() => document.querySelector('app-wexo-chat textarea')?.value === 'How much did I spend this past weekend?');
  });
});
