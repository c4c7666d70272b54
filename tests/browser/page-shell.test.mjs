// The page shell, its policy, its theme pre-boot and the not-found screen,
// in the real program.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { waitForApp } from './browser.mjs';
import { wexoSuite } from './suite.mjs';

describe('page shell', () => {
  const suite = wexoSuite({ checkPolicy: false });

  it('boots from the printed address onto the page origin', async () => {
    const opened = await suite.open();
    const { page } = opened;
    // The token leaves the address; signed out, the guard then sends "/" on to "/login".
    await page.waitForURL(`${suite.wexo.origin}/login`);
    assert.match(suite.wexo.token, /\S/);

    const shell = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute('content'),
      base: document.querySelector('base')?.getAttribute('href'),
      icon: document.querySelector('link[rel="icon"]')?.getAttribute('href'),
      roots: document.querySelectorAll('app-root').length,
    }));
    assert.equal(shell.lang, 'en');
    assert.equal(shell.base, '/');
    assert.equal(shell.icon, 'images/favicon.ico');
    assert.equal(shell.roots, 1);
    assert.match(shell.policy, /connect-src 'self'/);
    assert.doesNotMatch(shell.policy, /unsafe-eval/);
    assert.doesNotMatch(shell.policy, /script-src[^;]*'unsafe-inline'/);

    assert.deepEqual(await opened.violations(), [], 'the policy admits everything the page loads');
  });

  it('shows the not-found screen with its title at an unknown address', async () => {
    const opened = await suite.open();
    const { page } = opened;
    const response = await page.goto(`${suite.wexo.origin}/no-such-page`);
    assert.equal(response.status(), 200);
    assert.match(response.headers()['content-type'], /^text\/html/);
    await waitForApp(page);

    await page.waitForSelector('app-not-found h1');
    assert.equal(await page.title(), 'Not Found | Wexo App');
    assert.equal((await page.textContent('app-not-found h1')).trim(), 'ERROR');
    assert.match(await page.textContent('app-not-found'), /We can\u2019t seem to find the page you are looking for!/);
    assert.match(await page.textContent('app-not-found'), new RegExp(`\u00a9 ${new Date().getFullYear()}`));

    const home = page.getByRole('link', { name: 'Back to Home Page' });
    assert.equal(await home.getAttribute('href'), '/');
    assert.deepEqual(await opened.violations(), []);
  });

  it('boots when opened directly at a nested address', async () => {
    // Files resolve against the origin's root, so a reload deep inside the
    // page still loads the page's scripts rather than the shell in their place.
    const opened = await suite.open();
    const { page } = opened;
    await page.goto(`${suite.wexo.origin}/wexo-nowhere/history`);
    await page.waitForSelector('app-not-found h1');
    assert.equal(await page.title(), 'Not Found | Wexo App');
  });

  it('shows the not-found screen for an unknown address that begins with "wexo-"', async () => {
    const opened = await suite.open();
    const { page } = opened;
    await page.goto(`${suite.wexo.origin}/wexo-nowhere`);
    await page.waitForSelector('app-not-found h1');
    assert.equal(await page.title(), 'Not Found | Wexo App');
  });

  it('refuses the page without the session cookie', async () => {
    const context = await suite.browser.newContext();
    try {
      const page = await context.newPage();
      const response = await page.goto(`${suite.wexo.origin}/`);
      assert.ok(response.status() >= 400, `status ${response.status()}`);
      assert.equal(await page.locator('app-root').count(), 0);
    } finally {
      await context.close();
    }
  });

  it("blocks a fetch to another loopback port by the page's policy", async () => {
    const opened = await suite.open();
    const outcome = await opened.page.evaluate(() =>
      fetch('http://127.0.0.1:7878/api/health').then(
        () => 'answered',
        () => 'blocked',
      ),
    );
    assert.equal(outcome, 'blocked');
    const violations = await opened.violations();
    assert.equal(violations.length, 1);
    assert.equal(violations[0].directive, 'connect-src');
    assert.match(violations[0].blocked, /^http:\/\/127\.0\.0\.1:7878/);
  });

  describe('theme pre-boot', () => {
    const themeCases = [
      { name: 'nothing stored starts light, also under a dark preference', stored: {}, scheme: 'dark', dark: false },
      { name: '"dark" starts dark', stored: { wexo_theme_mode: 'dark' }, scheme: 'light', dark: true },
      { name: '"light" starts light', stored: { wexo_theme_mode: 'light' }, scheme: 'dark', dark: false },
      { name: '"system" follows a dark preference', stored: { wexo_theme_mode: 'system' }, scheme: 'dark', dark: true },
      { name: '"system" follows a light preference', stored: { wexo_theme_mode: 'system' }, scheme: 'light', dark: false },
      { name: 'the older "theme" key is read as a fallback', stored: { theme: 'light' }, scheme: 'dark', dark: false },
      { name: '"wexo_theme_mode" wins over "theme"', stored: { wexo_theme_mode: 'dark', theme: 'light' }, scheme: 'light', dark: true },
    ];

    for (const c of themeCases) {
      it(c.name, async () => {
        const opened = await suite.open({
          colorScheme: c.scheme,
          init: (stored) => {
            localStorage.clear();
            for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
          },
          initArg: c.stored,
        });
        const { page } = opened;
        await page.goto(`${suite.wexo.origin}/no-such-page`);
        await page.waitForSelector('app-not-found h1');
        assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), c.dark, c.name);

        const shown = await page.evaluate(() =>
          [...document.querySelectorAll('app-not-found main img')]
            .filter((img) => getComputedStyle(img).display !== 'none')
            .map((img) => img.getAttribute('src')),
        );
        assert.deepEqual(shown, [c.dark ? 'images/error/404-dark.svg' : 'images/error/404.svg'], c.name);
        assert.deepEqual(await opened.violations(), [], c.name);
      });
    }
  });
});
