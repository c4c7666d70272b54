// The Banks screen and the bank setup dialog against the fake bank, signed in
// to Wexo's own account server: the provider's institution list (kept in the
// data folder as the program caches it), search, sort and progressive
// rendering; then a person links the fake bank from its card through the
// dialog's three steps, with the certificate zip picked in the page's file
// picker and the connect page answered by the stub connect script; and
// removes it again after confirming.
import assert from 'node:assert/strict';
import { mkdir, rename, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startAccountServer } from './account-server.mjs';
import { waitForApp } from './browser.mjs';
import { fakeBankForSuite } from './fake-bank.mjs';
import { nextOpened } from './opener-stub.mjs';
import { screenshotDir, screenshotStates } from './screenshots.mjs';
import { answer, wexoSuite } from './suite.mjs';

const USER = { email: 'banker@example.com', password: 'Ledger-Lines-2026', display_name: 'Banker' };
const LOAD_WAIT_MS = 20_000;

/** 130 banks after the two category names are dropped: four popular ones, the fake bank, and filler. */
function institutionList() {
  const list = [
    { id: 'wells_fargo', name: 'Wells Fargo' },
    { id: 'chase', name: 'Chase' },
    { id: 'bank_of_america', name: 'Bank of America' },
    { id: 'bmo', name: 'BMO' },
    { id: 'browser_bank', name: 'Browser Bank' },
    { id: 'banks', name: ' Banks ' },
    { id: 'credit_union', name: 'credit union' },
  ];
  for (let n = 1; list.length < 132; n++) list.push({ id: `town_${n}`, name: `Town Savings ${String(n).padStart(3, '0')}` });
  return list;
}

/** Writes the institution list where the program caches it, so that no request to the provider is needed. */
async function cacheInstitutions(home) {
  const dir = join(home, '.wexo');
  await mkdir(dir, { recursive: true, mode: 0o700 });
  const institutions = institutionList();
  await writeFile(
    join(dir, 'teller_institutions.json'),
    JSON.stringify({ cached_at: new Date().toISOString(), count: institutions.length, institutions }),
  );
}

/** The same states at a mid-sized window (820 wide), light and dark. */
async function screenshotMid(page, name) {
  const viewport = page.viewportSize();
  for (const dark of [false, true]) {
    await page.evaluate((on) => document.documentElement.classList.toggle('dark', on), dark);
    await page.setViewportSize({ width: 820, height: 900 });
    await page.screenshot({ path: join(screenshotDir, `${name}-${dark ? 'dark' : 'light'}-mid.png`), fullPage: true, animations: 'disabled' });
  }
  await page.evaluate(() => document.documentElement.classList.remove('dark'));
  await page.setViewportSize(viewport);
}

async function pictures(page, name) {
  await screenshotStates(page, name);
  await screenshotMid(page, name);
}

/** Accepts or dismisses the next confirmation the page asks; resolves with its text. */
function answerNextQuestion(page, accept) {
  return new Promise((resolve) =>
    page.once('dialog', async (dialog) => {
      resolve(dialog.message());
      await (accept ? dialog.accept() : dialog.dismiss());
    }),
  );
}

