// The sign-in screens against the real program and Wexo's own account
// server: registration with the code the server prints, the layout after
// sign-in, a session that survives a reload, sign-out, a refused password,
// an unverified account, and a password reset. One server and one Wexo
// serve the whole file, so the tests run in order and share their accounts.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startAccountServer } from './account-server.mjs';
import { waitForApp } from './browser.mjs';
import { installOpenerStub, nextOpened } from './opener-stub.mjs';
import { SIGN_IN_PORTS } from './port-range-lock.mjs';
import { screenshotStates } from './screenshots.mjs';
import { bridgeInvoke, wexoSuite } from './suite.mjs';

const ADA = { name: 'Ada Lovelace', email: 'ada@example.com', password: 'Analytical-Engine-1843' };
const NEW_PASSWORD = 'Difference-Engine-1822';
/** Each page load runs the start-up, which ends with the sign-in check. */
const LOAD_WAIT_MS = 20_000;

/** The visible sidebar links in their order, then the one set apart. */
const SIDEBAR_ITEMS = [
  'Dashboard',
  'Accounts',
  'Transactions',
  'Reports',
  'Budget Planner',
  'Schedules',
  'Smart Insights',
  'Bills Calendar',
  'Goals',
  'Financial Planner',
  'Ask Wexo',
];

/** True at the verification screen for `email`, however the router encodes the address. */
function isVerifyScreenFor(url, email) {
  return url.pathname === '/verify-email' && url.searchParams.get('email') === email;
}

