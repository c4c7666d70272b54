// The finance kit's gallery page: every chart kind drawn from fixed sample
// data, redrawn when its series or the theme change, names with markup shown
// as text, forecast days dated alike in every time zone, and the pictures of
// it in both themes on a wide and a narrow window.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { after, afterEach, before, describe, it } from 'node:test';

import { foreignRequests, launchBrowser } from './browser.mjs';
import { startGallery } from './kit-gallery.mjs';
import { screenshotDir } from './screenshots.mjs';

const MARKUP_NAME = '<img src=x onerror=alert(1)>';
const CHARTS = ['net-worth', 'cash-flow', 'spending', 'forecast'];
const WINDOWS = { wide: { width: 1440, height: 900 }, narrow: { width: 820, height: 1000 } };

/**
 * The shapes of a chart's series (each path's `d`, each treemap tile's box)
 * in a card, once they have stopped moving: the library animates its drawing.
 */
async function settledPaths(page, card) {
  let last = null;
  for (let i = 0; i < 100; i++) {
    const paths = await page.evaluate(
      (card) =>
        [...document.querySelectorAll(`#${card} .apexcharts-series :is(path, rect)`)].map((shape) =>
          shape.tagName === 'path'
            ? (shape.getAttribute('d') ?? '')
            : ['x', 'y', 'width', 'height'].map((a) => shape.getAttribute(a)).join(' '),
        ),
      card,
    );
    if (paths.length > 0 && paths.every((d) => d.length > 10) && JSON.stringify(paths) === JSON.stringify(last)) {
      return paths;
    }
    last = paths;
    await page.waitForTimeout(150);
  }
  throw new Error(`the chart of #${card} did not settle: ${JSON.stringify(last)}`);
}

async function allSettled(page) {
  for (const card of CHARTS) await settledPaths(page, card);
}

/** The card's tooltip once it shows for the pointer at (x, y) of the page, with some text in it. */
async function tooltipAt(page, card, x, y) {
  await page.mouse.move(x, y, { steps: 8 });
  await page.mouse.move(x + 1, y);
  const tooltip = page.locator(`#${card} .apexcharts-tooltip.apexcharts-active`);
  await tooltip.waitFor();
  await page.waitForFunction(
    (card) => document.querySelector(`#${card} .apexcharts-tooltip.apexcharts-active`)?.textContent.trim() !== '',
    card,
  );
  return tooltip;
}

