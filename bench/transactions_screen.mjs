// The transactions screen and the budget area's transaction list over a large
// stored ledger, in headless Chromium against the real program: how long after
// navigation the first row shows, and the longest the main thread is busy
// while the list scrolls and while a search is typed and the filters change.
//
//   WEXO_SHELL=build-page/wexo-shell node bench/transactions_screen.mjs [ROWS] [RUNS]
//
// ROWS (100,000 by default) rows of a generated CSV go in through the real
// import commands (preview, map, commit), which the dashboards list under the
// imported account. Each of RUNS (3) runs opens each screen in a fresh page. The longest task is the larger of the longest 'longtask' entry
// and the longest gap between animation frames.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { startAccountServer } from '../tests/browser/account-server.mjs';
import { launchBrowser, openWexo } from '../tests/browser/browser.mjs';
import { signUp } from '../tests/browser/signed-in.mjs';
import { answer, bridgeInvoke, trackInvokes } from '../tests/browser/suite.mjs';
import { startWexo } from '../tests/browser/wexo.mjs';

const ROWS = Number(process.argv[2] ?? 100_000);
const RUNS = Number(process.argv[3] ?? 3);
/** With WEXO_BENCH_PROFILE=1 the first run of each screen prints where the page's time went. */
const PROFILE = process.env.WEXO_BENCH_PROFILE === '1';
/** With WEXO_BENCH_PROFILE_DIR set as well, each profile is also written there, for the browser's profiler. */
const PROFILE_DIR = process.env.WEXO_BENCH_PROFILE_DIR;
const USER = { name: 'Bench Person', email: 'bench@example.com', password: 'Ledger-Bench-2026' };
const FIRST_ROW_GOAL_MS = 1_000;
/** What a page load asks of the native side after the stored dashboard, in its order (the cache's refresh). */
const SETTLING_COMMANDS = ['teller_categorize_pending', 'teller_smart_analyze', 'teller_get_anomalies', 'teller_get_insights'];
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

const MERCHANTS = [
  ['Daily Grind Coffee', 'DAILY GRIND #', 'Coffee Shops', 'debit', 3, 9],
  ['Fresh Market', 'FRESH MARKET STORE ', 'Groceries', 'debit', 20, 180],
  ['City Transit', 'CITY TRANSIT FARE ', 'Public Transportation', 'debit', 2, 12],
  ['Northfield Payroll', 'NORTHFIELD LOGISTICS DIR DEP ', 'Income', 'credit', 1800, 4400],
  ['Gas & Go', 'GAS AND GO ', 'Gas & Fuel', 'debit', 25, 70],
  ['Streamly', 'STREAMLY.COM ', 'Entertainment', 'debit', 9, 19],
  ['Parkside Deli', 'PARKSIDE DELI ', 'Restaurants', 'debit', 8, 40],
  ['Corner Pharmacy', 'CORNER PHARMACY ', 'Pharmacy', 'debit', 5, 60],
];

/**
 * A CSV in the sample's "mint" layout: `rows` distinct rows over about eight years (35 a day for 100,000),
 * newest first. Most merchants appear under several store numbers, so the page resolves a few hundred distinct
 * descriptions, as over a real history.
 */
function ledgerCsv(rows) {
  const lines = ['Date,Description,Original Description,Amount,Transaction Type,Category,Account Name,Labels,Notes'];
  const newest = Date.UTC(2026, 10, 30);
  const perDay = Math.max(1, Math.ceil(rows / 2_920));
  for (let i = 0; i < rows; i += 1) {
    const [merchant, raw, category, type, low, high] = MERCHANTS[i % MERCHANTS.length];
    const name = type === 'credit' ? merchant : `${merchant} #${(i * 31) % 61}`;
    const day = new Date(newest - Math.floor(i / perDay) * 86_400_000);
    const date = `${String(day.getUTCMonth() + 1).padStart(2, '0')}/${String(day.getUTCDate()).padStart(2, '0')}/${day.getUTCFullYear()}`;
    const cents = low * 100 + ((i * 7919) % ((high - low) * 100));
    lines.push(`${date},${name},${raw}${i},${(cents / 100).toFixed(2)},${type},${category},Everyday Checking,,`);
  }
  return lines.join('\n') + '\n';
}

/**
 * Runs before the page's scripts: records when the first transaction row is
 * in the document and visible, every long task, and the gaps between
 * animation frames, all in the page's own clock (0 = navigation start).
 */
