// Pictures of the page for people to look at: every screen and state the
// tests reach, in the light and the dark theme, on a wide and a narrow window.
import { mkdir } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const testDir = dirname(fileURLToPath(import.meta.url));

/** Where the pictures go: $WEXO_SCREENSHOTS, or tests/browser/output (not kept in git). */
export const screenshotDir = process.env.WEXO_SCREENSHOTS
  ? resolve(process.env.WEXO_SCREENSHOTS)
  : join(testDir, 'output');

export const WINDOWS = {
  wide: { width: 1440, height: 900 },
  narrow: { width: 390, height: 844 },
};
/** The two windows and a tablet-sized one between them, for screens whose layout changes at that width. */
export const THREE_WINDOWS = { ...WINDOWS, medium: { width: 820, height: 1180 } };
const THEMES = ['light', 'dark'];

/** How long every chart's drawing must stay unchanged before a picture is taken. */
const CHART_QUIET_MS = 700;
const CHART_SAMPLE_MS = 150;
const CHART_WAIT_LIMIT_MS = 8_000;

/**
 * Waits until the page's charts have finished drawing: the library redraws
 * a chart after a change of theme or width and animates it for a while, so
 * the picture waits until each chart's markup has stayed the same for a
 * moment (at most a few seconds). A page without charts is not held up.
 */
async function chartsSettled(page) {
  const drawing = () => page.evaluate(() => [...document.querySelectorAll('.apexcharts-canvas')].map((chart) => chart.innerHTML).join('\n'));
  let last = await drawing();
  if (last === '') return;
  let quietSince = Date.now();
  for (const started = Date.now(); Date.now() - started < CHART_WAIT_LIMIT_MS; ) {
    await new Promise((resolve) => setTimeout(resolve, CHART_SAMPLE_MS));
    const now = await drawing();
    if (now !== last) {
      last = now;
      quietSince = Date.now();
    } else if (Date.now() - quietSince >= CHART_QUIET_MS) {
      return;
    }
  }
}

/**
 * Writes `<name>-<theme>-<window>.png` for both themes and each of `windows`
 * (the wide and the narrow one unless given), the whole page each time, and
 * leaves the page as it was. The theme is switched as the page's pre-boot
 * script sets it (the class "dark" on the root
 * element), so that the screen keeps its state between the pictures; charts
 * redraw for it and for each window, and are pictured once drawn.
 * Resolves with the paths written.
 */
export async function screenshotStates(page, name, windows = WINDOWS) {
  await mkdir(screenshotDir, { recursive: true });
  const viewport = page.viewportSize();
  const wasDark = await page.evaluate(() => document.documentElement.classList.contains('dark'));
  const written = [];
  try {
    for (const theme of THEMES) {
      await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), theme === 'dark');
      for (const [size, windowSize] of Object.entries(windows)) {
        await page.setViewportSize(windowSize);
        await chartsSettled(page);
        const path = join(screenshotDir, `${name}-${theme}-${size}.png`);
        await page.screenshot({ path, fullPage: true, animations: 'disabled' });
        written.push(path);
      }
    }
  } finally {
    await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), wasDark);
    if (viewport) await page.setViewportSize(viewport);
  }
  return written;
}
