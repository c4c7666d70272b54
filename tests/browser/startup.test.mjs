// The page's start-up in the real program: the overlay with its steps, its
// error card and Retry, the window title, the theme at start, and what
// start-up asks of the host.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, it } from 'node:test';

import { screenshotDir } from './screenshots.mjs';
import { bridgeInvoke, wexoSuite } from './suite.mjs';

const STEP_LABELS = ['Starting backend', 'Installing agent engine', 'Connecting to agent', 'Checking connections', 'Checking account'];
const TIMEOUT_ERROR =
  'Wexo could not reach the local backend API. In dev mode, start the full stack with `npm run wexo` or run `npm run wexo:backend` separately.';

/** The page's own time-out before it shows the error card, and some room. */
const ERROR_CARD_WAIT_MS = 25_000;
/** Start-up includes the sign-in check, which waits up to 10 s for the host's readiness event. */
const START_WAIT_MS = 30_000;

/** The overlay is centred in the window, so it is pictured at a tablet's width too. */
const WINDOWS = {
  wide: { width: 1440, height: 900 },
  narrow: { width: 800, height: 900 },
  phone: { width: 390, height: 844 },
};

/**
 * Pictures of the overlay as it is now, `startup-<name>-<theme>-<window>.png`
 * in both themes (switched as the pre-boot script sets them) at every window
 * size; the page is left light and wide.
 */
async function screenshots(page, name) {
  await mkdir(screenshotDir, { recursive: true });
  for (const theme of ['light', 'dark']) {
    await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), theme === 'dark');
    for (const [size, viewport] of Object.entries(WINDOWS)) {
      await page.setViewportSize(viewport);
      const path = join(screenshotDir, `startup-${name}-${theme}-${size}.png`);
      await page.screenshot({ path, animations: 'disabled' });
    }
  }
  await page.evaluate(() => document.documentElement.classList.remove('dark'));
  await page.setViewportSize(WINDOWS.wide);
}

/**
 * Runs in the page before its scripts: records every change of the root
 * element's class, the overlay's text whenever it changes, and the commands
 * the page sends, so that a test can look at what happened before it looked.
 */
function recordStartup(stored) {
  localStorage.clear();
  for (const [key, value] of Object.entries(stored ?? {})) localStorage.setItem(key, value);
  window.__rootClassChanges = [];
  window.__overlayTexts = [];
  new MutationObserver((records) => {
    for (const r of records) {
      if (r.type === 'attributes' && r.target === document.documentElement) {
        window.__rootClassChanges.push(document.documentElement.className);
      }
    }
    const overlay = document.querySelector('app-startup-overlay');
    const text = overlay?.textContent.replace(/\s+/g, ' ').trim();
    if (text && window.__overlayTexts.at(-1) !== text) window.__overlayTexts.push(text);
  }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['class'] });
}

/** The commands that the page sent to the host, in order. */
function sentCommands(context) {
  const sent = [];
  context.on('request', (request) => {
    if (request.url().endsWith('/__ipc/invoke')) sent.push(request.postDataJSON());
  });
  return sent;
}

/** Holds the host's answer to `cmd` until `release()` is called. */
async function holdCommand(context, cmd) {
  let release;
  const released = new Promise((resolve) => (release = resolve));
  await context.route('**/__ipc/invoke', async (route) => {
    if (route.request().postDataJSON()?.cmd === cmd) await released;
    await route.continue();
  });
  return release;
}

function overlayGone(page) {
  return page.waitForSelector('app-startup-overlay', { state: 'detached', timeout: START_WAIT_MS });
}