describe('Banks screen and bank setup dialog', () => {
  const cloud = { server: undefined };
  before(async () => {
    cloud.server = await startAccountServer();
  });
  after(async () => {
    await cloud.server?.stop();
  });
  const bank = fakeBankForSuite();
  const suite = wexoSuite({
    args: () => ['--cloud', cloud.server.url],
    portRanges: bank.portRanges,
    prepare: async (home) => {
      const env = await bank.prepare(home);
      await cacheInstitutions(home);
      return env;
    },
  });

  let registered = false;
  /** A fresh page, signed in, at the Banks screen once `selector` shows (a bank's card unless told). */
  async function openBanks(selector = 'app-wexo-connections li.card') {
    const opened = await suite.open();
    const { page } = opened;
    page.setDefaultTimeout(LOAD_WAIT_MS);
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.waitForFunction(() => window.__wexoBridge !== undefined);
    if (!registered) {
      await answer(page, 'cloud_register', USER);
      const code = await cloud.server.nextCode(USER.email);
      await answer(page, 'cloud_verify_email', { email: USER.email, code });
      registered = true;
    }
    await page.goto(`${suite.wexo.origin}/wexo-connections`);
    await waitForApp(page);
    await page.waitForSelector(selector);
    return opened;
  }

  const cards = (page) => page.locator('app-wexo-connections li.card');
  /** Waits until the first cards carry `names`, in order (the list re-renders after each input). */
  async function expectFirstNames(page, names) {
    const read = () => page.evaluate(
      (count) => [...document.querySelectorAll('app-wexo-connections li.card h2')].slice(0, count).map((h) => h.textContent.trim()),
      names.length,
    );
    await page
      .waitForFunction(
        (expected) =>
          JSON.stringify([...document.querySelectorAll('app-wexo-connections li.card h2')].slice(0, expected.length).map((h) => h.textContent.trim())) ===
          JSON.stringify(expected),
        names,
        { timeout: 5_000 },
      )
      .catch(() => undefined);
    assert.deepEqual(await read(), names);
  }
  const card = (page, name) => cards(page).filter({ has: page.locator('h2', { hasText: name }) });

  it('lists the banks, searches and sorts them, and renders them sixty at a time', async () => {
    const { page } = await openBanks();
    assert.equal(await page.title(), 'Connections | Wexo App');
    assert.equal((await page.textContent('app-wexo-connections h1')).trim(), 'Banks');
    assert.equal((await page.textContent('.total-count')).trim(), '130 banks');
    assert.equal(await page.locator('.connected-count').count(), 0, 'no bank is linked yet');
    assert.equal(await cards(page).count(), 60);
    await expectFirstNames(page, ['Chase', 'Bank of America', 'Wells Fargo', 'BMO', 'Browser Bank']);
    const chase = card(page, 'Chase');
    assert.match(await chase.textContent(), /Connect your Chase account directly via Teller\./);
    assert.equal((await chase.locator('.badge').textContent()).trim(), 'Official');
    // Its embedded icon tile draws; BMO has a known domain but no tile, so its
    // logo falls back to the initials disc.
    const chaseLogo = chase.locator('.logo img');
    await page.waitForFunction((img) => img.complete && img.naturalWidth > 0, await chaseLogo.elementHandle());
    assert.match(await chaseLogo.getAttribute('src'), /\/merchant-icons\/chase_com\.webp$/);
    const bmo = card(page, 'BMO');
    await bmo.locator('.initials').waitFor();
    assert.equal((await bmo.locator('.initials').textContent()).trim(), 'B');
    assert.equal(await card(page, 'Browser Bank').locator('.logo hugeicons-icon').count(), 1, 'an unknown bank shows the building');
    await pictures(page, 'banks-screen');

    const search = page.getByPlaceholder('Search banks...');
    await search.fill('wells');
    await expectFirstNames(page, ['Wells Fargo']);
    assert.equal(await cards(page).count(), 1);
    await search.fill('banking');
    await expectFirstNames(page, ['Chase']);
    assert.equal(await cards(page).count(), 60, 'every bank carries the category');
    await search.fill('no such bank');
    await page.getByText('No banks match your search.').waitFor();
    await pictures(page, 'banks-empty');
    await page.getByRole('button', { name: 'Clear search' }).click();
    // The field shows the cleared text at the screen's next change detection, not within the click.
    await page.waitForFunction(() => document.querySelector('input[placeholder="Search banks..."]')?.value === '');
    await expectFirstNames(page, ['Chase']);
    assert.equal(await cards(page).count(), 60);

    await page.getByRole('button', { name: 'A–Z' }).click();
    await expectFirstNames(page, ['Bank of America', 'BMO', 'Browser Bank', 'Chase']);
    await page.getByRole('button', { name: 'Popular' }).click();
    await expectFirstNames(page, ['Chase']);

    // The button, pressed where it is (far below the window), adds sixty.
    const more = page.getByRole('button', { name: 'Show more banks' });
    await more.dispatchEvent('click');
    await page.waitForFunction(() => document.querySelectorAll('app-wexo-connections li.card').length === 120, null, { timeout: 5_000 });
    // Scrolling to the end of the list adds the rest by itself.
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await page.locator('app-wexo-connections .marker').scrollIntoViewIfNeeded();
    await page.waitForFunction(() => document.querySelectorAll('app-wexo-connections li.card').length === 130, null, { timeout: 5_000 });
    assert.equal(await more.count(), 0, 'no more banks to show');
  });

  it('links the fake bank from its card through the three steps, and removes it after confirming', async () => {
    const { page } = await openBanks();
    await page.getByRole('switch', { name: 'Connect Browser Bank', exact: true }).click();
    const dialog = page.locator('app-teller-setup');
    await dialog.getByText('Step 1 of 3').waitFor();
    // The step shows "Knocking on the bank's door…" until the native side
    // has answered whether credentials are stored; its text comes after.
    await dialog.getByText('To connect Browser Bank, you need a free Teller developer account.').waitFor();
    assert.equal((await dialog.locator('h2').textContent()).trim(), 'Browser Bank — Teller');
    assert.match(await dialog.textContent(), /To connect Browser Bank, you need a free Teller developer account\./);
    const next = dialog.getByRole('button', { name: 'Next →' });
    assert.equal(await next.isDisabled(), true);
    await pictures(page, 'bank-dialog-step1');

    await dialog.getByRole('button', { name: 'Open teller.io' }).click();
    assert.equal(await nextOpened(bank.state.opener, 5_000), 'https://teller.io');

    // A file that is not a zip: the native refusal shows in step 1.
    const drop = dialog.locator('button.drop');
    let chooser = page.waitForEvent('filechooser');
    await drop.click();
    await (await chooser).setFiles({ name: 'teller.zip', mimeType: 'application/zip', buffer: Buffer.from('not a zip') });
    await dialog.locator('.drop-name', { hasText: 'teller.zip' }).waitFor();
    await dialog.getByPlaceholder('app_xxxxxxxxxxxxxxxx').fill('   ');
    assert.equal(await next.isDisabled(), true, 'an id of spaces only');
    await dialog.getByPlaceholder('app_xxxxxxxxxxxxxxxx').fill('app_browser_1');
    await next.click();
    const refusal = dialog.getByRole('alert');
    await refusal.waitFor();
    assert.match(await refusal.textContent(), /^\s*(Cannot open zip file|Invalid zip file|Zip read error): /);
    assert.ok(await dialog.getByText('Step 1 of 3').isVisible());
    await pictures(page, 'bank-dialog-step1-error');

    chooser = page.waitForEvent('filechooser');
    await drop.click();
    await (await chooser).setFiles({ name: 'teller.zip', mimeType: 'application/zip', buffer: bank.state.zip });
    // A newly chosen file clears the refusal, once its upload has answered its path.
    await refusal.waitFor({ state: 'detached' });
    await dialog.getByPlaceholder('app_xxxxxxxxxxxxxxxx').press('Enter');
    await dialog.getByText('Step 2 of 3').waitFor();
    assert.match(await dialog.textContent(), /Link Browser Bank/);
    assert.match(await dialog.textContent(), /We'll open Teller Connect in your browser\. Select Browser Bank and log in\. Wexo never sees your password\./);
    assert.match(await dialog.textContent(), /Credentials: app_\*\*\*\*/);
    await pictures(page, 'bank-dialog-step2');

    await dialog.getByRole('button', { name: 'Open Bank Connection →' }).click();
    await dialog.getByText('Waiting for bank connection…').waitFor();
    const opened = await nextOpened({ opened: async () => (await bank.state.opener.opened()).filter((a) => a.includes('/teller/start')) });
    await pictures(page, 'bank-dialog-waiting');
    const connect = await suite.browser.newPage();
    try {
      await connect.goto(opened);
      await connect.waitForURL(/\/teller\/callback\?done=1$/, { timeout: 15_000 });
    } finally {
      await connect.close();
    }

    await dialog.getByText('Step 3 of 3').waitFor();
    await dialog.getByText('1 bank linked').waitFor();
    const enrollment = dialog.locator('.enrollment');
    assert.equal(await enrollment.count(), 1);
    assert.deepEqual(
      (await enrollment.locator('.enrollment-text > *').allInnerTexts()).map((t) => t.trim()),
      ['Browser Bank', '1 account', 'Checking acc_browser (checking) \u00b7\u00b7\u00b7\u00b71234'],
    );
    await pictures(page, 'bank-dialog-step3');

    await dialog.getByRole('button', { name: 'Done' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.locator('.connected-count', { hasText: '1 connected' }).waitFor();
    await expectFirstNames(page, ['Browser Bank', 'Chase']);
    const linked = card(page, 'Browser Bank');
    assert.equal(await linked.getByRole('switch').getAttribute('aria-checked'), 'true');
    await pictures(page, 'banks-linked');

    // Removal deletes the bank's stored data: a "No" keeps it.
    const disconnect = page.getByRole('switch', { name: 'Disconnect Browser Bank', exact: true });
    let question = answerNextQuestion(page, false);
    await disconnect.click();
    assert.match(await question, /^Remove Browser Bank\? /);
    assert.equal((await answer(page, 'teller_list_enrollments')).enrollments.length, 1);
    assert.equal(await disconnect.getAttribute('aria-checked'), 'true');

    question = answerNextQuestion(page, true);
    await disconnect.click();
    await question;
    await page.getByRole('switch', { name: 'Connect Browser Bank', exact: true }).waitFor();
    assert.equal(await page.locator('.connected-count').count(), 0, 'the counter goes with the last linked bank');
    assert.deepEqual((await answer(page, 'teller_list_enrollments')).enrollments, []);
  });

  it('shows the native refusal of a link in step 2', async () => {
    const { page } = await openBanks();
    // The credentials are stored from the test before: the dialog opens on step 2.
    await page.getByRole('button', { name: 'Details' }).first().click();
    const dialog = page.locator('app-teller-setup');
    await dialog.getByText('Step 2 of 3').waitFor();
    // Cleared behind the dialog's back, so that the native side refuses the link.
    await answer(page, 'teller_clear_credentials');
    await dialog.getByRole('button', { name: 'Open Bank Connection →' }).click();
    const refusal = dialog.getByRole('alert');
    await refusal.waitFor();
    assert.equal((await refusal.textContent()).trim(), 'Teller credentials not configured. Import your teller.zip first.');
    assert.equal(await dialog.getByRole('button', { name: 'Open Bank Connection →' }).isEnabled(), true);
    await pictures(page, 'bank-dialog-step2-error');

    await dialog.getByRole('button', { name: 'Close' }).click();
    await dialog.waitFor({ state: 'detached' });
  });

  it('says that the bank list failed to load, and loads it on Retry', async () => {
    // Without the kept list the program asks the fake bank, which knows no institutions.
    const kept = join(suite.wexo.home, '.wexo', 'teller_institutions.json');
    await rename(kept, `${kept}.away`);
    const { page } = await openBanks('app-wexo-connections app-state-card.list-failed');
    const failed = page.locator('app-wexo-connections app-state-card.list-failed');
    assert.equal((await failed.locator('h2').textContent()).trim(), "Couldn't load the bank list");
    assert.match(await failed.locator('p').textContent(), /^Failed to fetch Teller institutions: /);
    assert.equal(await page.locator('.total-count').count(), 0, 'no count of banks that were never loaded');
    assert.equal(await page.getByText('No banks match your search.').count(), 0);
    await pictures(page, 'banks-load-failed');

    await rename(`${kept}.away`, kept);
    await failed.getByRole('button', { name: 'Retry' }).click();
    await page.waitForSelector('app-wexo-connections li.card');
    assert.equal((await page.textContent('.total-count')).trim(), '130 banks');
  });
});
