// Another page on 127.0.0.1 (any other port is the same site, so the session
// cookie goes along) cannot show the signed-in page in a frame.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from './browser.mjs';
import { startWexo } from './wexo.mjs';

/** Serves one page that frames `target`; resolves with its address and close(). */
function startFramingPage(target) {
  const server = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(`<!doctype html><title>framer</title><iframe id="victim" src="${target}"></iframe>`);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () =>
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) }),
    );
  });
}

describe('framing', () => {
  let wexo;
  let browser;
  before(async () => {
    wexo = await startWexo();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await wexo?.stop();
  });

  it('shows a framing page nothing of the signed-in page', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    // Sign in first, as the user would have.
    await page.goto(wexo.url);
    assert.equal(new URL(page.url()).origin, wexo.origin);

    const framer = await startFramingPage(`${wexo.origin}/`);
    try {
      const framed = page.waitForResponse((response) => response.url() === `${wexo.origin}/`);
      await page.goto(framer.url);
      const response = await framed;
      assert.equal(response.status(), 200, 'the cookie went along, so only the headers protect the page');
      assert.equal(response.headers()['x-frame-options'], 'DENY');

      const frame = page.frames().find((f) => f !== page.mainFrame());
      assert.ok(frame, 'the iframe exists');
      await frame.waitForLoadState('load');
      const seen = await frame.evaluate(() => document.body?.innerText ?? '').catch(() => '');
      assert.doesNotMatch(seen, /Wexo/, 'the framed page rendered');
      assert.notEqual(new URL(frame.url()).origin, wexo.origin, 'the frame holds the page');
    } finally {
      await framer.close();
      await context.close();
    }
  });
});
