// A signed-in user for tests of the screens inside the layout: one account
// registered and verified on the test's own account server through the
// bridge, which keeps the session in the program for every later page.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';

import { startAccountServer } from './account-server.mjs';
import { waitForApp } from './browser.mjs';
import { WINDOWS } from './screenshots.mjs';
import { bridgeInvoke, wexoSuite } from './suite.mjs';

/** Each load runs the start-up, which ends with the sign-in check. */
export const LOAD_WAIT_MS = 20_000;

/**
 * Registers `user` ({name, email, password}) with the code the account
 * server prints and verifies it, so that the program holds a session.
 */
export async function signUp(page, accountServer, user) {
  await page.waitForFunction(() => window.__wexoBridge !== undefined);
  const registered = await bridgeInvoke(page, 'cloud_register', {
    email: user.email,
    password: user.password,
    display_name: user.name,
  });
  assert.ok('resolved' in registered, `cloud_register rejected: ${JSON.stringify(registered.rejected)}`);
  if (registered.resolved.status === 'verification_required') {
    const code = await accountServer.nextCode(user.email);
    const verified = await bridgeInvoke(page, 'cloud_verify_email', { email: user.email, code });
    assert.ok('resolved' in verified, `cloud_verify_email rejected: ${JSON.stringify(verified.rejected)}`);
  }
}

/** Loads `path` of the page and waits until `selector` shows, past the start-up and the guard. */
export async function visit(page, origin, path, selector) {
  page.setDefaultTimeout(LOAD_WAIT_MS);
  await page.goto(`${origin}${path}`);
  await waitForApp(page);
  await page.waitForSelector(selector);
}

/**
 * Call inside a describe block: a wexoSuite whose Wexo signs in to an account
 * server of the suite's own (`suite.cloud.server`), with two more ways to open
 * a page. `suite.signedIn(options)` gives a fresh wide page (openWexo's
 * options) signed in as `user`: the first one signs up and then runs
 * `setUp(page)`, such as importing the sample, once for the whole suite; the
 * program keeps the session for every later page. `suite.openAt(path,
 * selector, options)` does the same and then loads `path` until `selector`
 * shows. `prepare`, `checkPolicy` and `portRanges` go to wexoSuite; hooks registered before
 * this call (say, one starting a fake provider) run before Wexo starts.
 */
export function signedInSuite(user, { prepare, checkPolicy, setUp, portRanges } = {}) {
  const cloud = { server: undefined };
  before(async () => {
    cloud.server = await startAccountServer();
  });
  after(async () => {
    await cloud.server?.stop();
  });
  const suite = wexoSuite({ checkPolicy, prepare, portRanges, args: () => ['--cloud', cloud.server.url] });
  suite.cloud = cloud;

  let ready;
  suite.signedIn = async (options) => {
    const opened = await suite.open(options);
    await opened.page.setViewportSize(WINDOWS.wide);
    ready ??= (async () => {
      await signUp(opened.page, cloud.server, user);
      await setUp?.(opened.page);
    })();
    await ready;
    return opened;
  };
  suite.openAt = async (path, selector, options) => {
    const opened = await suite.signedIn(options);
    await visit(opened.page, suite.wexo.origin, path, selector);
    return opened;
  };
  return suite;
}