describe('sign-in screens', () => {
  const cloud = { server: undefined };
  before(async () => {
    cloud.server = await startAccountServer();
  });
  after(async () => {
    await cloud.server?.stop();
  });
  const opener = { stub: undefined };
  const suite = wexoSuite({
    args: () => ['--cloud', cloud.server.url],
    // The Google sign-in binds a port of the sign-in's callback range until Wexo ends.
    portRanges: [SIGN_IN_PORTS],
    prepare: async (home) => {
      opener.stub = await installOpenerStub(home);
      return opener.stub.env;
    },
  });

  const at = (path) => `${suite.wexo.origin}${path}`;

  /** A fresh page, sent to "/login" by the guard since nobody is signed in. */
  async function openSignedOut() {
    const opened = await suite.open();
    opened.page.setDefaultTimeout(LOAD_WAIT_MS);
    await opened.page.setViewportSize({ width: 1440, height: 900 });
    await opened.page.waitForURL(at('/login'));
    await opened.page.waitForSelector('app-wexo-login h1');
    return opened;
  }

  async function expectLayout(page) {
    await page.waitForURL(at('/wexo-dashboard'));
    await page.waitForSelector('app-layout app-sidebar nav');
    const items = await page.locator('app-sidebar nav a').allInnerTexts();
    assert.deepEqual(
      items.map((text) => text.trim()),
      SIDEBAR_ITEMS,
      'the visible sidebar items, in order',
    );
    const settings = page.locator('app-sidebar a', { hasText: 'Settings' });
    assert.equal(await settings.count(), 1);
    assert.equal(await page.locator('app-sidebar nav a', { hasText: 'Settings' }).count(), 0, 'Settings stands apart');
  }

  /** Signs out as the account screen will, then reloads "/": the guard sends the page to "/login". */
  async function signOut(page) {
    assert.deepEqual(await bridgeInvoke(page, 'cloud_logout'), { resolved: { ok: true } });
    await page.goto(at('/'));
    await waitForApp(page);
    await page.waitForURL(at('/login'));
  }

  it('registers, verifies with the printed code, lands in the layout, stays signed in and signs out', async () => {
    const { page } = await openSignedOut();
    assert.equal(await page.title(), 'Sign In | Wexo App');
    assert.equal((await page.textContent('app-wexo-login h1')).trim(), 'Sign In');
    await screenshotStates(page, 'login');

    await page.getByRole('button', { name: 'Sign Up', exact: true }).click();
    // The form changes on the page's next render, which a busy machine delays.
    await page.locator('app-wexo-login h1', { hasText: 'Create Account' }).waitFor();
    await page.locator('#register-name').fill(ADA.name);
    await page.locator('#register-email').fill('ada@example');
    await page.locator('#register-password').fill('abc');
    await page.getByText('Please enter a valid email address.').waitFor();
    assert.deepEqual(
      (await page.locator('app-password-checklist li').allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim()),
      ['\u25CB At least 8 characters', '\u25CB An uppercase letter', '\u2713 A lowercase letter', '\u25CB A digit', '\u25CB A special character'],
    );
    await screenshotStates(page, 'register');

    await page.locator('#register-email').fill(ADA.email);
    await page.locator('#register-password').fill(ADA.password);
    await page.getByRole('button', { name: 'Create Account', exact: true }).click();

    await page.waitForURL((url) => isVerifyScreenFor(url, ADA.email));
    assert.equal(await page.title(), 'Verify Email | Wexo App');
    // Wexo's own account server prints its codes: the screen says where, not "check your email".
    await page.getByRole('heading', { name: 'Find your code', exact: true }).waitFor();
    const verifyText = await page.textContent('app-wexo-verify-email');
    assert.match(verifyText, new RegExp(`printed an 8-digit verification code for ${ADA.email} in the terminal where it runs`));
    assert.doesNotMatch(verifyText, /spam folder/);
    const countdown = await page.locator('.countdown').textContent();
    const left = Number(countdown.match(/^Resend available in (\d+)s$/)?.[1]);
    assert.ok(left > 50 && left <= 60, `the countdown starts from 60 s: ${countdown}`);
    assert.equal(await page.getByRole('button', { name: 'Resend code', exact: true }).count(), 0);
    const verify = page.getByRole('button', { name: 'Verify email', exact: true });
    assert.equal(await verify.isDisabled(), true);
    await screenshotStates(page, 'verify-email');

    const code = await cloud.server.nextCode(ADA.email);
    await page.locator('#verify-code').fill(code);
    assert.equal(await verify.isEnabled(), true);
    await verify.click();
    await expectLayout(page);
    await screenshotStates(page, 'layout');

    await page.reload();
    await waitForApp(page);
    await expectLayout(page);

    await signOut(page);
    assert.equal(await page.title(), 'Sign In | Wexo App');
  });

  it('shows the server\u2019s refusal of a wrong password under the form', async () => {
    const { page } = await openSignedOut();
    await page.locator('#login-email').fill(ADA.email);
    await page.locator('#login-password').fill('not the password');
    await page.getByRole('button', { name: 'Sign In', exact: true }).click();
    // The server's refusal is "INVALID_CREDENTIALS: ..."; the form shows the text after the code.
    const alert = page.getByRole('alert').filter({ hasText: 'The e-mail address or password is incorrect.' });
    await alert.waitFor();
    assert.equal((await alert.textContent()).trim(), 'The e-mail address or password is incorrect.');
    assert.equal(page.url(), at('/login'));
    assert.equal(await page.locator('#login-email').inputValue(), ADA.email, 'the form keeps what was typed');
  });

  it('opens the verification screen when an unverified account signs in', async () => {
    const { page } = await openSignedOut();
    const bob = { email: 'bob@example.com', password: 'Babbage-Cabbage-42' };
    const registered = await bridgeInvoke(page, 'cloud_register', { ...bob, display_name: 'Bob' });
    assert.deepEqual(registered, { resolved: { code_delivery: 'terminal', email: bob.email, status: 'verification_required' } });

    await page.locator('#login-email').fill(bob.email);
    await page.locator('#login-password').fill(bob.password);
    await page.getByRole('button', { name: 'Sign In', exact: true }).click();
    await page.waitForURL((url) => isVerifyScreenFor(url, bob.email), { timeout: 15_000 });
    assert.equal(await page.getByRole('alert').count(), 0, 'no error text');
  });

  it('resets a forgotten password with the printed code and signs in with the new one', async () => {
    const { page } = await openSignedOut();
    await page.getByRole('link', { name: 'Forgot password?', exact: true }).click();
    await page.waitForURL(at('/forgot-password'));
    assert.equal(await page.title(), 'Forgot Password | Wexo App');
    const send = page.getByRole('button', { name: 'Send reset code', exact: true });
    assert.equal(await send.isDisabled(), true);
    await page.locator('#reset-email').fill(ADA.email);
    await screenshotStates(page, 'reset-request');
    await send.click();

    await page.getByRole('heading', { name: 'Check your email', exact: true }).waitFor();
    const code = await cloud.server.nextCode(ADA.email);
    await page.locator('#reset-code').fill(code);
    await page.locator('#reset-password').fill(NEW_PASSWORD);
    await screenshotStates(page, 'reset-code');
    await page.getByRole('button', { name: 'Reset password', exact: true }).click();

    await page.getByRole('heading', { name: 'Password reset', exact: true }).waitFor();
    await screenshotStates(page, 'reset-done');
    await page.getByRole('button', { name: 'Back to sign in', exact: true }).click();
    await page.waitForURL(at('/login'));

    await page.locator('#login-email').fill(ADA.email);
    await page.locator('#login-password').fill(NEW_PASSWORD);
    await page.getByRole('button', { name: 'Sign In', exact: true }).click();
    await expectLayout(page);
    await signOut(page);
  });

  it('signs in with Google through the account server\u2019s browser sign-in', async () => {
    const { page } = await openSignedOut();
    await page.getByRole('button', { name: 'Sign in with Google', exact: true }).click();
    await page.getByText('Waiting for authentication in your browser...').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Sign in with Google', exact: true }).count(), 0);

    const address = new URL(await nextOpened(opener.stub));
    assert.equal(`${address.origin}${address.pathname}`, `${cloud.server.url}/auth/google`);
    assert.equal(address.searchParams.get('client'), 'desktop');

    const browserSignIn = await suite.browser.newPage();
    try {
      await browserSignIn.goto(address.href);
      await browserSignIn.getByLabel('E-mail address').fill(ADA.email);
      await browserSignIn.getByLabel('Password').fill(NEW_PASSWORD);
      await browserSignIn.getByRole('button', { name: 'Sign in', exact: true }).click();
      await browserSignIn.waitForURL(/^http:\/\/127\.0\.0\.1:\d+\/auth\/callback/);
    } finally {
      await browserSignIn.close();
    }

    await page.getByText('Signed in successfully!').waitFor();
    await expectLayout(page);
    await signOut(page);
  });

  it('shows the not-found screen on the tokens of the page', async () => {
    const { page } = await suite.open();
    page.setDefaultTimeout(LOAD_WAIT_MS);
    await page.goto(at('/wexo-nowhere'));
    await waitForApp(page);
    await page.waitForSelector('app-not-found h1');
    await screenshotStates(page, 'not-found');
  });
});