describe('start-up', () => {
  const suite = wexoSuite({ checkPolicy: true });

  it('covers the window with the steps, then clears onto "/login" for a signed-out user', async () => {
    const opened = await suite.open({ init: recordStartup, initArg: {} });
    const { page } = opened;
    await overlayGone(page);

    const texts = await page.evaluate(() => window.__overlayTexts);
    assert.ok(texts.length > 0, 'the overlay showed');
    for (const label of STEP_LABELS) assert.match(texts[0], new RegExp(label), label);
    assert.match(texts[0], /^Wexo/);
    assert.ok(texts.some((t) => /Checking account/.test(t)), 'the sign-in check showed');
    assert.ok(!texts.some((t) => /Retry/.test(t)), 'no error card');

    // No account server: the sign-in check ends signed out, and the guard
    // sends the page to the sign-in screen in the overlay's place.
    await page.waitForURL(`${suite.wexo.origin}/login`);
    await page.waitForSelector('app-root app-wexo-login');
  });

  it('titles the window "Wexo v1.3.0"', async () => {
    const opened = await suite.open();
    await opened.page.waitForFunction(async () => (await window.__wexoBridge.invoke('plugin:window|title')) === 'Wexo v1.3.0');
    assert.deepEqual(await bridgeInvoke(opened.page, 'plugin:window|title'), { resolved: 'Wexo v1.3.0' });
  });

  it('reports the start, tries the cloud backup, and does not look for updates in the shell', async () => {
    const context = await suite.browser.newContext();
    try {
      const sent = sentCommands(context);
      const page = await context.newPage();
      await page.goto(suite.wexo.url);
      await overlayGone(page);
      const names = sent.map((c) => c.cmd);

      const report = sent.find((c) => c.cmd === 'telemetry_track_app_ready');
      assert.ok(report, 'the app-ready report was sent');
      assert.deepEqual(Object.keys(report.args).sort(), ['activeConnections', 'displayBucket', 'llmProvider', 'startupMs', 'systemTheme']);
      assert.equal(report.args.systemTheme, 'light');
      assert.equal(report.args.llmProvider, 'none');
      assert.equal(report.args.activeConnections, 0);

      // This host has no vault-sync commands: the bootstrap stops at the
      // refused first one, and start-up goes on.
      assert.ok(names.includes('vault_ensure_key'));
      assert.ok(names.indexOf('vault_ensure_key') < names.indexOf('cloud_account_status'));
      assert.ok(names.includes('plugin:deep-link|get_current'));
      assert.ok(!names.some((n) => n.startsWith('plugin:updater|')), `no update check at 127.0.0.1: ${names}`);
      // The bridge answers the connections check itself.
      assert.ok(!names.includes('connections_status'));
    } finally {
      await context.close();
    }
  });

  describe('theme at start', () => {
    const cases = [
      { name: 'stored "dark" gives the dark class', stored: { wexo_theme_mode: 'dark' }, scheme: 'light', dark: true, changes: ['dark'] },
      { name: 'nothing stored is light and never flips', stored: {}, scheme: 'dark', dark: false, changes: [] },
      { name: 'stored "light" is light', stored: { wexo_theme_mode: 'light' }, scheme: 'dark', dark: false, changes: [] },
    ];
    for (const c of cases) {
      it(c.name, async () => {
        const opened = await suite.open({ init: recordStartup, initArg: c.stored, colorScheme: c.scheme });
        const { page } = opened;
        await overlayGone(page);
        assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), c.dark, c.name);
        // The pre-boot script and the theme service agree: the class never flips.
        assert.deepEqual(await page.evaluate(() => window.__rootClassChanges), c.changes, c.name);
      });
    }
  });

  it('shows the steps while the sign-in check runs', async () => {
    const context = await suite.browser.newContext();
    try {
      await context.addInitScript(recordStartup, {});
      const release = await holdCommand(context, 'cloud_account_status');
      const page = await context.newPage();
      await page.goto(suite.wexo.url);
      await page.waitForFunction(
        () => document.querySelector('app-startup-overlay li:last-child')?.getAttribute('data-status') === 'active',
        null,
        { timeout: START_WAIT_MS },
      );
      const statuses = await page.$$eval('app-startup-overlay li', (rows) => rows.map((r) => r.dataset.status));
      assert.deepEqual(statuses, ['done', 'done', 'done', 'done', 'active']);
      await screenshots(page, 'steps');
      release();
      await overlayGone(page);
    } finally {
      await context.close();
    }
  });

  it('shows the error card after 15 s without a connection, and Retry then finishes', async () => {
    const context = await suite.browser.newContext();
    try {
      // No health answer reaches the page: its probe never succeeds.
      let healthBlocked = true;
      await context.route('**/api/health', (route) => (healthBlocked ? route.abort() : route.continue()));
      const page = await context.newPage();
      await page.goto(suite.wexo.url);
      const card = page.locator('app-startup-overlay .error-card');
      await card.waitFor({ timeout: ERROR_CARD_WAIT_MS });
      assert.equal((await card.locator('.error-text').textContent()).trim(), TIMEOUT_ERROR);
      assert.equal((await card.getByRole('button').textContent()).trim(), 'Retry');

      await screenshots(page, 'error');

      // Retry while the probe still fails: the steps show the connection being tried again. Unblocked before
      // the click, the probe that keeps running could finish start-up first and take the button away.
      await card.getByRole('button', { name: 'Retry' }).click();
      await page.waitForFunction(
        () => [...document.querySelectorAll('app-startup-overlay li')].map((row) => row.dataset.status).join() ===
          'done,done,active,pending,pending',
        null,
        { timeout: START_WAIT_MS },
      );
      healthBlocked = false;
      await overlayGone(page);
    } finally {
      await context.close();
    }
  });
});