function monitor(ROW_SELECTOR) {
  const watch = { firstRowAt: null, longTasks: [], frameGaps: [], invokes: [] };
  window.__bench = watch;
  // When each command was sent and when its answer's body was in (the host's time and the transfer).
  const send = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const cmd = typeof init?.body === 'string' && String(input).endsWith('/__ipc/invoke') ? JSON.parse(init.body).cmd : null;
    const start = performance.now();
    const response = await send(input, init);
    if (cmd) {
      const answered = performance.now();
      const length = Number(response.headers.get('Content-Length') ?? 0);
      watch.invokes.push({ cmd, start, end: answered, bytes: length });
    }
    return response;
  };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) watch.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
  let last = performance.now();
  const frame = (now) => {
    watch.frameGaps.push({ start: last, duration: now - last });
    last = now;
    if (watch.firstRowAt === null) {
      const row = document.querySelector(ROW_SELECTOR);
      // The frame's own time stamp is when the frame began, which can be long before a busy main thread runs
      // this callback: the row is counted when it is seen.
      if (row && row.getBoundingClientRect().height > 0) watch.firstRowAt = performance.now();
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

/** How often the program has written the stored dashboard's text, by its log. */
const textWrites = (wexo) => wexo.output().split('[Teller] cached dashboard:').length - 1;

/** The longest long task and frame gap that started at or after `since` (page clock). */
function longestSince(page, since) {
  return page.evaluate((from) => {
    const longest = (entries) => Math.max(0, ...entries.filter((e) => e.start >= from).map((e) => e.duration));
    return { longTask: longest(window.__bench.longTasks), frameGap: longest(window.__bench.frameGaps), now: performance.now() };
  }, since);
}

const pageNow = (page) => page.evaluate(() => performance.now());

/** Starts Chromium's sampling profiler on the page; the answer stops it and prints the top self times. */
async function startProfile(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  return async (label) => {
    const { profile } = await cdp.send('Profiler.stop');
    if (PROFILE_DIR) await writeFile(join(PROFILE_DIR, `${label.replaceAll(/[ ,]+/g, '-')}.cpuprofile`), JSON.stringify(profile));
    const interval = (profile.endTime - profile.startTime) / 1000 / Math.max(1, profile.samples.length);
    const self = new Map();
    for (const node of profile.nodes) {
      const { functionName, url, lineNumber } = node.callFrame;
      const key = `${functionName || '(anonymous)'} ${url.split('/').pop()}:${lineNumber + 1}`;
      self.set(key, (self.get(key) ?? 0) + (node.hitCount ?? 0) * interval);
    }
    const top = [...self].filter(([key]) => !key.startsWith('(idle)') && !key.startsWith('(program)')).sort((a, b) => b[1] - a[1]);
    console.log(`  profile of ${label}, self time:`);
    for (const [key, ms] of top.slice(0, 12)) console.log(`    ${ms.toFixed(0).padStart(6)} ms  ${key}`);
  };
}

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

/** RUNS fresh pages of one screen: when the first row shows, then the longest tasks while scrolling and filtering. */
async function measureScreen(browser, wexo, screen) {
  console.log(`${screen.name} (${screen.path}):`);
  const results = [];
  for (let i = 0; i < RUNS; i += 1) {
    const writtenBefore = textWrites(wexo);
    const opened = await openWexo(browser, wexo, { init: monitor, initArg: ROW });
    const { page } = opened;
    const commands = trackInvokes(page);
    await page.setViewportSize({ width: 1440, height: 900 });
    page.setDefaultTimeout(600_000);
    const stopProfile = PROFILE && i === 0 ? await startProfile(page) : null;
    await page.goto(`${wexo.origin}${screen.path}`);
    await page.waitForFunction(() => window.__bench.firstRowAt !== null, null, { polling: 100 });
    const firstRow = await page.evaluate(() => window.__bench.firstRowAt);
    const count = (await page.locator(screen.count).innerText()).trim();
    const load = await longestSince(page, 0);
    const trace = await page.evaluate(() => window.__bench);
    // The profiled run lists every command until the first row; the others only the slow or large ones.
    const listed = stopProfile ? (c) => c.start < firstRow : (c) => c.end - c.start > 50 || c.bytes > 100_000;
    for (const call of trace.invokes.filter(listed).sort((a, b) => a.start - b.start)) {
      console.log(`  ${call.cmd}: sent at ${call.start.toFixed(0)} ms, answer's head (${(call.bytes / 1e6).toFixed(1)} MB) at ${call.end.toFixed(0)} ms`);
    }
    const tasks = trace.longTasks.filter((t) => t.duration > 100).map((t) => `${t.duration.toFixed(0)} ms at ${t.start.toFixed(0)}`);
    console.log(`  long tasks over 100 ms until the first row: ${tasks.join(', ') || 'none'}`);
    // A write of the store since the text was last written makes the next request write it again.
    console.log(`  the stored dashboard's text was written ${textWrites(wexo) - writtenBefore} times until then`);
    if (stopProfile) await stopProfile(`${screen.name}, the load`);
    const stopScrollProfile = PROFILE && i === 0 ? await startProfile(page) : null;
    const scroll = await scrollThrough(page, screen);
    if (stopScrollProfile) await stopScrollProfile(`${screen.name}, scrolling`);
    const stopFilterProfile = PROFILE && i === 0 ? await startProfile(page) : null;
    const filter = await searchAndFilter(page, screen);
    if (stopFilterProfile) await stopFilterProfile(`${screen.name}, searching and filtering`);
    const result = {
      firstRow,
      loadTask: Math.max(load.longTask, load.frameGap),
      scroll: Math.max(scroll.longTask, scroll.frameGap),
      filter: Math.max(filter.longTask, filter.frameGap),
    };
    results.push(result);
    console.log(
      `  run ${i + 1}: "${count}"; first row ${firstRow.toFixed(0)} ms after navigation; longest task while loading ` +
        `${result.loadTask.toFixed(0)} ms, scrolling ${result.scroll.toFixed(0)} ms, searching and filtering ${result.filter.toFixed(0)} ms`,
    );
    // The page's refresh goes on in the program after the page closes; the next run would wait for the store
    // behind it, which no person opening the screen meets.
    await commands.settled(1_000);
    await opened.close();
  }
  const best = (key) => Math.min(...results.map((r) => r[key]));
  const median = (key) => results.map((r) => r[key]).sort((a, b) => a - b)[Math.floor(results.length / 2)];
  for (const [key, label, goal] of [
    ['firstRow', 'first row after navigation', FIRST_ROW_GOAL_MS],
    ['scroll', 'longest task while scrolling', FREEZE_GOAL_MS],
    ['filter', 'longest task while searching and filtering', FREEZE_GOAL_MS],
  ]) {
    console.log(`${screen.name}, ${label}: best ${best(key).toFixed(0)} ms, median ${median(key).toFixed(0)} ms (goal ${goal} ms)`);
  }
}

async function run() {
  const csvDir = await mkdtemp(join(tmpdir(), 'wexo-bench-csv-'));
  const cloud = await startAccountServer();
  const wexo = await startWexo({ args: ['--cloud', cloud.url] });
  const browser = await launchBrowser();
  try {
    const csvPath = join(csvDir, 'ledger.csv');
    await writeFile(csvPath, ledgerCsv(ROWS));
    const setup = await openWexo(browser, wexo);
    await signUp(setup.page, cloud, USER);
    setup.page.setDefaultTimeout(600_000);
    const importStart = Date.now();
    const preview = await answer(setup.page, 'transactions_import_preview', { file_path: csvPath, source_type: 'mint' });
    await answer(setup.page, 'transactions_import_map', { job_id: preview.job_id, mapping_json: preview.detected_columns });
    const committed = await answer(setup.page, 'transactions_import_commit', { job_id: preview.job_id, options_json: {} });
    console.log(`imported ${committed.committed_count} of ${ROWS} rows in ${Date.now() - importStart} ms`);
    // The categoriser classifies the new rows once, and the analyses that every page load asks for are made
    // once and stored; each later page load finds them current and writes nothing, so the runs below measure
    // the screen, not those first passes (whose writes would make the stored dashboard's text be written again).
    // The first analysis adds to the stored classifications, which the second one then takes in.
    for (const round of [1, 2]) {
      for (const command of SETTLING_COMMANDS) {
        const started = Date.now();
        // The insights need a language model, which the benchmark has none of; their refusal writes nothing.
        const outcome = 'resolved' in (await bridgeInvoke(setup.page, command, {})) ? 'answered' : 'refused';
        console.log(`${command} (round ${round}): ${outcome} in ${Date.now() - started} ms`);
      }
    }
    const cached = await setup.page.evaluate(async () => {
      const started = performance.now();
      const reply = await fetch('/__ipc/invoke', {
        method: 'POST',
        credentials: 'same-origin',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ cmd: 'teller_get_dashboard_cached', args: {} }),
      });
      const text = await reply.text();
      const fetched = performance.now();
      JSON.parse(text);
      return { bytes: text.length, fetchMs: fetched - started, parseMs: performance.now() - fetched };
    });
    console.log(
      `cached dashboard: ${(cached.bytes / 1e6).toFixed(1)} MB answered in ${cached.fetchMs.toFixed(0)} ms, parsed in ${cached.parseMs.toFixed(0)} ms`,
    );
    await setup.close();

    for (const screen of SCREENS) await measureScreen(browser, wexo, screen);
  } finally {
    await browser.close();
    await wexo.stop();
    await cloud.stop();
    await rm(csvDir, { recursive: true, force: true });
  }
}

await run();
