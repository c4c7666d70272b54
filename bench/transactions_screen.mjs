// The transactions screen and the budget area's transaction list over a large
// stored ledger, in headless Chromium against the real program: how long after
// navigation the first row shows, and the longest the main thread is busy
// while the list scrolls and while a search is typed and the filters change.
//
//   WEXO_SHELL=build-rel/wexo-shell node bench/transactions_screen.mjs [ROWS] [RUNS]
//
// ROWS (100,000 by default) rows of a generated CSV go in through the real
// import commands (preview, map, commit), which the dashboards list under the
// imported account. Each of RUNS (3) runs opens each screen in a fresh page.
// The load is measured until the whole list is in, not only its first row.
// The longest task is the larger of the longest 'longtask' entry and the
// longest gap between animation frames.
import { trackInvokes } from '../tests/browser/suite.mjs';
import { bestAndMedian, longTasksOver, longestSince, openQuietly, pageMonitor, pageNow, recordInvokes, startProfile, wexoWithLedger } from './page_ledger.mjs';

const ROWS = Number(process.argv[2] ?? 100_000);
const RUNS = Number(process.argv[3] ?? 3);
/** With WEXO_BENCH_PROFILE=1 the first run of each screen prints where the page's time went. */
const PROFILE = process.env.WEXO_BENCH_PROFILE === '1';
/** With WEXO_BENCH_PROFILE_DIR set as well, each profile is also written there, for the browser's profiler. */
const PROFILE_DIR = process.env.WEXO_BENCH_PROFILE_DIR;
const FIRST_ROW_GOAL_MS = 1_000;
const FREEZE_GOAL_MS = 100;

/** What the benchmark needs to know of each screen. */
const SCREENS = [
  {
    name: 'transactions screen',
    path: '/wexo-transactions',
    list: 'app-transactions-page .list',
    count: 'app-transactions-page .count',
    /** After the search: the sort toggle and "Clear". */
    more: async (page) => {
      await page.getByRole('button', { name: /^Sort/ }).click();
      await page.getByRole('button', { name: 'Clear' }).click();
    },
  },
  {
    name: 'budget transaction list',
    path: '/wexo-budget/transactions',
    list: 'app-budget-transactions .list-viewport',
    count: 'app-budget-transactions .count',
    more: async (page) => {
      await page.getByLabel('Category', { exact: true }).selectOption({ index: 0 });
      await page.getByLabel('Account', { exact: true }).selectOption({ index: 0 });
    },
  },
];
/** A row of either screen, as the page's monitor looks for it. */
const ROW = 'app-transactions-page .tx-row, app-budget-transactions tr.tx';

async function scrollThrough(page, screen) {
  const since = await pageNow(page);
  // Wheel steps through the first screens, then jumps to the end, the middle and back.
  await page.locator(screen.list).hover();
  for (let i = 0; i < 40; i += 1) await page.mouse.wheel(0, 900);
  for (const at of [1, 0.5, 0.25, 0]) {
    await page.evaluate(([selector, share]) => {
      const list = document.querySelector(selector);
      list.scrollTop = share * (list.scrollHeight - list.clientHeight);
    }, [screen.list, at]);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  }
  await page.waitForTimeout(300);
  return longestSince(page, since);
}

async function searchAndFilter(page, screen) {
  const since = await pageNow(page);
  const search = page.getByLabel('Search transactions');
  await search.click();
  await page.keyboard.type('grind', { delay: 60 });
  await page.locator(screen.count, { hasText: /^Showing [\d,]+ of/ }).waitFor();
  await search.fill('');
  await page.getByLabel('Category', { exact: true }).selectOption({ index: 1 });
  await page.getByLabel('Account', { exact: true }).selectOption({ index: 1 });
  await screen.more(page);
  await page.waitForTimeout(300);
  return longestSince(page, since);
}

/**
 * RUNS fresh pages of one screen: when the first row shows and when the whole list is in, the longest task
 * from navigation until then, then the longest tasks while scrolling and filtering.
 */