describe('kit gallery', () => {
  let gallery;
  let browser;
  let opened = [];

  before(
    async () => {
      gallery = await startGallery();
      browser = await launchBrowser();
    },
    { timeout: 300_000 },
  );

  after(async () => {
    await browser?.close();
    await gallery?.stop();
  });

  afterEach(async () => {
    for (const { context, requests, errors, dialogs } of opened) {
      assert.deepEqual(foreignRequests(requests, gallery.origin), [], 'no request leaves the gallery origin');
      assert.deepEqual(errors, [], 'the page throws and logs no error');
      assert.deepEqual(dialogs, [], 'the page opens no dialog');
      await context.close();
    }
    opened = [];
  });

  /** The gallery in a fresh context (`options` go to newContext), its charts drawn. */
  async function openGallery(options = {}) {
    const context = await browser.newContext({ viewport: WINDOWS.wide, ...options });
    const record = { context, requests: [], errors: [], dialogs: [] };
    opened.push(record);
    context.on('request', (request) => record.requests.push(request.url()));
    const page = await context.newPage();
    page.on('pageerror', (err) => record.errors.push(err.message));
    page.on('console', (message) => message.type() === 'error' && record.errors.push(message.text()));
    page.on('dialog', (dialog) => {
      record.dialogs.push(dialog.message());
      void dialog.dismiss();
    });
    await page.goto(gallery.origin);
    await allSettled(page);
    return { page, record };
  }

  it('draws every chart kind from its sample data', async () => {
    const { page } = await openGallery();
    const drawn = await page.evaluate((cards) => cards.map((card) => {
      const root = document.getElementById(card);
      return {
        card,
        svgs: root.querySelectorAll('svg.apexcharts-svg').length,
        series: root.querySelectorAll('.apexcharts-series').length,
        width: Math.round(root.querySelector('svg.apexcharts-svg').getBoundingClientRect().width),
      };
    }), CHARTS);
    for (const chart of drawn) {
      assert.equal(chart.svgs, 1, `${chart.card}: one chart`);
      assert.ok(chart.width > 300, `${chart.card}: ${chart.width} px wide`);
    }
    const series = Object.fromEntries(drawn.map((c) => [c.card, c.series]));
    assert.deepEqual(series, { 'net-worth': 1, 'cash-flow': 2, spending: 1, forecast: 3 });
    // Pressure points: twelve days of the sample, the first five marked.
    assert.equal(await page.locator('#forecast .apexcharts-xaxis-annotations line').count(), 5);
    assert.equal(await page.locator('#spending .apexcharts-treemap-rect').count(), 8);
    assert.equal(await page.locator('.pill').count(), 22);
    // The chart library is its own script file, loaded when the first chart draws.
    const scripts = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name));
    assert.equal(scripts.filter((name) => /\/chunk-[A-Z0-9]+\.js$/.test(name)).length >= 1, true);
  });

  it('redraws the bar chart in place when its series change', async () => {
    const { page } = await openGallery();
    const before = await settledPaths(page, 'cash-flow');
    await page.evaluate(() => (document.querySelector('#cash-flow .apexcharts-canvas').dataset.seen = 'yes'));

    await page.getByRole('button', { name: 'Next cash flow' }).click();
    let after = before;
    for (let i = 0; i < 40 && JSON.stringify(after) === JSON.stringify(before); i++) {
      await page.waitForTimeout(100);
      after = await settledPaths(page, 'cash-flow');
    }
    assert.notDeepEqual(after, before, 'the bars moved');
    assert.equal(after.length, before.length);
    assert.equal(
      await page.locator('#cash-flow .apexcharts-canvas[data-seen="yes"]').count(),
      1,
      'the same chart, not a new one',
    );
    assert.deepEqual(await page.locator('#cash-flow .apexcharts-legend-text').allTextContents(), ['Income', 'Expenses']);
  });

  it('redraws every chart in the page colours when the theme changes', async () => {
    const { page } = await openGallery();
    const frame = () =>
      page.evaluate((cards) => {
        const muted = getComputedStyle(document.documentElement).getPropertyValue('--wx-text-muted').trim();
        return cards.map((card) => ({
          card,
          label: document.querySelector(`#${card} .apexcharts-yaxis-label, #${card} .apexcharts-xaxis-label`)?.getAttribute('fill'),
          muted,
          dark: document.querySelector(`#${card} .apexcharts-tooltip`)?.classList.contains('apexcharts-theme-dark'),
        }));
      }, ['net-worth', 'cash-flow', 'forecast']);

    for (const chart of await frame()) {
      assert.equal(chart.label, chart.muted, `${chart.card}: light labels`);
      assert.equal(chart.dark, false, `${chart.card}: light tooltip`);
    }
    const lightMuted = (await frame())[0].muted;

    await page.getByRole('button', { name: 'Dark theme' }).click();
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    await allSettled(page);
    for (const chart of await frame()) {
      assert.notEqual(chart.muted, lightMuted);
      assert.equal(chart.label, chart.muted, `${chart.card}: dark labels`);
      assert.equal(chart.dark, true, `${chart.card}: dark tooltip`);
    }
  });

  it('shows a category name with markup as text in its pill and the chart tooltip', async () => {
    const { page, record } = await openGallery();
    assert.equal(await page.locator('.pill', { hasText: MARKUP_NAME }).count(), 1);

    // The treemap draws the name as SVG text on its tile; its tooltip is HTML.
    const label = page.locator('#spending .apexcharts-data-labels text', { hasText: MARKUP_NAME });
    assert.equal(await label.count(), 1);
    const box = await label.boundingBox();
    const tooltip = await tooltipAt(page, 'spending', box.x + box.width / 2, box.y + box.height + 4);
    assert.match(await tooltip.textContent(), /<img src=x onerror=alert\(1\)>/);
    assert.match(await tooltip.textContent(), /\$240\.00/);
    await mkdir(screenshotDir, { recursive: true });
    const card = await page.locator('#spending').boundingBox();
    await page.screenshot({ path: join(screenshotDir, 'kit-gallery-markup-tooltip.png'), clip: card });

    assert.equal(await page.locator('img').count(), 0, 'no image element was made');
    assert.deepEqual(record.requests.filter((url) => new URL(url).pathname === '/x'), [], 'nothing loaded "x"');
  });

  it('dates the forecast days alike in every time zone', async () => {
    for (const timezoneId of ['America/Los_Angeles', 'UTC', 'Asia/Tokyo']) {
      const { page } = await openGallery({ timezoneId });
      // The plot spans the ninety days; a day is over ten pixels wide on the wide window.
      const plot = await page.locator('#forecast .apexcharts-grid').boundingBox();
      const middle = plot.y + plot.height / 2;
      const first = await tooltipAt(page, 'forecast', plot.x + 4, middle);
      assert.equal(await first.locator('.apexcharts-tooltip-title').textContent(), 'Mar 01, 2026', timezoneId);
      assert.match(await first.textContent(), /Predicted: \$\d[\d,]*\.\d\d/, timezoneId);
      const last = await tooltipAt(page, 'forecast', plot.x + plot.width - 4, middle);
      assert.equal(await last.locator('.apexcharts-tooltip-title').textContent(), 'May 29, 2026', timezoneId);
    }
  });

  it('takes the pictures of the gallery, light and dark, wide and narrow', async () => {
    const { page } = await openGallery();
    await mkdir(screenshotDir, { recursive: true });
    for (const theme of ['light', 'dark']) {
      if (theme === 'dark') await page.getByRole('button', { name: 'Dark theme' }).click();
      for (const [size, viewport] of Object.entries(WINDOWS)) {
        await page.setViewportSize(viewport);
        // The charts redraw for the new width; the picture waits until they have.
        await page.waitForTimeout(400);
        await allSettled(page);
        const width = await page.evaluate(() => document.documentElement.scrollWidth);
        assert.ok(width <= viewport.width, `${theme} ${size}: nothing sticks out sideways (${width} px)`);
        await page.screenshot({ path: join(screenshotDir, `kit-gallery-${theme}-${size}.png`), fullPage: true });
      }
    }
  });
});
