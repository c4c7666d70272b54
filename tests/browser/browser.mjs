// The machine's Chromium driven by playwright-core, and a page of Wexo in it
// that records what the tests assert on.
import { chromium } from 'playwright-core';

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/** Launches headless Chromium; Playwright gives it a fresh temporary profile. */
export function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
  });
}

/**
 * Opens Wexo's printed address in a new browser context and waits until the
 * application has rendered. Resolves with { context, page, requests,
 * violations, pageErrors, close() }: the URL of every request the context made,
 * the page's content-security-policy violations, and its uncaught errors.
 * `init` runs in the page before any of its scripts; `timezoneId` sets the
 * page's time zone (the machine's otherwise).
 */
export async function openWexo(browser, wexo, { init, initArg, colorScheme, timezoneId } = {}) {
  const context = await browser.newContext({ ...(colorScheme && { colorScheme }), ...(timezoneId && { timezoneId }) });
  const requests = [];
  const pageErrors = [];
  context.on('request', (request) => requests.push(request.url()));

  // Policy violations are recorded by the page itself, before any page script runs.
  await context.addInitScript(() => {
    window.__cspViolations = [];
    document.addEventListener('securitypolicyviolation', (e) =>
      window.__cspViolations.push({ directive: e.violatedDirective, blocked: e.blockedURI, sample: e.sample }),
    );
  });
  if (init) await context.addInitScript(init, initArg);

  const page = await context.newPage();
  page.on('pageerror', (err) => pageErrors.push(err.message));

  await page.goto(wexo.url);
  await waitForApp(page);

  return {
    context,
    page,
    requests,
    pageErrors,
    violations: () => page.evaluate(() => window.__cspViolations),
    close: () => context.close(),
  };
}

/** Waits until the root component has rendered a screen. */
export function waitForApp(page) {
  return page.waitForFunction(() => document.querySelector('app-root')?.children.length > 0);
}

/** The recorded requests that went anywhere but `origin`. */
export function foreignRequests(requests, origin) {
  return requests.filter((url) => !url.startsWith('data:') && new URL(url).origin !== origin);
}
