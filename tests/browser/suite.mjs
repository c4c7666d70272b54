// What every browser test file shares: one running Wexo and one browser per
// suite, a fresh page per test, and the checks that hold for every page.
import assert from 'node:assert/strict';
import { after, afterEach, before } from 'node:test';
import { isDeepStrictEqual } from 'node:util';

import { foreignRequests, launchBrowser, openWexo } from './browser.mjs';
import { startWexo } from './wexo.mjs';

/**
 * Call inside a describe block. Starts Wexo and the browser before its tests
 * and stops them after. After every test, the page that `suite.open()` gave
 * must have sent no request beyond the page's origin and thrown nothing and,
 * with `checkPolicy`, broken none of its content-security policy. `prepare`
 * goes to startWexo, and so do `portRanges` and `args`, the extra command-line
 * arguments or a function that gives them when Wexo starts (after the hooks
 * registered before this call, such as one that starts an account server).
 */
export function wexoSuite({ checkPolicy = false, prepare, args = [], portRanges = [] } = {}) {
  const suite = {
    wexo: undefined,
    browser: undefined,
    opened: undefined,
    /** A fresh page of Wexo (see openWexo for the options). */
    async open(options) {
      suite.opened = await openWexo(suite.browser, suite.wexo, options);
      return suite.opened;
    },
  };

  before(async () => {
    suite.wexo = await startWexo({ prepare, portRanges, args: typeof args === 'function' ? args() : args });
    suite.browser = await launchBrowser();
  });

  after(async () => {
    await suite.browser?.close();
    await suite.wexo?.stop();
  });

  afterEach(async () => {
    const opened = suite.opened;
    if (!opened) return;
    suite.opened = undefined;
    assert.deepEqual(foreignRequests(opened.requests, suite.wexo.origin), [], 'no request leaves the page origin');
    assert.deepEqual(opened.pageErrors, [], 'the page throws nothing');
    if (checkPolicy) assert.deepEqual(await opened.violations(), [], 'the page breaks none of its policy');
    await opened.close();
  });

  return suite;
}

/** `text` with its runs of white space made one blank, trimmed. */
export const squash = (text) => text.replace(/\s+/g, ' ').trim();

/** The inner texts of every element `locator` finds, squashed. */
export const texts = async (locator) => (await locator.allInnerTexts()).map(squash);

/**
 * Waits until `read()` gives `expected`: for what redraws after the click or
 * input that changed it. Fails with the last value read once `timeoutMs` has
 * passed.
 */
export async function settled(read, expected, { timeoutMs = 5_000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let shown = await read();
  while (!isDeepStrictEqual(shown, expected) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    shown = await read();
  }
  assert.deepEqual(shown, expected);
}

/** Waits until the texts of `locator`, each passed through `map`, are `expected`. */
export const settledTexts = (locator, expected, { map = (text) => text, timeoutMs } = {}) =>
  settled(async () => (await texts(locator)).map(map), expected, { timeoutMs });

/** Waits until the form field `locator` holds `expected`. */
export const settledValue = (locator, expected, options) => settled(() => locator.inputValue(), expected, options);

/** Invokes a command through the page's bridge; gives how its promise settled. */
export function bridgeInvoke(page, cmd, args = {}) {
  return page.evaluate(
    ([cmd, args]) =>
      window.__wexoBridge.invoke(cmd, args).then(
        (value) => ({ resolved: value }),
        (reason) => ({ rejected: reason, kind: typeof reason }),
      ),
    [cmd, args],
  );
}

/** The command's answer through the bridge; fails the test with its refusal if it rejected. */
export async function answer(page, cmd, args) {
  const settled = await bridgeInvoke(page, cmd, args);
  assert.ok('resolved' in settled, `${cmd} rejected: ${JSON.stringify(settled.rejected)}`);
  return settled.resolved;
}

/**
 * Watches the page's commands; `settled(ms)` resolves once none has been
 * waiting for its answer for `ms` milliseconds (and fails after `limitMs`).
 */
export function trackInvokes(page) {
  let open = 0;
  let lastChange = Date.now();
  const isInvoke = (request) => new URL(request.url()).pathname === '/__ipc/invoke';
  const settle = (request) => {
    if (!isInvoke(request)) return;
    open -= 1;
    lastChange = Date.now();
  };
  page.on('request', (request) => {
    if (!isInvoke(request)) return;
    open += 1;
    lastChange = Date.now();
  });
  page.on('requestfinished', settle);
  page.on('requestfailed', settle);
  return {
    async settled(ms, limitMs = 180_000) {
      const started = Date.now();
      while (open > 0 || Date.now() - lastChange < ms) {
        assert.ok(Date.now() - started < limitMs, `the page's commands still run after ${limitMs} ms`);
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    },
  };
}