async function measureScreen(browser, wexo, screen) {
  console.log(`${screen.name} (${screen.path}):`);
  const results = [];
  for (let i = 0; i < RUNS; i += 1) {
    const opened = await openQuietly(browser, wexo, pageMonitor, ROW);
    const { page } = opened;
    const commands = trackInvokes(page);
    const invokes = recordInvokes(page);
    await page.setViewportSize({ width: 1440, height: 900 });
    page.setDefaultTimeout(600_000);
    const stopProfile = PROFILE && i === 0 ? await startProfile(page, PROFILE_DIR) : null;
    await page.goto(`${wexo.origin}${screen.path}`);
    await page.waitForFunction(() => window.__bench.shownAt !== null, null, { polling: 50 });
    const firstRow = await page.evaluate(() => window.__bench.shownAt);
    // The whole list is in once the count names every stored row, in place of the newest rows' note.
    const whole = page.locator(screen.count, { hasText: new RegExp(`of (${ROWS}|${ROWS.toLocaleString('en-US')}) transactions`) });
    await whole.waitFor();
    const wholeAt = await pageNow(page);
    const count = (await page.locator(screen.count).innerText()).trim();
    const load = await longestSince(page, 0);
    const calls = (await invokes.list()).filter((c) => c.start < wholeAt);
    for (const call of calls.filter((c) => c.end - c.start > 50 || c.bytes > 100_000).sort((a, b) => a.start - b.start)) {
      console.log(`  ${call.cmd}: sent at ${call.start.toFixed(0)} ms, answered (${(call.bytes / 1e6).toFixed(2)} MB) at ${call.end.toFixed(0)} ms`);
    }
    console.log(`  long tasks over ${FREEZE_GOAL_MS} ms until the whole list was in: ${await longTasksOver(page, FREEZE_GOAL_MS)}`);
    if (stopProfile) await stopProfile(`${screen.name}, the load`);
    const stopScrollProfile = PROFILE && i === 0 ? await startProfile(page, PROFILE_DIR) : null;
    const scroll = await scrollThrough(page, screen);
    if (stopScrollProfile) await stopScrollProfile(`${screen.name}, scrolling`);
    const stopFilterProfile = PROFILE && i === 0 ? await startProfile(page, PROFILE_DIR) : null;
    const filter = await searchAndFilter(page, screen);
    if (stopFilterProfile) await stopFilterProfile(`${screen.name}, searching and filtering`);
    const result = {
      firstRow,
      whole: wholeAt,
      loadTask: Math.max(load.longTask, load.frameGap),
      scroll: Math.max(scroll.longTask, scroll.frameGap),
      filter: Math.max(filter.longTask, filter.frameGap),
    };
    results.push(result);
    console.log(
      `  run ${i + 1}: "${count}"; first row ${firstRow.toFixed(0)} ms, whole list ${wholeAt.toFixed(0)} ms after navigation; ` +
        `longest task until then ${result.loadTask.toFixed(0)} ms, scrolling ${result.scroll.toFixed(0)} ms, ` +
        `searching and filtering ${result.filter.toFixed(0)} ms`,
    );
    // The page's refresh goes on in the program after the page closes; the next run would wait for the store
    // behind it, which no person opening the screen meets.
    await commands.settled(1_000);
    await opened.close();
  }
  for (const [key, label, goal] of [
    ['firstRow', 'first row after navigation', FIRST_ROW_GOAL_MS],
    ['whole', 'whole list after navigation'],
    ['loadTask', 'longest task until the whole list was in', FREEZE_GOAL_MS],
    ['scroll', 'longest task while scrolling', FREEZE_GOAL_MS],
    ['filter', 'longest task while searching and filtering', FREEZE_GOAL_MS],
  ]) {
    const { best, median } = bestAndMedian(results, key);
    console.log(`${screen.name}, ${label}: best ${best.toFixed(0)} ms, median ${median.toFixed(0)} ms${goal ? ` (goal ${goal} ms)` : ''}`);
  }
}

const { browser, wexo, stop } = await wexoWithLedger(ROWS);
try {
  for (const screen of SCREENS) await measureScreen(browser, wexo, screen);
} finally {
  await stop();
}
