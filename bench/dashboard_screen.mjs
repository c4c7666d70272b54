// The dashboard, and the other screens a person opens straight after it, loaded
// over a large stored ledger in headless Chromium against the real program: how
// many bytes of command answers the page asked for before the screen's first
// paint, when that paint came, when the load settled (the last command of the
// load answered and the page drew once more), and the longest the main thread
// was busy on the way.
//
//   WEXO_SHELL=build-rel/wexo-shell node bench/dashboard_screen.mjs [ROWS] [RUNS]
//
// ROWS (100,000 by default) rows of a generated CSV go in through the real
// import commands. Each of RUNS (3) runs opens each screen in a fresh page. The
// longest task is the larger of the longest 'longtask' entry and the longest
// gap between animation frames, from navigation until settled. With
// WEXO_BENCH_SCREENS (names, comma-separated: "reports,accounts") only those
// screens are measured. Reports then choose "All Time", which needs every
// row: the bytes that choice moves, when its report shows, and the longest
// task from the choice until settled. With WEXO_BENCH_CPU_SLOWDOWN=N (a number
// over 1) Chromium runs the page's main thread N times slower, as on a slower
// machine than this one.
import { trackInvokes } from '../tests/browser/suite.mjs';
import { bestAndMedian, longTasksOver, longestSince, openQuietly, pageMonitor, pageNow, recordInvokes, startProfile, wexoWithLedger } from './page_ledger.mjs';

const ROWS = Number(process.argv[2] ?? 100_000);
const RUNS = Number(process.argv[3] ?? 3);
/** With WEXO_BENCH_PROFILE=1 the first run of each screen prints where the page's time went. */
const PROFILE = process.env.WEXO_BENCH_PROFILE === '1';
const PROFILE_DIR = process.env.WEXO_BENCH_PROFILE_DIR;
const CPU_SLOWDOWN = Number(process.env.WEXO_BENCH_CPU_SLOWDOWN ?? 1);
const BYTES_GOAL = 2_000_000;
const FREEZE_GOAL_MS = 100;
const IMPORT_OPEN_GOAL_MS = 1_000;
/** The load has settled once no command has been waiting for this long. */
const QUIET_MS = 1_000;

/** Each screen by its address and what shows once it has painted its content. */
const SCREENS = [
  { name: 'dashboard', path: '/wexo-dashboard', painted: 'app-dashboard .stat-card' },
  {
    name: 'reports',
    path: '/wexo-budget/reports',
    painted: 'app-budget-reports .report-head',
    choice: { name: 'All Time', select: 'app-budget-reports .period-select', value: 'all', shown: ['app-budget-reports .stat-sub', 'All Time'] },
  },
  { name: 'accounts', path: '/wexo-accounts', painted: 'app-budget-accounts .accounts-screen' },
  { name: 'import', path: '/wexo-transactions/import', painted: 'app-import .step-strip', goalMs: IMPORT_OPEN_GOAL_MS },
];

const CHOSEN = process.env.WEXO_BENCH_SCREENS?.split(',').map((name) => name.trim());
const MEASURED = CHOSEN ? SCREENS.filter((screen) => CHOSEN.includes(screen.name)) : SCREENS;
if (MEASURED.length === 0) throw new Error(`no screen named ${process.env.WEXO_BENCH_SCREENS}; the screens are ${SCREENS.map((s) => s.name).join(', ')}`);

const mb = (bytes) => `${(bytes / 1e6).toFixed(2)} MB`;

