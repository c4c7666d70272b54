// What the page benchmarks share: a large generated ledger imported through the
// real commands into a fresh Wexo, the page's own record of long tasks and frame
// gaps, and the browser's sampling profiler.
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';

import { startAccountServer } from '../tests/browser/account-server.mjs';
import { launchBrowser, openWexo } from '../tests/browser/browser.mjs';
import { signUp } from '../tests/browser/signed-in.mjs';
import { answer, bridgeInvoke } from '../tests/browser/suite.mjs';
import { startWexo } from '../tests/browser/wexo.mjs';

const USER = { name: 'Bench Person', email: 'bench@example.com', password: 'Ledger-Bench-2026' };
/** What a page load asks of the native side after the stored dashboard, in its order (the cache's refresh). */
/** How long the program is given to finish what a page that has gone asked of it. */
const QUIET_AFTER_LEAVING_MS = 2_000;
const SETTLING_COMMANDS = ['teller_categorize_pending', 'teller_smart_analyze', 'teller_get_anomalies', 'teller_get_insights'];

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
 * newest first and ending today. Most merchants appear under several store numbers, so the page resolves a few
 * hundred distinct descriptions, as over a real history.
 */
function ledgerCsv(rows) {
  const lines = ['Date,Description,Original Description,Amount,Transaction Type,Category,Account Name,Labels,Notes'];
  const today = new Date();
  const newest = Date.UTC(today.getFullYear(), today.getMonth(), today.getDate());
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
 * A fresh Wexo with `rows` generated rows imported through the real import commands (preview, map, commit),
 * signed in on its own account server, with the analyses that every page load asks for made and stored.
 * Resolves with { browser, wexo, stop() }.
 */
export async function wexoWithLedger(rows) {
  const cloud = await startAccountServer();
  const wexo = await startWexo({ args: ['--cloud', cloud.url] });
  const browser = await launchBrowser();
  const stop = async () => {
    await browser.close();
    await wexo.stop();
    await cloud.stop();
  };
  try {
    const setup = await openWexo(browser, wexo);
    await signUp(setup.page, cloud, USER);
    setup.page.setDefaultTimeout(600_000);
    const importStart = Date.now();
    // Only a file that went through the page's file picker may be read: the CSV is uploaded as the picker does.
    const uploaded = await setup.page.request.post(`${wexo.origin}/__ipc/upload`, {
      headers: { 'Content-Type': 'application/octet-stream', 'X-Wexo-File-Name': 'ledger.csv', Origin: wexo.origin },
      data: Buffer.from(ledgerCsv(rows)),
    });
    if (!uploaded.ok()) throw new Error(`the ledger's upload failed: HTTP ${uploaded.status()} ${await uploaded.text()}`);
    const csvPath = (await uploaded.json()).path;
    const preview = await answer(setup.page, 'transactions_import_preview', { file_path: csvPath, source_type: 'mint' });
    await answer(setup.page, 'transactions_import_map', { job_id: preview.job_id, mapping_json: preview.detected_columns });
    const committed = await answer(setup.page, 'transactions_import_commit', { job_id: preview.job_id, options_json: {} });
    console.log(`imported ${committed.committed_count} of ${rows} rows in ${Date.now() - importStart} ms`);
    // The categoriser classifies the new rows once, and the analyses that every page load asks for are made
    // once and stored; each later page load finds them current and writes nothing, so the runs measure the
    // screen, not those first passes (whose writes would make the stored dashboard's text be written again).
    // The first analysis adds to the stored classifications, which the second one then takes in.
    for (const round of [1, 2]) {
      for (const command of SETTLING_COMMANDS) {
        const started = Date.now();
        // The insights need a language model, which the benchmark has none of; their refusal writes nothing.
        const outcome = 'resolved' in (await bridgeInvoke(setup.page, command, {})) ? 'answered' : 'refused';
        console.log(`${command} (round ${round}): ${outcome} in ${Date.now() - started} ms`);
      }
    }
    await setup.close();
    return { browser, wexo, stop };
  } catch (err) {
    await stop();
    throw err;
  }
}

/**
 * A fresh signed-in page of Wexo (openWexo with `init` and `initArg`) that has left the screen it opened on and
 * let the commands of that load end, so that a measured navigation neither meets their answers nor waits for
 * the program behind them. Resolves as openWexo does.
 */
export async function openQuietly(browser, wexo, init, initArg) {
  const opened = await openWexo(browser, wexo, { init, initArg });
  await opened.page.goto('about:blank');
  // The page's load asks one command after another: once it has gone, what it asked last ends soon.
  await new Promise((resolve) => setTimeout(resolve, QUIET_AFTER_LEAVING_MS));
  return opened;
}

/**
 * Runs before the page's scripts: records when `watched` (a selector) is first in the document and visible,
 * every long task, and the gaps between animation frames, all in the page's own clock (0 = navigation start).
 */
export function pageMonitor(watched) {
  const watch = { shownAt: null, longTasks: [], frameGaps: [] };
  window.__bench = watch;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) watch.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
  let last = performance.now();
  const frame = (now) => {
    watch.frameGaps.push({ start: last, duration: now - last });
    last = now;
    if (watch.shownAt === null) {
      const shown = document.querySelector(watched);
      // The frame's own time stamp is when the frame began, which can be long before a busy main thread runs
      // this callback: the element is counted when it is seen.
      if (shown && shown.getBoundingClientRect().height > 0) watch.shownAt = performance.now();
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

/**
 * Every command the page (and its workers) sends, as { cmd, start, end, bytes } in the page's clock once
 * `toPageClock` (epoch ms to page ms) is set; `list()` waits for the sizes of the finished ones.
 */
export function recordInvokes(page) {
  const pending = [];
  page.on('requestfinished', (request) => {
    if (new URL(request.url()).pathname !== '/__ipc/invoke') return;
    pending.push(
      request.sizes().then((sizes) => {
        const timing = request.timing();
        return { cmd: request.postDataJSON()?.cmd ?? '?', startEpoch: timing.startTime, endEpoch: timing.startTime + timing.responseEnd, bytes: sizes.responseBodySize };
      }),
    );
  });
  return {
    async list() {
      const origin = await page.evaluate(() => performance.timeOrigin);
      // What an earlier document of the page asked for is not this one's.
      return (await Promise.all(pending))
        .map((c) => ({ cmd: c.cmd, start: c.startEpoch - origin, end: c.endEpoch - origin, bytes: c.bytes }))
        .filter((c) => c.start >= 0);
    },
  };
}

/** The longest long task and frame gap (and when it began) that started at or after `since` (page clock), and the page's time now. */
export function longestSince(page, since) {
  return page.evaluate((from) => {
    const longestOf = (entries) => entries.filter((e) => e.start >= from).reduce((a, e) => (e.duration > a.duration ? e : a), { start: 0, duration: 0 });
    const gap = longestOf(window.__bench.frameGaps);
    return { longTask: longestOf(window.__bench.longTasks).duration, frameGap: gap.duration, frameGapAt: gap.start, now: performance.now() };
  }, since);
}

/** The long tasks over `ms` since navigation, as text. */
export async function longTasksOver(page, ms) {
  const tasks = await page.evaluate((over) => window.__bench.longTasks.filter((t) => t.duration > over), ms);
  return tasks.map((t) => `${t.duration.toFixed(0)} ms at ${t.start.toFixed(0)}`).join(', ') || 'none';
}

export const pageNow = (page) => page.evaluate(() => performance.now());

/** Starts Chromium's sampling profiler on the page; the answer stops it and prints the top self times. */
export async function startProfile(page, profileDir) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  return async (label) => {
    const { profile } = await cdp.send('Profiler.stop');
    if (profileDir) await writeFile(join(profileDir, `${label.replaceAll(/[ ,]+/g, '-')}.cpuprofile`), JSON.stringify(profile));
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

/** The best and the median of `key` over the runs' results. */
export function bestAndMedian(results, key) {
  const values = results.map((r) => r[key]).sort((a, b) => a - b);
  return { best: values[0], median: values[Math.floor(values.length / 2)] };
}
