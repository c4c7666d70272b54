// A signed-in user for tests of the screens inside the layout: one account
// registered and verified on the test's own account server through the
// bridge, which keeps the session in the program for every later page.
import assert from 'node:assert/strict';

import { waitForApp } from './browser.mjs';
import { bridgeInvoke } from './suite.mjs';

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
