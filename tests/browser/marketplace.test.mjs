// The marketplace screen against the real program and Wexo's own account
// server: the catalogue's search and filters, a free skill acquired and
// listed in the library, a review, the request and publishing forms' checks,
// and the sections of the developer area, whose cloud calls no native command
// answers: each says that it could not load, rather than showing an empty
// list. One program serves the file, so the tests run in order over one
// signed-in account.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { settledTexts, squash, texts } from './suite.mjs';

const ADA = { name: 'Ada Lovelace', email: 'ada@example.com', password: 'Analytical-Engine-1843' };
const NOT_HERE = 'Not available in this version of Wexo.';

describe('marketplace screen', () => {
  const suite = signedInSuite(ADA);
  const openMarketplace = suite.openAt;

  const screen = (page) => page.locator('app-wexo-marketplace');
  const cardNames = (page) => texts(screen(page).locator('.skill-card .skill-name'));
  // The list redraws after the input or click that changed it: these wait for it.
  const settledCards = (page, names) => settledTexts(screen(page).locator('.skill-card .skill-name'), names);
  const settledCount = (page, line) => settledTexts(screen(page).locator('.count-line'), [line]);
  const message = (page, kind, text) => screen(page).locator(`.${kind}-message`, { hasText: text }).waitFor();
  /** Waits until the section says that `what` could not load, and why. */
  const settledFailure = (page, what, why = NOT_HERE) =>
    settledTexts(screen(page).locator('.load-failed').locator('h2, p'), [`Couldn't load ${what}`, why]);

  it('searches the catalogue and filters it by category and price', async () => {
    const { page } = await openMarketplace('/wexo-marketplace', 'app-wexo-marketplace .skill-card');
    assert.equal(await page.title(), 'Marketplace | Wexo App');
    await settledCount(page, '144 skills');
    const all = await cardNames(page);
    assert.equal(all[0], 'Self-Improving Agent');
    // Signed in: the developer links show.
    assert.deepEqual(await texts(screen(page).locator('.side-link')), ['Skills', 'My Skills', 'Publish', 'Earnings', 'Profile']);
    await screenshotStates(page, 'marketplace-browse');

    await screen(page).getByLabel('Search skills').fill('obsidian');
    await screen(page).getByLabel('Search skills').press('Enter');
    await settledCount(page, '2 skills');
    await settledCards(page, ['Obsidian Notes', 'Obsidian Daily']);

    // Every community skill is without a category, so each category keeps them all.
    await screen(page).getByLabel('Search skills').fill('');
    await screen(page).getByLabel('Search skills').press('Enter');
    await screen(page).getByLabel('Category').selectOption({ label: 'Finance' });
    await settledCount(page, '144 skills');
    await screen(page).getByLabel('Sort').selectOption({ label: 'Top Rated' });
    await settledCards(page, all);

    await screen(page).getByRole('button', { name: 'Premium', exact: true }).click();
    await settledCount(page, '0 skills');
    await settledTexts(screen(page).locator('.empty-result').locator('h2, p, button'), [
      'No skills found',
      'Try a different search or category',
      'Request a skill',
    ]);
    await screenshotStates(page, 'marketplace-no-result');
    await screen(page).getByRole('button', { name: 'Request a skill' }).click();
    await settledFailure(page, 'the skill requests');
  });

  it('acquires a free skill, lists it in the library, and takes a review', async () => {
    const { page } = await openMarketplace('/wexo-marketplace', 'app-wexo-marketplace .skill-card');
    await screen(page).getByLabel('Search skills').fill('budget coach');
    await screen(page).getByLabel('Search skills').press('Enter');
    const card = screen(page).locator('.skill-card', { has: page.locator('.skill-name', { hasText: /^Budget Coach$/ }) });
    await card.getByRole('button', { name: 'Get', exact: true }).click();
    await message(page, 'success', 'Installed: Budget Coach');
    // Bought now: the card offers the install (this build installs nothing on the desktop).
    await card.getByRole('button', { name: 'Install', exact: true }).waitFor();

    // The detail view, with the cloud's fields merged in and its reviews.
    await card.getByRole('button', { name: 'Details', exact: true }).click();
    const detail = screen(page).locator('.detail');
    await detail.locator('.detail-name', { hasText: 'Budget Coach' }).waitFor();
    assert.equal(squash(await detail.locator('.main-button').innerText()), 'Install');
    await detail.getByRole('tab', { name: 'Reviews' }).click();
    await detail.locator('.no-reviews', { hasText: 'No reviews yet. Be the first!' }).waitFor();
    const submit = detail.getByRole('button', { name: 'Submit Review' });
    assert.equal(await submit.isDisabled(), true, 'no star chosen yet');
    await detail.getByRole('button', { name: '4 stars' }).click();
    await settledTexts(detail.locator('.rating-chosen'), ['4/5']);
    await detail.getByLabel('Review', { exact: true }).fill('  Clear monthly summaries.  ');
    await submit.click();
    await message(page, 'success', 'Review submitted!');
    const review = detail.locator('.review-list .review').first();
    await review.waitFor();
    assert.match(squash(await review.innerText()), /^A Ada Lovelace Clear monthly summaries\. \d\d\/\d\d\/\d{4}$/);
    await screenshotStates(page, 'marketplace-detail');
    await detail.getByRole('button', { name: 'Back to Skills' }).click();
    await card.waitFor();

    await visit(page, suite.wexo.origin, '/wexo-marketplace/my-skills', 'app-wexo-marketplace .purchase-row');
    assert.equal(await page.title(), 'My Skills | Wexo App');
    const row = screen(page).locator('.purchase-row').first();
    assert.match(squash(await row.locator('.purchase-text').innerText()), /^Budget Coach Free · \d\d\/\d\d\/\d{4}$/);
    await settledTexts(row.locator('.purchase-actions button'), ['Installed', 'Review']);
    await screenshotStates(page, 'marketplace-library');
    await row.getByRole('button', { name: 'Installed', exact: true }).click();
    await message(page, 'error', 'marketplace uninstall not yet implemented');

    await screen(page).getByRole('tab', { name: 'Published' }).click();
    await settledFailure(page, 'your published skills');
    await screenshotStates(page, 'marketplace-published-failed');
  });

  it('checks the request form and posts a request that no native command answers', async () => {
    const { page } = await openMarketplace('/wexo-marketplace/requests', 'app-wexo-marketplace .load-failed');
    assert.equal(await page.title(), 'Request Skill | Wexo App');
    await settledFailure(page, 'the skill requests');
    assert.equal(await screen(page).locator('.requests-empty').count(), 0, 'no "No requests yet" for a list never loaded');
    await screen(page).getByRole('button', { name: 'New Request' }).click();
    const form = screen(page).locator('.request-form');
    await form.getByLabel('What skill do you need?').fill('Sort my receipts');
    await form.getByLabel('Describe what it should do').fill('Files each receipt by merchant.');
    await form.getByLabel('Budget (USD)').fill('0');
    await form.getByRole('button', { name: 'Post Request' }).click();
    await message(page, 'error', 'Title, description, and budget are required.');
    await screenshotStates(page, 'marketplace-request-form');

    await form.getByLabel('Budget (USD)').fill('40');
    await form.getByRole('button', { name: 'Post Request' }).click();
    await message(page, 'error', `Posting the request failed: ${NOT_HERE}`);
    await form.getByRole('button', { name: 'Post Request' }).waitFor();
    assert.equal(await screen(page).locator('.success-message').count(), 0);
  });

  it('checks the publishing form in order', async () => {
    const { page } = await openMarketplace('/wexo-marketplace/sell', 'app-wexo-marketplace .section-head');
    assert.equal(await page.title(), 'Sell a Skill | Wexo App');
    await screen(page).getByRole('button', { name: 'New Skill' }).click();
    const form = screen(page).locator('.upload-form');
    const submit = () => form.getByRole('button', { name: 'Submit for Review' }).click();
    const steps = [
      [async () => {}, 'Skill name is required.'],
      [() => form.getByLabel('Skill Name').fill('  My Cool Skill!! Pro  '), 'Description is required.'],
      [() => form.getByLabel('Description').fill('Sorts e-mail.'), 'Category is required.'],
      [() => form.getByLabel('Category').selectOption({ label: 'Productivity' }), 'At least one tag is required.'],
      [() => form.getByLabel('Price (USD)').fill('5'), 'Paid skills must be priced at $9.99 or more. Set price to 0 to offer for free.'],
      [() => form.getByLabel('Price (USD)').fill('9.99'), 'At least one tag is required.'],
      [() => form.getByLabel('Tags').fill(' , , automation'), 'Source code file is required.'],
    ];
    for (const [change, text] of steps) {
      await change();
      await submit();
      const shown = screen(page).locator('.error-message');
      await page.waitForFunction(
        (want) => document.querySelector('app-wexo-marketplace .error-message')?.textContent?.trim() === want,
        text,
      );
      assert.equal(squash(await shown.innerText()), text);
    }
    await screenshotStates(page, 'marketplace-publish');
  });

  it('shows the earnings and the profile without developer data, and opens no onboarding page off the payment hosts', async () => {
    const { page } = await openMarketplace('/wexo-marketplace/earnings', 'app-wexo-marketplace .payout-banner');
    assert.equal(await page.title(), 'Earnings | Wexo App');
    await page.waitForFunction(() => document.querySelectorAll('app-wexo-marketplace .stat-card').length === 3);
    await settledTexts(screen(page).locator('.stat-card .stat-value'), ['$0.00', '$0.00', '$0.00']);
    const failures = (...what) => what.flatMap((w) => [`Couldn't load ${w}`, NOT_HERE]);
    // Neither the figures nor the lists came: each says so, rather than "$0.00" or "No sales yet".
    await settledTexts(screen(page).locator('.load-failed').locator('h2, p'), failures('your earnings', 'your published skills'));
    assert.equal(await screen(page).locator('.tiles, .published-empty, .earnings-empty').count(), 0);
    const tabs = [
      ['Sales', 'your sales'],
      ['Reviews', 'your reviews'],
      ['Payouts', 'your payouts'],
    ];
    for (const [tab, what] of tabs) {
      await screen(page).getByRole('tab', { name: tab }).click();
      await settledTexts(screen(page).locator('.load-failed').locator('h2, p'), failures('your earnings', what));
    }
    // The test cloud's onboarding page is plain http on this machine: not opened.
    await screen(page).getByRole('button', { name: 'Connect Bank' }).click();
    await screen(page).locator('.stripe-error', { hasText: 'Stripe onboarding is unavailable right now. Please try again later.' }).waitFor();
    await screenshotStates(page, 'marketplace-earnings');

    await visit(page, suite.wexo.origin, '/wexo-marketplace/profile', 'app-wexo-marketplace .profile-form');
    assert.equal(await page.title(), 'Developer Profile | Wexo App');
    const preview = screen(page).locator('.profile-preview');
    await screen(page).getByLabel('Bio').fill('b'.repeat(200));
    await screen(page).getByLabel('Skills', { exact: true }).fill('TypeScript, , Python');
    await settledTexts(preview.locator('.preview-bio'), [`${'b'.repeat(120)}...`]);
    await settledTexts(preview.locator('.chip'), ['TypeScript', 'Python']);
    // The account's name, not its e-mail address.
    await settledTexts(screen(page).locator('.profile-name'), ['Ada Lovelace', 'Ada Lovelace']);
    await screen(page).getByRole('button', { name: 'Save Profile' }).click();
    await message(page, 'error', `Saving the profile failed: ${NOT_HERE}`);
    await screen(page).getByRole('button', { name: 'Save Profile' }).waitFor();
    await screenshotStates(page, 'marketplace-profile');
  });
});