async function measureScreen(browser, wexo, screen) {
  console.log(`${screen.name} (${screen.path}):`);
  const results = [];
  for (let i = 0; i < RUNS; i += 1) {
    const opened = await openQuietly(browser, wexo, pageMonitor, screen.painted);
    const { page } = opened;
    const commands = trackInvokes(page);
    await page.setViewportSize({ width: 1440, height: 900 });
    page.setDefaultTimeout(600_000);
    if (CPU_SLOWDOWN > 1) await (await page.context().newCDPSession(page)).send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
    // Only the commands of this screen's load count, not the ones of the page that opened Wexo.
    const invokes = recordInvokes(page);
    const stopProfile = PROFILE && i === 0 ? await startProfile(page, PROFILE_DIR) : null;
    await page.goto(`${wexo.origin}${screen.path}`);
    await page.waitForFunction(() => window.__bench.shownAt !== null, null, { polling: 50 });
    await commands.settled(QUIET_MS, 600_000);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
    const paintedAt = await page.evaluate(() => window.__bench.shownAt);
    const calls = (await invokes.list()).sort((a, b) => a.start - b.start);
    const settledAt = Math.max(paintedAt, ...calls.map((c) => c.end));
    const load = await longestSince(page, 0);
    if (stopProfile) await stopProfile(`${screen.name}, the load`);
    const before = calls.filter((c) => c.start < paintedAt);
    const result = {
      bytes: before.reduce((sum, c) => sum + c.bytes, 0),
      allBytes: calls.reduce((sum, c) => sum + c.bytes, 0),
      paint: paintedAt,
      settled: settledAt,
      longest: Math.max(load.longTask, load.frameGap),
    };
    results.push(result);
    for (const call of calls.filter((c) => c.end - c.start > 50 || c.bytes > 100_000)) {
      console.log(`  ${call.cmd}: sent at ${call.start.toFixed(0)} ms, answered (${mb(call.bytes)}) at ${call.end.toFixed(0)} ms`);
    }
    console.log(`  long tasks over ${FREEZE_GOAL_MS} ms: ${await longTasksOver(page, FREEZE_GOAL_MS)}`);
    console.log(
      `  run ${i + 1}: ${mb(result.bytes)} asked for before the first paint (${mb(result.allBytes)} in all); ` +
        `first paint ${result.paint.toFixed(0)} ms, settled ${result.settled.toFixed(0)} ms after navigation; ` +
        `longest task ${result.longest.toFixed(0)} ms (long task ${load.longTask.toFixed(0)} ms, frame gap ${load.frameGap.toFixed(0)} ms at ${load.frameGapAt.toFixed(0)} ms)`,
    );
    if (screen.choice) {
      const stopChoiceProfile = PROFILE && i === 0 ? await startProfile(page, PROFILE_DIR) : null;
      Object.assign(result, await measureChoice(page, screen.choice, commands, invokes));
      if (stopChoiceProfile) await stopChoiceProfile(`${screen.name}, ${screen.choice.name} chosen`);
    }
    await opened.close();
  }
  const line = (key, label, unit, goal) => {
    const { best, median } = bestAndMedian(results, key);
    const text = unit === 'MB' ? (v) => mb(v) : (v) => `${v.toFixed(0)} ms`;
    console.log(`${screen.name}, ${label}: best ${text(best)}, median ${text(median)}${goal ? ` (goal ${text(goal)})` : ''}`);
  };
  line('bytes', 'bytes before the first paint', 'MB', BYTES_GOAL);
  line('paint', 'first paint after navigation', 'ms', screen.goalMs);
  line('settled', 'settled after navigation', 'ms');
  line('longest', 'longest task until settled', 'ms', FREEZE_GOAL_MS);
  if (screen.choice) {
    line('choiceBytes', `${screen.choice.name} chosen, bytes it moved`, 'MB');
    line('choiceShown', `${screen.choice.name} chosen, shown after`, 'ms');
    line('choiceLongest', `${screen.choice.name} chosen, longest task until settled`, 'ms', FREEZE_GOAL_MS);
  }
}

/** Makes the screen's choice once its load has settled: what it moved, when it showed, and the longest task until settled. */
async function measureChoice(page, choice, commands, invokes) {
  const since = await pageNow(page);
  await page.selectOption(choice.select, choice.value);
  await page.waitForFunction(([selector, text]) => document.querySelector(selector)?.textContent.trim() === text, choice.shown, { polling: 50 });
  const shownAt = await pageNow(page);
  await commands.settled(QUIET_MS, 600_000);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
  const after = await longestSince(page, since);
  const calls = (await invokes.list()).filter((c) => c.start >= since);
  const result = {
    choiceBytes: calls.reduce((sum, c) => sum + c.bytes, 0),
    choiceShown: shownAt - since,
    choiceLongest: Math.max(after.longTask, after.frameGap),
  };
  const over = (await page.evaluate(([from, ms]) => window.__bench.longTasks.filter((t) => t.start >= from && t.duration > ms), [since, FREEZE_GOAL_MS]))
    .map((t) => `${t.duration.toFixed(0)} ms`)
    .join(', ');
  console.log(
    `  ${choice.name} chosen: ${mb(result.choiceBytes)} moved, shown after ${result.choiceShown.toFixed(0)} ms; longest task ${result.choiceLongest.toFixed(0)} ms ` +
      `(long task ${after.longTask.toFixed(0)} ms, frame gap ${after.frameGap.toFixed(0)} ms); long tasks over ${FREEZE_GOAL_MS} ms: ${over || 'none'}`,
  );
  return result;
}

const { browser, wexo, stop } = await wexoWithLedger(ROWS);
try {
  for (const screen of MEASURED) await measureScreen(browser, wexo, screen);
} finally {
  await stop();
}
